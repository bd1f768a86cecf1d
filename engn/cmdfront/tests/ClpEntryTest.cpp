// The entry point: invocations in result mode and, in a child process,
// without it; the back end's seam, help without a back end, the cancel from
// another thread and the interrupt handler.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ClpBackEndRig.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"

namespace {

int g_connects = 0;

// Counts and then connects for real, so a test has a working back end and the number of attempts.
int connectCounted() {
    ++g_connects;
    return clp_bp_find_or_start();
}

// The invocations reach a real back end, whose answer to a statement that
// nothing scripted is "not supported" (-1297).
class ClpEntry : public clptest::ClpBackEndTest {
protected:
    void SetUp() override {
        clptest::ClpBackEndTest::SetUp();
        g_connects = 0;
        clpSetBackEndConnectForTests(connectCounted);
    }
    // clp_api with a result over "clp" and the words.
    int run(std::vector<std::string> words, sqlca& result) {
        // The words are this call's own copy, so the pointers in argv hold until clp_api returns.
        // An empty list gives an argc of 1, which starts the loop that reads standard input.
        std::vector<char*> argv{const_cast<char*>("clp")};
        for (std::string& w : words) argv.push_back(w.data());
        return clp_api(static_cast<int>(argv.size()), argv.data(), &result, 0, 0);
    }
    // The length comes from sqlerrml, not from a terminator.
    static std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml)); }
};

TEST_F(ClpEntry, AStatementEndsAsNotSupportedUntilCommandsExist) {
    sqlca result{};
    // The return value speaks for the front end and the sqlcode for the statement: a refused
    // statement gives 0 here together with -1297, and only the exit bits carry the error.
    EXPECT_EQ(run({"+p", "-ec", "list", "tables"}, result), 0);
    EXPECT_EQ(result.sqlcode, -1297);
    EXPECT_EQ(g_connects, 1);
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR);
    EXPECT_NE(clptest::screen().rfind("-1297"), std::string::npos);
    EXPECT_EQ(clp_cmdcb_text(CLPF_cmdcb_instance), "KVTT");
    EXPECT_EQ(clp_cmdcb_text(CLPF_cmdcb_install_path), install().install());
}

TEST_F(ClpEntry, ABadOptionBecomesMinus7016NamingItsMessage) {
    sqlca result{};
    EXPECT_EQ(run({"-ex", "list", "tables"}, result), 2);
    EXPECT_EQ(result.sqlcode, -7016);
    EXPECT_EQ(tokens(result), "KVT1002E");
    EXPECT_EQ(std::string(result.sqlstate, 5), "22023");
    // An option error sets the system bit, not the error bit that a failed statement sets, and it
    // ends the invocation before the connect.
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_SYSTEM);
    EXPECT_EQ(g_connects, 0);
}

TEST_F(ClpEntry, ABackEndThatCannotBeReachedBecomesMinus7016) {
    // With no entries in the command window file the connect fails, and the caller sees that as
    // -7016 with the message number as its token.
    install().writeCommandWindowFile({});
    sqlca result{};
    EXPECT_NE(run({"list", "tables"}, result), 0);
    EXPECT_EQ(result.sqlcode, -7016);
    EXPECT_EQ(tokens(result), "KVT1061E");
}

TEST_F(ClpEntry, HelpStartsNoBackEnd) {
    sqlca result{};
    run({"?", "sql0952"}, result);
    EXPECT_EQ(g_connects, 0);
    // The second run shows that the counter works, so the 0 after the help is not due to a seam
    // that was never called.
    run({"list", "tables"}, result);
    EXPECT_EQ(g_connects, 1);
}

