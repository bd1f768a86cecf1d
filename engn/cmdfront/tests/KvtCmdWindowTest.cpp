// The command line as a person runs it: kvt in a kvtcmd window, under a
// terminal of its own, with the front end loaded from the install's lib/
// and kvtbp started by the first invocation; the clock runs kScale times
// faster in every process (KVT_TIME_SCALE).
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KvtTestInstall.h"
#include "PtySession.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "clpfront.h"
#include "sqlomsg.h"
#include "sqloproc.h"
#include "targetpaths.h"

namespace {

// Kept as text because env() passes it on unchanged as an environment value.
constexpr const char* kScale = "50";

// Fixture with one node and a scripted back end. A test hands env() the back end's script and
// window() the shell's command lines, then compares three things: the text on the terminal, the
// files the back end leaves in the capture folder, and the process itself through /proc and
// kill().
class KvtCmdWindow : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("KVT_COMMAND_WINDOW_PID"); }
    void TearDown() override {
        for (int32_t pid : m_backEnds)
            if (kill(pid, 0) == 0) kill(pid, SIGTERM);
    }
    std::string capture() const { return m_scratch.folder("capture"); }
    std::vector<std::pair<std::string, std::string>> env(const std::string& script,
                                                         std::vector<std::pair<std::string, std::string>> more = {}) {
        // `more` is the function's own copy, so the standard variables are added behind the
        // caller's extras without changing the caller's list.
        more.push_back({"KVTBP_SCRIPT", m_scratch.write("script", script)});
        more.push_back({"KVTBP_CAPTURE", capture()});
        more.push_back({"KVTBP_IDLE_LIMIT", "300"});
        more.push_back({"KVT_TIME_SCALE", kScale});
        more.push_back({"PATH", m_install.install() + "/bin:/usr/bin:/bin"});
        return more;
    }
    // The window runs a shell's script of command lines.
    std::vector<std::string> window(const std::string& lines) const {
        return {m_install.program("kvtcmd"), "/bin/sh", "-c", lines};
    }
    // The back end that wrote the capture's pid file last.
    int32_t backEnd() {
        // A later back end replaces the pid in this file, so the moment of the call decides which
        // process is returned. A test that compares two back ends has to call this before the
        // second one starts.
        std::ifstream in(capture() + "/pid");
        int32_t pid = 0;
        in >> pid;
        if (pid > 0) m_backEnds.push_back(pid);
        return pid;
    }
    std::vector<std::string> commandLine(int32_t pid) const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::vector<std::string> words;
        // The kernel ends each argument with a NUL, so splitting there keeps arguments with spaces
        // whole, and the last NUL adds no empty word. A process that has gone yields an empty
        // list.
        for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
        return words;
    }
    int files(const std::string& part) const {
        int n = 0;
        // Counts the names that contain `part` anywhere; each comparison adds 0 or 1.
        for (const auto& e : std::filesystem::directory_iterator(capture()))
            n += e.path().filename().string().find(part) != std::string::npos;
        return n;
    }
    // Returns the statement text from the n-th captured request, counting from 0 in name order.
    // Fewer captures give "", which lets a test poll until a statement has arrived.
    std::string statement(int n) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(capture()))
            if (e.path().filename().string().find("cmdcb-73") != std::string::npos) names.push_back(e.path().string());
        // Directory iteration has no defined order, so without the sort n would not pick the same
        // file reliably.
        std::sort(names.begin(), names.end());
        if (n >= static_cast<int>(names.size())) return "";
        std::ifstream in(names[static_cast<size_t>(n)], std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The capture is a binary block with the statement at the field's offset, and the
        // conversion to std::string stops at the first NUL. The temporary from str() lives until
        // the return value is built, so the pointer into it holds long enough.
        return bytes.str().c_str() + CLPF_cmd_parms.offset;
    }
    static std::string message(int32_t number) {
        sqlca ca;
        clp_init_sqlca(&ca);
        ca.sqlcode = number;
        char out[4096] = {};
        sqlaintp_api(out, sizeof out, 79, kClpCatalogue, &ca);
        std::string text = out;
        return text.substr(0, text.find('\n'));
    }

    const zqtest::KvtTestInstall m_install{
        1, {KVTBP_PROGRAM, KVT_PROGRAM, KVTCMD_PROGRAM, CLPDRIVER_PROGRAM}, {CMDFRONT_LIBRARY}};
    const zqtest::ScratchFolder m_scratch{"kvtcmdwindow"};
    std::vector<int32_t> m_backEnds;
};

TEST_F(KvtCmdWindow, TheFirstKvtStartsTheBackEndWithTheThreeNumbersAndTheSecondFindsIt) {
    zqtest::PtySession pty(window("kvt 'insert 1'; echo rc=$?; kvt insert 2; echo rc=$?; read x"),
                           env("reply 73\nsqlcode 0\nend\n"));
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    const int32_t pid = backEnd();
    // From here the name hides the window() method, so the session has to be built above it.
    const std::string window = std::to_string(pty.pid());
    // The pid of the window process must appear twice, as the first and the third number.
    EXPECT_EQ(commandLine(pid), (std::vector<std::string>{"kvtbp", window, "5", window}));
    EXPECT_EQ(files("option"), 2);
    EXPECT_EQ(statement(0), "insert 1");
    EXPECT_EQ(statement(1), "insert 2");
    pty.enter();
    // The record is looked at only after the window has ended. The file itself must remain,
    // emptied, as file_size() throws for a missing one.
    EXPECT_EQ(pty.wait(), 0);
    // The window's record goes with it, and the back end follows its window.
    EXPECT_EQ(std::filesystem::file_size(m_install.layout().runFolder() + "/KVTCLP.DAT"), 0u);
    EXPECT_TRUE(zqtest::waitUntil([&] { return kill(pid, 0) != 0; }, "the back end's end with its window"));
}

