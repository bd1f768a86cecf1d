// The server's hold on its control connection (ControlLink) on a server back
// end: a session that the database ended (as its restart does) is made again
// before the request; while no connection can be made, requests are refused
// with 7239 and the link's retries connect once the database takes them
// again. The reports go to a stand-in of the logger.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ControlLink.h"
#include "ControlWork.h"
#include "QmdDatabase.h"
#include "ZQConfiguration.h"
#include "ZQLogMessage.h"
#include "ZQOdbc.h"
#include "boundedwait.h"
#include "loggerstandin.h"
#include "queries.h"
#include "servercodes.h"

namespace {

class ServerReconnect : public testing::Test {
protected:
    void SetUp() override {
        if (db.database().backend() != zqtest::Backend::PostgreSQL)
            GTEST_SKIP() << "an embedded store has no connection to lose";
    }
    // Ends the control connection's session from a connection of its own,
    // as a restart of the database server does.
    void endControlSession() {
        const long long pid = db.number("SELECT pg_backend_pid()");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(db.connection().commit(), 0);
        ZQOdbcConnect& other = ZQOdbc::getEnv()->connections.open();
        ASSERT_EQ(db.database().connect(other), 0);
        // The wait (ms) lets the session end before the next statement comes.
        EXPECT_EQ(zqtest::queryNumber(other, "SELECT CASE WHEN pg_terminate_backend(" + std::to_string(pid) +
                                                 ", 10000) THEN 1 ELSE 0 END"),
                  1);
        ZQOdbc::getEnv()->connections.release(other);
    }
    // The message numbers the reports carried, in order.
    std::vector<int> reported() {
        std::vector<int> numbers;
        for (const ZQLogMessage& m : logger.drain()) numbers.push_back(m.GetRC().GetCode());
        return numbers;
    }
    static bool has(const std::vector<int>& numbers, int number) {
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    }

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Configuration};
    LoggerStandIn logger;
    ControlLink link{{.firstRetryMs = 20, .lastRetryMs = 200}};
};

TEST_F(ServerReconnect, ASessionTheDatabaseEndedIsMadeAgainBeforeTheRequest) {
    ASSERT_EQ(link.ready(), 0);
    ASSERT_NO_FATAL_FAILURE(endControlSession());
    EXPECT_EQ(link.ready(), 0);
    EXPECT_FALSE(link.lost());
    EXPECT_EQ(db.number("SELECT 7"), 7) << "the connection is usable again";
    const std::vector<int> numbers = reported();
    EXPECT_TRUE(has(numbers, srvcode::kControlConnectionLost)) << "the outage is reported";
    EXPECT_TRUE(has(numbers, srvcode::kControlReconnected)) << "and the reconnection";
}

TEST_F(ServerReconnect, RequestsAreRefusedUntilTheRetriesConnect) {
    ZQRC rc;
    const ZQSTRING password = ZQConfiguration::getValueString(COMP_QMD, "password", rc);
    ASSERT_EQ(rc, 0);
    db.setText("password", "not-the-password");  // every connect now fails
    ASSERT_NO_FATAL_FAILURE(endControlSession());
    const ZQRC refused = link.ready();
    EXPECT_EQ(refused.GetCode(), srvcode::kControlUnavailable);
    EXPECT_EQ(refused.GetSecondaryCode(), 2009) << "the connect's failure";
    EXPECT_FALSE(refused.GetSQLState().empty());
    EXPECT_EQ(refused.token(0), db.database().dataSource());
    EXPECT_TRUE(link.lost());
    EXPECT_EQ(link.ready().GetCode(), srvcode::kControlUnavailable) << "refused at once while lost";
    db.setText("password", password);
    ASSERT_TRUE(zqtest::waitUntil([&] { return !link.lost(); }, "the retries' reconnection"));
    EXPECT_EQ(link.ready(), 0);
    EXPECT_EQ(db.number("SELECT 7"), 7);
    link.stop();
    EXPECT_EQ(link.ready(), 0) << "a stopped link still answers for a live connection";
}

// Which units' commits are an answer of the database: only the commit that
// ends a transaction a write opened, on a back end whose transactions begin
// at their first write (not SQLite, whose store answers in the process).
TEST(ControlLinkAnswers, OnlyTheCommitOfAUnitThatWroteIsTheDatabasesAnswer) {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Configuration};
    const bool server = db.database().backend() == zqtest::Backend::PostgreSQL;
    const std::string table = db.table("configuration").toAscii().c_str();
    struct Case {
        const char* what;
        ControlWork::Form form;
        const char* statement;  // null: none
        bool committed;
        bool answer;
    };
    const Case cases[] = {
        {"a unit that only read", ControlWork::Unit, "SELECT COUNT(*) FROM ", true, false},
        {"a unit that wrote", ControlWork::Unit, "UPDATE ", true, server},
        {"a unit that wrote and was not committed", ControlWork::Unit, "UPDATE ", false, false},
        {"a unit that sent nothing", ControlWork::Unit, nullptr, true, false},
        {"the lock alone", ControlWork::LockOnly, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = ControlWork::lastAnsweredCommit();
        {
            ControlWork work(c.form);
            ASSERT_EQ(work.start(), 0);
            if (c.statement) {
                const std::string sql = std::string(c.statement) + table +
                                        (c.statement[0] == 'U' ? " SET value_char = value_char WHERE 1 = 0" : "");
                ASSERT_EQ(c.statement[0] == 'U' ? ControlWork::connection().executeStmt(ZQSTRING(sql.c_str()), 1)
                                                : ZQRC(zqtest::queryNumber(ControlWork::connection(), sql) >= 0 ? 0 : 1),
                          0);
            }
            if (c.committed) ASSERT_EQ(work.commit(), 0);
        }
        EXPECT_EQ(ControlWork::lastAnsweredCommit() > before, c.answer);
    }
}

// A request within the window of such an answer is not probed; with no
// window it is.
TEST_F(ServerReconnect, ARequestRightAfterTheDatabaseAnsweredACommitIsNotProbed) {
    ControlLink spared{{.firstRetryMs = 20, .lastRetryMs = 200, .answeredWindowMs = 600000}};
    ControlLink always{{.firstRetryMs = 20, .lastRetryMs = 200, .answeredWindowMs = 0}};
    {
        ControlWork work;
        ASSERT_EQ(work.start(), 0);
        ASSERT_EQ(ControlWork::connection().executeStmt(
                      "UPDATE " + db.table("configuration") + " SET value_char = value_char WHERE 1 = 0", 1),
                  0);
        ASSERT_EQ(work.commit(), 0);
    }
    EXPECT_EQ(spared.ready(), 0);
    EXPECT_EQ(spared.probes(), 0u);
    EXPECT_EQ(always.ready(), 0);
    EXPECT_EQ(always.probes(), 1u);
}

}  // namespace