TEST_F(ClpEntry, TheOptionFilesAreOpenedAndClosedAgain) {
    const zqtest::ScratchFolder files("clpentry");
    sqlca result{};
    const std::string z = files.file("out.txt"), l = files.file("log.txt");
    // The seven bytes written beforehand tell appending from truncating: they must still lead the
    // file, and its size must exceed 7.
    files.write("out.txt", "before\n");
    EXPECT_EQ(run({"-z", z, "-l", l, "list", "tables"}, result), 0);
    // -1 and null are the closed states; a descriptor or stream left open would carry over into
    // the next invocation.
    EXPECT_EQ(clp_output_file, -1);
    EXPECT_EQ(clp_history_stream, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(files.read("out.txt").rfind("before\n", 0), 0u);
    EXPECT_GT(files.read("out.txt").size(), 7u);
    EXPECT_NE(files.read("log.txt").find("list tables"), std::string::npos);
}

TEST_F(ClpEntry, AnEnvironmentThatFailsStopsTheInvocationBeforeAnyStatement) {
    setVariable(SQLO_ENV_KVTINSTANCE, "not an instance");
    sqlca result{};
    EXPECT_EQ(run({"list", "tables"}, result), 1);
    EXPECT_EQ(clp_message_id(), "SQL1393N");
    EXPECT_EQ(g_connects, 0);
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_SYSTEM);
}

TEST_F(ClpEntry, AnInterruptDuringARequestLeavesTheCommandToEnd) {
    // The dispatcher stands in for a request: the signal is raised while clp_request_active is 1,
    // and the flag drops only afterwards. Without the flag the same signal ends the process, as
    // the last death test shows.
    clpSetDispatcherForTests([] {
        clp_request_active = 1;
        raise(SIGINT);
        clp_request_active = 0;
        return 0;
    });
    sqlca result{};
    EXPECT_EQ(run({"list", "tables"}, result), 0);
    EXPECT_EQ(clp_end_code.load(), 0);
    EXPECT_EQ(clp_exit_flags.load(), 0u);
}

// Set by the output callback and polled by the cancelling thread, hence atomic. The callback
// captures nothing, so the flag has to live outside the test.
std::atomic<bool> g_prompted{false};

TEST_F(ClpEntry, CancelFromAnotherThreadEndsABlockedRead) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const int saved = dup(STDIN_FILENO);
    dup2(input[0], STDIN_FILENO);
    // Descriptor 0 is now the pipe's only read end, while the write end stays open; that makes the
    // loop's read block instead of meeting the end of the file.
    close(input[0]);
    g_prompted = false;
    std::atomic<bool> returned{false}, unblocked{false};
    // The banner and the prompt say that the loop waits for input.
    clp_set_putstr_callback([](const char*) { g_prompted = true; });
    std::thread canceller([&] {
        // At most 10000 sleeps of a millisecond; then the cancel goes out even without a prompt,
        // so a loop that stays silent cannot hang the test.
        for (int waited = 0; !g_prompted && waited < 10000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clp_cancel();
        // The read ends without more input; should it not, a line and the
        // end of the pipe end it after ten seconds.
        for (int waited = 0; !returned && waited < 10000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!returned) {
            // Remembers that the input, not the cancel, released the read; the check after the
            // join relies on it.
            unblocked = true;
            (void)!write(input[1], "list tables\n", 12);
        }
        close(input[1]);
    });
    sqlca result{};
    const int rc = run({}, result);
    // Must come before the join, or the canceller would wait out its full time and record a
    // failure that did not happen.
    returned = true;
    // The thread uses this function's locals by reference, and destroying an unjoined std::thread
    // terminates the process. The join and the restored standard input therefore come before the
    // ASSERT, which may leave the function.
    canceller.join();
    dup2(saved, STDIN_FILENO);
    close(saved);
    ASSERT_TRUE(g_prompted) << "the loop never showed its prompt";
    EXPECT_FALSE(unblocked) << "the cancel did not end the blocked read";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(result.sqlcode, 0);  // nothing ran
    // The cancel shows in the system bit and in the message, although the return value and the
    // sqlcode are both 0.
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_SYSTEM);
    EXPECT_EQ(clp_message_id(), "SQL0952N");
}

TEST_F(ClpEntry, ASecondCancelDoesNothingUntilTheNextInvocation) {
    clp_cancel();
    EXPECT_EQ(clp_interrupted.load(), 1);
    EXPECT_EQ(clp_stop_input.load(), 1);
    // Cleared by hand while clp_interrupted stays 1, so that a second cancel which did anything
    // would show.
    clp_exit_flags = 0;
    clp_stop_input = 0;
    clp_cancel();
    EXPECT_EQ(clp_exit_flags.load(), 0u);
    EXPECT_EQ(clp_stop_input.load(), 0);
    // The next invocation clears the cancel: its statement runs.
    sqlca result{};
    EXPECT_EQ(run({"list", "tables"}, result), 0);
    EXPECT_EQ(result.sqlcode, -1297);
    clp_cancel();
    // The error bit is left from the -1297 of the run and the system bit comes from this cancel,
    // so the invocation made cancelling effective again.
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR | CLP_EXIT_SYSTEM);
}

