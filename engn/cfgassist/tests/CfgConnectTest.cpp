// The connection tests, the password change and the bind through cfgica,
// over data sources of the test's back end (SQLite, or the PostgreSQL
// server of scripts/pg).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "cfgcodes.h"
#include "kvtnumbers.h"

namespace {

using cfgatest::call;
using cfgatest::RecordingClient;
using cfgatest::session;

bool isSqlite() { return zqtest::testBackend() == zqtest::Backend::SQLite; }

// Owns a list for one test. The calls take the address of the list pointer, so tests pass
// `&x.list`, and the destructor releases whatever the pointer then holds.
template <class T>
struct ListOf {
    cfgList<T>* list = cfgList<T>::create();
    ~ListOf() { cfgList<T>::release(list); }
    T& add() { return *list->append(); }
};

class CfgConnectBase : public cfgatest::CfgaTest {
protected:
    // Instance first, then the data source, and the session last, so a session starts with both in
    // place. Derived fixtures call this before they log on.
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        kvtcfgtest::odbcKindsFolder();
        // A source of the test's own: the process's ODBC folder outlives it.
        static int sources = 0;
        // The counter is static because each test gets a new fixture object: sources become CFGA1,
        // CFGA2 and so on, and no test meets the entry of an earlier one.
        source_ = "CFGA" + std::to_string(++sources);
        if (isSqlite()) {
            zqtest::addDataSource(source_, {{"Driver", zqtest::kSqliteDriver}, {"Database", scratch_.file("t.db")}});
        } else {
            // Filled only for PostgreSQL. Under SQLite it stays as constructed, and logOn passes
            // its user and password on all the same.
            server_ = zqtest::postgresServer();
            zqtest::addDataSource(source_, zqtest::postgresEntries(server_));
        }
        startSession();
    }
    // Fills in the log-on but connects nothing. Without an alias it takes the test's own source;
    // tests pass "NOSUCH" to get a connect that fails.
    void logOn(cfgCLItest& test, const char* alias = nullptr) const {
        test.setdbAlias(alias ? alias : source_.c_str());
        test.setuserID(server_.user.c_str());
        test.setuserPW(server_.password.c_str());
    }

    std::string source_;
    zqtest::PostgresServer server_;
    zqtest::ScratchFolder scratch_{"cfgaconn"};
};

class CfgConnect : public CfgConnectBase {};

TEST_F(CfgConnect, ATestObjectConnectsAndTheFirstConnectNamesTheBindMessageFile) {
    cfgCLItest test;
    logOn(test);
    // Code 155 connects the object it is given and leaves the connection open, with a nonzero
    // handle in `connection`.
    const cfgatest::Reply reply = call(155, &test);
    ASSERT_EQ(reply.rc, 0) << test.msgString.text();
    EXPECT_NE(test.connection, 0);
    EXPECT_EQ(reply.message, "");
    EXPECT_EQ(session().bindMessageFile, instance_.layout().folder() + "/" CFG_BIND_MESSAGE_FILE);
    // The disconnect, code 156, takes a bind request that points to the test object, not the
    // object itself.
    cfgBindRequest request{};
    request.test = &test;
    EXPECT_EQ(call(156, &request).rc, 0);
    EXPECT_EQ(test.connection, 0);
}

TEST_F(CfgConnect, AFailedConnectHandsItsTextsToTheObject) {
    cfgCLItest test;
    logOn(test, "NOSUCH");
    const cfgatest::Reply reply = call(155, &test);
    EXPECT_LT(reply.rc, 0);
    EXPECT_EQ(test.connection, 0);
    EXPECT_FALSE(reply.message.empty());
    // The reply and the object must carry the same text, so a caller can read the error from
    // either.
    EXPECT_EQ(reply.message, test.msgString.text());
    EXPECT_FALSE(reply.help.empty());
}

TEST_F(CfgConnect, WithoutTheInstanceFolderNoConnectIsTried) {
    cfgCLItest test;
    logOn(test);
    // Copied into a string before unsetenv, since the pointer from getenv need not outlive the
    // variable.
    const std::string root = getenv("KVT_INSTROOT");
    unsetenv("KVT_INSTROOT");
    sqlo_force_refresh_env();
    const cfgatest::Reply reply = call(155, &test);
    // Put back before the first expectation, so the fixture's teardown and later tests find the
    // instance again whatever the checks say.
    setenv("KVT_INSTROOT", root.c_str(), 1);
    sqlo_force_refresh_env();
    EXPECT_EQ(reply.rc, CFGICA_RC_INTERNAL);
    const sqlca ca = cfga::lastCallStatusForTests();
    // sqlerrmc is not null-terminated, so the string is built with its length from sqlerrml. The
    // token is "31", followed by the 0xFF separator.
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "31\xFF");
    EXPECT_EQ(std::string(ca.sqlerrp, 7), "cfgConn");
    EXPECT_EQ(test.connection, 0);
    // A successful first connect sets this name; here it must still be empty.
    EXPECT_STREQ(session().bindMessageFile, "");
}

