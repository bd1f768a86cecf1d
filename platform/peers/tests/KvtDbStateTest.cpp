// Page-store databases made, dropped and put in their states through the
// administration interface and a running node (kvtinstd, kvtstart): the
// folder, entries, data source and driver entries of a create; a drop
// refused while another process is connected and whole afterwards;
// activation holding the database open (the offline tool finds it in use)
// and deactivation letting it go with its rows; restart; a quiesce that
// refuses other users' connects and forces them off.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "KvtCommandRun.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "quiescefile.h"
#include "sqle.h"
#include "sqloenv.h"

namespace {

using kvtpeerstest::ChannelClient;
using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;
namespace fs = std::filesystem;

// Password of the test's own account in the passdb that KvtDbStateQuiesce gives to pam_wrapper.
// The other tests connect with empty texts and need none. The other user must be an account
// different from the one that runs the tests, or the quiesce would admit it as its quiescer.
constexpr const char* kPassword = "st4te-secret";
constexpr const char* kOtherUser = "nobody";
constexpr const char* kOtherPassword = "0ther-secret";

// A counted text of the channel: the length in two bytes, low byte first, then the bytes without a
// terminator. "SAMPLE" becomes 06 00 and six letters, an empty text just 00 00. The length has to
// stay within 65535, as higher bits are dropped.
std::vector<unsigned char> text16(const std::string& text) {
    std::vector<unsigned char> b = {static_cast<unsigned char>(text.size()), static_cast<unsigned char>(text.size() >> 8)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Three counted texts in the fixed order alias, user, password. An omitted user or password still
// takes its two bytes, so the body for "SAMPLE" alone is 8 + 2 + 2 = 12 bytes.
std::vector<unsigned char> connectBody(const std::string& alias, const std::string& user = "",
                                       const std::string& password = "") {
    std::vector<unsigned char> body = text16(alias);
    for (const std::string& t : {user, password}) {
        const auto part = text16(t);
        body.insert(body.end(), part.begin(), part.end());
    }
    return body;
}

// Folds the two ways an interface call can fail into one number: a nonzero return gives -1 without
// a look at the sqlca, otherwise the sqlca's code counts. The sqlca starts zeroed, so a call that
// leaves it untouched reads as 0.
template <typename Call>
int32_t sqlcodeOf(Call call) {
    sqlca ca{};
    if (call(&ca) != 0) return -1;
    return ca.sqlcode;
}

// The call itself names no kind of store; KVT_DEFAULT_STORE, set by the fixture's SetUp, does.
int32_t create(const char* name) {
    return sqlcodeOf([&](sqlca* ca) { return sqlecrea_api(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); });
}
int32_t drop(const char* alias) {
    return sqlcodeOf([&](sqlca* ca) { return sqledrpd_api(alias, nullptr, ca); });
}

// A process of its own connected to the database until told to end.
class ConnectedProcess {
public:
    // Returns once the child has reported, so connected() is settled after construction. The pipe
    // `up` carries the child's one-byte answer; nothing is ever written to `down`, whose closing
    // is the signal to end.
    ConnectedProcess(const std::string& instance, const std::string& alias) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(up[0]);
            // The child must give up its own copy of the write end, or its read of down[0] below
            // would never see the end of the pipe.
            close(down[1]);
            int fd = -1;
            char answer = 'n';
            unsigned char reply[KVT_CHANNEL_MAX_BODY];
            uint32_t kind = 0, length = 0;
            const auto body = connectBody(alias);
            if (kvtChannelConnect(instance.c_str(), 0, &fd) == 0 &&
                kvtChannelSend(fd, KVT_CHANNEL_CONNECT, body.data(), uint32_t(body.size())) == 0 &&
                kvtChannelReceive(fd, &kind, reply, sizeof reply, &length, 30000) == 0 && length == KVT_SQLCA_SIZE) {
                sqlca ca;
                kvtSqlcaFromBytes(reply, &ca);
                answer = ca.sqlcode == 0 ? 'y' : 'n';
            }
            (void)!write(up[1], &answer, 1);
            (void)!read(down[0], &answer, 1);  // until the parent closes
            // Leaves without the exit handlers and unflushed output copied from the parent, and
            // keeps the child from running on into the test's body. The channel closes with the
            // process, with no DISCONNECT sent.
            _exit(0);
        }
        // With the parent's copy of the write end closed, a child that dies before answering makes
        // the read below return 0 and connected() false, instead of blocking the test.
        close(up[1]);
        close(down[0]);
        m_release = down[1];
        char answer = 0;
        m_connected = read(up[0], &answer, 1) == 1 && answer == 'y';
        close(up[0]);
    }
    ~ConnectedProcess() { end(); }
    bool connected() const { return m_connected; }
    // Closing the pipe comes first, because the child ends only then and waitpid would otherwise
    // wait forever. Both members are reset, so a test may call this itself and the destructor may
    // call it again.
    void end() {
        if (m_release >= 0) close(m_release);
        m_release = -1;
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_connected = false;
};

// The administration calls run in the test's own process while the node is a separate one, so a
// test can change the environment of one without the other. Each test has its own install and
// starts with no database, hence its first create gets folder number 1.
class KvtDbState : public InstanceTest {
protected:
    void SetUp() override {
        // The variables are set before startNode because the node inherits the environment it is
        // started with.
        setenv("KVT_DEFAULT_STORE", "page", 1);
        // Data source and driver entries go to files in the scratch folder, which keeps a create
        // away from the ODBC configuration of the user and the machine.
        setenv("ODBCINI", m_scratch.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", m_scratch.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        startNode();
    }
    void TearDown() override {
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }
    // Tests also call this in mid-run to bring a stopped node back. Being virtual, it restarts the
    // node in the way the derived fixture needs.
    virtual void startNode() {
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
    }
    zqtest::KvtTestInstall& install() override { return m_install; }
    std::string folder() const { return folderOf(1); }

public:
    // Public, like localDirectory(), because expectNothingOf is a free function that is handed the
    // fixture.
    std::string folderOf(int number) const { return m_install.layout().databaseFolder(0, number); }
    std::string localDirectory() const {
        return kvtpeerstest::fileText(m_install.layout().localDatabaseDirectory(0) + "/databases.dir");
    }

protected:
    // A file that does not exist reads as empty text, so a check that an entry is absent also
    // holds before the file was ever written.
    std::string dataSources() const { return kvtpeerstest::fileText(m_scratch.file("odbc.ini")); }
    std::string drivers() const { return kvtpeerstest::fileText(m_scratch.file("odbcsys/odbcinst.ini")); }
    // The tool works on the database's folder directly and not through the node, so this is for
    // times when the node does not hold the database open.
    ProgramRun sql(const std::string& statements) {
        const std::string file = m_scratch.write("statements.sql", statements);
        return run("kvteng", {"sql", folder(), "-f", file});
    }

    // The engine's tool is linked besides the usual instance programs, since sql() and the checks
    // and dumps run it from the install.
    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY}};
};

TEST_F(KvtDbState, PageStoreCreateMakesFolderEntriesAndDataSource) {
    ASSERT_EQ(create("SAMPLE"), 0);
    EXPECT_TRUE(fs::exists(folder() + "/db.cfg"));
    // The node made the whole database and closed it again.
    const ProgramRun checked = run("kvteng", {"check", folder()});
    EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
    const std::string local = kvtpeerstest::fileText(m_install.layout().localDatabaseDirectory(0) + "/databases.dir");
    EXPECT_NE(local.find("PAGE STORE"), std::string::npos) << local;
    const std::string sources = dataSources();
    EXPECT_NE(sources.find("[SAMPLE]"), std::string::npos);
    // The line end belongs to the match: without it a longer driver name such as "KVT SQLite3"
    // would pass too.
    EXPECT_NE(sources.find("Driver=KVT\n"), std::string::npos) << sources;
    EXPECT_NE(sources.find("KvtStore=page"), std::string::npos) << sources;
    EXPECT_NE(sources.find("KvtInstance=KVTT"), std::string::npos) << sources;
    EXPECT_EQ(sources.find("PWD"), std::string::npos);
    const std::string driverFile = drivers();
    for (const char* entry : {"[KVT]", "[JQZ KVT ODBC DRIVER]", "[KVT SQLite3]", "/lib/libkvtodbc.so",
                              "/lib/libkvtodbcsetup.so"})
        EXPECT_NE(driverFile.find(entry), std::string::npos) << entry << "\n" << driverFile;
    ChannelClient client("KVTT", 0);
    EXPECT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    EXPECT_EQ(create("SAMPLE"), SQLE_RC_DUPLICATE_ALIAS);
}

TEST_F(KvtDbState, DropIsRefusedWhileAnotherProcessIsConnected) {
    ASSERT_EQ(create("SAMPLE"), 0);
    ChannelClient own("KVTT", 0);
    ASSERT_EQ(own.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    ConnectedProcess other("KVTT", "SAMPLE");
    ASSERT_TRUE(other.connected());
    EXPECT_EQ(drop("SAMPLE"), SQLE_RC_DATABASE_IN_USE);
    // Nothing was removed, and the connections work on.
    EXPECT_TRUE(fs::exists(folder() + "/db.cfg"));
    EXPECT_NE(dataSources().find("[SAMPLE]"), std::string::npos);
    // Had the refused drop forced this connection, the FORCED frame would arrive ahead of the
    // answer and fail the length check in state().
    EXPECT_EQ(own.state().first, 4u);
    // The child is gone when end() returns, but the node notices the closed channel in its own
    // time. The drop is therefore repeated until it succeeds, which works because a refused drop
    // removes nothing.
    other.end();
    // The process's own connection is forced off for the drop.
    EXPECT_TRUE(zqtest::waitUntil([&] { return drop("SAMPLE") == 0; }, "the drop once the other process ended"));
    // Nothing was requested on this channel; the node sends the frame by itself when it forces the
    // connection.
    EXPECT_EQ(own.receiveSqlca(KVT_CHANNEL_FORCED), SQLE_RC_FORCED);
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_EQ(dataSources().find("[SAMPLE]"), std::string::npos);
    EXPECT_EQ(drop("SAMPLE"), SQLE_RC_ALIAS_NOT_FOUND);
}

TEST_F(KvtDbState, CreateAndDropNeedTheInstanceStarted) {
    ASSERT_EQ(create("SAMPLE"), 0);
    ASSERT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
    EXPECT_EQ(create("OTHER"), SQLE_RC_NOT_STARTED);
    EXPECT_FALSE(fs::exists(m_install.layout().databaseFolder(0, 2)));
    EXPECT_EQ(dataSources().find("[OTHER]"), std::string::npos);
    EXPECT_EQ(drop("SAMPLE"), SQLE_RC_NOT_STARTED);
    EXPECT_TRUE(fs::exists(folder() + "/db.cfg"));
    // The drop that follows succeeds only if the refused one left the database's entries usable.
    startNode();
    EXPECT_EQ(drop("SAMPLE"), 0);
}

// Nothing of the database stays after a create that fails: neither the
// folder that the node began nor an entry or a data source of the caller.
void expectNothingOf(const KvtDbState& test, const std::string& sources, const std::string& local) {
    // The caller passes the texts because their readers are not all public. An empty text passes
    // its check at once, which suits a caller whose data source file cannot exist.
    EXPECT_FALSE(fs::exists(test.folderOf(1)));
    EXPECT_EQ(sources.find("[SAMPLE]"), std::string::npos);
    EXPECT_EQ(local.find("SAMPLE"), std::string::npos);
}

TEST_F(KvtDbState, CreateThatFailsInTheNodeLeavesNothing) {
    // Each sync of the node's create fails in turn, until one create goes through.
    int failed = 0;
    // Run n fails the n-th sync. If a create made 12 syncs, runs 1 to 12 would fail and run 13
    // would succeed and end the loop; 399 is only an upper bound.
    for (int n = 1; n < 400; ++n) {
        // The node is restarted in each round because a running one keeps the environment of its
        // start and would not see the new fault number.
        ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
        setenv("KVT_FAULT", ("fsync:" + std::to_string(n)).c_str(), 1);
        startNode();
        // Taken back at once, so the fault reaches the node alone and not this process or the
        // programs it runs later.
        unsetenv("KVT_FAULT");
        const int32_t code = create("SAMPLE");
        if (code == 0) break;
        ++failed;
        EXPECT_LT(code, 0);
        expectNothingOf(*this, dataSources(), localDirectory());
        // The checks in expectNothingOf do not stop the test, so without this one leftover would
        // be reported again in every later round.
        if (HasFailure()) return;
    }
    // Guards against an empty success: if the fault never took effect, the first create would go
    // through and the loop would have tested nothing.
    EXPECT_GT(failed, 3) << "the create syncs its files";
    EXPECT_EQ(run("kvteng", {"check", folder()}).status, 0);
}

TEST_F(KvtDbState, CreateWhoseDataSourceCannotBeWrittenLeavesNothing) {
    // The folder "missing" is never made, so the file cannot be created in it. The node already
    // runs with the earlier path; only the calling process sees this one.
    setenv("ODBCINI", (m_scratch.file("missing") + "/odbc.ini").c_str(), 1);
    EXPECT_LT(create("SAMPLE"), 0);
    expectNothingOf(*this, "", localDirectory());
    const std::string system = kvtpeerstest::fileText(m_install.layout().databaseDirectory());
    EXPECT_EQ(system.find("SAMPLE"), std::string::npos);
}

TEST_F(KvtDbState, ActivationHoldsTheDatabaseOpenAndKeepsItsRows) {
    ASSERT_EQ(create("SAMPLE"), 0);
    // Filled before the activation, while the node does not hold the database and the offline tool
    // can open it.
    const ProgramRun filled = sql("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20));\n"
                                  "INSERT INTO T VALUES (1, 'one'), (2, 'two');\nCOMMIT;\n");
    ASSERT_EQ(filled.status, 0) << filled.errors;
    auto activate = [] { return sqlcodeOf([](sqlca* ca) { return sqle_activate_db_api("SAMPLE", nullptr, nullptr, nullptr, ca); }); };
    // The alias is in lower case on purpose: it has to find the database created as "SAMPLE".
    auto deactivate = [] { return sqlcodeOf([](sqlca* ca) { return sqle_deactivate_db_api("sample", nullptr, nullptr, nullptr, ca); }); };
    ASSERT_EQ(activate(), 0);
    EXPECT_EQ(activate(), 0) << "a second activation changes nothing";
    // The node holds the database without connections: the offline tool finds it in use.
    EXPECT_EQ(run("kvteng", {"check", folder()}).status, 2);
    {
        ChannelClient client("KVTT", 0);
        ASSERT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        EXPECT_EQ(client.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    }
    EXPECT_EQ(run("kvteng", {"check", folder()}).status, 2) << "the last disconnect keeps an active database";
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlerstd_api("SAMPLE", nullptr, nullptr, ca); }), 0);
    // One deactivation undoes both activations, so they are not counted; the dump below could not
    // open the database otherwise.
    EXPECT_EQ(deactivate(), 0);
    // The table was created without a schema, so it lies in the one named after the user in upper
    // case: for a user "tester" the dump asks for TESTER.T.
    std::string schema = kvtpeerstest::ownUser();
    for (char& c : schema) c = char(std::toupper(static_cast<unsigned char>(c)));
    const ProgramRun dumped = run("kvteng", {"dump", folder(), schema + ".T", "--canonical-csv"});
    EXPECT_EQ(dumped.status, 0) << dumped.errors;
    EXPECT_EQ(dumped.output, "1,\"one\"\n2,\"two\"\n");
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlerstd_api("SAMPLE", nullptr, nullptr, ca); }), 0);
    EXPECT_EQ(sqlcodeOf(sqlestpd), 0);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqle_activate_db_api("NOSUCH", nullptr, nullptr, nullptr, ca); }),
              SQLE_RC_ALIAS_NOT_FOUND);
    // A stop with the database active but no connection goes through.
    EXPECT_EQ(activate(), 0);
    EXPECT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
}

