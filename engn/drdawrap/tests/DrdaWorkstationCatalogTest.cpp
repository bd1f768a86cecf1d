// Nicknames over the workstation family's catalog (server KVT/LINUX 9.7,
// kind 1), seeded on a throwaway PostgreSQL database: the columns of a
// nickname against information_schema.columns of the table the catalog
// describes, the type table, statistics, indexes, views, the registration's
// name checks, hostile names and the column limit.
#include <gtest/gtest.h>

#include "DrdaCatalogTesting.h"
#include "sqlqgengine.h"

namespace drdatest {
namespace {

class DrdaWorkstationCatalog : public DrdaCatalogTest {
protected:
    // The database is made once and shared by the tests of this suite, so a test that changed a
    // table would be seen by those after it. The nickname records are made anew by each
    // registration.
    static void SetUpTestSuite() { makeDatabase({"usertables.sql", "workstation.sql"}); }
    static void TearDownTestSuite() { dropDatabase(); }
    void SetUp() override {
        DrdaCatalogTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so the derived one has to
        // ask before it defines the server.
        if (!IsSkipped()) define("KVT/LINUX", "9.7");
    }
};

TEST_F(DrdaWorkstationCatalog, ATableGetsTheColumnsPostgresHolds) {
    Nickname_Info* delta = nullptr;
    const Step step = reg("APP", "ITEMS", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    ASSERT_NE(delta, nullptr);
    // The two sides come from different sources: the left from the seeded catalog rows through the
    // wrapper, the right from PostgreSQL's own description of the real table. A slip in the seed
    // or in the type mapping shows up as a difference.
    EXPECT_EQ(describedColumns(delta), informationSchema(*s_database, "ITEMS"));
    // Statistics of the table row, each with its flag.
    EXPECT_TRUE(delta->cardinality.is_set);
    EXPECT_EQ(delta->cardinality.value, 500);
    EXPECT_EQ(delta->pages_in_use.value, 7);
    EXPECT_EQ(delta->pages_allocated.value, 9);
    EXPECT_EQ(delta->overflow_rows.value, 2);
    // Columns arrive from the highest number down.
    EXPECT_EQ(text(delta->get_first_column()->column_name), "BIG");
}

TEST_F(DrdaWorkstationCatalog, ColumnsCarryTheirRemoteTypeOptionsAndKeys) {
    Nickname_Info* delta = nullptr;
    ASSERT_TRUE(reg("APP", "ITEMS", &delta).ok());
    const Column_Info* name = columnNamed(delta, "NAME");
    // Fatal, because the checks below dereference the pointer.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(option(name, "REMOTE_COLUMN_NAME"), "NAME");
    EXPECT_EQ(option(name, "REMOTE_COLUMN_TYPE_ID"), "257");
    // The type text as the catalog's CHAR(8) holds it (only the name it is
    // compared by loses its blanks).
    EXPECT_EQ(option(name, "REMOTE_COLUMN_TYPE"), "VARCHAR ");
    EXPECT_EQ(option(name, "REMOTE_COLUMN_TYPE_SCHEMA"), "SYSJQZ");
    EXPECT_EQ(option(name, "REMOTE_COLUMN_LENGTH"), "20");
    EXPECT_EQ(option(name, "REMOTE_COLUMN_SCALE"), "<absent>");
    EXPECT_EQ(text(name->high_key), "zebra") << "a quoted key is stored without its quotes";
    EXPECT_EQ(text(name->low_key), "apple");
    EXPECT_EQ(name->column_cardinality.value, 400);
    EXPECT_EQ(name->average_length.value, 12);
    EXPECT_EQ(name->for_bit_data.value, 'N');
    EXPECT_EQ(text(name->default_value), "<unset>");

    const Column_Info* price = columnNamed(delta, "PRICE");
    // A DECIMAL carries its scale as an option, while the VARCHAR above has no scale option at
    // all, which the helper shows as "<absent>".
    EXPECT_EQ(option(price, "REMOTE_COLUMN_SCALE"), "2");
    EXPECT_EQ(text(price->high_key), "99.50") << "a number's key has no quotes to lose";

    // Code page 0: bit data, code pages 0, for-bit-data "Y"; an empty low
    // key leaves both keys unset; a default becomes the text DEFAULT.
    const Column_Info* code = columnNamed(delta, "CODE");
    // 33024 is 32768 + 256: the CHAR kind with the top bit of sixteen set. The bit-data LONG
    // VARCHAR in the type table test follows the same pattern, 32768 + 260 = 33028.
    EXPECT_EQ(option(code, "REMOTE_COLUMN_TYPE_ID"), "33024");
    EXPECT_EQ(code->for_bit_data.value, 'Y');
    EXPECT_EQ(code->sb_codepage.value, 0);
    EXPECT_EQ(code->db_codepage.value, 0);
    EXPECT_EQ(text(code->high_key), "<unset>");
    EXPECT_EQ(text(code->default_value), "DEFAULT");

    const Column_Info* at = columnNamed(delta, "AT");
    EXPECT_EQ(option(at, "REMOTE_COLUMN_TYPE"), "TIMESTAMP") << "TIMESTMP is written in full";
    EXPECT_EQ(text(at->type_name), "TIMESTAMP");

    const Column_Info* qty = columnNamed(delta, "QTY");
    // The two generation options are written for a generated identity column and left off others,
    // so NAME has to lack both and not hold empty or "N" values.
    EXPECT_EQ(option(qty, "KVT_GENERATED"), "A");
    EXPECT_EQ(option(qty, "KVT_IDENTITY"), "Y");
    EXPECT_EQ(option(name, "KVT_GENERATED"), "<absent>");
    EXPECT_EQ(option(name, "KVT_IDENTITY"), "<absent>");
    // An unset statistic differs from a zero one: the flag tells them apart, so the flag is
    // checked and not the value.
    EXPECT_FALSE(columnNamed(delta, "BIG")->column_cardinality.is_set) << "a null colcard stays unset";
}

TEST_F(DrdaWorkstationCatalog, IndexesComeWithTheNicknamesSchema) {
    Nickname_Info* delta = nullptr;
    ASSERT_TRUE(reg("APP", "ITEMS", &delta).ok());
    const Index_Info* pk = indexNamed(delta, "ITEMS_PK");
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->unique_rule.value, 'P');
    // A sign precedes each column name and gives its order, plus for ascending and minus for
    // descending. The other index, "+NAME-PRICE", therefore has NAME ascending, then PRICE
    // descending, which agrees with its column count of 2.
    EXPECT_EQ(text(pk->column_names), "+ID");
    EXPECT_FALSE(pk->cluster_ratio.is_set) << "cluster ratio -1 stays unset";
    EXPECT_EQ(option(pk, "REMOTE_INDEX_NAME"), "ITEMS_PK");
    // The option repeats the schema given to the registration, so index and nickname lead back to
    // the same remote schema.
    EXPECT_EQ(option(pk, "REMOTE_INDEX_SCHEMA"), "APP");
    const Index_Info* nx = indexNamed(delta, "ITEMS_NX");
    ASSERT_NE(nx, nullptr);
    EXPECT_EQ(nx->cluster_ratio.value, 80);
    EXPECT_EQ(nx->column_count.value, 2);
    EXPECT_EQ(nx->unique_column_count.value, 0);
    EXPECT_EQ(nx->levels.value, 2);
    EXPECT_EQ(nx->leaf_pages.value, 4);
    EXPECT_EQ(nx->first_key_cardinality.value, 400);
    EXPECT_EQ(nx->full_key_cardinality.value, 450);
    EXPECT_EQ(text(nx->column_names), "+NAME-PRICE");
}

TEST_F(DrdaWorkstationCatalog, TheTypeTableDoublesGraphicsAndReadsLobLengths) {
    // The mapping has to exist before the registration, because KINDS has a column of a distinct
    // type. It is keyed by the word DISTINCT and not by the type's own name, and sends such a
    // column to a local DECIMAL.
    kvt::qg::TypeMapping distinct;
    distinct.serverType = "KVT/LINUX";
    distinct.direction = SQLQG_TO_LOCAL;
    distinct.typeName = "DISTINCT";
    distinct.mappedName = "DECIMAL";
    distinct.noLength = distinct.noScale = false;
    kvt::qg::addTypeMapping(distinct);
    Nickname_Info* delta = nullptr;
    const Step step = reg("APP", "KINDS", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    struct Case {
        const char* column;
        const char* typeId;
        const char* remoteType;
        const char* remoteLength;
        const char* localType;
        int length;  // the record's, -1 unset
    };
    // Most type texts keep the blanks of an eight-character catalog field, but LONGVARCHAR has
    // eleven characters, so it can't be a text from that field. Both long types report 32700 as
    // the remote length and leave the local record's length unset. MONEY keeps its own name
    // remotely and is DECIMAL locally.
    const Case cases[] = {
        {"G", "512", "GRAPHIC ", "20", "GRAPHIC", 20},
        {"VG", "513", "VARGRAPH", "60", "VARGRAPHIC", 60},
        {"DB", "515", "DBCLOB  ", "10000", "DBCLOB", 10000},
        {"BL", "264", "BLOB    ", "70000", "BLOB", 70000},
        {"CL", "265", "CLOB    ", "90000", "CLOB", 90000},
        {"LV", "260", "LONGVARCHAR", "32700", "LONG VARCHAR", -1},
        {"LB", "33028", "LONGVAR", "32700", "LONG VARCHAR", -1},
        {"M", "2", "MONEY", "9", "DECIMAL", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const Column_Info* column = columnNamed(delta, c.column);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_TYPE_ID"), c.typeId);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_TYPE"), c.remoteType);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_LENGTH"), c.remoteLength);
        EXPECT_EQ(text(column->type_name), c.localType);
        // An unset length is turned into -1, so one column of the table covers both the flag and
        // the value.
        EXPECT_EQ(column->length.is_set ? column->length.value : -1, c.length);
    }
    // A distinct type: its source's length, scale and code page, its own
    // name, the schema without its trailing blanks.
    const Column_Info* money = columnNamed(delta, "M");
    EXPECT_EQ(option(money, "REMOTE_COLUMN_TYPE_SCHEMA"), "SHOP");
    EXPECT_EQ(option(money, "REMOTE_COLUMN_SCALE"), "2");
    EXPECT_EQ(money->for_bit_data.value, 'N') << "the source type's code page 1208";
}

TEST_F(DrdaWorkstationCatalog, ObjectKindsAndViews) {
    struct Case {
        const char* table;
        int rc;
        const char* tokens;
        const char* readOnly;
    };
    // READ_ONLY is written for the read-only view and left off the other accepted objects,
    // updatable view included. Refusals come in three codes: -204 for a name not found, with
    // server, schema and table as its token; -1822 for an object that can't take a nickname; and
    // -3324 for a column type without a mapping. NOVIEW gets -204 and BADVIEW -1822, so the two
    // failures of a view stay distinct.
    const Case cases[] = {
        {"ITEMS_V", 0, "", "Y"},
        {"ITEMS_W", 0, "", "<absent>"},
        {"NICK", 0, "", "<absent>"},
        {"SUMMARY", 0, "", "<absent>"},
        {"BADVIEW", -1822, "Cannot fetch readonly info", ""},
        {"NOVIEW", -204, "SRV.APP.NOVIEW", ""},
        {"AL", -1822, "Cannot create a nickname against an alias (TYPE = 'A')", ""},
        {"ODD", -1822, "Invalid table type for table at remote data source", ""},
        {"MISSING", -204, "SRV.APP.MISSING", ""},
        {"BADTYPE", -3324, "SHAPE|GEOMETRY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Nickname_Info* delta = nullptr;
        const Step step = reg("APP", c.table, &delta);
        EXPECT_EQ(step.rc, c.rc) << step.tokens();
        // A refused registration is checked by its tokens alone; the loop moves on before anything
        // reads the record.
        if (c.rc != 0) {
            EXPECT_EQ(step.tokens(), c.tokens);
            continue;
        }
        EXPECT_EQ(option(delta, "READ_ONLY"), c.readOnly);
    }
}

TEST_F(DrdaWorkstationCatalog, QuotesInNamesMakeWellFormedQueries) {
    Nickname_Info* delta = nullptr;
    // The schema has a single quote, which would end a string literal, and the table a double
    // quote, which would end a delimited identifier. A query that left either unescaped would fail
    // or look for another name.
    const Step step = reg("O'B", "T\"Q", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    // This column's name has both kinds of quote, and it has to come back exactly as stored, with
    // no doubling left over from the query text.
    ASSERT_NE(columnNamed(delta, "A'\"B"), nullptr);
    EXPECT_EQ(option(columnNamed(delta, "A'\"B"), "REMOTE_COLUMN_NAME"), "A'\"B");
}

}  // namespace
}  // namespace drdatest