TEST_F(CfgConnect, APasswordChangeLeavesNoConnectionBehind) {
    cfgCLItest failing;
    logOn(failing, "NOSUCH");
    failing.setnewPW("whatever");
    // Code 40 makes its own connection with the old password. Here that connect fails, so the
    // change is not reached.
    EXPECT_LT(call(40, &failing).rc, 0);
    EXPECT_EQ(failing.connection, 0);

    if (isSqlite()) {  // no passwords: refused, and the connection made for it is ended
        cfgCLItest test;
        logOn(test);
        test.setnewPW("newpass");
        EXPECT_EQ(call(40, &test).rc, CFG_RC_NOT_SUPPORTED);
        EXPECT_EQ(test.connection, 0);
        return;
    }
    // A role of the test's own.
    const std::string role = "cfga_pw_" + std::to_string(getpid());
    // The process id keeps parallel runs apart. Dropping first covers a role left by an earlier
    // run that had the same id.
    zqtest::runStatements(source_, server_.user, server_.password,
                          {"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN PASSWORD 'first'"});
    cfgCLItest test;
    test.setdbAlias(source_.c_str());
    test.setuserID(role.c_str());
    test.setuserPW("first");
    // The quote in the new password shows that it reaches the server intact: put unescaped into a
    // quoted SQL literal, it would end the literal early.
    test.setnewPW("second'pw");
    EXPECT_EQ(call(40, &test).rc, 0) << test.msgString.text();
    EXPECT_EQ(test.connection, 0);
    // A return code of 0 alone would not prove the change, so a fresh object logs on with the new
    // password.
    cfgCLItest again;
    again.setdbAlias(source_.c_str());
    again.setuserID(role.c_str());
    again.setuserPW("second'pw");
    EXPECT_EQ(call(155, &again).rc, 0) << again.msgString.text();
    // Unlike code 40, code 155 leaves its connection open, so the test ends it before dropping the
    // role.
    again.Disconnect(nullptr);
    zqtest::runStatements(source_, server_.user, server_.password, {"DROP ROLE IF EXISTS " + role});
}

TEST_F(CfgConnect, ACliTestListWithAFailingMiddleEntryTestsAllAndDisconnectsAll) {
    ListOf<cfgCLItest> tests;
    logOn(tests.add());
    logOn(tests.add(), "NOSUCH");
    logOn(tests.add());
    const cfgatest::Reply reply = call(94, &tests.list);
    EXPECT_EQ(reply.rc, 0);  // the last entry's connect
    std::vector<cfgCLItest*> entries;
    // first() and next() move a position kept in the list itself, so the entries are collected
    // once and then checked by index.
    for (cfgCLItest* test = tests.list->first(); test; test = tests.list->next()) entries.push_back(test);
    ASSERT_EQ(entries.size(), 3u);
    for (cfgCLItest* test : entries) EXPECT_EQ(test->connection, 0);
    EXPECT_STREQ(entries[0]->msgString.text(), "");
    EXPECT_STRNE(entries[1]->msgString.text(), "");
    EXPECT_STRNE(entries[1]->msgExpln.text(), "");
    EXPECT_STREQ(entries[2]->msgString.text(), "");

    // The failing entry last: its result is the call's.
    ListOf<cfgCLItest> last;
    logOn(last.add());
    logOn(last.add(), "NOSUCH");
    const cfgatest::Reply failed = call(94, &last.list);
    EXPECT_LT(failed.rc, 0);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_EQ(last.list->first()->connection, 0);
}

