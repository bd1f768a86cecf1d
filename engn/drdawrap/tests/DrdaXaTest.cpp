// The connection's XA operations: over the switch's recording mode (what
// the switch receives and answers), and over PostgreSQL's prepared
// transactions for real, a process killed after its prepare included.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "DrdaTesting.h"
#include "clitesting.h"
#include "kvtxa.h"
#include "drdatrace.h"
#include "sqlqgutil.h"
#include "sqlt.h"

namespace drdatest {
namespace {

// The global id and the qualifier lie one after the other in `data`, told apart by the two
// lengths. The tests compare XIDs with memcmp, so the remaining bytes have to be the zeros the
// initialiser puts there.
SQLQG_XID xidOf(const char* gtrid, const char* bqual) {
    SQLQG_XID xid{};
    xid.formatID = 0x4B5654;
    xid.gtrid_length = static_cast<int32_t>(std::strlen(gtrid));
    xid.bqual_length = static_cast<int32_t>(std::strlen(bqual));
    std::memcpy(xid.data, gtrid, std::strlen(gtrid));
    std::memcpy(xid.data + std::strlen(gtrid), bqual, std::strlen(bqual));
    return xid;
}

// Called twice: the first call, with no buffer, gives the number of recorded calls, and the second
// fills a vector of that size. The result is a snapshot, so calls made later need a new one.
std::vector<kvtxa_call> calls() {
    std::vector<kvtxa_call> out(kvtXaRecorded(nullptr, 0));
    kvtXaRecorded(out.data(), out.size());
    return out;
}

// A wrapper's connection to a data source, made as the engine makes one.
class XaTest : public DrdaTest {
protected:
    // Connections are deleted before the users they were made with, each list from the newest
    // back. The recording is reset after that, so calls the deletions may record don't reach the
    // next test, and the pending error is dropped last.
    void TearDown() override {
        for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) delete *it;
        for (auto it = m_users.rbegin(); it != m_users.rend(); ++it) delete *it;
        kvtXaResetRecording();
        takeError();
        DrdaTest::TearDown();
    }
    // Makes the server, user and connection but doesn't connect; the test decides between connect
    // and xa_open. TearDown deletes what is returned, so a test must not. The checks are EXPECTs
    // because the function returns a value.
    sqlqg_drda_connection* connection(const std::string& dataSource, const std::string& authid,
                                      const std::string& password, const Options& options = {}) {
        Options all = {{"DBNAME", dataSource}};
        all.insert(all.end(), options.begin(), options.end());
        int rc = 0;
        // The number of users made so far is the suffix, so the connections of one test get
        // servers XA0, XA1 and so on.
        sqlqg_drda_server* server = wrapper.server("XA" + std::to_string(m_users.size()), "KVT/LINUX", "9.7.0", all, &rc);
        EXPECT_EQ(rc, 0);
        sqlqg_drda_user* user = wrapper.user(server, authid, password);
        m_users.push_back(user);
        Remote_Connection* made = nullptr;
        EXPECT_EQ(server->create_my_connection(user, &made), 0) << takeError().tokens;
        m_connections.push_back(static_cast<sqlqg_drda_connection*>(made));
        return m_connections.back();
    }
    // Runs `sql` on the connection's CLI handle: its return code.
    static SQLRETURN exec(sqlqg_drda_connection* c, const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SQLAllocHandle(SQL_HANDLE_STMT, c->connection_handle, &stmt) != SQL_SUCCESS) return SQL_ERROR;
        const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc;
    }

    Wrapper wrapper;

private:
    // Raw pointers that the fixture owns; TearDown deletes them.
    std::vector<sqlqg_drda_user*> m_users;
    std::vector<sqlqg_drda_connection*> m_connections;
};

// The recording switch, on an SQLite data source of its own.
class DrdaXa : public XaTest {
protected:
    void SetUp() override {
        XaTest::SetUp();
        file = zqtest::odbcFolder() + "/drdaxa" + std::to_string(getpid()) + ".db";
        zqtest::addDataSource(dataSource, {{"Driver", zqtest::kSqliteDriver}, {"Database", file}});
        const int none[] = {0};
        // An empty script, a count of 0 with a valid pointer, has no answers to give but puts the
        // switch in recording mode before any connection is opened.
        kvtXaScript(KVTXA_OPEN, none, 0);  // recording mode
    }
    void TearDown() override {
        // The connections go first, so the database file isn't removed while one is still open on
        // it.
        XaTest::TearDown();
        std::remove(file.c_str());
    }
    std::string dataSource = "DRDAXA" + std::to_string(getpid());
    std::string file;
};