using ClpEntryDeathTest = ClpEntry;

// Gives the bare argv where a test calls clp_api itself, with a null result for instance. The
// strings must outlive it.
std::vector<char*> argvOf(std::vector<std::string>& words) {
    std::vector<char*> argv{const_cast<char*>("clp")};
    for (std::string& w : words) argv.push_back(w.data());
    return argv;
}

// Statements of a script that end with +100, +1277 and -204; the last one
// also fails in the front end.
int g_statements = 0;
// Call 0 yields 100, call 1 yields 1277 and call 2 yields -204, which alone returns 1. Each code
// is folded into the flags on top of the earlier ones, so the bits add up over the script.
int foldScriptResults() {
    static const int32_t kCodes[] = {100, 1277, -204};
    const int32_t code = kCodes[g_statements++ % 3];
    clp_put_cmdcb_sqlca(clp_message_sqlca(code));
    clp_exit_flags_from_sqlcode(clp_exit_flags, code);
    return code < 0 ? 1 : 0;
}

TEST_F(ClpEntryDeathTest, WithoutAResultTheProcessEndsWithTheFlags) {
    // This style runs the test program anew for the child, which repeats the test from its start.
    // A plain fork would copy only the calling thread, and these invocations use threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::string> statement{"list", "tables"};
    EXPECT_EXIT(
        {
            std::vector<char*> argv = argvOf(statement);
            clp_api(static_cast<int>(argv.size()), argv.data(), nullptr, 0, 0);
        },
        ::testing::ExitedWithCode(CLP_EXIT_ERROR), "");
    // The option error ends the process with the system bit alone, as no statement ran that could
    // add the error bit.
    std::vector<std::string> bad{"-b", "list", "tables"};
    EXPECT_EXIT(
        {
            std::vector<char*> argv = argvOf(bad);
            clp_api(static_cast<int>(argv.size()), argv.data(), nullptr, 0, 0);
        },
        ::testing::ExitedWithCode(CLP_EXIT_SYSTEM), "");
    // Every statement's bits, and the front end's failure: 1 | 2 | 4 | 8.
    const zqtest::ScratchFolder scratch("clpentrydeath");
    std::vector<std::string> script{"-f", scratch.write("script.clp", "a\nb\nc\nnever\n")};
    EXPECT_EXIT(
        {
            clpSetDispatcherForTests(foldScriptResults);
            std::vector<char*> argv = argvOf(script);
            clp_api(static_cast<int>(argv.size()), argv.data(), nullptr, 0, 0);
        },
        ::testing::ExitedWithCode(CLP_EXIT_NO_ROW | CLP_EXIT_WARNING | CLP_EXIT_ERROR | CLP_EXIT_SYSTEM), "");
}

// At file scope because the dispatcher captures nothing. The child repeats the loop up to its own
// round, so it finds the right signal here.
int g_signal = 0;

TEST_F(ClpEntryDeathTest, ASignalOutsideARequestEndsTheProcessFromTheLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::string> statement{"list", "tables"};
    for (int signal : {SIGINT, SIGTERM}) {
        g_signal = signal;
        EXPECT_EXIT(
            {
                clpSetDispatcherForTests([] {
                    // clp_request_active is left alone here, so the signal ends the process even
                    // though the caller passed a result.
                    raise(g_signal);
                    return 0;
                });
                std::vector<char*> argv = argvOf(statement);
                sqlca result{};
                clp_api(static_cast<int>(argv.size()), argv.data(), &result, 0, 0);
                std::exit(99);  // never reached: the loop's thread ends the process
            },
            ::testing::ExitedWithCode(CLP_EXIT_SYSTEM), "")
            << signal;
    }
}

}  // namespace
