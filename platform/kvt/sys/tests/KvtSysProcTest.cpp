// Processes, signals and the exit list: programs started from an argument
// block (no shell), their exit codes, children left to the layer to
// collect, the start-time check that keeps a reused process id from being
// taken for the process, the interrupt signal, the signal groups, and the
// exit list's one run, newest first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtchildrun.h"
#include "kvtnumbers.h"
#include "sqloproc.h"
#include "targetpaths.h"

namespace {

// An argument block: each argument ended by a zero, then an empty one.
std::string block(const std::vector<std::string>& arguments) {
    // The arguments "a" and "b" become a, zero, b, zero, zero. An empty argument can't be passed
    // this way, as it would read as the end of the block.
    std::string b;
    for (const std::string& a : arguments) b += a + '\0';
    return b + '\0';
}

// Starts the peer program through sqloexec2 with a scenario in `folder`.
int startPeer(const std::string& folder, const std::vector<std::string>& scenario, uint32_t flags,
              SQLO_PROCESS_ID& pid, const std::string& program = KVTSYS_CHILD) {
    // The block begins with the program's own name, as argv does, then the folder in which the
    // peer leaves its files, then the scenario and its values.
    std::vector<std::string> arguments{program, folder};
    arguments.insert(arguments.end(), scenario.begin(), scenario.end());
    std::string b = block(arguments);
    // The codes start at -1 so that the check for 0 proves that sqloexec2 wrote them. That 0 says
    // nothing about how the child ends, which comes from sqlowchd.
    SQLO_RESULTCODES result{-1, -1};
    int rc = sqloexec2(program.c_str(), b.c_str(), nullptr, flags, 255, &result, &pid, 0);
    EXPECT_EQ(result.exitCode, 0);
    return rc;
}

// The state letter of the process in proc(5) ('Z': ended, not yet
// collected); 0 once it is gone.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    // The program's name stands in parentheses and may itself hold blanks or a ")", so the last
    // one is looked for. The state letter follows after one blank: in "12 (a) b) S 1" it is the S.
    // A process that is gone has no file, which gives an empty text and the answer 0.
    const size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? 0 : text[end + 2];
}

::testing::AssertionResult waitFor(const std::string& path) {
    return zqtest::waitUntil([&] { return std::filesystem::exists(path); }, "the file " + path);
}

class KvtProcTest : public ::testing::Test {
protected:
    zqtest::ScratchFolder folder_{"kvtproc"};
};