TEST_F(DrdaXa, TheOpenStringTakesTheLogOnWhenThereIsOne) {
    sqlqg_drda_connection* full = connection(dataSource, "alice", "pw1");
    ASSERT_EQ(full->xa_open(7, 0), 0) << takeError().tokens;
    // With an empty password the open string leaves out the user as well as the password: the
    // second recorded string has neither UID nor PWD.
    sqlqg_drda_connection* none = connection(dataSource, "alice", "");
    ASSERT_EQ(none->xa_open(8, 0), 0) << takeError().tokens;
    const std::vector<kvtxa_call> recorded = calls();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].entry, KVTXA_OPEN);
    EXPECT_EQ(recorded[0].rmid, 7);
    EXPECT_STREQ(recorded[0].info, ("DB=" + dataSource + ",UID=alice,PWD=***,TPM=FKVT,HOLD_CURSOR=T").c_str());
    EXPECT_STREQ(recorded[1].info, ("DB=" + dataSource + ",TPM=FKVT,HOLD_CURSOR=T").c_str());
    // The CLI connection follows the open, automatic commit off.
    EXPECT_EQ(exec(full, "SELECT 1"), SQL_SUCCESS);
    // Preset to a value that is neither on nor off, so the check fails if the call leaves the
    // variable unwritten.
    SQLUINTEGER autocommit = 99;
    SQLGetConnectAttr(full->connection_handle, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_OFF);
    // With automatic commit off the SELECT may have begun a transaction; it is ended before the
    // close.
    EXPECT_EQ(full->rollback(), 0);
    EXPECT_EQ(full->xa_close(7, 0), 0) << takeError().tokens;
    EXPECT_EQ(full->connection_handle, nullptr) << "the close frees the handle";
    EXPECT_EQ(none->xa_close(8, 0), 0);
    EXPECT_EQ(calls().back().entry, KVTXA_CLOSE);
    EXPECT_EQ(diagnosticLog().find("pw1"), std::string::npos);
}

TEST_F(DrdaXa, AnOpenStringValueThatCouldAddAnItemIsRefused) {
    // The open string separates items with commas and names from values with equal signs. Each
    // pair holds at least one of these, in the user or in the password, so "pw,TPM=x" would
    // otherwise become a password and a second TPM item.
    for (const auto& [authid, password] : std::vector<std::pair<std::string, std::string>>{
             {"a,DB=other", "pw"}, {"alice", "p=w"}, {"alice", "pw,TPM=x"}}) {
        sqlqg_drda_connection* c = connection(dataSource, authid, password);
        EXPECT_EQ(c->xa_open(1, 0), -1822);
        EXPECT_EQ(takeError().tokens, "open string value not valid");
    }
    EXPECT_EQ(calls().size(), 0u) << "the switch was never called";
}

TEST_F(DrdaXa, AFailedOpenWithAResourceManagerErrorIsClosed) {
    // The one scripted answer goes to the open. The close that follows is made by xa_open itself,
    // with flags 0 and the same resource manager id, and the caller still gets the open's
    // XAER_RMERR.
    const int answers[] = {XAER_RMERR};
    kvtXaScript(KVTXA_OPEN, answers, 1);
    sqlqg_drda_connection* c = connection(dataSource, "alice", "pw");
    EXPECT_EQ(c->xa_open(3, TMNOFLAGS), XAER_RMERR);
    const std::vector<kvtxa_call> recorded = calls();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].entry, KVTXA_CLOSE);
    EXPECT_EQ(recorded[1].flags, 0);
    EXPECT_EQ(recorded[1].rmid, 3);
    EXPECT_NE(diagnosticLog().find("xa_open"), std::string::npos) << "the failure's sqlca is logged";
    EXPECT_EQ(recordedCount(), 0u) << "no CLI connect after a failed open";
}

TEST_F(DrdaXa, TheBranchCallsAnswerWhatTheSwitchAnswers) {
    sqlqg_drda_connection* c = connection(dataSource, "alice", "pw");
    ASSERT_EQ(c->xa_open(1, 0), 0);
    SQLQG_XID xid = xidOf("gtrid1", "b1");
    // A read-only prepare is no failure: nothing is logged.
    const int readOnly[] = {XA_RDONLY};
    kvtXaScript(KVTXA_PREPARE, readOnly, 1);
    EXPECT_EQ(c->xa_start(&xid, 1, TMNOFLAGS), 0);
    EXPECT_EQ(c->xa_end(&xid, 1, TMSUCCESS), 0);
    EXPECT_EQ(c->xa_prepare(&xid, 1, TMNOFLAGS), XA_RDONLY);
    EXPECT_EQ(diagnosticLog().find("SQLCA"), std::string::npos);
    const std::vector<kvtxa_call> recorded = calls();
    // The open is entry 0, so start, end and prepare are entries 1 to 3.
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[1].entry, KVTXA_START);
    EXPECT_EQ(std::memcmp(&recorded[1].xid, &xid, sizeof xid), 0) << "the XID is forwarded unchanged";
    EXPECT_EQ(recorded[2].flags, TMSUCCESS);
    EXPECT_EQ(c->xa_close(1, 0), 0);
}

