// The mainframe family's table, index and key readers (server KVT/KWB,
// kinds 2 and 3) over their catalogs seeded on a throwaway PostgreSQL
// database, called as registration calls them: statistics with their
// floating-point fallbacks, the collating sequence, table status and kinds,
// cluster ratios by kind, key texts and their bound.
#include <gtest/gtest.h>

#include <memory>

#include "DrdaCatalogTesting.h"
#include "drdanickname.h"

namespace drdatest {
namespace {

class DrdaMainframeCatalog : public DrdaCatalogTest {
protected:
    static void SetUpTestSuite() { makeDatabase({"mainframe.sql"}); }
    static void TearDownTestSuite() { dropDatabase(); }
    void TearDown() override {
        m_nickname.reset();
        m_info.reset();
        DrdaCatalogTest::TearDown();
    }
    void defineKind(const char* version) {
        define("KVT/KWB", version);
        ASSERT_TRUE(harness->connect("SRV").ok());
    }
    // A nickname of the table and an empty delta for its readers.
    sqlqg_drda_nickname_mainframe* nickname(const char* table) {
        int rc = 0;
        m_nickname.reset(harness->server("SRV")->create_nickname("APP", table, &rc));
        m_info.reset(new (&rc) Nickname_Info(&rc));
        return dynamic_cast<sqlqg_drda_nickname_mainframe*>(m_nickname.get());
    }
    Nickname_Info* info() const { return m_info.get(); }
    static std::string raised() {
        sqlca ca{};
        sqlqgGetError(&ca);
        sqlqgErrorreset();
        std::string tokens(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml > 0 ? ca.sqlerrml : 0));
        for (char& c : tokens)
            if (c == SQLCA_TOKEN_SEPARATOR) c = '|';
        return tokens;
    }

private:
    std::unique_ptr<FencedRelational_Nickname> m_nickname;
    std::unique_ptr<Nickname_Info> m_info;
};

TEST_F(DrdaMainframeCatalog, TableStatisticsPreferTheFloatValues) {
    defineKind("6.1");
    struct Case {
        const char* table;
        int64_t cardinality;
        int32_t inUse, allocated;
        const char* collating;
    };
    const Case cases[] = {
        {"ITEMS", 500, 3, 7, "ASCII"},           // cardf -1: card; 50% of 7 pages
        {"BIG", 2500000000, 5, 10, "EBCDIC"},    // cardf 2.5E9; 55% of 10
        {"ITEMS_V", 5, 2, 2, "EBCDIC"},          // a view is read as a table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        sqlqg_drda_nickname_mainframe* n = nickname(c.table);
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->get_remote_table_info(info()), 0) << raised();
        EXPECT_EQ(info()->cardinality.value, c.cardinality);
        EXPECT_EQ(info()->pages_in_use.value, c.inUse);
        EXPECT_EQ(info()->pages_allocated.value, c.allocated);
        EXPECT_FALSE(info()->overflow_rows.is_set);
        EXPECT_EQ(option(info(), "COLLATING_SEQUENCE"), c.collating);
        EXPECT_EQ(option(info(), "READ_ONLY"), "<absent>");
    }
}

TEST_F(DrdaMainframeCatalog, StatusKindsAndMissingTables) {
    defineKind("6.1");
    struct Case {
        const char* table;
        int rc;
        const char* tokens;
    };
    const Case cases[] = {
        {"BROKEN", -540, "BROKEN"},
        {"AL", -1822, "Cannot create a nickname against an alias (TYPE = 'A')"},
        {"NICK", -1822, "Invalid table type for table at remote data source"},
        {"MISSING", -204, "SRV.APP.MISSING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(nickname(c.table)->get_remote_table_info(info()), c.rc);
        EXPECT_EQ(raised(), c.tokens);
    }
}

TEST_F(DrdaMainframeCatalog, IndexesOfKindThreeWithKeyTexts) {
    defineKind("6.1");
    ASSERT_EQ(nickname("ITEMS")->get_remote_index_info(info()), 0) << raised();
    const Index_Info* ab = indexNamed(info(), "ITEMS_AB            ");
    ASSERT_NE(ab, nullptr) << "the name as fetched";
    EXPECT_EQ(option(ab, "REMOTE_INDEX_NAME"), "ITEMS_AB            ");
    EXPECT_EQ(option(ab, "REMOTE_INDEX_SCHEMA"), "APP");
    EXPECT_EQ(ab->cluster_ratio.value, 50) << "clusterratiof 0.5";
    EXPECT_EQ(text(ab->column_names), "+A-B");
    EXPECT_EQ(ab->column_count.value, 2);
    EXPECT_EQ(ab->first_key_cardinality.value, 45) << "45.9 truncated";
    EXPECT_EQ(ab->full_key_cardinality.value, 400) << "-1 falls back to fullkeycard";
    EXPECT_FALSE(ab->unique_column_count.is_set);
    const Index_Info* cd = indexNamed(info(), "ITEMS_CD            ");
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->cluster_ratio.value, 80) << "clusterratiof -1 falls back to clusterratio";
    EXPECT_EQ(cd->column_count.value, 0);
    EXPECT_EQ(text(cd->column_names), "");
}

TEST_F(DrdaMainframeCatalog, KindTwoReadsTheIntegerClusterRatio) {
    defineKind("5.1");
    ASSERT_EQ(nickname("ITEMS")->get_remote_index_info(info()), 0) << raised();
    EXPECT_EQ(indexNamed(info(), "ITEMS_AB            ")->cluster_ratio.value, 80);
}

TEST_F(DrdaMainframeCatalog, AKeyTextPastItsBufferFails) {
    defineKind("6.1");
    EXPECT_EQ(nickname("BIG")->get_remote_index_info(info()), -1822);
    EXPECT_EQ(raised(), "Key columns do not fit the key text|WIDE_IX|1499 characters");
    const Index_Info* wide = info()->get_first_index();
    ASSERT_NE(wide, nullptr);
    EXPECT_FALSE(wide->column_names.is_set) << "never cut";
}

}  // namespace
}  // namespace drdatest
