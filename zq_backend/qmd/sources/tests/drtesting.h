// What the control-database tests of the table definitions share: a fresh
// complete schema per test, owners and tables made through the classes, and
// rows of columns, keys and steps written around them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataResource.h"
#include "QmdDatabase.h"
#include "AgentSite.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "qmdfailure.h"

namespace drtest {

std::string text(const ZQSTRING& s);
// An object's id as text.
std::string idOf(const DIRBase& object);

class DRDatabase : public testing::Test {
protected:
    // The test classes of the persistence base claim kind 1 for themselves;
    // here a step is the library's BusinessView.
    void SetUp() override;

    // A stored source (or target) of that kind, named name.
    std::unique_ptr<InformationResource> owner(const char* name, dbaseType kind, int isWarehouse = 0,
                                               sdbType subKind = IR_SDBTYPE_NONE);
    // A stored source (or target) of kind 1 on that host and database.
    std::unique_ptr<InformationResource> placed(const char* name, int isWarehouse, const char* host,
                                                const char* db);
    // A stored user, logged on; it logs off when the object goes.
    std::unique_ptr<ZQUser> logOn(const char* userid);
    // A stored security group, a stored agent site.
    std::unique_ptr<SecurityGroup> group(const char* name);
    std::unique_ptr<AgentSite> site(const char* name);
    // The relation rows of that name, with that source and target when given.
    long long links(const char* relation, const std::string& source = {}, const std::string& target = {});
    // A table "schema.table" (or "table") made under the owner.
    void makeTable(InformationResource& ir, DataResource& dr, const char* qualified);
    // A column (with its DR_TO_Attr_Rel row) or a key row that keeps the
    // table's owner, schema and table names.
    void writeColumn(const DataResource& dr, const char* id);
    void writeKey(const DataResource& dr, const char* id);
    // A step row of that state, last updated at stamped.
    void writeStep(const char* id, const char* status, const TimeStamp& stamped = TimeStamp());
    // The step row's stamp, bound as the persistence base binds its stamps
    // (whole seconds), so that a step object's update finds the row.
    void stampStep(const char* id, const TimeStamp& stamped);
    void relate(const char* relation, const std::string& source, const std::string& target);
    // "schema.table" as the column or key row of the id keeps it.
    std::string namesOf(const char* table, const char* id);
    // The definitions stored under these names.
    long long tablesNamed(const char* schema, const char* table);
    // A column of the definition's row, as text ("<null>" for NULL).
    std::string column(const DataResource& dr, const char* name);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

// A table to move: T of the source FROM, with a column, read by a step in
// Test and written by one in Development; FROM's other table STAYS, read
// by a step in Production; the target TO.
class MoveDatabase : public DRDatabase {
protected:
    void SetUp() override;
    // What a move may change, as one text: T's owner, its column's names and
    // owner, its links from FROM and to TO, the steps' links to TO, and the
    // link of STAYS's step to FROM.
    std::string state();
    long long columnsOwnedBy(const char* irName);

    std::unique_ptr<InformationResource> from, to;
    DataResource table, stays;
};

}  // namespace drtest
