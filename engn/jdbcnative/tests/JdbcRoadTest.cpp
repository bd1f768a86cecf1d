// The whole road in the real JVM (`ctest -R JdbcOverTcp`): a Java program
// (java/JdbcRoad.java) connects through the natives, sends an open-query
// request with sendBuff, reads the reply with recvBuff in several calls,
// hands it to CreateCCB, reads the rows, commits and disconnects; the rows
// equal the database's own (read through the CLI), and no handle of the
// library is live afterwards. Locally the peer runs in process; remotely
// the connection crosses a loopback socket through the TCP/IP driver to
// tcplisten in a running kvtinstd, whose agent runs the peer (KVT_DRDA_PEER),
// with the log-on checked through PAM (pam_wrapper).
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "JavaText.h"
#include "JvmTestHost.h"
#include "PamTestService.h"
#include "PamInstanceStart.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "loopbackports.h"
#include "sqlcc.h"
#include "sqle.h"
#include "targetpaths.h"
#include "DrdaPeerInstance.h"
#include "com_jqz_kvt_vnx_uw_UWConnection.h"
#include "com_jqz_kvt_vnx_uw_UWReply.h"
#include "com_jqz_kvt_vnx_uw_UWRequest.h"
#include "dssframe.h"

namespace {

[[maybe_unused]] testing::Environment* const environment = jni::testhost::addJvmEnvironment({
    .options = {std::string("-Djava.class.path=") + JDBCNATIVE_CLASSPATH,
                std::string("-Djava.library.path=") + JDBCNATIVE_FOLDER},
});

constexpr const char* kPassword = "r0ad-secret";
const std::vector<std::string> kRows = {"CREATE TABLE t (a INTEGER, b VARCHAR(20))", "INSERT INTO t VALUES (1, 'one')",
                                        "INSERT INTO t VALUES (2, NULL)", "INSERT INTO t VALUES (3, 'three')"};

std::string ownUser() {
    const passwd* me = getpwuid(geteuid());
    return me ? me->pw_name : "";
}

class JdbcOverTcp : public jni::testhost::JvmTest {
protected:
    // JdbcRoad.run with its arguments (null for an empty text).
    std::string road(const std::string& database, const std::string& server, const std::string& service,
                     const std::string& user, const std::string& password, const std::string& statement, int piece) {
        jclass cls = findClass("JdbcRoad");
        if (!cls) return "(no class)";
        jmethodID run = jenv->GetStaticMethodID(cls, "run",
                                                "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
                                                "String;Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;");
        auto s = [&](const std::string& v) { return v.empty() ? nullptr : jni::createJavaString(jenv, v); };
        auto result = static_cast<jstring>(jenv->CallStaticObjectMethod(
            cls, run, s(database), s(server), s(service), s(user), s(password), s(statement), jint(piece)));
        const std::string thrown = takeException();
        if (!thrown.empty()) return "(threw " + thrown + ")";
        return result ? jni::utf8FromUnits(unitsOf(result)) : "(null)";
    }
    // The rows of the statement as the database holds them, read through the CLI.
    std::string expected(const std::string& alias, const std::string& statement) {
        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::string name = alias, text = statement, out;
        if (SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, nullptr, 0, nullptr, 0))) {
            SQLHSTMT stmt = nullptr;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
                SQLSMALLINT columns = 0;
                SQLNumResultCols(stmt, &columns);
                while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                    for (SQLSMALLINT c = 1; c <= columns; ++c) {
                        char value[256] = {};
                        SQLLEN length = 0;
                        SQLGetData(stmt, c, SQL_C_CHAR, value, sizeof value, &length);
                        out += (c > 1 ? "|" : "") + (length == SQL_NULL_DATA ? std::string("-") : std::string(value));
                    }
                    out += "\n";
                }
            }
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return out;
    }
};

TEST_F(JdbcOverTcp, ALocalAliasTakesTheInProcessPath) {
    zqtest::DrdaPeerInstance instance("JDBCROAD", kRows);
    ASSERT_TRUE(instance.created()) << instance.createCode();
    const std::string statement = "SELECT a, b FROM t ORDER BY a";
    const std::string rows = expected("JDBCROAD", statement);
    ASSERT_EQ(rows, "1|one\n2|-\n3|three\n");
    // Pieces of 7 bytes: every reply takes several recvBuff calls.
    EXPECT_EQ(road("JDBCROAD", "", "", "", "", statement, 7), rows + "live=0");
    // A database of 20 characters: its first 8 are the local alias; serverName
    // without serviceName stays local.
    EXPECT_EQ(road("JDBCROADTWENTYCHARS1", "remotehost", "", "", "", statement, 4096), rows + "live=0");
    // A user the log-on refuses: -1 from the connect, -30082 through SQLConnectionError.
    EXPECT_EQ(road("JDBCROAD", "", "", "nosuchuser-road", "wrong", statement, 64), "refused -30082 08001 live=0");
    // Both ends of every connection are off the process's communication entry list.
    EXPECT_EQ(sqlccEntryCount(), 0);
}