TEST_F(KvtProcTest, ArgumentsWithBlanksAndSemicolonsReachTheChildAsTheyStand) {
    // Each of these would be changed by a shell: split at the blank, cut at the semicolon,
    // replaced by a variable's value, or stripped of its quotes or backslash.
    std::vector<std::string> arguments{"args", "two words", "a;rm -f x", "$HOME", "'quoted'", "back\\slash"};
    SQLO_PROCESS_ID pid = 0;
    ASSERT_EQ(startPeer(folder_.path(), arguments, SQLO_EXEC_FOREGROUND, pid), 0);
    SQLO_RESULTCODES result{-1, -1};
    ASSERT_EQ(sqlowchd(pid, &result), 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(folder_.read("args"), "two words\na;rm -f x\n$HOME\n'quoted'\nback\\slash\n");
    EXPECT_EQ(sqloqprc(pid), SQLO_PROCESS_NOT_FOUND);
}

TEST_F(KvtProcTest, TheWaitGivesTheExitCodeOnceAndTheProcessIsMissingAfterwards) {
    // 200 lies above 127, so it would come back negative if the code were held in a signed byte.
    for (int status : {0, 3, 200}) {
        SQLO_PROCESS_ID pid = 0;
        ASSERT_EQ(startPeer(folder_.path(), {"exit", std::to_string(status)}, SQLO_EXEC_FOREGROUND, pid), 0);
        SQLO_RESULTCODES result{-1, -1};
        ASSERT_EQ(sqlowchd(pid, &result), 0) << status;
        EXPECT_EQ(result.exitCode, status);
        // The first wait collected the child, and a second one must not give an old code again or
        // wait for ever.
        EXPECT_EQ(sqlowchd(pid, &result), SQLO_PROCESS_NOT_FOUND);
        EXPECT_EQ(sqloqprc(pid), SQLO_PROCESS_NOT_FOUND);
    }
}

TEST_F(KvtProcTest, AnEndedChildIsMissingBeforeItIsWaitedForAndTheWaitStillHasItsCode) {
    SQLO_PROCESS_ID pid = 0;
    ASSERT_EQ(startPeer(folder_.path(), {"exit", "4"}, SQLO_EXEC_DETACHED, pid), 0);
    int rc = 0;
    // An ended child that nobody has collected still keeps its process id, and kill with signal 0
    // would call it alive. sqloqprc has to tell the difference, and it must not collect the child
    // while doing so, or the wait below would find no exit code.
    EXPECT_TRUE(zqtest::waitUntil([&] { return (rc = sqloqprc(pid)) != 0; }, "the child's end"));
    EXPECT_EQ(rc, SQLO_PROCESS_NOT_FOUND);  // an ended child waiting to be collected is gone
    SQLO_RESULTCODES result{-1, -1};
    ASSERT_EQ(sqlowchd(pid, &result), 0);
    EXPECT_EQ(result.exitCode, 4);
}

TEST_F(KvtProcTest, AChildLeftToTheLayerIsCollectedOnceItEndsAndIsNoLongerWaitedFor) {
    // Collected by someone: no longer a child that waitpid finds.
    const auto collected = [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; };
    SQLO_PROCESS_ID ended = 0, running = 0;
    ASSERT_EQ(startPeer(folder_.path(), {"exit", "3"}, SQLO_EXEC_DETACHED, ended), 0);
    ASSERT_EQ(startPeer(folder_.path(), {"sleep", "5000"}, SQLO_EXEC_DETACHED, running), 0);
    // The state is read from /proc and not asked of the layer, because the test needs to know the
    // child has ended without giving the layer an occasion to act on it.
    ASSERT_TRUE(zqtest::waitUntil([&] { return processState(ended) == 'Z'; }, "the first child's end"));
    EXPECT_EQ(kvtCollectLater(ended), 0);
    EXPECT_TRUE(collected(ended)) << "one that has ended is collected at once";

    EXPECT_EQ(kvtCollectLater(running), 0);
    EXPECT_EQ(kvtCollectLater(running), SQLO_PROCESS_NOT_FOUND) << "left once";
    // Once handed over, the child can't be waited for by its starter, even while it runs;
    // otherwise two parties could collect it.
    EXPECT_EQ(sqlowchd(running, nullptr), SQLO_PROCESS_NOT_FOUND) << "the layer's now";
    EXPECT_EQ(sqloqprc(running), 0) << "still known to run";
    kill(running, SIGKILL);
    // This wait, too, goes round the layer: a call to sqloqprc here could collect the child before
    // the step that is being tested.
    ASSERT_TRUE(zqtest::waitUntil([&] { return processState(running) == 'Z'; }, "the second child's end"));
    // The parent process is no child of ours, so the call itself fails; it serves only to enter
    // the layer.
    EXPECT_EQ(sqlowchd(getppid(), nullptr), SQLO_PROCESS_NOT_FOUND);  // any process call of the layer
    // If the layer had not collected the child, the waitpid in this check would do so itself and
    // return its id, and the check would be false.
    EXPECT_TRUE(collected(running)) << "the next process call collects it";
    EXPECT_EQ(sqloqprc(running), SQLO_PROCESS_NOT_FOUND);
    EXPECT_EQ(kvtCollectLater(getppid()), SQLO_PROCESS_NOT_FOUND) << "not a child of ours";
}

TEST_F(KvtProcTest, AWindowsPathWithExeRunsTheProgram) {
    std::string bin = folder_.folder("bin");
    // The copy has no extension, while the path asked for ends in "\kvtpeer.EXE" and has
    // backslashes throughout. The start succeeds only if the separators are turned and the
    // extension is dropped, in capitals too.
    std::filesystem::copy_file(KVTSYS_CHILD, bin + "/kvtpeer");
    std::string windowsPath = bin + "\\kvtpeer.EXE";
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    SQLO_PROCESS_ID pid = 0;
    ASSERT_EQ(startPeer(folder_.path(), {"exit", "5"}, SQLO_EXEC_FOREGROUND, pid, windowsPath), 0);
    SQLO_RESULTCODES result{};
    ASSERT_EQ(sqlowchd(pid, &result), 0);
    EXPECT_EQ(result.exitCode, 5);
}

TEST_F(KvtProcTest, ADetachedChildHasASessionOfItsOwnAndAForegroundOneSharesOurs) {
    SQLO_PROCESS_ID detached = 0, foreground = 0;
    ASSERT_EQ(startPeer(folder_.path(), {"sleep", "5000"}, SQLO_EXEC_DETACHED, detached), 0);
    ASSERT_EQ(startPeer(folder_.path(), {"sleep", "5000"}, SQLO_EXEC_FOREGROUND, foreground), 0);
    // The leader of a session has the session's id as its own process id. Such a child no longer
    // belongs to our terminal, so signals typed there do not reach it.
    EXPECT_EQ(getsid(detached), detached);
    EXPECT_EQ(getsid(foreground), getsid(0));
    EXPECT_EQ(sqloqprc(detached), 0);
    for (SQLO_PROCESS_ID pid : {detached, foreground}) {
        // Both children are killed instead of being left to sleep to their end, which also shows
        // that a death by signal is reported in the signal field.
        kill(pid, SIGKILL);
        SQLO_RESULTCODES result{};
        ASSERT_EQ(sqlowchd(pid, &result), 0);
        EXPECT_EQ(result.signal, SIGKILL);
        EXPECT_EQ(sqloqprc(pid), SQLO_PROCESS_NOT_FOUND);
    }
}

TEST_F(KvtProcTest, TheChildInheritsNoDescriptorAboveTwoNoBlockedAndNoIgnoredSignal) {
    // Without O_CLOEXEC this descriptor would pass into the child by itself, so the layer has to
    // close it.
    int leaky = open("/dev/null", O_RDONLY);  // not closed on exec
    ASSERT_GE(leaky, 3);
    sigset_t usr2, old;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    // A blocked signal and an ignored one both survive exec, unlike a handler, so a child would
    // start deaf to SIGUSR2 unless the layer resets both.
    pthread_sigmask(SIG_BLOCK, &usr2, &old);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &ignore, &previous);
    SQLO_PROCESS_ID pid = 0;
    int rc = startPeer(folder_.path(), {"inherited"}, SQLO_EXEC_FOREGROUND, pid);
    // The test's own signal settings and descriptor are put back before the first ASSERT, so a
    // failed start can't leave them changed for the tests that follow.
    sigaction(SIGUSR2, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(leaky);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(sqlowchd(pid, nullptr), 0);
    std::istringstream report(folder_.read("inherited"));
    int descriptors = -1;
    std::string blocked, ignored;
    // The report is a count and two masks, each with a word before it. That word is read into the
    // same string and then overwritten by the mask.
    report >> descriptors >> blocked >> blocked >> ignored >> ignored;
    EXPECT_EQ(descriptors, 0);
    EXPECT_EQ(std::stoull(blocked, nullptr, 16), 0u);
    // Signals 32 and 33 belong to the C library's threads, which keeps them.
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & ~(3ull << 31), 0u);
}

