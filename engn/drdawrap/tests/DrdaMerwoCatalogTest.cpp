// Nicknames over the MERWO family's catalog (server KVT/YJ 6.1, kind 5),
// the system catalog seeded on a throwaway PostgreSQL database: columns
// against information_schema.columns, the 30-byte schema, statistics,
// packed DECIMAL lengths, bit data by subtype and the binary column-number
// lists of indexes.
#include <gtest/gtest.h>

#include "DrdaCatalogTesting.h"

namespace drdatest {
namespace {

class DrdaMerwoCatalog : public DrdaCatalogTest {
protected:
    static void SetUpTestSuite() { makeDatabase({"usertables.sql", "merwo.sql"}); }
    static void TearDownTestSuite() { dropDatabase(); }
    void SetUp() override {
        DrdaCatalogTest::SetUp();
        if (!IsSkipped()) define("KVT/YJ", "6.1");
    }
};

TEST_F(DrdaMerwoCatalog, ATableGetsTheColumnsPostgresHolds) {
    Nickname_Info* delta = nullptr;
    const Step step = reg("APP", "STOCK", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(describedColumns(delta), informationSchema(*s_database, "STOCK"));
    EXPECT_EQ(delta->cardinality.value, 700);
    EXPECT_EQ(delta->pages_in_use.value, 10);
    EXPECT_EQ(delta->pages_allocated.value, 15) << "10 + 55% of 10";
    EXPECT_EQ(delta->overflow_rows.value, 3);
    // syslength 0x0702: precision 7, scale 2.
    const Column_Info* price = columnNamed(delta, "PRICE");
    EXPECT_EQ(option(price, "REMOTE_COLUMN_LENGTH"), "7");
    EXPECT_EQ(option(price, "REMOTE_COLUMN_SCALE"), "2");
    EXPECT_EQ(option(columnNamed(delta, "ID"), "REMOTE_COLUMN_TYPE_ID"), "1") << "DBAINT";
    EXPECT_EQ(option(columnNamed(delta, "QTY"), "REMOTE_COLUMN_TYPE_ID"), "0") << "DBAHW";
    EXPECT_FALSE(columnNamed(delta, "CODE")->column_cardinality.is_set);
    EXPECT_EQ(columnNamed(delta, "NAME")->average_length.value, 11);
}

TEST_F(DrdaMerwoCatalog, IndexesResolveTheirColumnNumbers) {
    Nickname_Info* delta = nullptr;
    ASSERT_TRUE(reg("APP", "STOCK", &delta).ok());
    const Index_Info* px = indexNamed(delta, "STOCK_PX");
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(text(px->column_names), "+PRICE-ID");
    EXPECT_EQ(px->column_count.value, 2);
    EXPECT_EQ(px->cluster_ratio.value, 95) << "9512 / 100";
    EXPECT_EQ(px->unique_rule.value, 'P') << "keytype P wins over indextype";
    EXPECT_EQ(option(px, "REMOTE_INDEX_SCHEMA"), "APP");
    const Index_Info* mx = indexNamed(delta, "STOCK_MX");
    ASSERT_NE(mx, nullptr);
    EXPECT_EQ(text(mx->column_names), "+PRICE") << "number 9 names no column: skipped";
    EXPECT_EQ(mx->column_count.value, 2) << "but counted";
    EXPECT_FALSE(mx->cluster_ratio.is_set);
    EXPECT_EQ(mx->unique_rule.value, 'D');
}

TEST_F(DrdaMerwoCatalog, TypesAndBitData) {
    Nickname_Info* delta = nullptr;
    const Step step = reg("APP", "KINDS", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    const Column_Info* lv = columnNamed(delta, "LV");
    EXPECT_EQ(option(lv, "REMOTE_COLUMN_TYPE_ID"), "257");
    const Column_Info* lb = columnNamed(delta, "LB");
    EXPECT_EQ(option(lb, "REMOTE_COLUMN_TYPE_ID"), "33025");
    EXPECT_EQ(lb->for_bit_data.value, 'Y');
    EXPECT_EQ(lb->sb_codepage.value, 0);
    EXPECT_EQ(lb->db_codepage.value, 0);
    const Column_Info* g = columnNamed(delta, "G");
    EXPECT_EQ(option(g, "REMOTE_COLUMN_LENGTH"), "20");
    EXPECT_EQ(g->length.value, 20);
    EXPECT_EQ(option(columnNamed(delta, "VG"), "REMOTE_COLUMN_TYPE_ID"), "513");
}

TEST_F(DrdaMerwoCatalog, NamesKindsAndBadLists) {
    const std::string s30(30, 'S'), s31(31, 'S');
    struct Case {
        std::string schema, table;
        int rc;
        std::string tokens;
    };
    const Case cases[] = {
        {s30, "T30", 0, ""},
        // The schema token passes the sqlca's 70 bytes of tokens.
        {s31, "T30", -901, "Schema name too long for the remote data source"},
        {"APP", "RSTOCK", 0, ""},
        {"APP", "VSTOCK", 0, ""},
        {"APP", "AL", -901, "Cannot create a nickname against an alias (TYPE = 'A')"},
        {"APP", "ODD", -901, "Invalid table type for table at remote data source"},
        {"APP", "MISSING", -204, "SRV.APP.MISSING"},
        {"APP", "BADTYPE", -3324, "PIC|BLOB"},
        {"APP", "BADLIST", -1822, "Index column number list does not fit|BAD_IX|16 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema + "." + c.table);
        const size_t prepared = recorded("SQLPrepare").size();
        Nickname_Info* delta = nullptr;
        const Step step = reg(c.schema, c.table, &delta);
        EXPECT_EQ(step.rc, c.rc) << step.tokens();
        if (c.rc != 0) EXPECT_EQ(step.tokens(), c.tokens);
        if (c.schema == s31) EXPECT_EQ(recorded("SQLPrepare").size(), prepared) << "refused before any query";
        if (c.table == "VSTOCK") EXPECT_EQ(option(delta, "READ_ONLY"), "<absent>");
        if (c.table == "RSTOCK") EXPECT_EQ(delta->pages_allocated.value, 10) << "7 + 50% of 7";
    }
}

}  // namespace
}  // namespace drdatest