TEST_F(CfgConnect, TheOtherTestListsRunEveryEntryOrStopAtTheFirstFailure) {
    ListOf<cfgCLPtest> clp;
    logOn(clp.add());
    logOn(clp.add());
    EXPECT_EQ(call(130, &clp.list).rc, 0);
    for (cfgCLPtest* test = clp.list->first(); test; test = clp.list->next()) EXPECT_EQ(test->connection, 0);

    ListOf<cfgbODBC> odbc;
    // The failing entry comes first and the good one last: a result of 0 shows that the run went
    // on past the failure.
    odbc.add().setDsn("NOSUCH");
    cfgbODBC& good = odbc.add();
    good.setDsn(source_.c_str());
    good.setuserID(server_.user.c_str());
    good.setuserPW(server_.password.c_str());
    const cfgatest::Reply reply = call(131, &odbc.list);
    EXPECT_EQ(reply.rc, 0);
    EXPECT_STRNE(odbc.list->first()->msgText, "");
    EXPECT_EQ(reply.message, "");  // the last entry's text

    ListOf<cfgbADO> ado;
    ado.add();
    ado.add();
    EXPECT_EQ(call(132, &ado.list).rc, CFG_RC_NOT_AVAILABLE);
    ListOf<cfgbOLEDB> oledb;
    oledb.add();
    EXPECT_EQ(call(133, &oledb.list).rc, CFG_RC_NOT_AVAILABLE);

    // Both forms of "no list" count as success: a null list behind a valid address, and a null
    // address.
    cfgList<cfgCLItest>* none = nullptr;
    for (int code : {94, 130, 131, 132, 133}) {
        EXPECT_EQ(call(code, &none).rc, 0) << code;
        EXPECT_EQ(call(code, nullptr).rc, 0) << code;
    }
}

TEST_F(CfgConnect, InRemoteModeATestListGoesToTheServer) {
    ListOf<cfgCLItest> tests;
    logOn(tests.add());
    // Code 76 switches the session to remote mode, where the recording client answers with what
    // the test scripted.
    ASSERT_EQ(call(76).rc, 0);
    RecordingClient::instance().script({.rc = -30081, .sqlcode = -30081});
    EXPECT_EQ(call(94, &tests.list).rc, -30081);
    ASSERT_EQ(RecordingClient::instance().calls().size(), 1u);
    // The caller's own pointer is handed over, not a copy. The entry stays unconnected because
    // nothing is tried locally.
    EXPECT_EQ(RecordingClient::instance().calls()[0].data, &tests.list);
    EXPECT_EQ(tests.list->first()->connection, 0);
}

// The bind over a connection: the install's bnd/ lists name the bind
// files, and each gets one line of the bind message file.
class CfgBind : public CfgConnectBase {
protected:
    // Each bind test starts connected, with a request naming the list that writeList writes. The
    // two names must stay the same.
    void SetUp() override {
        CfgConnectBase::SetUp();
        logOn(test_);
        ASSERT_EQ(call(155, &test_).rc, 0) << test_.msgString.text();
        request_.test = &test_;
        request_.bind.setListName("kvtcfga.lst");
    }
    // Runs even after tests that have already disconnected, and before the base fixture takes the
    // instance down.
    void TearDown() override {
        test_.Disconnect(nullptr);
        CfgConnectBase::TearDown();
    }
    // Replaces the whole list, one name per line. It creates only the list, not the bind files
    // named in it.
    void writeList(const std::vector<std::string>& files) const {
        const std::string bnd = std::string(getenv("KVT_INSTALL_PATH")) + "/bnd";
        std::filesystem::create_directories(bnd);
        std::ofstream list(bnd + "/kvtcfga.lst", std::ios::trunc);
        for (const std::string& file : files) list << file << "\n";
    }
    // A list whose bind message file has exactly `size` bytes: lines of
    // names of 1 to 255 characters, each with the bind's fixed text.
    void listForMessageFileOf(size_t size) {
        // A bind of a one-character name measures the fixed part of a line: the size of the
        // message file less 1.
        writeList({"A"});
        ASSERT_EQ(call(13, &request_).rc, 0);
        const size_t fixed = std::filesystem::file_size(session().bindMessageFile) - 1;
        // The fewest lines that can hold `size` bytes, rounded up. If the fixed text were 45
        // bytes, 1023 would give 1322 / 300 = 4 lines and 1023 - 180 = 843 name characters: three
        // names of 211 and one of 210.
        size_t lines = (size + fixed + 254) / (fixed + 255);
        const size_t names = size - lines * fixed;
        ASSERT_GE(names, lines);
        std::vector<std::string> files;
        for (size_t i = 0; i < lines; ++i) files.push_back(std::string(names / lines + (i < names % lines), 'b'));
        writeList(files);
    }

    cfgCLItest test_;
    cfgBindRequest request_{};
};