TEST_F(KvtProcTest, BadStartsAnswerCodes) {
    SQLO_PROCESS_ID pid = 0;
    std::string b = block({"x"});
    // A missing folder and a missing program in an existing folder have different codes, so a
    // caller can tell which one is wrong.
    EXPECT_EQ(sqloexec2("/nonexistent/folder/prog.exe", b.c_str(), nullptr, SQLO_EXEC_FOREGROUND, 2, nullptr, &pid, 0),
              SQLO_PATH_NOT_FOUND);
    std::string missing = folder_.file("absent");
    EXPECT_EQ(sqloexec2(missing.c_str(), b.c_str(), nullptr, SQLO_EXEC_FOREGROUND, 2, nullptr, &pid, 0), SQLO_NOT_FOUND);
    EXPECT_EQ(sqloexec2(KVTSYS_CHILD, b.c_str(), nullptr, 7, 2, nullptr, &pid, 0), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloexec2(KVTSYS_CHILD, "\0", nullptr, SQLO_EXEC_FOREGROUND, 2, nullptr, &pid, 0), SQLO_CALL_FAILED);
    // Without a place for the process id the caller could never wait for the child, so the start
    // is refused.
    EXPECT_EQ(sqloexec2(KVTSYS_CHILD, b.c_str(), nullptr, SQLO_EXEC_FOREGROUND, 2, nullptr, nullptr, 0),
              SQLO_CALL_FAILED);
    EXPECT_EQ(sqlowchd(getppid(), nullptr), SQLO_PROCESS_NOT_FOUND);  // not a child of ours
}

