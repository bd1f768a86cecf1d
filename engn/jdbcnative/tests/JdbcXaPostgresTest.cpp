// xaRecover over real prepared transactions of the PostgreSQL switch
// (`ctest -R JdbcXa`, in the PostgreSQL leg): 25 branches prepared on a
// database of the test's own (no other program's branch is listed there)
// come back in calls of 10 places (10, 10, 5), and exactly 10 in a second
// call answering 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "JdbcNativesTesting.h"
#include "JvmTestHost.h"
#include "com_jqz_kvt_vnx_uw_UWXAResource.h"
#include "kvtsqlcli.h"
#include "kvtxa.h"
#include "targetpaths.h"
#include "TestDataSources.h"

namespace {

using namespace jdbctest;

// The one resource manager number that the open, every branch call, the recover and the close
// share.
constexpr int kRmid = 3;

// Builds the XID from the process id and i alone, so the same i gives the same XID again and
// TearDown can roll a branch back without a stored list. For i = 7 in process 4321 the gtrid is
// "jdbc-4321-7", 11 bytes, and "bq" follows at data[11] with no terminator between them.
XID branch(int i) {
    XID xid{};
    xid.formatID = 0x4A44;
    const std::string gtrid = "jdbc-" + std::to_string(getpid()) + "-" + std::to_string(i);
    xid.gtrid_length = int32_t(gtrid.size());
    xid.bqual_length = 2;
    std::memcpy(xid.data, gtrid.data(), gtrid.size());
    std::memcpy(xid.data + gtrid.size(), "bq", 2);
    return xid;
}

// Gives the test a database, two data sources, an open switch and an ODBC connection for the
// branches' work. SetUp may stop half way, and TearDown still runs then, so the members' first
// values (null, false, empty, 0) tell it what there is to undo.
class JdbcXaPostgres : public jni::testhost::JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        if (zqtest::testBackend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "prepared transactions need PostgreSQL";
        zqtest::odbcFolder();
        pg = zqtest::postgresServer();
        const std::string pid = std::to_string(getpid());
        admin = "JXAADMIN" + pid;
        dsn = "JXA" + pid;
        database = "jdbcxa_" + pid;
        zqtest::addDataSource(admin, zqtest::postgresEntries(pg));
        // The drop clears a database left by an earlier process of the same id. The statements go
        // through the admin source, because PostgreSQL does not let a session drop the database it
        // is connected to.
        zqtest::runStatements(admin, pg.user, pg.password,
                              {"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", "CREATE DATABASE " + database});
        zqtest::DataSourceEntries entries = zqtest::postgresEntries(pg);
        for (auto& [key, value] : entries)
            if (key == "Database") value = database;
        zqtest::addDataSource(dsn, entries);
        std::string open = "DB=" + dsn + ",UID=" + pg.user + ",PWD=" + pg.password + ",TPM=JTA";
        ASSERT_EQ(kvtxa_switch.xa_open_entry(open.data(), kRmid, TMNOFLAGS), XA_OK);
        opened = true;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // ODBC wants the version set on the environment before a connection handle is allocated
        // from it.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS, nullptr, 0, nullptr, 0)));
    }
    void TearDown() override {
        // The rollbacks come before the drop: PostgreSQL refuses to drop a database that still
        // holds prepared transactions, even WITH (FORCE). Their results are ignored, so that one
        // failure does not stop the rest of the clean-up.
        for (int i = 0; i < prepared; ++i) {
            XID xid = branch(i);
            (void)kvtxa_switch.xa_rollback_entry(&xid, kRmid, TMNOFLAGS);
        }
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
        if (opened) {
            char none[] = "";
            (void)kvtxa_switch.xa_close_entry(none, kRmid, TMNOFLAGS);
        }
        if (!admin.empty()) {
            zqtest::runStatements(admin, pg.user, pg.password, {"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)"});
            zqtest::removeDataSource(dsn);
            zqtest::removeDataSource(admin);
        }
        JvmTest::TearDown();
    }
    void prepare(int count) {
        // count is a total, not an addition: prepare(25) after prepare(10) adds branches 10 to 24.
        // The counter moves only after a branch was prepared with XA_OK, as a failed ASSERT leaves
        // the function first.
        for (; prepared < count; ++prepared) {
            XID xid = branch(prepared);
            ASSERT_EQ(kvtxa_switch.xa_start_entry(&xid, kRmid, TMNOFLAGS), XA_OK);
            SQLHSTMT stmt = nullptr;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            char sql[] = "SELECT 1";
            EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql), SQL_NTS)));
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            ASSERT_EQ(kvtxa_switch.xa_end_entry(&xid, kRmid, TMSUCCESS), XA_OK);
            // The answer must be XA_OK. XA_RDONLY would mean that the branch is already finished,
            // and recover would have nothing to list for it.
            ASSERT_EQ(kvtxa_switch.xa_prepare_entry(&xid, kRmid, TMNOFLAGS), XA_OK) << lastError();
        }
    }
    std::string lastError() {
        kvtxa_info info{};
        info.rmid = kRmid;
        sqlca ca{};
        if (kvtXaGetInfo(KVTXA_VERSION, &info, &ca) != 0) return "none";
        return std::to_string(ca.sqlcode) + " " + std::string(ca.sqlerrmc, size_t(ca.sqlerrml));
    }
    struct Recovered {
        jint length = -1, count = -1;
    };
    Recovered recover() {
        jobject resource = newObject(jenv, "java/lang/Object");
        // A preset that no expected count equals, so a count the native did not write shows up.
        jobject count = newInteger(jenv, -77);
        auto xids = Java_com_jqz_kvt_vnx_uw_UWXAResource_xaRecover(jenv, resource, kRmid, count, jint(TMSTARTRSCAN));
        Recovered r;
        if (xids) r.length = jenv->GetArrayLength(xids);
        r.count = integerValue(jenv, count);
        return r;
    }

    zqtest::PostgresServer pg;
    std::string admin, dsn, database;
    bool opened = false;
    int prepared = 0;
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
};

TEST_F(JdbcXaPostgres, RecoverReturnsRealPreparedBranchesInChunksOfTen) {
    // A full call does not show that the list has ended, so 10 branches need a second call, whose
    // 0 becomes the count. This case runs first because prepare only ever adds branches.
    prepare(10);
    Recovered r = recover();
    EXPECT_EQ(r.length, 10);
    EXPECT_EQ(r.count, 0) << "a second call answering 0";
    prepare(25);
    r = recover();
    EXPECT_EQ(r.length, 25);
    EXPECT_EQ(r.count, 5) << "calls of 10, 10 and 5";
}

}  // namespace
