// The mainframe family's registration over its catalog as a fixture of the
// CLI's fixture data source (on both legs: no database is involved): the
// column query's two variants with their type table, bit data by
// foreignkey "B", identity and generated marks from the default column,
// the statistics' fallbacks, the key text, and failures injected into the
// catalog queries.
#include <gtest/gtest.h>

#include <memory>

#include "DrdaCatalogTesting.h"
#include "TestDataSources.h"
#include "kvtfault.h"
#include "sqlqgengine.h"
#include "targetpaths.h"

namespace drdatest {
namespace {

class DrdaMainframeCatalogFixture : public DrdaTest {
protected:
    void SetUp() override {
        DrdaTest::SetUp();
        static int sources = 0;
        m_source = "MAINFRAMEFIXTURE" + std::to_string(++sources);
        zqtest::removeDataSource(m_source);
        zqtest::addDataSource(m_source, {{"KvtFixture", std::string(REMOTE_CATALOGS_DIR) + "/mainframe.fixture"}});
        harness = std::make_unique<Harness>(DRDAWRAP_DIR);
        ASSERT_TRUE(harness->loadWrapper("libdrdawrap.so").ok());
        kvt::qg::TypeMapping rowid;
        rowid.serverType = "KVT/KWB";
        rowid.direction = SQLQG_TO_LOCAL;
        rowid.typeName = "ROWID";
        rowid.mappedName = "VARCHAR";
        rowid.noLength = false;
        kvt::qg::addTypeMapping(rowid);
    }
    void TearDown() override {
        kvtFaultReset();
        if (harness) {
            harness->endUnitOfWork();
            std::string leak;
            EXPECT_TRUE(harness->finish(&leak).ok()) << leak;
            harness.reset();
        }
        kvt::qg::setAuthorizationId("");
        kvt::qg::clearTypeMappings();
        DrdaTest::TearDown();
    }
    void define(const char* version) {
        const Step server = harness->createServer("SRV", "KVT/KWB", version, {{"DBNAME", m_source}},
                                                  std::make_pair(std::string("u"), std::string("p")));
        ASSERT_TRUE(server.ok()) << server.rc << " " << server.tokens();
        kvt::qg::setAuthorizationId("AGENT1");
        ASSERT_TRUE(harness->createUserMapping("SRV", "AGENT1", {{"REMOTE_AUTHID", "u"}, {"REMOTE_PASSWORD", "p"}}).ok());
        kvtcliResetRecordedStatements();
    }
    Step reg(const std::string& table, Nickname_Info** delta) {
        return harness->registerNickname("SRV", "APP", table, delta);
    }