TEST_F(JdbcOverTcp, ARemoteConnectionCrossesTheListenerOfARunningInstance) {
    zqtest::DrdaPeerInstance instance("JDBCDB", kRows, {KVT_INSTD, ZQ_SERVICE_TOOL});
    ASSERT_TRUE(instance.created()) << instance.createCode();
    instance.install().linkLibrary(TCPLISTEN_LIBRARY, "libtcplisten.so");
    const unsigned port = zqtest::freePort();
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::DatabaseManager);
    const std::string dbmCfg = instance.install().layout().dbmCfg();
    ASSERT_EQ(kvt::inst::readConfig(dbmCfg, kvt::inst::ConfigScope::DatabaseManager, block), 0);
    ASSERT_EQ(block.set(kvt::inst::SQLF_KTN_SVCENAME, std::to_string(port)), 0);
    ASSERT_EQ(kvt::inst::writeConfig(dbmCfg, block), 0);
    const zqtest::PamTestService pam{{{ownUser(), kPassword}}};
    // The node checks passwords through the test's PAM service.
    ASSERT_EQ(zqtest::startInstanceUnderPam(pam, instance.install().serviceFolder()), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return zqtest::listening(port); }, "the listener of the node"));
    const std::string statement = "SELECT a, b FROM t ORDER BY a";
    const std::string rows = expected("JDBCDB", statement);
    ASSERT_EQ(rows, "1|one\n2|-\n3|three\n");
    EXPECT_EQ(road("JDBCDB", "127.0.0.1", std::to_string(port), ownUser(), kPassword, statement, 7), rows + "live=0");
    EXPECT_EQ(road("JDBCDB", "127.0.0.1", std::to_string(port), ownUser(), "wrong", statement, 7),
              "refused -30082 08001 live=0");
    // No user from the network is no log-on.
    EXPECT_EQ(road("JDBCDB", "127.0.0.1", std::to_string(port), "", "", statement, 7), "refused -30082 08001 live=0");
    EXPECT_EQ(sqlccEntryCount(), 0) << "the client's sockets are off the entry list";
    // The password is in no log of the node.
    std::string logs;
    for (const std::string& file : {instance.install().layout().logFolder() + "/kvtdiag.log",
                                    instance.install().serviceFolder() + "/" + zqtest::DrdaPeerInstance::instanceName() + ".log"}) {
        std::ifstream in(file);
        logs += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(logs.find(kPassword), std::string::npos);
}

class JdbcCancelQuery : public JdbcOverTcp {};

// StatementCancel closes the connection's read; the peer sees the client go
// and cancels the statement it runs, so the query that would run for
// minutes ends, and with it the peer (the release waits for it).
TEST_F(JdbcCancelQuery, ACancelInterruptsARunningQueryAtThePeer) {
    zqtest::DrdaPeerInstance instance("JDBCCNCL", {});
    ASSERT_TRUE(instance.created()) << instance.createCode();
    jclass cls = findClass("com/jqz/kvt/vnx/uw/UWConnection");
    jobject self = jenv->AllocObject(cls);
    jclass stringClass = jenv->FindClass("java/lang/String");
    const jlong handle = Java_com_jqz_kvt_vnx_uw_UWConnection_DBConnect(
        jenv, self, jni::createJavaString(jenv, "JDBCCNCL"), jenv->NewIntArray(19),
        jenv->NewObjectArray(5, stringClass, nullptr), jenv->NewObjectArray(0, stringClass, nullptr),
        jenv->NewObjectArray(0, stringClass, nullptr), 0, JNI_FALSE);
    ASSERT_EQ(jenv->GetIntField(self, jenv->GetFieldID(cls, "returnErrorCode_", "I")), 0);
    std::string text;
    kvt::drda::putText(text, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
                             "SELECT COUNT(*) FROM c");
    const std::string request = kvt::drda::buildChain(kvt::drda::kRequest, 1, {{kvt::drda::kOpnqry, text}});
    jbyteArray data = jenv->NewByteArray(jsize(request.size()));
    jenv->SetByteArrayRegion(data, 0, jsize(request.size()), reinterpret_cast<const jbyte*>(request.data()));
    ASSERT_EQ(Java_com_jqz_kvt_vnx_uw_UWRequest_sendBuff(jenv, self, data, jint(request.size()), handle), 0);
    jobject global = jenv->NewGlobalRef(self);
    std::atomic<int> received{1};
    std::thread waiter([&] {
        JNIEnv* env = nullptr;
        jni::testhost::vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        jbyteArray buffer = env->NewByteArray(256);
        jclass integer = env->FindClass("java/lang/Integer");
        jobject error = env->NewObject(integer, env->GetMethodID(integer, "<init>", "(I)V"), 0);
        received = Java_com_jqz_kvt_vnx_uw_UWReply_recvBuff(env, global, 0, buffer, 256, 1, handle, error);
        jni::testhost::vm()->DetachCurrentThread();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(received.load(), 1) << "the query still runs";
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWConnection_StatementCancel(jenv, self, handle), 0);
    waiter.join();
    EXPECT_EQ(received.load(), -1);
    // The release joins the peer: it ends once its statement is cancelled.
    std::atomic<bool> released{false};
    std::thread release([&] {
        JNIEnv* env = nullptr;
        jni::testhost::vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        (void)Java_com_jqz_kvt_vnx_uw_UWConnection_DBDisconnect(env, global, handle, 0, JNI_FALSE);
        jni::testhost::vm()->DetachCurrentThread();
        released = true;
    });
    const bool ended = zqtest::waitUntil([&] { return released.load(); }, "the peer's end after the cancel",
                                         std::chrono::milliseconds(60000));
    EXPECT_TRUE(ended);
    if (ended) release.join(); else release.detach();
    jenv->DeleteGlobalRef(global);
}

}  // namespace
