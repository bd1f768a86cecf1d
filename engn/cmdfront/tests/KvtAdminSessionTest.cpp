// The instance and administration commands as a person runs them: kvt in a
// kvtcmd window under a terminal of its own, on a test instance of two
// nodes with real node processes, the front end loaded from the install's
// lib/ and kvtbp started by the first invocation.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "KvtTestInstall.h"
#include "PtySession.h"
#include "ScratchFolder.h"
#include "targetpaths.h"
#include "TestDataSources.h"
#include "boundedwait.h"
#include "clpfront.h"
#include "sqle.h"
#include "sqlomsg.h"

namespace {

namespace fs = std::filesystem;

// Common fixture for both suites below. A test builds a shell script with window(), runs it under
// a PtySession with env(), and follows it by matching screen text in order. The scripts stop at
// `read` so that a test can look at sockets, files and pids between commands; pty.enter() lets the
// shell go on.
class KvtSession : public ::testing::Test {
protected:
    // The store setting goes into the environment before the refresh call, since a refresh made
    // earlier would run without it. Removing the window variable keeps a value inherited from the
    // tester's own shell out of the processes started here.
    void SetUp() override {
        unsetenv("KVT_COMMAND_WINDOW_PID");
        zqtest::odbcFolder();
        setenv("KVT_DEFAULT_STORE", "sqlite", 1);
        sqlo_force_refresh_env();
    }
    void TearDown() override {
        // Signal 0 sends nothing and only asks whether the pid exists, so back ends that have
        // already ended are passed over.
        for (int32_t pid : m_backEnds)
            if (kill(pid, 0) == 0) kill(pid, SIGTERM);
        sqlca ca;
        // The result is ignored because this also runs after tests that never created SAMPLE or
        // have already dropped it.
        sqledrpd_api("SAMPLE", "", &ca);
        unsetenv("KVT_DEFAULT_STORE");
    }
    std::string capture() const { return m_scratch.folder("capture"); }
    // The install's bin folder comes first in PATH, so a bare `kvt` in a script resolves there
    // before the system folders are searched.
    std::vector<std::pair<std::string, std::string>> env() const {
        return {{"KVTBP_SCRIPT", m_scratch.write("script", "")},
                {"KVTBP_CAPTURE", capture()},
                {"KVTBP_IDLE_LIMIT", "300"},
                {"KVT_TIME_SCALE", "50"},
                {"PATH", m_install.install() + "/bin:/usr/bin:/bin"}};
    }
    // The window runs a shell's script of command lines.
    std::vector<std::string> window(const std::string& lines) const {
        return {m_install.program("kvtcmd"), "/bin/sh", "-c", lines};
    }
    int32_t backEnd() {
        std::ifstream in(capture() + "/pid");
        int32_t pid = 0;
        in >> pid;
        // Without a readable pid file the value stays 0. It must not be recorded, because kill()
        // takes 0 to mean the caller's whole process group.
        if (pid > 0) m_backEnds.push_back(pid);
        return pid;
    }
    // Judges by the socket file alone, without connecting: node 1 is looked up as "/node0001.sock"
    // in the run folder.
    bool running(int node) const {
        char name[32];
        std::snprintf(name, sizeof name, "/node%04d.sock", node);
        return fs::exists(m_install.layout().runFolder() + name);
    }
    std::string nodeFile() const {
        std::ifstream in(m_install.layout().nodesCfg(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The first line of a message, as the screen shows it.
    static std::string message(const char* catalogue, int32_t number) {
        sqlca ca;
        clp_init_sqlca(&ca);
        ca.sqlcode = number;
        char out[4096] = {};
        sqlaintp_api(out, sizeof out, 79, catalogue, &ca);
        const std::string text = out;
        // If the text has no newline, find() gives npos and substr() returns all of it.
        return text.substr(0, text.find('\n'));
    }

    const zqtest::KvtTestInstall m_install{
        2, {KVTBP_PROGRAM, KVT_PROGRAM, KVTCMD_PROGRAM, KVT_INSTD, ZQ_SERVICE_TOOL}, {CMDFRONT_LIBRARY, KVT_SYS_LIBRARY}};
    const zqtest::ScratchFolder m_scratch{"kvtsession"};
    std::vector<int32_t> m_backEnds;
};

// The derived classes add nothing but a suite name, so each group can be selected on its own.
class ClpInstanceSession : public KvtSession {};
class ClpAdminSession : public KvtSession {};

TEST_F(ClpInstanceSession, KvtstartStartsANodeProcessPerLineAndKvtstopStopsThem) {
    zqtest::PtySession pty(window("kvt kvtstart; echo rc=$?; read a; kvt kvtstop; echo rc=$?; read b; "
                                  "kvt kvtstart dbpartitionnum 1; echo rc=$?; read c; "
                                  "kvt kvtstop dbpartitionnum 1; echo rc=$?; read d"),
                           env());
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    // The shell is held at `read a` here. Pressing Enter before these checks would let kvtstop run
    // and take the sockets away.
    EXPECT_TRUE(running(0));
    EXPECT_TRUE(running(1));
    pty.enter();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    EXPECT_FALSE(running(0));
    EXPECT_FALSE(running(1));
    pty.enter();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    // Node 0 has to stay down, which shows that dbpartitionnum limits the start to the named node.
    EXPECT_FALSE(running(0));
    EXPECT_TRUE(running(1));
    pty.enter();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    EXPECT_FALSE(running(1));
    pty.enter();
    EXPECT_EQ(pty.wait(), 0);
}

TEST_F(ClpInstanceSession, DroppingANodeAsksAndOnlyYesRemovesItsLine) {
    const std::string lines = nodeFile();
    const std::string question = message(kClpCatalogue, 4028);
    // Node 0 does not run while node 1 is dropped (its service is named for
    // a node file of two lines).
    zqtest::PtySession pty(window("kvt kvtstart dbpartitionnum 1; kvt +o kvtstop drop dbpartitionnum 1; "
                                  "echo rc=$?; read a; kvt kvtstop drop dbpartitionnum 1; echo rc=$?; read b; "
                                  "kvt kvtstop drop dbpartitionnum 1; echo rc=$?; read c"),
                           env());
    // Without output: one call, and its warning is the result (bit 2).
    ASSERT_TRUE(pty.expect("rc=2")) << pty.screen();
    EXPECT_EQ(pty.screen().find(question), std::string::npos);
    // With no question shown there was no consent, so the node file must be byte for byte what it
    // was.
    EXPECT_EQ(nodeFile(), lines);
    pty.enter();
    ASSERT_TRUE(pty.expect(question)) << pty.screen();
    pty.send("n");
    pty.enter();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    EXPECT_EQ(nodeFile(), lines);
    // A refusal prevents the stop as well as the removal: node 1 still runs, and the third command
    // can ask again.
    EXPECT_TRUE(running(1));
    pty.enter();
    ASSERT_TRUE(pty.expect(question)) << pty.screen();
    pty.send("y");
    pty.enter();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    // Expects the first line with its newline and nothing after it. For "A\nB\n" find() gives 1,
    // and substr(0, 2) is "A\n".
    EXPECT_EQ(nodeFile(), lines.substr(0, lines.find('\n') + 1));
    EXPECT_FALSE(running(1));
    pty.enter();
    EXPECT_EQ(pty.wait(), 0);
}

TEST_F(ClpAdminSession, AttachGetInstanceDetachClientSettingsDropAndTerminate) {
    sqlca ca;
    // The database is created from the test process before the window exists, so the script finds
    // it there to drop.
    ASSERT_EQ(sqlecrea("sample", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), 0) << ca.sqlcode;
    zqtest::PtySession pty(window("kvt kvtstart; kvt attach to kvtt; echo rc=$?; kvt get instance; echo rc=$?; "
                                  "kvt detach; echo rc=$?; kvt set client connect 2; kvt query client; echo rc=$?; "
                                  "kvt drop database sample; echo rc=$?; kvt terminate; echo rc=$?; read a; "
                                  "kvt get instance; echo rc=$?; kvt kvtstop; read b"),
                           env());
    ASSERT_TRUE(pty.expect(message(kClpCatalogue, 4750))) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    ASSERT_TRUE(pty.expect("KVTT")) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();  // DETACH
    // SET and QUERY are two separate kvt invocations, so the value shown has outlived the one that
    // set it.
    ASSERT_TRUE(pty.expect("CONNECT = 2")) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();  // DROP DATABASE
    EXPECT_FALSE(fs::exists(m_install.layout().databaseFolder(0, 1)));
    std::ifstream odbc(getenv("ODBCINI"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(odbc), {}).find("[SAMPLE]"), std::string::npos);
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();  // TERMINATE
    // The pid must be read before Enter is pressed: the next kvt starts another back end, which
    // puts its own pid in the same file.
    const int32_t first = backEnd();
    // Polled, because the shell can print rc=0 a little before the old process is gone.
    EXPECT_TRUE(zqtest::waitUntil([&] { return kill(first, 0) != 0; }, "the back end's end after TERMINATE"));
    pty.enter();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    EXPECT_NE(backEnd(), first);
    pty.enter();
    EXPECT_EQ(pty.wait(), 0);
    // This Enter may arrive while kvtstop is still working; the terminal keeps it for `read b`.
    // Only after wait() has returned is kvtstop sure to be over, so the socket is checked last.
    EXPECT_FALSE(running(0));
}

TEST_F(ClpAdminSession, PingTimesRoundTripsOnTheCurrentConnection) {
    sqlca ca;
    ASSERT_EQ(sqlecrea("sample", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), 0) << ca.sqlcode;
    // CONNECT and PING run in separate kvt processes, so PING relies on a connection that outlasts
    // the first of them.
    zqtest::PtySession pty(window("kvt connect to sample; kvt ping sample 3 times; echo rc=$?; kvt terminate; read a"),
                           env());
    ASSERT_TRUE(pty.expect("Round trip 1 of 3")) << pty.screen();
    ASSERT_TRUE(pty.expect("Round trip 2 of 3")) << pty.screen();
    ASSERT_TRUE(pty.expect("Round trip 3 of 3")) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    // Called for its side effect: the pid is noted so that TearDown can stop the back end if
    // TERMINATE has not.
    backEnd();
    pty.enter();
    EXPECT_EQ(pty.wait(), 0);
}

}  // namespace
