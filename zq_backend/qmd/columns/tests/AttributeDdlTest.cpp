// The column DDL of large objects: logged or not by the sub-kind of the
// table's source or target, and nothing when that cannot be read.
#include <gtest/gtest.h>

#include "attrtesting.h"

namespace {

using attrtest::AttrDatabase;
using attrtest::ColumnDef;
using attrtest::text;

// Stores a CLOB column in a table under sources of different kinds, reads it back through the
// table and compares the column text of a CREATE TABLE statement. The fixture adds nothing to
// AttrDatabase, and each test builds its own owner, table and column. Spaces count in the
// comparisons, trailing ones included.
class AttributeTypesDdl : public AttrDatabase {};

const ColumnDef kClob = {.name = "BODY", .nativeType = "CLOB", .precision = 4096};

TEST_F(AttributeTypesDdl, ALargeObjectIsLoggedOnlyUnderTheSubKindsThatLogIt) {
    const struct {
        const char* owner;
        dbaseType kind;
        sdbType subKind;
        const char* expression;
    } cases[] = {
        {"KWB", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, "BODY CLOB(4096) "},
        {"LAN", IR_DBTYPE_FLATFILE, IR_SDBTYPE_FFLOCAL, "BODY CLOB(4096) NOT LOGGED "},
        {"ORA", IR_DBTYPE_ORACLE, IR_SDBTYPE_ORACLE, "BODY CLOB(4096) NOT LOGGED "},
    };
    for (const auto& c : cases) {
        auto source = owner(c.owner, c.kind, c.subKind);
        DataResource dr;
        makeTable(*source, dr, "T");
        addColumn(dr, c.kind, kClob);
        Attribute a;
        ASSERT_EQ(a.listFirstDR(&dr), 0) << c.owner;
        EXPECT_EQ(text(a.getCreateTableExpression(0)), c.expression) << c.owner;
        // The null clause follows a text that already ends in a space, so two spaces meet: the
        // second case gives "BODY CLOB(4096) NOT LOGGED  NOT NULL  WITH DEFAULT ".
        ASSERT_EQ(a.setIsNull(0), 0);
        EXPECT_EQ(text(a.getCreateTableExpression(1)), std::string(c.expression) + " NOT NULL  WITH DEFAULT ")
            << c.owner;
    }
}

TEST_F(AttributeTypesDdl, ALargeObjectWithoutAReadableOwnerGivesNoExpression) {
    Attribute never;
    ASSERT_EQ(never.setName("BODY"), 0);
    ASSERT_EQ(never.setODBCDataType("DBCLOB"), 0);
    EXPECT_EQ(text(never.getCreateTableExpression(0)), "") << "never stored: no table to read";

    auto source = owner("KWB", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "T");
    addColumn(dr, IR_DBTYPE_KVT_FAMILY, kClob);
    // Only the link from the source to the table goes. The table's column rows stay, so
    // listFirstDR still finds BODY and the empty text comes from the owner lookup alone.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'IR_TO_DR_Rel'"), 0);
    Attribute orphan;
    ASSERT_EQ(orphan.listFirstDR(&dr), 0);
    EXPECT_EQ(text(orphan.getCreateTableExpression(0)), "") << "a table without source or target";
    ASSERT_EQ(orphan.setODBCDataType("INTEGER"), 0);
    EXPECT_EQ(text(orphan.getCreateTableExpression(0)), "BODY INTEGER") << "only large objects read it";
}

}  // namespace
