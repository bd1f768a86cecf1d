// The connection over a real data source (SQLite, or PostgreSQL in that
// leg): the connect string and its folding, the attributes after the
// connect, isolation, commit and rollback, and the refusals before any CLI
// call.
#include <gtest/gtest.h>

#include <algorithm>

#include "DrdaTesting.h"
#include "clitesting.h"
#include "kvtfault.h"
#include "sqlqgengine.h"

namespace drdatest {
namespace {

// Each test builds the same chain: a server from define(), a user mapping, a connection object,
// and then an explicit connect(). The tests delete the connection before the user it was made
// with, and leave the server to the wrapper. Errors are collected with takeError(), and the
// recorded CLI calls show what reached the driver manager.
class DrdaConnection : public DrdaTest {
protected:
    // The server SRV over the test database with `options` added.
    sqlqg_drda_server* define(const Options& options = {}) {
        // The caller's options follow DBNAME, so a test names only what it varies.
        Options all = {{"DBNAME", db.dataSource()}};
        all.insert(all.end(), options.begin(), options.end());
        int rc = 0;
        // The counter gives each server of a test its own name, SRV1 and then SRV2, since the
        // looping tests define several on one wrapper. The check is an EXPECT because an ASSERT
        // can only be used in a function returning void.
        sqlqg_drda_server* server = wrapper.server("SRV" + std::to_string(++servers), "KVT/LINUX", "9.7.0", all, &rc);
        EXPECT_EQ(rc, 0) << takeError().tokens;
        return server;
    }
    // Only creates the object; no connection is opened until the test calls connect(). The caller
    // owns the result and deletes it.
    sqlqg_drda_connection* connection(sqlqg_drda_server* server, sqlqg_drda_user* user) {
        Remote_Connection* made = nullptr;
        EXPECT_EQ(server->create_my_connection(user, &made), 0);
        return static_cast<sqlqg_drda_connection*>(made);
    }
    bool sqlite() const { return db.backend() == zqtest::Backend::SQLite; }
    // Whether the connection's handle runs a statement.
    bool usable(sqlqg_drda_connection* c) {
        // A real statement is run because a non-null handle alone does not prove a live
        // connection. The statement handle is freed on both outcomes of the execution, so it does
        // not outlive the probe.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SQLAllocHandle(SQL_HANDLE_STMT, c->connection_handle, &stmt) != SQL_SUCCESS) return false;
        const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc == SQL_SUCCESS;
    }

