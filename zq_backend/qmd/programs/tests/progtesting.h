// What the control-database tests of the program catalogue share: a fresh
// complete schema per test, counts, relationship rows, stored definitions,
// types, groups, agent sites and steps, and new parameters.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "BusinessView.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "QmdDatabase.h"
#include "UDPGrouping.h"
#include "ZQLIST.h"

namespace progtest {

std::string text(const ZQSTRING& s);
// Every member of a failure record a reader sees, joined.
std::string everything(const ZQRC& rc);

class ProgramDatabase : public testing::Test {
protected:
    // The test classes of the persistence base claim the kinds of steps and
    // agent sites for themselves; here they are the library's classes.
    ProgramDatabase();

    // The number a query over "prefix.table rest" answers.
    long long count(const char* table, const std::string& rest = "");
    void relate(const char* relation, const DIRId& source, const DIRId& target);
    // A stored definition of that name.
    void makeDefinition(ProgFunc& program, const char* programName);
    // A new parameter, kept by the fixture and appended to list.
    ProgParm& addParm(const char* parmName, int orderNo, parmType kind, const ZQSTRING& value);
    // The stored relationship rows of a definition's parameters.
    long long linksOf(const ProgFunc& program);
    // Relationship rows of the relation with the id as source (empty: any)
    // and as target (empty: any).
    long long links(const char* relation, const std::string& source = "",
                    const std::string& target = "");
    // Stored objects of the catalogue and around it.
    std::unique_ptr<ProgType> type(const char* typeName, int kind, const char* delimiter = ",");
    std::unique_ptr<UDPGrouping> group(const char* groupName);
    std::unique_ptr<AgentSite> site(const char* siteName, ostype os);
    // A step row with that id and status, loaded.
    std::unique_ptr<BusinessView> step(const char* stepId, const char* status = "Development");
    // A new list of parameters with these order numbers (names p1, p2, ...),
    // kept by the fixture.
    ZQLIST<ProgParm*>* parmList(std::initializer_list<int> orderNos);
    ZQLIST<ProgParm*>* parmList(const std::vector<int>& orderNos);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    std::vector<std::unique_ptr<ProgParm>> parms;
    ZQLIST<ProgParm*> list;
    std::vector<std::unique_ptr<ZQLIST<ProgParm*>>> lists;
};

// The id of an object as 8-bit text.
std::string idOf(const DIRBase& object);

}  // namespace progtest