TEST_F(KvtCmdWindow, QueueIdMode2StartsTheBackEndOfTheGivenId) {
    zqtest::PtySession pty(window("clpdriver forward 2 1234 73 mode2; echo done=$?; read x"),
                           env("reply 73\nsqlcode 0\nend\n"));
    ASSERT_TRUE(pty.expect("done=0")) << pty.screen();
    // The id given on the command line, 1234, takes both places where the first test finds the
    // window's pid.
    EXPECT_EQ(commandLine(backEnd()), (std::vector<std::string>{"kvtbp", "1234", "5", "1234"}));
    EXPECT_EQ(statement(0), "mode2");
    pty.enter();
    EXPECT_EQ(pty.wait(), 0);
}

TEST_F(KvtCmdWindow, ABackEndKilledDuringASlowStatementGives1018AndTheNextKvtStartsAFreshOne) {
    zqtest::PtySession pty(window("kvt slow; echo rc=$?; kvt fast; echo rc=$?; read x"),
                           env("reply 73 when 0 5 slow\ndelay 60000000\nend\nreply 73\nsqlcode 0\nend\n"));
    // The kill has to hit a back end that already holds the statement, so the test waits for its
    // capture; the long delay in the script keeps the answer from coming first.
    ASSERT_TRUE(zqtest::waitUntil([&] { return !statement(0).empty(); }, "the slow statement"));
    const int32_t first = backEnd();
    // SIGKILL cannot be caught, so the back end gets no chance to send a last reply.
    kill(first, SIGKILL);
    ASSERT_TRUE(pty.expect(message(CLP_MSG_SYSTEM_ERROR))) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=8")) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=0")) << pty.screen();
    EXPECT_NE(backEnd(), first);
    // Both back ends write to the same capture folder, so the second one's statement follows
    // "slow" at index 1.
    EXPECT_EQ(statement(1), "fast");
    pty.enter();
    EXPECT_EQ(pty.wait(), 0);
}

TEST_F(KvtCmdWindow, TerminateEndsTheBackEndWithoutAnError) {
    zqtest::PtySession pty(window("kvt x; clpdriver forward 0 0 76; echo done=$?; read x"), env(""));
    ASSERT_TRUE(pty.expect("rc=0 flags=0")) << pty.screen();
    ASSERT_TRUE(pty.expect("done=0")) << pty.screen();
    const int32_t pid = backEnd();
    EXPECT_TRUE(zqtest::waitUntil([&] { return kill(pid, 0) != 0; }, "the back end's end"));
    // Searched once the process is gone, over the whole screen, so that a late report of the lost
    // back end would be seen too.
    EXPECT_EQ(pty.screen().find(message(CLP_MSG_SYSTEM_ERROR)), std::string::npos) << pty.screen();
    pty.enter();
    EXPECT_EQ(pty.wait(), 0);
}

TEST_F(KvtCmdWindow, OutsideACommandWindowTheWindowIsUnknown) {
    // kvt is the terminal's own program here, with no kvtcmd or shell around it, so wait() returns
    // kvt's exit code 8 directly.
    zqtest::PtySession pty({m_install.program("kvt"), "insert 1"}, env(""));
    EXPECT_TRUE(pty.expect(message(CLP_MSG_NO_WINDOW))) << pty.screen();
    EXPECT_EQ(pty.wait(), 8);
}

TEST_F(KvtCmdWindow, ABackEndThatDiesBeforeItsEchoGives1018InsteadOfAWait) {
    zqtest::PtySession pty(window("kvt 'insert 1'; echo rc=$?"), env("die-before-echo\n"));
    EXPECT_TRUE(pty.expect(message(CLP_MSG_SYSTEM_ERROR))) << pty.screen();
    EXPECT_TRUE(pty.expect("rc=8")) << pty.screen();
    // The shell's status is that of its last command, the echo, hence 0 although kvt returned 8.
    EXPECT_EQ(pty.wait(), 0);
}

TEST_F(KvtCmdWindow, BusyQueueWritesAreRetried) {
    // The fault setting reaches the processes as an extra variable through env(). Success needs
    // both rc=0 and the statement in the capture, so a lost write cannot pass as a retried one.
    zqtest::PtySession pty(window("kvt 'insert 1'; echo rc=$?"),
                           env("reply 73\nsqlcode 0\nend\n", {{"KVT_FAULT", "qwrite:1:0x870F00D3"}}));
    EXPECT_TRUE(pty.expect("rc=0")) << pty.screen();
    EXPECT_EQ(statement(0), "insert 1");
    EXPECT_EQ(pty.wait(), 0);
}

TEST_F(KvtCmdWindow, TheProgressFileIsShownWhileTheAnswerIsAwaited) {
    // The script delays between the progress text and the final reply, and the text is expected
    // before "done=0", so it has to appear during the wait.
    zqtest::PtySession pty(window("clpdriver forward 0 0 26 x progress; echo done=$?"),
                           env("reply 26\nmsgfile 0x1000 one step done\ndelay 20000\nsqlcode 0\nlast\nend\n"));
    EXPECT_TRUE(pty.expect("one step done")) << pty.screen();
    EXPECT_TRUE(pty.expect("done=0")) << pty.screen();
    EXPECT_EQ(pty.wait(), 0);
}

}  // namespace
