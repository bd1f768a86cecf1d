// The replication import queries: their texts, and what they select when
// run on a scratch database that holds a register table under the default
// capture schema and under another one. The schemas are made inside the
// test's unit of work and rolled back with it.
#include <gtest/gtest.h>

#include "ControlDatabase.h"
#include "irtesting.h"

namespace {

using irtest::IRDatabase;
using Names = std::vector<std::string>;

class InformationResourceReplicationQuery : public IRDatabase {
protected:
    // The rollback comes before the base class ends its own work, while the connection is still
    // there to undo the test's schemas and rows.
    void TearDown() override {
        (void)db.connection().rollback();
        IRDatabase::TearDown();
    }
    // A register table under the schema (its name as the query writes it).
    void registerTable(const std::string& schema, const std::string& file) {
        // SQLite has no CREATE SCHEMA. A database file attached under the schema's name gives the
        // same "schema.table" form, so the query text can stay the same on each backend.
        if (zqtest::testBackend() == zqtest::Backend::SQLite)
            ASSERT_EQ(db.exec(("ATTACH DATABASE '" + folder.path().string() + "/" + file + "' AS " + schema).c_str()), 0);
        else
            ASSERT_EQ(db.exec(("CREATE SCHEMA " + schema).c_str()), 0);
        ASSERT_EQ(db.exec(("CREATE TABLE " + schema +
                           ".JQZSNAP_REGISTER (SOURCE_TABLE VARCHAR(128), SOURCE_OWNER VARCHAR(128),"
                           " SOURCE_VIEW_QUAL INTEGER, CD_TABLE VARCHAR(128), CD_OWNER VARCHAR(128),"
                           " BEFORE_IMG_PREFIX VARCHAR(1), ARCH_LEVEL VARCHAR(4), GLOBAL_RECORD VARCHAR(1))")
                              .c_str()),
                  0);
    }
    // The values are pasted into the statement as they are, so a caller has to double a quote
    // inside a name, as with "O''NEIL".
    void row(const std::string& schema, const char* owner, const char* table, int view, const char* global = "N") {
        ASSERT_EQ(db.exec(("INSERT INTO " + schema + ".JQZSNAP_REGISTER VALUES ('" + table + "', '" + owner +
                           "', " + std::to_string(view) + ", 'CD', 'CDO', 'X', '0201', '" + global + "')")
                              .c_str()),
                  0);
    }
    // "owner.table" of the rows the query selects.
    Names run(const char* owner, const char* table, const char* capture, long flag) {
        const ZQSTRING sql = ir.getImportJRTableNamesSQL(owner, table, capture, flag);
        ZQOdbcCursor check;
        // The statement is prepared once by itself, so a text the database rejects fails here with
        // its SQL shown, and not merely as an empty result.
        check.connection = &db.connection();
        EXPECT_EQ(check.prepare(sql), 0) << sql.toAscii();
        Names names;
        // The query selects the table first and the owner second, so the two are swapped to give
        // "owner.table".
        for (const auto& r : zqtest::queryRows(db.connection(), sql)) names.push_back(r[1] + "." + r[0]);
        return names;
    }