TEST_F(DrdaXa, ACommitOrRollbackThatEndsTheBranchResetsTheStatements) {
    sqlqg_drda_connection* c = connection(dataSource, "alice", "pw");
    ASSERT_EQ(c->xa_open(1, 0), 0);
    int rc = 0;
    // A local, so it is destroyed at the end of the test body, before TearDown deletes the
    // connection it refers to.
    DRDA_Statement statement("SELECT 1", c, &rc);
    ASSERT_EQ(rc, 0);
    SQLQG_XID xid = xidOf("g", "b");
    struct Case {
        int entry, answer;
        bool reset;
    };
    // The statements are reset when the branch is over: on XA_OK, and on XAER_NOTA, where the
    // switch no longer knows it. After XAER_RMERR or XAER_PROTO the branch may still exist, so the
    // executed mark has to stay.
    for (const Case k : {Case{KVTXA_COMMIT, XAER_NOTA, true}, Case{KVTXA_COMMIT, XA_OK, true},
                         Case{KVTXA_ROLLBACK, XAER_NOTA, true}, Case{KVTXA_COMMIT, XAER_RMERR, false},
                         Case{KVTXA_ROLLBACK, XAER_PROTO, false}}) {
        SCOPED_TRACE(std::to_string(k.entry) + " " + std::to_string(k.answer));
        // Set again in each round, since an earlier one may have reset it. Without this a case
        // that must leave the mark alone could fail because of the case before it.
        statement.executed = 1;
        kvtXaScript(k.entry, &k.answer, 1);
        const int got = k.entry == KVTXA_COMMIT ? c->xa_commit(&xid, 1, 0) : c->xa_rollback(&xid, 1, 0);
        EXPECT_EQ(got, k.answer);
        EXPECT_EQ(statement.executed, k.reset ? 0 : 1);
        takeError();
    }
    EXPECT_EQ(c->xa_close(1, 0), 0);
}

TEST_F(DrdaXa, RecoverHandsOutTheSwitchsXids) {
    sqlqg_drda_connection* c = connection(dataSource, "alice", "pw");
    ASSERT_EQ(c->xa_open(1, 0), 0);
    // The cast reads one XID type as the other, so it depends on both having the same layout. The
    // temporary from xidOf lives until the end of the full expression, long enough to be copied
    // into the array.
    const XID scripted[] = {*reinterpret_cast<const XID*>(&static_cast<const SQLQG_XID&>(xidOf("g1", "b1"))),
                            *reinterpret_cast<const XID*>(&static_cast<const SQLQG_XID&>(xidOf("g2", "b2")))};
    kvtXaScriptXids(scripted, 2);
    // A recover answers with the number of XIDs, so the scripted 2 is a count and no error. The
    // negative XAER_RMERR scripted later is passed on the same way.
    const int two[] = {2};
    kvtXaScript(KVTXA_RECOVER, two, 1);
    SQLQG_XID xids[4] = {};
    EXPECT_EQ(c->xa_recover(xids, 4, 1, TMSTARTRSCAN), 2);
    EXPECT_EQ(std::memcmp(&xids[1], &scripted[1], sizeof xids[1]), 0);
    const int failed[] = {XAER_RMERR};
    kvtXaScript(KVTXA_RECOVER, failed, 1);
    EXPECT_EQ(c->xa_recover(xids, 4, 1, 0), XAER_RMERR);
    takeError();
    EXPECT_EQ(c->xa_close(1, 0), 0);
}

