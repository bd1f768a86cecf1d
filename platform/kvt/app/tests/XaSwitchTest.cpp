// The XA switch kvtxa_switch: refusals before anything reaches a data
// source, the recording mode, and on PostgreSQL the names of prepared
// branches (binary XIDs of the largest lengths round-trip; a hostile name
// under the switch's prefix is passed over) and the handles over a session.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "TestDataSources.h"
#include "kvtsqlcli.h"
#include "kvtxa.h"

namespace {

// An XID keeps both parts back to back in data with no separator, so the lengths alone tell where
// bqual starts: xidOf("g", "b") stores "gb" with lengths 1 and 1. The lengths are not checked
// against the limit of 64 each, which lets a test build a part of 65 bytes; the two together must
// still fit in data.
XID xidOf(const std::string& gtrid, const std::string& bqual) {
    XID xid{};
    xid.formatID = 0x4B5654;
    xid.gtrid_length = static_cast<int32_t>(gtrid.size());
    xid.bqual_length = static_cast<int32_t>(bqual.size());
    std::memcpy(xid.data, gtrid.data(), gtrid.size());
    std::memcpy(xid.data + gtrid.size(), bqual.data(), bqual.size());
    return xid;
}

// open("ANY") gives "DB=ANY,TPM=FKVT,HOLD_CURSOR=T". With a user, UID and PWD are put in after DB;
// a password without a user is left out.
std::string open(const std::string& dsn, const std::string& user = {}, const std::string& password = {}) {
    return "DB=" + dsn + (user.empty() ? "" : ",UID=" + user + ",PWD=" + password) + ",TPM=FKVT,HOLD_CURSOR=T";
}

// Calls the switch through its entry pointers, as a transaction manager does, and reads back the
// error kept for a resource manager. Tests choose the rmid themselves, so each number stands for a
// separate resource manager.
class XaSwitch : public ::testing::Test {
protected:
    void SetUp() override { zqtest::odbcFolder(); }
    // The script and the recorded calls belong to the switch, not to the fixture, so they are
    // cleared here to keep them out of the next test.
    void TearDown() override { kvtXaResetRecording(); }
    int xaOpen(const std::string& info, int rmid) {
        // The entry takes a plain char pointer, so it gets a writable copy that lives for the
        // length of the call.
        std::string text = info;
        return kvtxa_switch.xa_open_entry(text.data(), rmid, TMNOFLAGS);
    }
    int xaClose(int rmid) {
        char none[] = "";
        return kvtxa_switch.xa_close_entry(none, rmid, TMNOFLAGS);
    }
    // Gives "none" when the switch has no information for rmid, otherwise the SQL code, a space
    // and the message. The message is cut by sqlerrml, since sqlerrmc need not end in a null byte.
    std::string lastError(int rmid) {
        kvtxa_info info{};
        info.rmid = rmid;
        sqlca ca{};
        if (kvtXaGetInfo(KVTXA_VERSION, &info, &ca) != 0) return "none";
        return std::to_string(ca.sqlcode) + " " + std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml));
    }
    std::string sqliteSource() {
        // The process ID keeps test processes that run at the same time from sharing a data source
        // or a database file.
        const std::string name = "XASQLITE" + std::to_string(getpid());
        zqtest::addDataSource(name, {{"Driver", zqtest::kSqliteDriver},
                                     {"Database", zqtest::odbcFolder() + "/" + name + ".db"}});
        return name;
    }
};

TEST_F(XaSwitch, ADataSourceWithoutPreparedTransactionsIsRefused) {
    EXPECT_EQ(std::string(kvtxa_switch.name), "KVTXA");
    EXPECT_EQ(xaOpen(open(sqliteSource(), "u", "p"), 4), XAER_RMERR);
    EXPECT_EQ(lastError(4), "-901 no two-phase commit on this data source");
    EXPECT_EQ(lastError(5), "none") << "another resource manager has none";
    kvtxa_info info{};
    // rmid 4 does have an error on record, as shown above, so the -1 can only come from the
    // version number.
    info.rmid = 4;
    EXPECT_EQ(kvtXaGetInfo(KVTXA_VERSION - 1, &info, nullptr), -1) << "another version";
    EXPECT_EQ(xaOpen("UID=u", 6), XAER_INVAL) << "no DB=";
    EXPECT_EQ(xaOpen("DB=x,EXTRA=1", 6), XAER_INVAL) << "an unknown item";
}