// The quiesce admits its quiescer (the calling process's account) and
// refuses another user, whose log-on pam_wrapper checks.
class KvtDbStateQuiesce : public KvtDbState {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // The skip returns from SetUp, so no node is started and the test's body does not run.
        GTEST_SKIP() << "pam_wrapper's preloading and ThreadSanitizer's runtime exclude each other";
#endif
        KvtDbState::SetUp();
    }
    // Two accounts are known to the wrapper: the test's own, which becomes the quiescer, and the
    // other user. A restart in mid-test comes through here again and so keeps the same log-ons.
    void startNode() override {
        underPamWrapper(kvtpeerstest::ownUser(), kPassword, [&] { KvtDbState::startNode(); },
            std::string(kOtherUser) + ":" + kOtherPassword + ":kvttest\n");
    }
    // Without `immediate` the quiesce waits for other users' connections to end; the test uses
    // both flags together to end them. The alias is a local array that outlives the call, since
    // the request only points to it.
    static int32_t quiesce(bool immediate, bool force) {
        char alias[] = "SAMPLE";
        kvtDatabaseQuiesceRequest request{alias, immediate, force};
        return sqlcodeOf([&](sqlca* ca) { return kvtDatabaseQuiesce(SQLE_API_VERSION, &request, ca); });
    }
    static int32_t unquiesce() {
        char alias[] = "SAMPLE";
        kvtDatabaseUnquiesceRequest request{alias};
        return sqlcodeOf([&](sqlca* ca) { return kvtDatabaseUnquiesce(SQLE_API_VERSION, &request, ca); });
    }
};

