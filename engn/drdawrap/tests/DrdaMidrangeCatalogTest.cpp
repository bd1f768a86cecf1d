// Nicknames over the midrange family's catalog (server KVT/JWV 5.1, kind
// 6), the kobri catalog seeded on a throwaway PostgreSQL database: columns
// against information_schema.columns, the length-dependent type ids, the
// key catalogs and the primary-key constraints as indexes, the schema's
// sysviews, hostile names.
#include <gtest/gtest.h>

#include "DrdaCatalogTesting.h"

namespace drdatest {
namespace {

class DrdaMidrangeCatalog : public DrdaCatalogTest {
protected:
    static void SetUpTestSuite() { makeDatabase({"usertables.sql", "midrange.sql"}); }
    static void TearDownTestSuite() { dropDatabase(); }
    void SetUp() override {
        DrdaCatalogTest::SetUp();
        if (!IsSkipped()) define("KVT/JWV", "5.1");
    }
};

TEST_F(DrdaMidrangeCatalog, ATableGetsTheColumnsPostgresHolds) {
    Nickname_Info* delta = nullptr;
    const Step step = reg("APP", "ITEMS", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(describedColumns(delta), informationSchema(*s_database, "ITEMS"));
    EXPECT_FALSE(delta->cardinality.is_set) << "the midrange reader sets no statistics";
    EXPECT_FALSE(delta->pages_in_use.is_set);
    EXPECT_EQ(delta->get_first_column()->column_number.value, 7) << "colno 8 minus 1, the highest first";
    const Column_Info* qty = columnNamed(delta, "QTY");
    EXPECT_EQ(option(qty, "KVT_IDENTITY"), "Y");
    EXPECT_EQ(option(qty, "KVT_GENERATED"), "A");
    EXPECT_EQ(text(qty->default_value), "<unset>");
    EXPECT_EQ(option(columnNamed(delta, "BIG"), "KVT_GENERATED"), "A");
    EXPECT_EQ(option(columnNamed(delta, "BIG"), "KVT_IDENTITY"), "<absent>");
    const Column_Info* code = columnNamed(delta, "CODE");
    EXPECT_EQ(text(code->default_value), "DEFAULT");
    EXPECT_EQ(option(code, "KVT_GENERATED"), "<absent>");
    EXPECT_EQ(option(code, "REMOTE_COLUMN_TYPE"), "CHAR") << "the type text without its blanks";
    EXPECT_EQ(option(columnNamed(delta, "PRICE"), "REMOTE_COLUMN_SCALE"), "2");
    EXPECT_EQ(option(columnNamed(delta, "NAME"), "REMOTE_COLUMN_SCALE"), "<absent>");
    EXPECT_EQ(columnNamed(delta, "ID")->for_bit_data.value, 'N') << "a null CCSID is not bit data";
}

TEST_F(DrdaMidrangeCatalog, TypeIdsFollowTheCatalogLength) {
    Nickname_Info* delta = nullptr;
    const Step step = reg("APP", "KINDS", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    struct Case {
        const char* column;
        const char* typeId;
        const char* remoteLength;
        int length;
        char bitData;
    };
    const Case cases[] = {
        {"C254", "256", "254", 254, 'N'},       {"C255", "257", "255", 255, 'N'},
        {"C32673", "260", "32673", 32673, 'N'}, {"V32672", "257", "32672", 32672, 'N'},
        {"V32673", "260", "32673", 32673, 'N'}, {"G127", "512", "254", 254, 'N'},
        {"G128", "513", "256", 256, 'N'},       {"VG16337", "514", "32674", 32674, 'N'},
        {"BITS", "33024", "10", 10, 'Y'},       {"NUM", "2", "9", 9, 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const Column_Info* column = columnNamed(delta, c.column);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_TYPE_ID"), c.typeId);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_LENGTH"), c.remoteLength);
        EXPECT_EQ(column->length.value, c.length);
        EXPECT_EQ(column->for_bit_data.value, c.bitData);
        EXPECT_EQ(column->sb_codepage.value == 0, c.bitData == 'Y');
    }
    const Column_Info* num = columnNamed(delta, "NUM");
    EXPECT_EQ(option(num, "REMOTE_COLUMN_TYPE"), "NUMERIC");
    EXPECT_EQ(option(num, "REMOTE_COLUMN_SCALE"), "2");
    EXPECT_EQ(text(num->type_name), "DECIMAL");
    EXPECT_EQ(text(columnNamed(delta, "G127")->type_name), "GRAPHIC");
    EXPECT_EQ(text(columnNamed(delta, "VG16337")->type_name), "VARGRAPHIC");
}

TEST_F(DrdaMidrangeCatalog, IndexesAndPrimaryKeyConstraints) {
    Nickname_Info* delta = nullptr;
    ASSERT_TRUE(reg("APP", "ITEMS", &delta).ok());
    int indexes = 0;
    for (const Index_Info* i = delta->get_first_index(); i; i = i->get_next_index()) ++indexes;
    EXPECT_EQ(indexes, 2) << "the index and the primary key; unique and check constraints add nothing";
    const Index_Info* ab = indexNamed(delta, "ITEMS_AB                      ");
    ASSERT_NE(ab, nullptr) << "the index name as fetched";
    EXPECT_EQ(text(ab->column_names), "+NAME-PRICE");
    EXPECT_EQ(ab->column_count.value, 2);
    EXPECT_EQ(ab->unique_rule.value, 'U');
    EXPECT_EQ(option(ab, "REMOTE_INDEX_SCHEMA"), "APP");
    const Index_Info* pk = indexNamed(delta, "ITEMS_PK                      ");
    ASSERT_NE(pk, nullptr) << "the constraint's name as fetched";
    EXPECT_EQ(pk->unique_rule.value, 'P');
    EXPECT_EQ(text(pk->column_names), "+ID");
    EXPECT_EQ(pk->column_count.value, 1);
    EXPECT_EQ(option(pk, "REMOTE_INDEX_SCHEMA"), "CSTSCH              ") << "as the catalog's CHAR(20) holds it";
}

TEST_F(DrdaMidrangeCatalog, ObjectKindsAndViews) {
    struct Case {
        const char* schema;
        const char* table;
        int rc;
        const char* tokens;
        const char* readOnly;
    };
    const Case cases[] = {
        {"APP", "LOGICAL", 0, "", "<absent>"},
        {"APP", "PHYSICAL", 0, "", "<absent>"},
        {"APP", "ITEMS_V", 0, "", "Y"},
        {"APP", "ITEMS_W", 0, "", "<absent>"},
        {"Q\"S", "V'1", 0, "", "Y"},
        {"APP", "NOVIEW", -204, "SRV.APP.NOVIEW", ""},
        {"APP", "BADVIEW", -1822, "Cannot fetch readonly info", ""},
        {"APP", "AL", -901, "Cannot create a nickname against an alias (TYPE = 'A')", ""},
        {"APP", "ODD", -901, "Invalid table type for table at remote data source", ""},
        {"APP", "BADTYPE", -3324, "LINK|DATALINK", ""},
        {"APP", "WIDEKEY", -1822, "Key columns do not fit the key text|WIDE_IX|1499 characters", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Nickname_Info* delta = nullptr;
        const Step step = reg(c.schema, c.table, &delta);
        EXPECT_EQ(step.rc, c.rc) << step.tokens();
        if (c.rc != 0) {
            EXPECT_EQ(step.tokens(), c.tokens);
            continue;
        }
        EXPECT_EQ(option(delta, "READ_ONLY"), c.readOnly);
    }
}

}  // namespace
}  // namespace drdatest