TEST_F(XaSwitch, TheRecordingModeAnswersItsScriptAndRefusesBadXids) {
    const int answers[] = {XAER_RMFAIL, XA_OK};
    // The script belongs to one entry: the first xa_start takes XAER_RMFAIL, the second XA_OK.
    // xa_end has no script and so answers XA_OK.
    kvtXaScript(KVTXA_START, answers, 2);
    XID xid = xidOf("g", "b");
    EXPECT_EQ(xaOpen(open("ANY"), 1), XA_OK);
    EXPECT_EQ(kvtxa_switch.xa_start_entry(&xid, 1, TMNOFLAGS), XAER_RMFAIL);
    EXPECT_EQ(lastError(1), "-901 xa_start");
    EXPECT_EQ(kvtxa_switch.xa_start_entry(&xid, 1, TMJOIN), XA_OK);
    EXPECT_EQ(kvtxa_switch.xa_end_entry(&xid, 1, TMSUCCESS), XA_OK) << "past its script an entry answers XA_OK";
    for (XID bad : {xidOf(std::string(65, 'g'), ""), xidOf("", std::string(65, 'b')), xidOf("g", "b")}) {
        // Only the third XID has a gtrid of length 1. It starts out valid and gets its negative
        // length here, because xidOf takes lengths from strings and cannot make one.
        if (bad.gtrid_length == 1) bad.bqual_length = -1;
        EXPECT_EQ(kvtxa_switch.xa_prepare_entry(&bad, 1, TMNOFLAGS), XAER_INVAL);
    }
    EXPECT_EQ(kvtxa_switch.xa_commit_entry(nullptr, 1, TMNOFLAGS), XAER_INVAL);
    // The first call, without a buffer, gives the number of calls to size the vector; the second
    // fills it.
    std::vector<kvtxa_call> calls(kvtXaRecorded(nullptr, 0));
    kvtXaRecorded(calls.data(), calls.size());
    // The four are the open, two starts and the end; the three refused prepares and the commit
    // without an XID add nothing. Index 2 is therefore the second start, the one with TMJOIN.
    ASSERT_EQ(calls.size(), 4u) << "a refused XID is not recorded";
    EXPECT_EQ(calls[2].flags, TMJOIN);
    EXPECT_EQ(xaClose(1), XA_OK);
}

class XaSwitchPostgres : public XaSwitch {
protected:
    void SetUp() override {
        XaSwitch::SetUp();
        // Skipping in SetUp keeps the test body from running, but TearDown still runs. The handles
        // then are null, which is why it checks them before use.
        if (zqtest::testBackend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "prepared transactions need PostgreSQL";
        pg = zqtest::postgresServer();
        dsn = "XAPG" + std::to_string(getpid());
        zqtest::addDataSource(dsn, zqtest::postgresEntries(pg));
        ASSERT_EQ(xaOpen(open(dsn, pg.user, pg.password), 1), XA_OK) << lastError(1);
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    }
    // The order is fixed: a connection is disconnected before its handle is freed, and the
    // environment can go only after its connections. The resource manager is closed once no handle
    // uses its session.
    void TearDown() override {
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
        xaClose(1);
        XaSwitch::TearDown();
    }
    SQLRETURN exec(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt) != SQL_SUCCESS) return SQL_ERROR;
        const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc;
    }
    zqtest::PostgresServer pg;
    std::string dsn;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
};