TEST_F(KvtDbStateQuiesce, QuiesceRefusesOtherUsersAndServesItsQuiescer) {
    ASSERT_EQ(create("SAMPLE"), 0);
    // A short limit keeps the deferred quiesce that must fail from holding up the test. It is set
    // before the first connection opens the database.
    ASSERT_EQ(kvt::inst::updateConfig(m_install.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database,
                                      [](kvt::inst::ConfigBlock& block) { return block.set("LOCKTIMEOUT", "1"); }),
              0);
    ChannelClient early("KVTT", 0);
    ASSERT_EQ(early.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", kOtherUser, kOtherPassword)), 0);
    // A deferred quiesce waits for the other user's connection, no longer
    // than LOCKTIMEOUT, and is taken back when it does not end.
    EXPECT_EQ(quiesce(false, false), -911);
    EXPECT_EQ(early.state().first, 4u) << "a deferred quiesce ends no connection";
    {
        // The same user gets in again, which shows that the failed quiesce left no state behind.
        ChannelClient other("KVTT", 0);
        EXPECT_EQ(other.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", kOtherUser, kOtherPassword)), 0);
    }
    // When it ends in time, the quiesce holds.
    std::thread leaving([&] {
        // The pause lets the quiesce start first and find the connection still there. The
        // disconnect must then fall within LOCKTIMEOUT, or the quiesce would give up as above.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(early.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    });
    // This has to stay an EXPECT: an ASSERT would leave the test with the thread not yet joined,
    // and destroying such a thread ends the whole program.
    EXPECT_EQ(quiesce(false, false), 0);
    // Until the join `early` belongs to the thread; two threads on one channel would take each
    // other's answers.
    leaving.join();
    {
        ChannelClient other("KVTT", 0);
        EXPECT_EQ(other.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", kOtherUser, kOtherPassword)),
                  SQLE_RC_QUIESCED);
        ChannelClient own("KVTT", 0);
        EXPECT_EQ(own.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", kvtpeerstest::ownUser(), kPassword)), 0);
        EXPECT_EQ(own.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    }
    ASSERT_EQ(unquiesce(), 0);
    // The channel outlives its DISCONNECT, so the same client can connect again. After the force
    // below it is closed, and the later steps use new clients.
    ASSERT_EQ(early.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", kOtherUser, kOtherPassword)), 0);
    // Immediate with force ends the other user's connection.
    ChannelClient quiescer("KVTT", 0);
    ASSERT_EQ(quiescer.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    ASSERT_EQ(quiesce(true, true), 0);
    EXPECT_EQ(early.receiveSqlca(KVT_CHANNEL_FORCED), SQLE_RC_FORCED);
    EXPECT_EQ(quiescer.state().second, 1u) << "the quiescer's connection stays";
    // The state is in the database's folder: it holds across a restart of the node.
    ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
    startNode();
    {
        ChannelClient other("KVTT", 0);
        EXPECT_EQ(other.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", kOtherUser, kOtherPassword)),
                  SQLE_RC_QUIESCED);
    }
    ASSERT_EQ(unquiesce(), 0);
    // Both users are tried after the unquiesce, as lifting it must admit the other user without
    // shutting out the quiescer.
    ChannelClient other("KVTT", 0);
    EXPECT_EQ(other.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", kOtherUser, kOtherPassword)), 0);
    ChannelClient own("KVTT", 0);
    EXPECT_EQ(own.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
}

}  // namespace
