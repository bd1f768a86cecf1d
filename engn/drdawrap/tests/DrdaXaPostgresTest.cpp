// The XA operations over PostgreSQL's prepared transactions, for real: a
// branch's work stays invisible until its commit, the switch refuses what
// the protocol forbids, and a branch prepared by a process that was killed
// is recovered and rolled back by another.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DrdaTesting.h"
#include "clitesting.h"
#include "kvtxa.h"

// The process's environment, passed on to the spawned child below.
extern char** environ;

namespace drdatest {
namespace {

// The qualifier follows the global id directly in `data`, with no gap or terminator, and the two
// lengths mark the border: "seen" and "b1" would fill bytes 0 to 5. The rest stays zero from the
// initialiser, which `same` relies on. Both parts together must fit in `data`.
SQLQG_XID xidOf(const std::string& gtrid, const std::string& bqual) {
    SQLQG_XID xid{};
    xid.formatID = 0x4B5654;
    xid.gtrid_length = static_cast<int32_t>(gtrid.size());
    xid.bqual_length = static_cast<int32_t>(bqual.size());
    std::memcpy(xid.data, gtrid.data(), gtrid.size());
    std::memcpy(xid.data + gtrid.size(), bqual.data(), bqual.size());
    return xid;
}

// Compares the whole structure, unused data bytes included, so both sides need a zeroed tail.
bool same(const SQLQG_XID& a, const SQLQG_XID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The statement handle is freed before the return, so its diagnostics are gone and the caller has
// just the return code. SQL_SUCCESS_WITH_INFO is passed through as it is and would fail a
// comparison with SQL_SUCCESS.
SQLRETURN exec(SQLHDBC dbc, const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt) != SQL_SUCCESS) return SQL_ERROR;
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rc;
}

// A connection of the wrapper to `dataSource` with the log-on, made as
// the engine makes one, and released with its objects.
struct WrapperConnection {
    WrapperConnection(Wrapper& wrapper, const std::string& dataSource, const std::string& user,
                      const std::string& password) {
        int rc = 0;
        // The running count gives each connection a server name of its own, XAPG1, XAPG2 and so
        // on, also when tests share one process.
        server = wrapper.server("XAPG" + std::to_string(++count), "KVT/LINUX", "9.7.0", {{"DBNAME", dataSource}}, &rc);
        this->user = wrapper.user(server, user, password);
        Remote_Connection* made = nullptr;
        server->create_my_connection(this->user, &made);
        connection = static_cast<sqlqg_drda_connection*>(made);
    }
    // The connection goes before the user it was made with. The server isn't deleted here, so the
    // wrapper that supplied it should be declared before this object and outlive it.
    ~WrapperConnection() {
        delete connection;
        delete user;
    }
    static inline int count = 0;
    sqlqg_drda_server* server = nullptr;
    sqlqg_drda_user* user = nullptr;
    sqlqg_drda_connection* connection = nullptr;
};

class DrdaXaPostgres : public DrdaTest {
protected:
    void SetUp() override {
        DrdaTest::SetUp();
        // The skips come before the table is created. Since the macro returns from SetUp, a
        // skipped run leaves `observer` without a table to count.
        if (db.backend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "prepared transactions need PostgreSQL";
        observer.connect(db);
        if (observer.single("SELECT current_setting('max_prepared_transactions')") == "0")
            GTEST_SKIP() << "the server allows no prepared transactions (max_prepared_transactions 0)";
        db.run({"CREATE TABLE XAITEMS (ID INTEGER)"});
    }
    void TearDown() override {
        kvtXaResetRecording();
        takeError();
        DrdaTest::TearDown();
    }
    // Counts through a second connection, so it sees committed rows and not the work of an open or
    // prepared branch.
    std::string rows() { return observer.single("SELECT COUNT(*) FROM XAITEMS"); }
    // PostgreSQL keeps prepared transaction names unique across the whole server, so the process
    // id keeps parallel runs from clashing.
    std::string gtrid(const char* what) const { return std::string(what) + std::to_string(getpid()); }

    // Members are destroyed in reverse order: the wrapper first, then the observer's connection,
    // then the database it is connected to.
    kvtclitest::CliDatabase db;
    kvtclitest::Connection observer;
    Wrapper wrapper;
};

TEST_F(DrdaXaPostgres, ABranchsRowIsSeenOnlyAfterItsCommit) {
    WrapperConnection w(wrapper, db.dataSource(), db.user(), db.password());
    sqlqg_drda_connection* c = w.connection;
    ASSERT_EQ(c->xa_open(1, TMNOFLAGS), XA_OK) << takeError().tokens;
    SQLQG_XID xid = xidOf(gtrid("seen"), "b1");
    ASSERT_EQ(c->xa_start(&xid, 1, TMNOFLAGS), XA_OK);
    ASSERT_EQ(exec(c->connection_handle, "INSERT INTO XAITEMS VALUES (1)"), SQL_SUCCESS);
    EXPECT_NE(c->commit(), 0) << "a local commit inside a branch is refused";
    // 25000 is the SQLSTATE for an invalid transaction state. Taking the error also clears it, so
    // the XA calls that follow start without one.
    EXPECT_NE(takeError().tokens.find("25000"), std::string::npos);
    ASSERT_EQ(c->xa_end(&xid, 1, TMSUCCESS), XA_OK);
    ASSERT_EQ(c->xa_prepare(&xid, 1, TMNOFLAGS), XA_OK) << takeError().tokens;
    EXPECT_EQ(rows(), "0") << "a prepared branch is invisible to another session";
    ASSERT_EQ(c->xa_commit(&xid, 1, TMNOFLAGS), XA_OK) << takeError().tokens;
    EXPECT_EQ(rows(), "1");
    // The first commit ended the branch, so its XID names nothing any more. The error this leaves
    // is cleared before the next branch starts.
    EXPECT_EQ(c->xa_commit(&xid, 1, TMNOFLAGS), XAER_NOTA) << "committed once";
    takeError();

    // One phase: the branch commits without a prepare.
    SQLQG_XID one = xidOf(gtrid("one"), "b1");
    ASSERT_EQ(c->xa_start(&one, 1, TMNOFLAGS), XA_OK);
    ASSERT_EQ(exec(c->connection_handle, "INSERT INTO XAITEMS VALUES (2)"), SQL_SUCCESS);
    ASSERT_EQ(c->xa_end(&one, 1, TMSUCCESS), XA_OK);
    // TMONEPHASE lets the commit follow the end directly; the row count then goes from 1 to 2.
    EXPECT_EQ(c->xa_commit(&one, 1, TMONEPHASE), XA_OK) << takeError().tokens;
    EXPECT_EQ(rows(), "2");
    EXPECT_EQ(c->xa_close(1, TMNOFLAGS), XA_OK) << takeError().tokens;
}

TEST_F(DrdaXaPostgres, TheProtocolIsKept) {
    WrapperConnection w(wrapper, db.dataSource(), db.user(), db.password());
    sqlqg_drda_connection* c = w.connection;
    ASSERT_EQ(c->xa_open(1, TMNOFLAGS), XA_OK) << takeError().tokens;
    SQLQG_XID xid = xidOf(gtrid("proto"), "b");
    ASSERT_EQ(c->xa_start(&xid, 1, TMNOFLAGS), XA_OK);
    EXPECT_EQ(c->xa_start(&xid, 1, TMNOFLAGS), XAER_PROTO) << "started twice";
    EXPECT_EQ(c->xa_prepare(&xid, 1, TMNOFLAGS), XAER_PROTO) << "prepared before its end";
    ASSERT_EQ(exec(c->connection_handle, "INSERT INTO XAITEMS VALUES (9)"), SQL_SUCCESS);
    // TMFAIL ends the association normally but marks the work as failed, so the end itself answers
    // XA_OK. The prepare is what reports the rollback, and the inserted row is gone afterwards.
    EXPECT_EQ(c->xa_end(&xid, 1, TMFAIL), XA_OK);
    EXPECT_EQ(c->xa_prepare(&xid, 1, TMNOFLAGS), XA_RBROLLBACK) << "a failed branch rolls back";
    EXPECT_EQ(rows(), "0");
    SQLQG_XID unknown = xidOf(gtrid("never"), "b");
    EXPECT_EQ(c->xa_rollback(&unknown, 1, TMNOFLAGS), XAER_NOTA);
    EXPECT_EQ(c->xa_forget(&unknown, 1, TMNOFLAGS), XAER_NOTA);
    // XA allows 64 bytes for the global part, so 65 is the first refused length. With the one-byte
    // qualifier the total is 66, which still fits the data array, so the helper doesn't write past
    // it.
    SQLQG_XID tooLong = xidOf(std::string(65, 'g'), "b");
    EXPECT_EQ(c->xa_start(&tooLong, 1, TMNOFLAGS), XAER_INVAL);
    takeError();
    EXPECT_EQ(c->xa_close(1, TMNOFLAGS), XA_OK);
}

// The child of the next test: prepares a branch and is killed.
TEST(DrdaXaPostgresChild, PreparesABranchAndIsKilled) {
    // A plain TEST and not one of the fixture, since the child must work in the parent's database,
    // which it finds through the variable. Without the variable, as in an ordinary run of the
    // suite, it skips.
    const char* dataSource = std::getenv("DRDA_XA_CHILD_DSN");
    if (!dataSource) GTEST_SKIP() << "run by DrdaXaPostgres.ABranchPreparedByAKilledProcessIsRecovered";
    const zqtest::PostgresServer pg = zqtest::postgresServer();
    Wrapper wrapper;
    WrapperConnection w(wrapper, dataSource, pg.user, pg.password);
    sqlqg_drda_connection* c = w.connection;
    ASSERT_EQ(c->xa_open(1, TMNOFLAGS), XA_OK);
    SQLQG_XID xid = xidOf(std::getenv("DRDA_XA_CHILD_GTRID"), "killed");
    ASSERT_EQ(c->xa_start(&xid, 1, TMNOFLAGS), XA_OK);
    ASSERT_EQ(exec(c->connection_handle, "INSERT INTO XAITEMS VALUES (7)"), SQL_SUCCESS);
    ASSERT_EQ(c->xa_end(&xid, 1, TMSUCCESS), XA_OK);
    ASSERT_EQ(c->xa_prepare(&xid, 1, TMNOFLAGS), XA_OK);
    // SIGKILL can't be caught, so no destructor, rollback or disconnect runs; what remains is the
    // prepared branch on the server. A failed ASSERT above returns before this line and the child
    // then ends normally.
    raise(SIGKILL);
}

TEST_F(DrdaXaPostgres, ABranchPreparedByAKilledProcessIsRecovered) {
    const std::string g = gtrid("killed");
    std::vector<std::string> variables = {"DRDA_XA_CHILD_DSN=" + db.dataSource(), "DRDA_XA_CHILD_GTRID=" + g};
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    std::vector<char*> envp;
    // The pointers are collected once the vector is complete, because its growth moves the strings
    // and would leave earlier pointers dangling. posix_spawn needs the null pointer at the end.
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    // The child is this same test program, with a filter that picks the one test. The strings are
    // local variables because argv wants writable characters.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=DrdaXaPostgresChild.PreparesABranchAndIsKilled";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Death by SIGKILL shows that the child got through its prepare. A skipped or failed child
    // would have exited with a status instead.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;
    EXPECT_EQ(rows(), "0") << "the prepared row is not committed";

    WrapperConnection w(wrapper, db.dataSource(), db.user(), db.password());
    sqlqg_drda_connection* c = w.connection;
    ASSERT_EQ(c->xa_open(2, TMNOFLAGS), XA_OK) << takeError().tokens;
    SQLQG_XID xids[16] = {};
    // Other branches may be prepared on the same server, so at least one is expected and the
    // child's is then looked for by its XID.
    const int found = c->xa_recover(xids, 16, 2, TMSTARTRSCAN);
    ASSERT_GE(found, 1) << takeError().tokens;
    const SQLQG_XID killed = xidOf(g, "killed");
    EXPECT_TRUE(std::any_of(xids, xids + found, [&](const SQLQG_XID& x) { return same(x, killed); }));
    EXPECT_EQ(c->xa_recover(xids, 16, 2, TMNOFLAGS), 0) << "the scan goes on from where it was";
    // A copy, because the call takes a pointer to a non-const XID and `killed` is needed again
    // below.
    SQLQG_XID branch = killed;
    EXPECT_EQ(c->xa_rollback(&branch, 2, TMNOFLAGS), XA_OK) << takeError().tokens;
    // The branch qualifier "killed" ends the names of this test's branches.
    EXPECT_EQ(observer.single("SELECT COUNT(*) FROM pg_prepared_xacts WHERE gid LIKE 'kvtxa-%.a2lsbGVk'"), "0");
    // Cleared so that a leftover of the first scan can't pass for a new result. The check then
    // runs over all 16 entries, and the unfilled ones, all zero, can't match.
    std::memset(xids, 0, sizeof xids);
    c->xa_recover(xids, 16, 2, TMSTARTRSCAN);
    EXPECT_FALSE(std::any_of(xids, xids + 16, [&](const SQLQG_XID& x) { return same(x, killed); }));
    EXPECT_EQ(rows(), "0");
    EXPECT_EQ(c->xa_close(2, TMNOFLAGS), XA_OK);
}

}  // namespace
}  // namespace drdatest
