// What the control-database tests of steps share: a fresh complete schema
// per test with the set-up program's common tables (the edition,
// statistics and log tables that a rename writes into), stored steps,
// warehouse sources with target tables made through the classes,
// relationship rows and counts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "QmdDatabase.h"
#include "qmdfailure.h"

namespace steptest {

std::string text(const ZQSTRING& s);
// The object's id as text.
std::string idOf(const DIRBase& object);
DIRId idFrom(const std::string& text);

class StepDatabase : public testing::Test {
protected:
    // The test classes of the persistence base claim kind 1 for themselves;
    // here a step is the library's BusinessView.
    void SetUp() override;

    // A stored step of the name and state (kind 2).
    std::unique_ptr<BusinessView> step(const char* name, BusinessView::statusEnum status = BusinessView::Development);
    // A stored warehouse source (kind and sub-kind NQW) of the database on the host.
    std::unique_ptr<InformationResource> warehouse(const char* name, const char* dbName, const char* host);
    // A table "schema.table" under the source.
    std::unique_ptr<DataResource> table(InformationResource& ir, const char* qualified);
    // The step writes (reads) the table: its BV_TO_Output_DR (BV_TO_Input_DR) row.
    void target(const BusinessView& bv, const DataResource& dr);
    void source(const BusinessView& bv, const DataResource& dr);
    void relate(const char* relation, const std::string& source, const std::string& target);
    // The relationship rows of the relation; an empty id matches any.
    long long rows(const char* relation, const std::string& source = "", const std::string& target = "");
    // The relationship rows that name the id on either side.
    long long rowsNaming(const std::string& id);
    // The number a query over "prefix.table rest" answers.
    long long count(const char* table, const std::string& rest = "");
    // A column of the row of the id, as text ("<null>" for NULL, "<no row>").
    std::string column(const char* table, const char* name, const std::string& id);
    void exec(const std::string& sql);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

}  // namespace steptest