    InformationResource ir;
};

TEST_F(InformationResourceReplicationQuery, Texts) {
    EXPECT_EQ(ir.getImportCaptureSchemasSQL().toAscii(),
              "SELECT CAP_SCHEMA_NAME FROM JVB.JQZSNAP_CAPSCHEMAS  ORDER BY CAP_SCHEMA_NAME ");
    const std::string head =
        "SELECT SOURCE_TABLE, SOURCE_OWNER, SOURCE_VIEW_QUAL, CD_TABLE, CD_OWNER, BEFORE_IMG_PREFIX,"
        " ARCH_LEVEL FROM \"JVB\".JQZSNAP_REGISTER WHERE GLOBAL_RECORD = 'N'";
    // A name without wildcards is compared with "=", while "*" becomes "%" and "?" becomes "_"
    // under LIKE. An underscore already in the name also leads to LIKE. The owner pattern is
    // filled up with blanks, the table pattern is not. Flag 1 keeps rows with view qualifier 0 and
    // flag 4 those above 0; 5 asks for both and so adds no condition, like 0 and 2.
    struct Case {
        const char* owner;
        const char* table;
        long flag;
        std::string tail;
    } cases[] = {
        {"", "", 0, ""},
        {"", "Sales", 2, " AND SOURCE_TABLE = 'Sales'"},
        {"", "SAL*", 5, " AND SOURCE_TABLE LIKE 'SAL%'"},
        {"A?B", "", 1, " AND SOURCE_OWNER LIKE 'A_B               ' AND SOURCE_VIEW_QUAL = 0"},
        {"", "ABCDEFGHIJ_KLMNOPQRS", 4, " AND SOURCE_TABLE LIKE 'ABCDEFGHIJ_KLMNOPQRS' AND SOURCE_VIEW_QUAL > 0"},
        {"O'_", "", 0, " AND SOURCE_OWNER LIKE 'O''_               '"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ir.getImportJRTableNamesSQL(c.owner, c.table, "", c.flag).toAscii(),
                  head + c.tail + " ORDER BY SOURCE_TABLE")
            << c.owner << c.table;
    // The capture schema is put in upper case and a quote inside it is doubled, so my"cap is
    // written as "MY""CAP". An empty one means JVB.
    EXPECT_EQ(ir.sync_getImportJRTableNamesSQL("", "", "my\"cap", 0).toAscii(),
              "SELECT SOURCE_TABLE, SOURCE_OWNER, SOURCE_VIEW_QUAL, CD_TABLE, CD_OWNER, BEFORE_IMG_PREFIX,"
              " ARCH_LEVEL FROM \"MY\"\"CAP\".JQZSNAP_REGISTER WHERE GLOBAL_RECORD = 'N' ORDER BY SOURCE_TABLE");
}

TEST_F(InformationResourceReplicationQuery, SelectsExactlyTheFilteredRows) {
    registerTable("\"JVB\"", "jvb.db");
    registerTable("\"CAP\"\"X\"", "capx.db");
    row("\"JVB\"", "SALES", "ORDERS", 0);
    row("\"JVB\"", "SALES", "ORDERVIEW", 1);
    row("\"JVB\"", "HR", "STAFF", 0);
    row("\"JVB\"", "O''NEIL", "ITEMS", 0);  // written as a literal
    // This row is marked as global, so it must be missing from each result below, even when no
    // filter is given.
    row("\"JVB\"", "SALES", "GLOBAL", 0, "Y");
    row("\"CAP\"\"X\"", "CAPS", "OTHER", 0);
    // The order follows the table name alone: ITEMS, ORDERS, ORDERVIEW, STAFF. That is why HR
    // comes last.
    EXPECT_EQ(run("", "", "", 0), (Names{"O'NEIL.ITEMS", "SALES.ORDERS", "SALES.ORDERVIEW", "HR.STAFF"}));
    EXPECT_EQ(run("SALES", "", "", 1), (Names{"SALES.ORDERS"}));
    EXPECT_EQ(run("SALES", "", "", 4), (Names{"SALES.ORDERVIEW"}));
    EXPECT_EQ(run("", "ORDER*", "", 5), (Names{"SALES.ORDERS", "SALES.ORDERVIEW"}));
    EXPECT_EQ(run("O'NEIL", "", "", 0), (Names{"O'NEIL.ITEMS"}));
    // A quote in the filter is doubled and stays part of the value, so the text is compared as a
    // name. It matches no owner and gives no rows, where a condition of its own would give all
    // four.
    EXPECT_EQ(run("x') OR 1=1 --", "", "", 0), Names{});
    EXPECT_EQ(run("", "%' OR 'a'='a", "", 0), Names{});
    EXPECT_EQ(run("", "", "cap\"x", 0), (Names{"CAPS.OTHER"})) << "lower case named, upper case used";
}

}  // namespace
