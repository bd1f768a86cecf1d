// The statement and its query and lock operations over a real data source:
// when a statement is prepared again, the cursor's close, the failures a
// statement reports, and the query's states.
#include <gtest/gtest.h>

#include <cctype>

#include "DrdaTesting.h"
#include "clitesting.h"
#include "kvtfault.h"
#include "sqlqgengine.h"

namespace drdatest {
namespace {

// A connected connection of the server SRV over the test database, with a
// table ITEMS of three rows.
class DrdaStatementTest : public DrdaTest {
protected:
    void SetUp() override {
        DrdaTest::SetUp();
        db.run({"CREATE TABLE ITEMS (ID INTEGER)", "INSERT INTO ITEMS VALUES (1)", "INSERT INTO ITEMS VALUES (2)",
                "INSERT INTO ITEMS VALUES (3)"});
        int rc = 0;
        server = wrapper.server("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}}, &rc);
        ASSERT_EQ(rc, 0);
        user = wrapper.user(server, db.user(), db.password());
        Remote_Connection* made = nullptr;
        ASSERT_EQ(server->create_my_connection(user, &made), 0);
        connection = static_cast<sqlqg_drda_connection*>(made);
        ASSERT_EQ(connection->connect(), 0) << takeError().tokens;
        kvtcliResetRecordedStatements();
    }
    void TearDown() override {
        kvtFaultReset();
        if (connection) {
            connection->rollback();
            connection->disconnect();
        }
        delete connection;
        delete user;
        takeError();
        DrdaTest::TearDown();
    }
    // A query over `sql` whose run-time information asks (or not) for a new
    // preparation at each open.
    DRDA_Query* query(const char* sql, bool again, int* rc) {
        description = {};
        description.statement = sql;
        info.flags = again ? SQLRI_QUERY_PREPARE_AGAIN : 0;
        description.info = &info;
        runtime.reset(new (rc) Runtime_Operation(rc, &description));
        Remote_Query* made = nullptr;
        *rc = connection->create_remote_query(runtime.get(), &made);
        return static_cast<DRDA_Query*>(made);
    }
    size_t prepares() const { return recorded("SQLPrepare").size(); }

    struct RuntimeDelete {
        void operator()(Runtime_Operation* op) const { delete op; }
    };
    kvtclitest::CliDatabase db;
    Wrapper wrapper;
    sqlqg_drda_server* server = nullptr;
    sqlqg_drda_user* user = nullptr;
    sqlqg_drda_connection* connection = nullptr;
    sqlri_rquery description{};
    sqlri_rqinfo info{};
    std::unique_ptr<Runtime_Operation, RuntimeDelete> runtime;
};

class DrdaStatement : public DrdaStatementTest {};

TEST_F(DrdaStatement, AStatementIsPreparedAgainOnlyWhenItMustBe) {
    struct Case {
        bool again;
        bool commitBetween;
        size_t prepares;
    };
    for (const Case c : {Case{false, false, 1}, Case{true, false, 2}, Case{false, true, 2}}) {
        SCOPED_TRACE(std::to_string(c.again) + " " + std::to_string(c.commitBetween));
        kvtcliResetRecordedStatements();
        int rc = 0;
        DRDA_Query* q = query("SELECT ID FROM ITEMS", c.again, &rc);
        ASSERT_EQ(rc, 0) << takeError().tokens;
        EXPECT_EQ(q->open_query(), 0) << takeError().tokens;
        EXPECT_EQ(q->statement.executed, 1);
        EXPECT_EQ(q->status, 2);
        EXPECT_EQ(q->close_query(0), 0);
        EXPECT_EQ(q->status, 0);
        if (c.commitBetween) {
            EXPECT_EQ(connection->commit(), 0);
            EXPECT_EQ(q->statement.executed, 0) << "the commit reset the statement";
        }
        EXPECT_EQ(q->open_query(), 0) << takeError().tokens;
        EXPECT_EQ(prepares(), c.prepares);
        EXPECT_EQ(q->close_query(0), 0);
        EXPECT_EQ(q->statement.result_columns_state, 1);
        EXPECT_EQ(q->statement.result_column_count, 1);
        delete q;
        runtime.reset();
    }
    EXPECT_EQ(connection->statement_list, nullptr) << "every statement left the connection's list";
}

TEST_F(DrdaStatement, AnEndOfUnitOfWorkWithNoDataResetsTheStatements) {
    int rc = 0;
    DRDA_Query* q = query("SELECT ID FROM ITEMS", false, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(q->open_query(), 0);
    ASSERT_EQ(q->close_query(0), 0);
    ASSERT_EQ(kvtFaultSet("cli:1:SQLEndTran:02000:100:nodata"), 0);
    EXPECT_EQ(connection->commit(), 0) << "100 is a successful commit";
    EXPECT_EQ(q->statement.executed, 0) << "and the statements were reset";
    EXPECT_EQ(takeError().sqlcode, 0);
    delete q;
}

TEST_F(DrdaStatement, ACursorHoldKeepsTheStatementAcrossACommit) {
    kvt::qg::EngineSettings settings;
    settings.appStatus = SQLQG_APP_CURSOR_HOLD;
    kvt::qg::setEngineSettings(settings);
    int rc = 0;
    DRDA_Query* q = query("SELECT ID FROM ITEMS", false, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(q->statement.cursor_hold, 1);
    ASSERT_EQ(q->open_query(), 0);
    SQLINTEGER hold = 0;
    EXPECT_EQ(kvtcliGetProductAttribute(SQL_HANDLE_STMT, q->statement.statement_handle, KVTCLI_STMT_CURSOR_HOLD, &hold),
              SQL_SUCCESS);
    EXPECT_EQ(hold, 1);
    EXPECT_EQ(q->close_query(0), 0);
    EXPECT_EQ(connection->commit(), 0);
    EXPECT_EQ(q->statement.executed, 1);
    delete q;
}

TEST_F(DrdaStatement, ThePackageFlagFollowsThePreparesCode) {
    struct Case {
        const char* sqlstate;
        int native;
        char flag;
    };
    for (const Case c : {Case{"51002", -805, 'Y'}, Case{"51003", -818, 'Y'}, Case{"42S02", -204, 'N'}}) {
        SCOPED_TRACE(c.native);
        int rc = 0;
        DRDA_Query* q = query("SELECT ID FROM ITEMS", false, &rc);
        ASSERT_EQ(rc, 0);
        kvtFaultFailCli("SQLPrepare", 1, c.sqlstate, c.native, 1);
        EXPECT_NE(q->open_query(), 0);
        EXPECT_EQ(q->statement.package_bind_needed, c.flag);
        EXPECT_EQ(q->status, 0) << "a failed prepare leaves the status";
        takeError();
        delete q;
        runtime.reset();
    }
}

TEST_F(DrdaStatement, AnUndefinedTableIsRaisedWithItsName) {
    int rc = 0;
    DRDA_Query* q = query("SELECT ID FROM NO_SUCH_TABLE_Q", false, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(q->open_query(), drda::kErrorRaised);
    const Raised raised = takeError();
    EXPECT_EQ(raised.sqlcode, -204);
    EXPECT_EQ(raised.routine, "sqlgnerr");
    std::string name = raised.tokens;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(name, "NO_SUCH_TABLE_Q") << "the undefined table's name, from the driver's message";
    EXPECT_EQ(q->statement.package_bind_needed, 'N');
    delete q;
}

TEST_F(DrdaStatement, AStatementWithoutAHandleReportsThroughItsConstructor) {
    kvtFaultFailCli("SQLAllocHandle", 1, "HY014", -99999, 1);
    int rc = 0;
    DRDA_Query* q = query("SELECT ID FROM ITEMS", false, &rc);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(rc, drda::kErrorRaised);
    const Raised raised = takeError();
    EXPECT_EQ(raised.sqlcode, -1822);
    EXPECT_EQ(raised.tokens.rfind("HY014|SRV", 0), 0u) << raised.tokens;
    EXPECT_EQ(connection->statement_list, nullptr);
}

TEST_F(DrdaStatement, ACursorCloseFailsOnlyForALostConnection) {
    struct Case {
        const char* sqlstate;
        int result;
    };
    for (const Case c : {Case{"40003", drda::kConnectionLost}, Case{"08S01", drda::kConnectionLost}, Case{"42000", 0}}) {
        SCOPED_TRACE(c.sqlstate);
        int rc = 0;
        DRDA_Query* q = query("SELECT ID FROM ITEMS", false, &rc);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(q->open_query(), 0);
        kvtFaultFailCli("SQLCloseCursor", 1, c.sqlstate, -30081, 1);
        EXPECT_EQ(q->close_query(0), c.result);
        EXPECT_EQ(q->status, c.result == 0 ? 0 : 2) << "a failure leaves the status";
        if (c.result == 0) {
            EXPECT_EQ(takeError().sqlcode, 0) << "an ignored failure is forgotten";
        }
        takeError();
        delete q;
        runtime.reset();
    }
}

TEST_F(DrdaStatement, ALockRunsItsStatement) {
    description = {};
    description.statement = "UPDATE ITEMS SET ID = ID WHERE ID = 1";
    int rc = 0;
    runtime.reset(new (&rc) Runtime_Operation(&rc, &description));
    Remote_Lock* lock = nullptr;
    ASSERT_EQ(connection->create_remote_lock(runtime.get(), &lock), 0);
    EXPECT_EQ(lock->prepare_lock(), 0) << takeError().tokens;
    EXPECT_EQ(lock->execute_lock(), 0) << takeError().tokens;
    EXPECT_EQ(static_cast<DRDA_Lock*>(lock)->statement.execution_kind, 1);
    delete lock;
}

TEST_F(DrdaStatement, TheTwoPhaseFlagSetsTheConnectionOption) {
    int rc = 0;
    DRDA_Query* q = query("SELECT ID FROM ITEMS", false, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(q->statement.two_phase, 0);
    EXPECT_EQ(q->statement.set_two_phase_commit_flag(), 0);
    SQLINTEGER option = 0;
    kvtcliGetProductAttribute(SQL_HANDLE_DBC, connection->connection_handle, KVTCLI_CONNECT_TWO_PHASE, &option);
    EXPECT_EQ(option, KVTCLI_TWO_PHASE_OFF);
    q->statement.two_phase = 1;
    EXPECT_EQ(q->statement.set_two_phase_commit_flag(), 0);
    kvtcliGetProductAttribute(SQL_HANDLE_DBC, connection->connection_handle, KVTCLI_CONNECT_TWO_PHASE, &option);
    EXPECT_EQ(option, KVTCLI_TWO_PHASE_ON);
    q->statement.two_phase = 7;
    EXPECT_EQ(q->statement.set_two_phase_commit_flag(), -901);
    EXPECT_EQ(takeError().tokens, "unknown 2PC flag");
    delete q;
}

class DrdaQueryStatus : public DrdaStatementTest {};

TEST_F(DrdaQueryStatus, TheQueryMovesThroughItsStates) {
    int rc = 0;
    DRDA_Query* q = query("SELECT ID FROM ITEMS", false, &rc);
    ASSERT_EQ(rc, 0);
    // A close of a query never opened makes no CLI call: a hook on any call stays unfired.
    kvtFaultFailCli(nullptr, 1, "HY000", -99999, 1);
    EXPECT_EQ(q->close_query(0), 0);
    EXPECT_EQ(q->status, 0);
    kvtFaultReset();
    EXPECT_EQ(q->open_query(), 0);
    EXPECT_EQ(q->status, 2);
    EXPECT_EQ(q->open_query(), 0) << "an open query stays open";
    EXPECT_EQ(q->report_eof(), 0);
    EXPECT_EQ(q->status, 3);
    EXPECT_EQ(q->close_query(0), 0);
    EXPECT_EQ(q->status, 0);
    EXPECT_EQ(q->reopen_query(0), 0);
    EXPECT_EQ(q->status, 2);
    EXPECT_EQ(q->close_query(0), 0);
    kvtcliResetRecordedStatements();
    EXPECT_EQ(q->reopen_query(1), 0) << "a flag prepares again";
    EXPECT_EQ(prepares(), 0u) << "executed and the bit 0: the statement prepared before stays";
    EXPECT_EQ(q->close_query(0), 0);
    delete q;
}

}  // namespace
}  // namespace drdatest