TEST_F(XaSwitchPostgres, ABinaryXidOfTheLargestLengthsRoundTrips) {
    std::string gtrid(64, '\0'), bqual(64, '\0');
    for (size_t i = 0; i < 64; ++i) {
        // The gtrid bytes run 3, 7, 11 up to 255 and the bqual bytes 255 down to 192, so the
        // branch name must carry control characters, a single quote (39, at index 9) and bytes
        // above 127 unharmed.
        gtrid[i] = static_cast<char>(i * 4 + 3);
        bqual[i] = static_cast<char>(255 - i);
    }
    // Overwrites as many bytes as the process ID has digits, so the length stays 64. Prepared
    // branches are visible across the server, and this keeps concurrent runs from using the same
    // XID.
    gtrid.replace(0, std::to_string(getpid()).size(), std::to_string(getpid()));
    XID xid = xidOf(gtrid, bqual);
    xid.formatID = -2;  // every format id, a negative one too
    // No user or password is passed: the handle relies on the session that SetUp opened through
    // the switch for the same data source.
    ASSERT_EQ(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    ASSERT_EQ(kvtxa_switch.xa_start_entry(&xid, 1, TMNOFLAGS), XA_OK);
    EXPECT_EQ(exec("SELECT 1"), SQL_SUCCESS) << "the handle runs on the session";
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_ERROR) << "the branch is the switch's to end";
    ASSERT_EQ(kvtxa_switch.xa_end_entry(&xid, 1, TMSUCCESS), XA_OK);
    ASSERT_EQ(kvtxa_switch.xa_prepare_entry(&xid, 1, TMNOFLAGS), XA_OK) << lastError(1);
    XID found[32] = {};
    const int n = kvtxa_switch.xa_recover_entry(found, 32, 1, TMSTARTRSCAN);
    ASSERT_GE(n, 1) << lastError(1);
    bool seen = false;
    // The server may hold other prepared branches, so the whole list is searched. Both lengths are
    // compared before the 128 data bytes, because the data alone does not show where the parts
    // divide.
    for (int i = 0; i < n; ++i)
        seen |= found[i].formatID == xid.formatID && found[i].gtrid_length == 64 && found[i].bqual_length == 64 &&
                std::memcmp(found[i].data, xid.data, 128) == 0;
    EXPECT_TRUE(seen);
    // Forgetting must leave a prepared branch in place: the rollback that follows still finds it,
    // and only the second rollback answers XAER_NOTA.
    EXPECT_EQ(kvtxa_switch.xa_forget_entry(&xid, 1, TMNOFLAGS), XA_OK) << "a prepared branch is known";
    EXPECT_EQ(kvtxa_switch.xa_rollback_entry(&xid, 1, TMNOFLAGS), XA_OK) << lastError(1);
    EXPECT_EQ(kvtxa_switch.xa_rollback_entry(&xid, 1, TMNOFLAGS), XAER_NOTA);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << "the handle leaves the session";
}

TEST_F(XaSwitchPostgres, AHostileNameUnderThePrefixIsPassedOver) {
    // Another program's branch whose name only looks like the switch's.
    SQLHDBC other = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &other);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(other, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                                         reinterpret_cast<SQLCHAR*>(pg.user.data()), SQL_NTS,
                                         reinterpret_cast<SQLCHAR*>(pg.password.data()), SQL_NTS)));
    // PostgreSQL accepts PREPARE TRANSACTION only inside a transaction block, so autocommit has to
    // be off before the statement runs.
    SQLSetConnectAttr(other, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_INTEGER);
    const std::string name = "kvtxa-zz" + std::to_string(getpid()) + "..!!";
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, other, &stmt);
    const std::string prepare = "PREPARE TRANSACTION '" + name + "'";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(prepare.c_str())), SQL_NTS)));
    XID found[32];
    const int n = kvtxa_switch.xa_recover_entry(found, 32, 1, TMSTARTRSCAN);
    // Errors of the XA interface are negative, so this says that the scan survived the foreign
    // name. Zero is a valid answer, as no branch of the switch need exist.
    EXPECT_GE(n, 0);
    for (int i = 0; i < n; ++i) EXPECT_LE(found[i].gtrid_length + found[i].bqual_length, 128);
    // ROLLBACK PREPARED is the opposite case: PostgreSQL refuses it inside a transaction block, so
    // autocommit comes back on first. Without this cleanup the prepared transaction would stay on
    // the server after the test.
    SQLSetConnectAttr(other, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_INTEGER);
    const std::string rollback = "ROLLBACK PREPARED '" + name + "'";
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(rollback.c_str())), SQL_NTS)));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(other);
    SQLFreeHandle(SQL_HANDLE_DBC, other);
}

}  // namespace
