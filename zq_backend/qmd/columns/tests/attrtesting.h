// What the control-database tests of the columns share: a fresh complete
// schema per test, owners and tables made through their classes, columns
// made through Attribute::create and tied to their table, and the rows of
// steps and column maps written around them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "QmdDatabase.h"
#include "qmdfailure.h"

namespace attrtest {

std::string text(const ZQSTRING& s);

// A column as a test makes it. With byPassODBC the ODBC type is given and
// the native type derived; otherwise the other way.
struct ColumnDef {
    const char* name;
    const char* nativeType = "";
    const char* odbcType = "";
    int precision = 0;
    int scale = 0;
    int isText = 0;
    int isNull = 1;
    int seqNo = 0;
    sdbType conversion = IR_SDBTYPE_KYLAR;  // whose conversion rows create uses
    int byPassODBC = 0;
};

class AttrDatabase : public testing::Test {
protected:
    void SetUp() override;

    // A stored source (or target) of that kind and sub-kind, named name.
    std::unique_ptr<InformationResource> owner(const char* name, dbaseType kind, sdbType subKind,
                                               int isWarehouse = 0);
    // A table "schema.table" (or "table") made under the owner.
    void makeTable(InformationResource& ir, DataResource& dr, const char* qualified);
    // A column of the table, created as the owner's kind, tied to the table
    // (DR_TO_Attr_Rel); its id.
    std::string addColumn(DataResource& dr, dbaseType kind, const ColumnDef& def);
    // A step row, a map row of the step (BV_TO_Map) and a relationship row.
    void writeStep(const char* id);
    void writeMap(const char* id, const char* step, int seqNo, const char* type, const char* crel);
    void relate(const char* relation, const std::string& source, const std::string& target);
    // The step of the id, loaded.
    std::unique_ptr<BusinessView> step(const char* id);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

// The names of the columns a listing delivers, from its first result on,
// with the code that ended it.
struct Walk {
    std::vector<std::string> names;
    int end = 0;
};
Walk walk(Attribute& a, ZQRC first, ZQRC (Attribute::*next)());

}  // namespace attrtest