    std::unique_ptr<Harness> harness;
    std::string m_source;
};

TEST_F(DrdaMainframeCatalogFixture, KindThreeColumnsByTheTypeTable) {
    define("6.1");
    Nickname_Info* delta = nullptr;
    const Step step = reg("ITEMS", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(delta->cardinality.value, 500) << "cardf -1 falls back to card";
    EXPECT_EQ(delta->pages_in_use.value, 3) << "50% of 7 pages";
    EXPECT_EQ(option(delta, "COLLATING_SEQUENCE"), "EBCDIC");
    ASSERT_EQ(delta->get_column_count(), 9);
    EXPECT_EQ(text(delta->get_first_column()->column_name), "R") << "the highest number first";
    struct Case {
        const char* column;
        int number;
        const char* typeId;
        const char* remoteType;
        const char* remoteLength;
        const char* localType;
        char bitData;
    };
    const Case cases[] = {
        {"R", 8, "33025", "ROWID", "17", "VARCHAR", 'Y'},
        {"DB", 7, "515", "DBCLOB", "2000", "DBCLOB", 'N'},
        {"LG", 6, "514", "LONGVARG", "200", "LONG VARGRAPHIC", 'N'},
        {"VG", 5, "513", "VARG", "20", "VARGRAPHIC", 'N'},
        {"G", 4, "512", "GRAPHIC", "20", "GRAPHIC", 'N'},
        {"B", 3, "33024", "CHAR", "8", "CHAR", 'Y'},
        {"P", 2, "2", "DECIMAL", "7", "DECIMAL", 'N'},
        {"TS", 1, "263", "TIMESTMP", "10", "TIMESTAMP", 'N'},
        {"ID", 0, "1", "INTEGER", "4", "INTEGER", 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const Column_Info* column = columnNamed(delta, c.column);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->column_number.value, c.number) << "colno - 1";
        EXPECT_EQ(option(column, "REMOTE_COLUMN_TYPE_ID"), c.typeId);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_TYPE"), c.remoteType);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_LENGTH"), c.remoteLength);
        EXPECT_EQ(option(column, "REMOTE_COLUMN_TYPE_SCHEMA"), "<absent>");
        EXPECT_EQ(text(column->type_name), c.localType);
        EXPECT_EQ(column->for_bit_data.value, c.bitData);
        EXPECT_EQ(column->sb_codepage.value == 0, c.bitData == 'Y');
    }
    const Column_Info* id = columnNamed(delta, "ID");
    EXPECT_EQ(option(id, "KVT_IDENTITY"), "Y");
    EXPECT_EQ(option(id, "KVT_GENERATED"), "A");
    EXPECT_EQ(text(id->default_value), "DEFAULT");
    EXPECT_EQ(id->column_cardinality.value, 500) << "colcardf -1 falls back to colcard";
    EXPECT_EQ(option(columnNamed(delta, "TS"), "KVT_GENERATED"), "A");
    EXPECT_EQ(option(columnNamed(delta, "TS"), "KVT_IDENTITY"), "<absent>");
    const Column_Info* p = columnNamed(delta, "P");
    EXPECT_EQ(text(p->default_value), "DEFAULT");
    EXPECT_EQ(option(p, "KVT_GENERATED"), "<absent>");
    EXPECT_EQ(option(p, "REMOTE_COLUMN_SCALE"), "2");
    EXPECT_EQ(p->column_cardinality.value, 2500000000);
    EXPECT_FALSE(columnNamed(delta, "R")->column_cardinality.is_set) << "a null colcardf";
    EXPECT_EQ(text(columnNamed(delta, "G")->type_name), "GRAPHIC");
    EXPECT_EQ(columnNamed(delta, "G")->length.value, 20);

    const Index_Info* ab = indexNamed(delta, "ITEMS_AB");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(text(ab->column_names), "+A-B") << "the names without their blanks";
    EXPECT_EQ(ab->column_count.value, 2);
    EXPECT_EQ(ab->cluster_ratio.value, 50);
}

TEST_F(DrdaMainframeCatalogFixture, KindTwoReadsNoLength2) {
    define("5.1");
    Nickname_Info* delta = nullptr;
    const Step step = reg("OLD", &delta);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(option(columnNamed(delta, "PIC"), "REMOTE_COLUMN_LENGTH"), "5000");
    EXPECT_EQ(option(columnNamed(delta, "V"), "REMOTE_COLUMN_TYPE_ID"), "33025") << "foreignkey B";
    for (const std::string& sql : recorded("SQLPrepare")) EXPECT_EQ(sql.find("length2"), std::string::npos) << sql;
}

TEST_F(DrdaMainframeCatalogFixture, FailuresOfTheCatalogStopTheRegistration) {
    define("6.1");
    const Step distinct = reg("DIST", nullptr);
    EXPECT_EQ(distinct.rc, -3324);
    EXPECT_EQ(distinct.tokens(), "X|DISTINCT");
    // The connection lost in the column query's fetch: the mapped failure,
    // and no index query after it.
    kvtcliResetRecordedStatements();
    const Step lost = reg("LOST", nullptr);
    EXPECT_NE(lost.rc, 0);
    for (const std::string& sql : recorded("SQLPrepare")) EXPECT_EQ(sql.find("sysindexes"), std::string::npos);
    harness->endUnitOfWork();
    // A table query the remote server refuses at its prepare: no column query.
    ASSERT_EQ(kvtFaultSet("cli:1:SQLPrepare:57011:-904"), 0);
    kvtcliResetRecordedStatements();
    const Step refused = reg("ITEMS", nullptr);
    EXPECT_NE(refused.rc, 0);
    EXPECT_TRUE(recorded("SQLPrepare").empty()) << "the hook failed the table query's prepare; nothing after it ran";
}

}  // namespace
}  // namespace drdatest
