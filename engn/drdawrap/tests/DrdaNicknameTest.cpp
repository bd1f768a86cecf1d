// The registration every nickname class shares, over the workstation
// catalog seeded on PostgreSQL: the remote names' lengths, the delta made
// once or reused, the column limit (and the memory it leaves), and a
// failure of the table reader stopping before any column is read.
#include <gtest/gtest.h>

#include <string>

#include "DrdaCatalogTesting.h"

namespace drdatest {
namespace {

class DrdaNickname : public DrdaCatalogTest {
protected:
    static void SetUpTestSuite() { makeDatabase({"usertables.sql", "workstation.sql"}); }
    static void TearDownTestSuite() { dropDatabase(); }
    void SetUp() override {
        DrdaCatalogTest::SetUp();
        if (!IsSkipped()) define("KVT/LINUX", "9.7");
    }
};

TEST_F(DrdaNickname, RemoteNamesOf128BytesPassAnd129Fail) {
    const std::string s128(128, 'S'), s129(129, 'S'), t129(129, 'T');
    struct Case {
        std::string schema, table;
        int rc;
        std::string tokens;
    };
    const Case cases[] = {
        {s128, "T128", 0, ""},
        {s129, "T128", -1822, "Invalid remote schema name length"},
        {"APP", t129, -1822, "Invalid remote table name"},
        {"", "ITEMS", -1822, "Invalid remote schema name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema.size());
        const size_t prepared = recorded("SQLPrepare").size();
        const Step step = reg(c.schema, c.table, nullptr);
        EXPECT_EQ(step.rc, c.rc) << step.tokens();
        if (c.rc != 0) {
            EXPECT_EQ(step.tokens(), c.tokens);
            EXPECT_EQ(recorded("SQLPrepare").size(), prepared) << "refused before any query";
        }
    }
}

TEST_F(DrdaNickname, AGivenDeltaIsFilledAndNoSecondIsMade) {
    ASSERT_TRUE(harness->connect("SRV").ok());
    int rc = 0;
    FencedRelational_Nickname* nickname = harness->server("SRV")->create_nickname("APP", "ITEMS", &rc);
    ASSERT_EQ(rc, 0);
    Nickname_Info request(&rc);
    auto* given = new (&rc) Nickname_Info(&rc);
    Nickname_Info* delta = given;
    EXPECT_EQ(nickname->register_nickname(&request, &delta), 0);
    EXPECT_EQ(delta, given);
    EXPECT_EQ(given->get_column_count(), 8);
    delete given;
    delete nickname;
}

TEST_F(DrdaNickname, FiveThousandColumnsRegisterAndOneMoreFails) {
    Nickname_Info* delta = nullptr;
    const Step wide = reg("APP", "WIDE5000", &delta);
    ASSERT_TRUE(wide.ok()) << wide.rc << " " << wide.tokens();
    EXPECT_EQ(delta->get_column_count(), 5000);
    Nickname_Info* over = nullptr;
    const Step more = reg("APP", "WIDE5001", &over);
    EXPECT_EQ(more.rc, -680);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->get_column_count(), 5001) << "the 5001st column is inserted, then refused";
    // The harness's finish checks that the queries left no block in the
    // agent's pool and no framework object behind.
}

TEST_F(DrdaNickname, AFailingTableReaderReadsNoColumn) {
    Nickname_Info* delta = nullptr;
    const Step step = reg("APP", "AL", &delta);
    EXPECT_EQ(step.rc, -1822);
    for (const std::string& text : recorded("SQLPrepare")) EXPECT_EQ(text.find("syscolumns"), std::string::npos) << text;
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->get_column_count(), 0);
}

}  // namespace
}  // namespace drdatest