TEST_F(KvtProcTest, AProcessIdGivenToAnotherProcessIsNotTakenForTheFirst) {
    // Needs the pid namespace's next id to be settable (root); elsewhere the
    // start-time check cannot be shown without waiting for ids to wrap.
    std::ofstream probe("/proc/sys/kernel/ns_last_pid");
    if (!probe) GTEST_SKIP() << "ns_last_pid is not writable here";
    kvttest::ChildRun runner;
    pid_t first = runner.start({"sleep", "5000"});
    ASSERT_GT(first, 0);
    ASSERT_EQ(sqloqprc(first), 0);  // met: the layer holds it from now on
    kill(first, SIGKILL);
    // The id becomes free only when the ended process is collected, so this wait has to come
    // before any try to have it given out again.
    waitpid(first, nullptr, 0);
    pid_t second = -1;
    for (int attempt = 0; attempt < 20 && second != first; ++attempt) {
        // A child from an earlier try got another id and is removed first. On the first pass
        // second is still -1, and kill with -1 would signal every process we may signal.
        if (second > 0) {
            kill(second, SIGKILL);
            waitpid(second, nullptr, 0);
        }
        // The next id given out follows this figure, so first - 1 should yield first. Any process
        // started in between can take it, which is why there are 20 tries.
        std::ofstream("/proc/sys/kernel/ns_last_pid") << first - 1;
        second = runner.start({"interrupt"});
    }
    if (second != first) {
        kill(second, SIGKILL);
        waitpid(second, nullptr, 0);
        GTEST_SKIP() << "another process took the id first";
    }
    // The new process must have its handler in place. Otherwise the missing file "got" below would
    // not prove that no interrupt was sent.
    ASSERT_TRUE(waitFor(runner.folder().file("ready")));
    // A process with this id does run now, so only its start time can show that it is not the one
    // the layer met.
    EXPECT_EQ(sqloqprc(first), SQLO_PROCESS_NOT_FOUND);
    EXPECT_EQ(sqlossig(SQLO_SIGNAL_INTERRUPT, first), SQLO_PROCESS_NOT_FOUND);
    kill(second, SIGKILL);
    EXPECT_EQ(kvttest::ChildRun::wait(second), -1);  // killed, never interrupted
    EXPECT_FALSE(runner.folder().exists("got"));
}

class KvtSignalTest : public ::testing::Test {
protected:
    zqtest::ScratchFolder folder_{"kvtsignal"};
};