TEST_F(CfgBind, TheMessageBufferGrowsInWholeKilobytesToHoldTheMessageFile) {
    struct Case {
        size_t file;
        int32_t buffer;
    };
    // The buffer needs a byte beyond the text: 1023 bytes fit in 1024, but 1024 bytes already take
    // 2048. 5000 bytes round up to 5120.
    for (const Case c : {Case{1023, 1024}, Case{1024, 2048}, Case{5000, 5120}}) {
        listForMessageFileOf(c.file);
        const cfgatest::Reply reply = call(13, &request_);
        ASSERT_EQ(reply.rc, 0);
        // A failed assertion in the helper only returns from the helper, so the exact size is
        // checked here before the buffer is judged.
        ASSERT_EQ(std::filesystem::file_size(session().bindMessageFile), c.file);
        EXPECT_EQ(session().messageBufferSize, c.buffer) << "a file of " << c.file << " bytes";
        std::ifstream in(session().bindMessageFile, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(reply.message, content);
        // The disconnect gives the buffer its size back and deletes the file.
        const std::string file = session().bindMessageFile;
        ASSERT_EQ(call(156, &request_).rc, 0);
        EXPECT_EQ(session().messageBufferSize, CFG_MESSAGE_BUFFER_SIZE);
        EXPECT_FALSE(std::filesystem::exists(file));
        // Connects again so that the next case, like the first, starts with a connection and a
        // buffer of the initial size.
        ASSERT_EQ(call(155, &test_).rc, 0);
    }
}

TEST_F(CfgBind, TheBindFilesAreListedForTheCaller) {
    writeList({"kvtuexpm.bnd", "kvtuimpm.bnd"});
    ASSERT_EQ(call(154, &request_).rc, 0);
    ASSERT_NE(request_.files, nullptr);
    EXPECT_EQ(request_.files->count, 2);
    EXPECT_STREQ(request_.files->first()->name, "kvtuexpm.bnd");
    // The list made by code 154 belongs to the caller, who gives it back through code 167.
    EXPECT_EQ(call(167, request_.files).rc, 0);
}

TEST_F(CfgBind, AFailedBindOrAnOverlargeMessageFileAnswersItsCode) {
    request_.bind.setListName("../elsewhere.lst");
    EXPECT_EQ(call(13, &request_).rc, SQLE_RC_PARAMETER_NOT_VALID);
    // The refused name is replaced, so the next bind fails for the size of its messages and not
    // for its list.
    request_.bind.setListName("kvtcfga.lst");
    // More than a mebibyte of messages is not read into the buffer.
    std::vector<std::string> files(3500, std::string(255, 'c'));
    // The names alone make 3500 * 255 = 892,500 bytes; the fixed text of each line takes the file
    // past 1,048,576.
    writeList(files);
    const cfgatest::Reply reply = call(13, &request_);
    EXPECT_EQ(reply.rc, CFGICA_RC_FILE);
    EXPECT_GT(std::filesystem::file_size(session().bindMessageFile), 1u << 20);
    // The buffer has not grown, yet it carries a message about the failure.
    EXPECT_EQ(session().messageBufferSize, CFG_MESSAGE_BUFFER_SIZE);
    EXPECT_FALSE(reply.message.empty());
}

TEST_F(CfgBind, ADisconnectWithoutMemoryForTheBufferKeepsTheOldOne) {
    listForMessageFileOf(5000);
    ASSERT_EQ(call(13, &request_).rc, 0);
    ASSERT_EQ(session().messageBufferSize, 5120);
    // The failure is aimed by size at the allocation of the initial buffer, which the disconnect
    // needs because the bind has grown the buffer to 5120.
    kvtFaultFailAllocation(1, nullptr, CFG_MESSAGE_BUFFER_SIZE);
    const cfgatest::Reply reply = call(156, &request_);
    // Reset at once, so that the checks and the later calls allocate normally.
    kvtFaultReset();
    EXPECT_EQ(reply.rc, SQLO_NO_MEMORY);
    EXPECT_EQ(session().messageBufferSize, 5120);
    ASSERT_NE(session().messageBuffer, nullptr);
    EXPECT_NE(test_.connection, 0);  // nothing else was done
    // The buffer still serves: the next call clears and fills it.
    EXPECT_FALSE(call(5).message.empty());
    EXPECT_EQ(call(156, &request_).rc, 0);
    EXPECT_EQ(session().messageBufferSize, CFG_MESSAGE_BUFFER_SIZE);
}

TEST_F(CfgBind, AFailedDisconnectKeepsTheBindMessageFile) {
    writeList({"kvtuexpm.bnd"});
    ASSERT_EQ(call(13, &request_).rc, 0);
    // Makes the driver's disconnect fail, so the call gets as far as the connection and fails
    // there.
    kvtFaultFailCli("SQLDisconnect", 1, "08003", -1024, 1);
    const cfgatest::Reply reply = call(156, &request_);
    // Must come before TearDown, which disconnects the same object again.
    kvtFaultReset();
    EXPECT_NE(reply.rc, 0);
    // The file is deleted only once the disconnect has succeeded, so the bind's messages can still
    // be read after a failure.
    EXPECT_TRUE(std::filesystem::exists(session().bindMessageFile));
    EXPECT_FALSE(reply.message.empty());
    EXPECT_EQ(reply.message, test_.msgString.text());
}

}  // namespace