    kvtclitest::CliDatabase db;
    Wrapper wrapper;
    int servers = 0;
};

TEST_F(DrdaConnection, ConnectsWithTheUserMappingAndSetsItsAttributes) {
    sqlqg_drda_server* server = define();
    sqlqg_drda_user* user = wrapper.user(server, db.user(), db.password(), {{"ACCOUNTING", "dept 42"}});
    sqlqg_drda_connection* c = connection(server, user);
    ASSERT_EQ(c->connect(), 0) << takeError().tokens;
    EXPECT_EQ(server->password_flag, 2) << "0 becomes 2";
    // Starts at a value that is neither on nor off, so a call that leaves it untouched cannot pass
    // for SQL_AUTOCOMMIT_OFF, which is 0.
    SQLUINTEGER autocommit = 99;
    EXPECT_EQ(SQLGetConnectAttr(c->connection_handle, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_OFF);
    char accounting[64] = {};
    EXPECT_EQ(SQLGetConnectAttr(c->connection_handle, KVTCLI_ATTR_ACCOUNTING, accounting, sizeof accounting, nullptr),
              SQL_SUCCESS);
    EXPECT_STREQ(accounting, "dept 42");
    SQLINTEGER mark = 0;
    EXPECT_EQ(kvtcliGetProductAttribute(SQL_HANDLE_DBC, c->connection_handle, KVTCLI_ATTR_WRAPPER_CONNECTION, &mark),
              SQL_SUCCESS);
    EXPECT_EQ(mark, 1);
    EXPECT_TRUE(usable(c));

    const std::vector<std::string> strings = recorded("SQLDriverConnect");
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].find(db.password()), std::string::npos) << "the password is masked: " << strings[0];
    // rfind with position 0 is a starts-with test: the data source has to come first and the user
    // id directly after it.
    EXPECT_EQ(strings[0].rfind("DSN=" + db.dataSource() + ";UID=", 0), 0u) << strings[0];
    // Autocommit is off, so the probe's SELECT may have opened a transaction, and ODBC refuses
    // SQLDisconnect with 25000 while one is open. The commit ends it first.
    EXPECT_EQ(c->commit(), 0);
    EXPECT_EQ(c->disconnect(), 0);
    EXPECT_NE(c->connection_handle, nullptr) << "the handle stays until the connection goes";
    delete c;
    delete user;
    // Read after both deletes, so that records written by the disconnect and the destructors are
    // covered too.
    EXPECT_EQ(diagnosticLog().find(db.password()), std::string::npos) << "no log record holds the password";
}

// Folding and cutting are checked through the recorded connect string, which exists whether or not
// the log-on succeeds. With FOLD_ID U, "abc def" becomes "ABC DEF" and is then cut to "ABC".
// Without a fold option the id keeps its case, and an invalid FOLD_PW is logged but does not stop
// the attempt.
TEST_F(DrdaConnection, TheAuthorizationIdIsFoldedThenCutAtItsFirstBlank) {
    struct Case {
        Options options;
        std::string authid, password;
        std::string uid;  // as the connect string carries it
        bool invalidFold;
    };
    const Case cases[] = {
        {{{"FOLD_ID", "U"}}, "abc def", db.password(), "ABC", false},
        {{{"FOLD_ID", "L"}}, "AbC", db.password(), "abc", false},
        {{{"FOLD_ID", "N"}}, "AbC x", db.password(), "AbC", false},
        {{}, "AbC", db.password(), "AbC", false},
        {{{"FOLD_PW", "X"}}, "AbC", db.password(), "AbC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authid);
        // Each case expects exactly one SQLDriverConnect, so the records of the case before have
        // to go.
        kvtcliResetRecordedStatements();
        sqlqg_drda_server* server = define(c.options);
        sqlqg_drda_user* user = wrapper.user(server, c.authid, c.password);
        sqlqg_drda_connection* conn = connection(server, user);
        const int rc = conn->connect();
        // SQLite takes any log-on; PostgreSQL refuses a user that does not exist.
        if (sqlite()) {
            EXPECT_EQ(rc, 0);
        }
        // On PostgreSQL a refused log-on is expected here; its error is taken now so that it is
        // not left for the next case.
        takeError();
        const std::vector<std::string> strings = recorded("SQLDriverConnect");
        ASSERT_EQ(strings.size(), 1u);
        // The closing semicolon is part of the search: "UID=ABC DEF;" would not match "UID=ABC;",
        // so a missing cut is noticed.
        EXPECT_NE(strings[0].find("UID=" + c.uid + ";"), std::string::npos) << strings[0];
        EXPECT_EQ(strings[0].find(c.password), std::string::npos) << strings[0];
        // The loop clears the recorded statements but not the log, so the case with the invalid
        // flag stands last; its message could otherwise be found again by the cases after it.
        const bool logged = diagnosticLog().find("Invalid fold flag") != std::string::npos;
        EXPECT_EQ(logged, c.invalidFold);
        if (rc == 0) conn->disconnect();
        delete conn;
        delete user;
    }
}

TEST_F(DrdaConnection, AnEmptyPasswordIsRefusedBeforeAnyCliCall) {
    sqlqg_drda_server* server = define();
    sqlqg_drda_user* user = wrapper.user(server, db.user(), "");
    sqlqg_drda_connection* c = connection(server, user);
    EXPECT_EQ(c->connect(), -1822);
    const Raised raised = takeError();
    EXPECT_EQ(raised.routine, "BuildCon");
    EXPECT_EQ(raised.tokens, "User mapping missing");
    // The refusal comes while the connect string is being built, so nothing may be recorded, not
    // even from defining the server and the user.
    EXPECT_EQ(recordedCount(), 0u);
    EXPECT_NE(diagnosticLog().find("DRDA build connect - null remote password"), std::string::npos);
    delete c;
    delete user;
}

TEST_F(DrdaConnection, APasswordCannotAddAnAttributeToTheConnectString) {
    sqlqg_drda_server* server = define();
    const std::string hostile = "a;DRIVER=x";
    // Put unquoted into a connect string, "a;DRIVER=x" would read as a password "a" and a second
    // attribute. For PostgreSQL the text starts with the real password: were it split at the
    // semicolon, the log-on would succeed, so a refusal shows that the password arrived whole.
    sqlqg_drda_user* user = wrapper.user(server, db.user(), sqlite() ? hostile : db.password() + ";DRIVER=x");
    sqlqg_drda_connection* c = connection(server, user);
    const int rc = c->connect();
    const Raised raised = takeError();
    if (sqlite()) {
        // The named data source, no driver loaded by name: the connection works.
        EXPECT_EQ(rc, 0) << raised.tokens;
        EXPECT_TRUE(usable(c));
        c->disconnect();
    } else {
        // PostgreSQL checks the password whole: refused by the server, not
        // by the driver manager's refusal of DRIVER.
        EXPECT_NE(rc, 0);
        EXPECT_EQ(raised.tokens.find("DRIVER"), std::string::npos) << raised.tokens;
    }
    const std::vector<std::string> strings = recorded("SQLDriverConnect");
    ASSERT_EQ(strings.size(), 1u);
    // Holds for the masked form as well: masking only up to the first semicolon would leave
    // DRIVER=x in the record.
    EXPECT_EQ(strings[0].find("DRIVER=x"), std::string::npos) << strings[0];
    delete c;
    delete user;
}

TEST_F(DrdaConnection, AnUnknownIsolationFailsAfterTheDriverConnect) {
    kvt::qg::EngineSettings settings;
    // 4 is outside the codes 0, 1 and 3 that the mapping test below accepts. The setting has to be
    // in place before connect(), which applies the isolation.
    settings.isolation = 4;
    kvt::qg::setEngineSettings(settings);
    sqlqg_drda_server* server = define();
    sqlqg_drda_user* user = wrapper.user(server, db.user(), db.password());
    sqlqg_drda_connection* c = connection(server, user);
    EXPECT_EQ(c->connect(), -901);
    const Raised raised = takeError();
    EXPECT_EQ(raised.routine, "sqlqgdrc");
    EXPECT_EQ(raised.tokens, "Invalid isolation level");
    EXPECT_TRUE(usable(c)) << "the connection stays connected";
    // The driver connect had already succeeded when the isolation was refused, so despite the
    // error from connect() the test has to end the probe's transaction and disconnect.
    EXPECT_EQ(c->rollback(), 0);
    EXPECT_EQ(c->disconnect(), 0) << takeError().tokens;
    delete c;
    delete user;
}

TEST_F(DrdaConnection, IsolationCodesMapToTheCli) {
    struct Case {
        int code;
        SQLUINTEGER cli;
    };
    // Code 0 is serializable, 1 read committed and 3 repeatable read. Only the PostgreSQL leg can
    // tell the three apart, because SQLite reports serializable for each of them.
    for (const Case k : {Case{0, SQL_TXN_SERIALIZABLE}, Case{1, SQL_TXN_READ_COMMITTED}, Case{3, SQL_TXN_REPEATABLE_READ}}) {
        SCOPED_TRACE(k.code);
        kvt::qg::EngineSettings settings;
        settings.isolation = k.code;
        kvt::qg::setEngineSettings(settings);
        sqlqg_drda_server* server = define();
        sqlqg_drda_user* user = wrapper.user(server, db.user(), db.password());
        sqlqg_drda_connection* c = connection(server, user);
        const int rc = c->connect();
        const Raised raised = takeError();
        EXPECT_EQ(rc, 0) << raised.tokens;
        // 0 is none of the SQL_TXN levels, so an attribute that was never filled in fails the
        // comparison.
        SQLUINTEGER isolation = 0;
        EXPECT_EQ(SQLGetConnectAttr(c->connection_handle, SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr), SQL_SUCCESS);
        // SQLite's driver takes every level and runs serializable.
        EXPECT_EQ(isolation, sqlite() ? SQL_TXN_SERIALIZABLE : k.cli);
        c->disconnect();
        delete c;
        delete user;
    }
}

TEST_F(DrdaConnection, SuccessWithInformationGoesOn) {
    sqlqg_drda_server* server = define();
    sqlqg_drda_user* user = wrapper.user(server, db.user(), db.password());
    sqlqg_drda_connection* c = connection(server, user);
    // The planned fault turns the driver connect into a success with a warning. Code that accepted
    // only SQL_SUCCESS would stop here; connect() has to report the warning, raise no error and
    // still go on to the attributes.
    ASSERT_EQ(kvtFaultSet("cli:1:SQLDriverConnect:01S00:0:info"), 0);
    EXPECT_EQ(c->connect(), 0);
    EXPECT_EQ(takeError().sqlcode, 0) << "a warning raises nothing";
    SQLUINTEGER autocommit = 99;
    EXPECT_EQ(SQLGetConnectAttr(c->connection_handle, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_OFF) << "the attributes were set";
    EXPECT_NE(diagnosticLog().find("ODBC sqlstate:  01S00"), std::string::npos) << "the warning was reported";
    c->disconnect();
    delete c;
    delete user;
}

TEST_F(DrdaConnection, AFailedCommitIsMappedAndLeavesTheStatements) {
    sqlqg_drda_server* server = define();
    sqlqg_drda_user* user = wrapper.user(server, db.user(), db.password());
    sqlqg_drda_connection* c = connection(server, user);
    ASSERT_EQ(c->connect(), 0);
    // Commit and rollback both end in SQLEndTran, so the same fault point serves both. SQLSTATE
    // 40003 with -30081 is mapped to a lost connection, while HY000 with -99999 below is an
    // ordinary raised error.
    kvtFaultFailCli("SQLEndTran", 1, "40003", -30081, 1);
    EXPECT_EQ(c->commit(), drda::kConnectionLost);
    EXPECT_EQ(takeError().sqlcode, -1822);
    kvtFaultFailCli("SQLEndTran", 1, "HY000", -99999, 1);
    EXPECT_EQ(c->rollback(), drda::kErrorRaised);
    takeError();
    // The faults are used up, so this rollback reaches the driver and succeeds: the connection was
    // only reported lost. It also ends the unit of work before the disconnect.
    EXPECT_EQ(c->rollback(), 0);
    EXPECT_EQ(c->disconnect(), 0);
    delete c;
    delete user;
}

TEST_F(DrdaConnection, ADriverConnectThatFailsIsMapped) {
    sqlqg_drda_server* server = define();
    sqlqg_drda_user* user = wrapper.user(server, db.user(), db.password());
    sqlqg_drda_connection* c = connection(server, user);
    kvtFaultFailCli("SQLDriverConnect", 1, "08001", -30081, 1);
    EXPECT_EQ(c->connect(), drda::kConnectionLost);
    const Raised raised = takeError();
    EXPECT_EQ(raised.sqlcode, -1822);
    // For the first server of a test named SRV1, the tokens are "-30081|SRV1": the native error
    // code, then the server.
    EXPECT_EQ(raised.tokens, "-30081|" + std::string(server->get_name())) << "the call text does not fit";
    // No disconnect is needed, since the connect never succeeded; the object is deleted as it is.
    delete c;
    delete user;
}

}  // namespace
}  // namespace drdatest