TEST_F(KvtSignalTest, TheInterruptReachesTheHandlerOfSignalFive) {
    SQLO_PROCESS_ID pid = 0;
    ASSERT_EQ(startPeer(folder_.path(), {"interrupt"}, SQLO_EXEC_DETACHED, pid), 0);
    // An interrupt sent before the handler is set would end the child by the default action, so
    // the test waits for its sign.
    ASSERT_TRUE(waitFor(folder_.file("ready")));
    EXPECT_EQ(sqlossig(SQLO_SIGNAL_INTERRUPT, pid), 0);
    SQLO_RESULTCODES result{-1, -1};
    ASSERT_EQ(sqlowchd(pid, &result), 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(folder_.exists("got"));
    EXPECT_EQ(sqlossig(SQLO_SIGNAL_INTERRUPT, pid), SQLO_PROCESS_NOT_FOUND);
}

TEST_F(KvtSignalTest, TheExitListRunsOnceNewestFirst) {
    struct Case {
        const char* how;
        int status;
        const char* order;
        const char* code;
    };
    // The entries leave their numbers as they run: "321" is three of them, newest first, and "31"
    // shows that the middle one was removed. Each row runs in a process of its own, because the
    // list runs as a process ends.
    const Case cases[] = {
        {.how = "sqloexit", .status = 7, .order = "321", .code = "7"},
        {.how = "return", .status = 0, .order = "321", .code = "0"},
        {.how = "removed", .status = 0, .order = "31", .code = "0"},
        {.how = "handler", .status = 9, .order = "", .code = ""},  // never from a signal handler
    };
    for (const Case& c : cases) {
        kvttest::ChildRun peer;
        EXPECT_EQ(peer.run({"exitlist", c.how}), c.status) << c.how;
        EXPECT_EQ(peer.folder().read("order"), c.order) << c.how;
        EXPECT_EQ(peer.folder().read("code"), c.code) << c.how;
    }
}

// What the handler saw, written as a handler may: no allocation.
volatile sig_atomic_t g_seen[8];
volatile sig_atomic_t g_count = 0;
void record(int number) {
    // The array holds eight numbers, and further signals are dropped instead of written past its
    // end. The number is stored before the count is raised, so the count never covers an unwritten
    // place.
    if (g_count < 8) {
        g_seen[g_count] = number;
        g_count = g_count + 1;
    }
}
// The copy allocates, so it is made outside the handler. It is complete then, since raise returns
// only after the handler has run in this thread.
std::vector<int> seen() { return std::vector<int>(g_seen, g_seen + g_count); }

TEST_F(KvtSignalTest, TheGroupsTakeTheirSignalsAndNumbersOutsideTheTablesAreRefused) {
    struct Group {
        int group;
        std::vector<int> signals;
    };
    for (const Group& g : {Group{SQLO_SIGNAL_GROUP_INTERRUPT, {SIGINT, SIGQUIT}},
                           Group{SQLO_SIGNAL_GROUP_TERMINATE, {SIGTERM, SIGHUP}}}) {
        g_count = 0;
        ASSERT_EQ(sqloGroupSignals(g.group, record), 0);
        for (int s : g.signals) raise(s);
        EXPECT_EQ(seen(), g.signals);
        ASSERT_EQ(sqloGroupSignals(g.group, SIG_IGN), 0);
        // The default action of these signals ends the process, so merely getting past this loop
        // shows that they are ignored. The unchanged list shows that the handler was replaced.
        for (int s : g.signals) raise(s);  // ignored: the test goes on
        EXPECT_EQ(seen(), g.signals);
        ASSERT_EQ(sqloGroupSignals(g.group, SIG_DFL), 0);
    }
    EXPECT_EQ(sqloGroupSignals(3, record), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlohsig(9, record, 0), SQLO_CALL_FAILED);
    // The layer has signal numbers of its own. Handed on to the system as it stands, 9 would be
    // SIGKILL sent to this very process.
    EXPECT_EQ(sqlossig(9, getpid()), SQLO_CALL_FAILED);
    // The function is valid here and the action is not; the next line turns that round, so each
    // check has one cause.
    EXPECT_EQ(sqloexitlist(4, [](int32_t) {}), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloexitlist(SQLO_EXITLIST_ADD, nullptr), SQLO_CALL_FAILED);
}

TEST_F(KvtSignalTest, TheFunctionFilterTakesTheExceptionsOfItsFrame) {
    EXPECT_EQ(sqloFunctionFilter(nullptr), 0);  // no exception: not ours to handle
    int taken = -1;
    try {
        throw std::runtime_error("inside the frame");
    } catch (...) {
        // The argument is null in both calls, so the answer can only come from the exception being
        // handled, which exists just inside the catch block.
        taken = sqloFunctionFilter(nullptr);
    }
    EXPECT_EQ(taken, 1);
}

}  // namespace