// The trace holds the XIDs that recover returns, as 140-byte records, and
// no record of a connect or an open holds the password.
TEST_F(DrdaXa, TheTraceHoldsTheXidsAndNeverThePassword) {
    // A trace can show data as characters or as hex digits, so both forms of the password are
    // searched for. The hex form is built with two upper-case digits per byte.
    const std::string password = "Pw9secret";
    std::string hex;
    for (unsigned char ch : password) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", ch);
        hex += two;
    }
    // Switched on before the connection is made, so the records of both paths that use the
    // password, the plain connect and xa_open, are in the trace.
    sqltSetTraceFlags(drda::kTraceWord, SQLT_TRACE_ALL | SQLT_TRACE_ERROR);
    sqlqg_drda_connection* c = connection(dataSource, "alice", password);
    ASSERT_EQ(c->connect(), 0) << takeError().tokens;
    ASSERT_EQ(c->rollback(), 0);
    ASSERT_EQ(c->disconnect(), 0);
    ASSERT_EQ(c->xa_open(1, 0), 0);
    const XID scripted[] = {*reinterpret_cast<const XID*>(&static_cast<const SQLQG_XID&>(xidOf("g1", "b1"))),
                            *reinterpret_cast<const XID*>(&static_cast<const SQLQG_XID&>(xidOf("g2", "b2")))};
    kvtXaScriptXids(scripted, 2);
    const int two[] = {2};
    kvtXaScript(KVTXA_RECOVER, two, 1);
    SQLQG_XID xids[4] = {};
    EXPECT_EQ(c->xa_recover(xids, 4, 1, TMSTARTRSCAN), 2);
    EXPECT_EQ(c->xa_close(1, 0), 0);
    // Tracing ends before the file is read, so the loop doesn't run over a file that is still
    // growing.
    sqltSetTraceFlags(drda::kTraceWord, 0);

    std::ifstream in(diag.file("kvttrace." + std::to_string(getpid()) + ".trc"));
    int xidRecords = 0;
    bool sawOpenString = false;
    for (std::string line; std::getline(in, line);) {
        // The hex search uses an upper-case copy, so it finds digits written in either case. The
        // plain search below uses the original line, where the password would keep its own
        // letters.
        std::string upper = line;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(upper.find(hex), std::string::npos) << line;
        EXPECT_EQ(line.find(password), std::string::npos) << line;
        // One line per XID is expected: a record of the recover trace with a length of 140 bytes,
        // two for the two scripted XIDs.
        if (line.find("drdaxarc") != std::string::npos && line.find("[140]") != std::string::npos) ++xidRecords;
        if (line.find("drdaxaop data probe:4") != std::string::npos) sawOpenString = true;
    }
    EXPECT_EQ(xidRecords, 2);
    EXPECT_TRUE(sawOpenString) << "the open string is traced, without its password";
}

TEST_F(DrdaXa, TheFirstFailuresSqlcaStands) {
    sqlqg_drda_connection* c = connection(dataSource, "alice", "pw");
    ASSERT_EQ(c->xa_open(1, 0), 0);
    sqlca held{};
    // Each byte becomes 0x5A, so the four-byte sqlcode reads 0x5A5A5A5A as long as nobody writes
    // to it.
    std::memset(&held, 0x5A, sizeof held);
    sqlqg_fmp_app_cb* cb = sqlqg_get_vxfmp_app_cb();
    ASSERT_NE(cb, nullptr);
    sqlca* before = cb->sqlca;
    // The control block now points at a local variable and must get its old pointer back before
    // the test returns. The checks until then are EXPECTs, because a failing ASSERT would leave
    // the function with the pointer still in place.
    cb->sqlca = &held;
    SQLQG_XID xid = xidOf("g", "b");
    // The answers are handed out in order: XAER_RMERR to the first start and XAER_PROTO to the
    // second.
    const int failures[] = {XAER_RMERR, XAER_PROTO};
    kvtXaScript(KVTXA_START, failures, 2);
    // An error recorded already: the failure leaves everything as it is.
    sqlqgError("test", -805, 0);
    EXPECT_EQ(c->xa_start(&xid, 1, 0), XAER_RMERR);
    // Reporting directly while an error is pending gives the code for an error already raised and
    // adds nothing to the sqlca.
    EXPECT_EQ(c->report_xa_error(1, "again", XAER_RMERR), drda::kErrorRaised);
    EXPECT_EQ(held.sqlcode, 0x5A5A5A5A);
    EXPECT_EQ(std::memcmp(held.sqlcaid, "\x5A\x5A\x5A\x5A", 4), 0);
    // Shows that -805 outlived both failures, and also clears it, which the second half needs in
    // order to start without an error.
    EXPECT_EQ(takeError().sqlcode, -805);
    // Without one: the switch's sqlca reaches the control block (its first word) and the log.
    EXPECT_EQ(c->xa_start(&xid, 1, 0), XAER_PROTO);
    // Four bytes of the eye-catcher are copied and no more; the untouched sqlcode in the next
    // check shows where the copy stops.
    EXPECT_EQ(std::memcmp(held.sqlcaid, "SQLC", 4), 0);
    EXPECT_EQ(held.sqlcode, 0x5A5A5A5A) << "the rest stays the control block's";
    EXPECT_NE(diagnosticLog().find("SQLCA"), std::string::npos);
    cb->sqlca = before;
    EXPECT_EQ(c->xa_close(1, 0), 0);
}

}  // namespace
}  // namespace drdatest
