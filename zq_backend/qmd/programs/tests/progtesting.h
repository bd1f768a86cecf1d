// What the control-database tests of the program catalogue share: a fresh
// complete schema per test, counts, relationship rows, stored definitions
// and new parameters.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgFunc.h"
#include "ProgParm.h"
#include "QmdDatabase.h"
#include "ZQLIST.h"

namespace progtest {

std::string text(const ZQSTRING& s);
// Every member of a failure record a reader sees, joined.
std::string everything(const ZQRC& rc);

class ProgramDatabase : public testing::Test {
protected:
    // The number a query over "prefix.table rest" answers.
    long long count(const char* table, const std::string& rest = "");
    void relate(const char* relation, const DIRId& source, const DIRId& target);
    // A stored definition of that name.
    void makeDefinition(ProgFunc& program, const char* programName);
    // A new parameter, kept by the fixture and appended to list.
    ProgParm& addParm(const char* parmName, int orderNo, parmType kind, const ZQSTRING& value);
    // The stored relationship rows of a definition's parameters.
    long long linksOf(const ProgFunc& program);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    std::vector<std::unique_ptr<ProgParm>> parms;
    ZQLIST<ProgParm*> list;
};

}  // namespace progtest
