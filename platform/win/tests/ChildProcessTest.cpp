// The child-process start's options: the child's environment and standard
// streams, set up in the child only. The children are the system's env and
// cat.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"

namespace {

namespace fs = std::filesystem;

// Truncation lets a test use one output file again: a shorter or empty second output leaves
// nothing of the first behind.
constexpr int kOutputFlags = O_WRONLY | O_CREAT | O_TRUNC;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the line ends, so a text that ends in one gives no empty last element.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The device and inode a descriptor refers to; 0 and 0 when it is closed.
std::pair<dev_t, ino_t> identity(int fd) {
    // Device and inode together name a file, so a descriptor that was closed or pointed at another
    // file gives a different pair, although its number is the same.
    struct stat st{};
    return fstat(fd, &st) == 0 ? std::pair(st.st_dev, st.st_ino) : std::pair<dev_t, ino_t>(0, 0);
}

// Gives each test a new temporary folder for the children's input and output files, removed with
// its content afterwards. The run helpers are static because they need nothing of the fixture.
class ChildProcess : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zqchild.XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's, so pattern holds the path
        // afterwards. A failed assertion here keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Starts args with options and waits for the child; its exit status, or
    // -1 with error set when it did not start.
    static int run(const std::vector<std::string>& args, const win::ChildOptions& options, int& error) {
        const pid_t pid = win::spawnChild(args, options, error);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
        // A child ended by a signal has no exit status and gives -1 as well, so that it cannot
        // pass for a success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static int run(const std::vector<std::string>& args, const win::ChildOptions& options) {
        int error = 0;
        return run(args, options, error);
    }

    fs::path folder_;
};

TEST_F(ChildProcess, ChildSeesAdditionsAndReplacementsTheCallerKeepsItsOwn) {
    setenv("ZQ_CHILD_REPLACED", "caller", 1);
    win::ChildOptions options;
    // The value "one=two" holds an equals sign itself: only the first one in an entry ends the
    // name.
    options.environment = {{"ZQ_CHILD_ADDED", "one=two"}, {"ZQ_CHILD_REPLACED", "child"}};
    options.output = win::ChildStream::file((folder_ / "env").string(), kOutputFlags);
    ASSERT_EQ(run({"env"}, options), 0);
    const std::vector<std::string> seen = lines(readFile(folder_ / "env"));
    auto count = [&](const std::string& prefix) {
        return std::count_if(seen.begin(), seen.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("ZQ_CHILD_ADDED=one=two"), 1);
    // Counting the bare name as well as the new value shows that the entry was replaced: a second
    // entry with the value "caller" would make this count 2.
    EXPECT_EQ(count("ZQ_CHILD_REPLACED="), 1);
    EXPECT_EQ(count("ZQ_CHILD_REPLACED=child"), 1);
    EXPECT_GT(count("PATH="), 0);  // the rest of the caller's environment
    // The start must not have set the child's variables in this process, not even for its duration
    // and then left them behind.
    EXPECT_EQ(std::getenv("ZQ_CHILD_ADDED"), nullptr);
    EXPECT_STREQ(std::getenv("ZQ_CHILD_REPLACED"), "caller");
    unsetenv("ZQ_CHILD_REPLACED");
}

TEST_F(ChildProcess, StandardStreamsComeFromTheOptions) {
    // The unnamed stream closes at the end of the statement, so the text is in the file before a
    // child opens it.
    std::ofstream(folder_ / "in") << "first line\nsecond line\n";
    const std::string in = (folder_ / "in").string();
    const std::string out = (folder_ / "out").string();
    struct Case {
        const char* what;
        win::ChildStream input;
        std::string expected;
    };
    // With /dev/null as its input cat meets the end at once and writes nothing. Both cases use the
    // same output file, which the second must leave empty.
    for (const Case& c : {Case{"a file", win::ChildStream::file(in, O_RDONLY), "first line\nsecond line\n"},
                          Case{"/dev/null", win::ChildStream::null(), ""}}) {
        win::ChildOptions options;
        options.input = c.input;
        options.output = win::ChildStream::file(out, kOutputFlags);
        EXPECT_EQ(run({"cat"}, options), 0) << c.what;
        EXPECT_EQ(readFile(out), c.expected) << c.what;
    }
}

TEST_F(ChildProcess, OutputAndErrorMayShareOneDescriptorThatStaysTheCallers) {
    // Close-on-exec would take the descriptor itself away from cat, so the child needs copies of
    // it as its streams 1 and 2, while the flag here stays set.
    const int fd = open((folder_ / "both").c_str(), kOutputFlags | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::ofstream(folder_ / "in") << "read first\n";
    win::ChildOptions options;
    options.input = win::ChildStream::file((folder_ / "in").string(), O_RDONLY);
    // Both streams refer to the one open file and share its offset, so the error message lands
    // behind the copied text and does not overwrite it.
    options.output = options.error = win::ChildStream::descriptor(fd);
    // cat copies its input, then fails on the missing file on its error stream.
    EXPECT_EQ(run({"cat", "-", (folder_ / "missing").string()}, options), 1);
    const std::string both = readFile(folder_ / "both");
    EXPECT_EQ(both.rfind("read first\n", 0), 0u) << both;
    EXPECT_NE(both.find("missing"), std::string::npos) << both;
    // A closed descriptor would give -1 and a cleared flag 0, so this one value checks both.
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);  // still open, still the caller's
    close(fd);
}

// A start that fails before or at the program's launch returns -1 with the errno of the failing
// step. The cases cover the program, the streams and the environment, each with a single defect.
TEST_F(ChildProcess, StartThatCannotBeSetUpStartsNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        win::ChildOptions options;
        int error;
    };
    win::ChildOptions noFolder, badDescriptor, emptyName, nameWithEquals;
    noFolder.output = win::ChildStream::file((folder_ / "no" / "out").string(), kOutputFlags);
    badDescriptor.error = win::ChildStream::descriptor(-1);
    emptyName.environment = {{"", "value"}};
    // As an environment entry this would read "A=B=value", that is, the name "A" with the value
    // "B=value".
    nameWithEquals.environment = {{"A=B", "value"}};
    for (const Case& c : {Case{"no program", {"zq-no-such-program"}, {}, ENOENT},
                          Case{"no argument", {}, {}, ENOENT},
                          Case{"file in a missing folder", {"true"}, noFolder, ENOENT},
                          Case{"bad descriptor", {"true"}, badDescriptor, EBADF},
                          Case{"empty name", {"true"}, emptyName, EINVAL},
                          Case{"name with =", {"true"}, nameWithEquals, EINVAL}}) {
        // Set to 0 for each case, so that the number left by the case before cannot satisfy the
        // check.
        int error = 0;
        EXPECT_EQ(win::spawnChild(c.args, c.options, error), -1) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// Shared by the signal tests. It is atomic because a handler may interrupt the code at any point.
std::atomic<int> handled{0};
void countSignal(int) { ++handled; }

// The child starts with no signal blocked, whatever the caller blocks; the
// caller keeps its handlers and its own mask (a start blocks every signal
// while the child shares the caller's memory, and resets the handlers in the
// child only).
TEST_F(ChildProcess, SignalsOfTheCallerStayItsOwnAndTheChildBlocksNone) {
    struct sigaction action{}, previous{};
    action.sa_handler = countSignal;
    // The old action and, below, the old mask are kept and put back at the end, because the tests
    // that follow may run in this same process.
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    sigset_t blocked, before, after;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    win::ChildOptions options;
    options.output = win::ChildStream::file((folder_ / "status").string(), kOutputFlags);
    // grep opens its own /proc/self/status, so the line shows the mask with which the started
    // program runs.
    EXPECT_EQ(run({"grep", "^SigBlk:", "/proc/self/status"}, options), 0);
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    // SIGUSR2 must still be blocked and SIGUSR1 still free: a mask left fully blocked would fail
    // the second check, a cleared one the first.
    EXPECT_EQ(sigismember(&after, SIGUSR2), 1);
    EXPECT_EQ(sigismember(&after, SIGUSR1), 0);
    EXPECT_EQ(sigismember(&after, SIGTERM), sigismember(&before, SIGTERM));
    handled = 0;
    // raise returns only after the handler has run in this thread, so the count can be compared at
    // once.
    raise(SIGUSR1);
    EXPECT_EQ(handled, 1) << "the caller's handler is gone";
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
    // The field is a mask in hexadecimal with one bit for each signal; 16 zeros mean that none is
    // blocked.
    EXPECT_EQ(lines(readFile(folder_ / "status")), std::vector<std::string>{"SigBlk:\t0000000000000000"});
}

// What the caller ignores stays ignored in the child's program, except
// SIGPIPE, which the child has at its default; the caller's handled and
// ignored signals stay as they were in the caller.
TEST_F(ChildProcess, IgnoredSignalsButSigpipeStayIgnoredInTheChild) {
    struct sigaction ignore{}, handle{}, pipeBefore{}, usr1Before{}, usr2Before{};
    ignore.sa_handler = SIG_IGN;
    handle.sa_handler = countSignal;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &pipeBefore), 0);
    // SIGPIPE and SIGUSR2 are ignored alike here, so a difference between them in the child can
    // come only from the start.
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &usr2Before), 0);
    ASSERT_EQ(sigaction(SIGUSR1, &handle, &usr1Before), 0);
    win::ChildOptions options;
    options.output = win::ChildStream::file((folder_ / "status").string(), kOutputFlags);
    EXPECT_EQ(run({"grep", "^SigIgn:", "/proc/self/status"}, options), 0);
    struct sigaction pipeNow{}, usr1Now{};
    // One call puts the old action back and fetches the one in force, which is how the start left
    // it. Restoring comes before the checks, so a failed assertion cannot leave the signals
    // changed.
    sigaction(SIGPIPE, &pipeBefore, &pipeNow);
    sigaction(SIGUSR2, &usr2Before, nullptr);
    sigaction(SIGUSR1, &usr1Before, &usr1Now);
    EXPECT_EQ(pipeNow.sa_handler, SIG_IGN);
    EXPECT_EQ(usr1Now.sa_handler, &countSignal);
    const std::vector<std::string> status = lines(readFile(folder_ / "status"));
    ASSERT_EQ(status.size(), 1u);
    ASSERT_EQ(status[0].rfind("SigIgn:\t", 0), 0u) << status[0];
    // "SigIgn:\t" has 8 characters; what follows is the mask, read in base 16.
    const unsigned long long ignored = std::stoull(status[0].substr(8), nullptr, 16);
    // Signal n has bit n - 1. Where SIGUSR2 is 12, as on x86-64 Linux, the shift is 11 and the
    // mask holds 800 (hexadecimal) for it.
    EXPECT_EQ(ignored >> (SIGUSR2 - 1) & 1, 1u) << status[0];
    EXPECT_EQ(ignored >> (SIGPIPE - 1) & 1, 0u) << status[0];
    // A handled signal goes back to its default when a new program is executed, so SIGUSR1 must
    // not show up as ignored.
    EXPECT_EQ(ignored >> (SIGUSR1 - 1) & 1, 0u) << status[0];
}

// A start changes nothing of the caller's own: another thread that looks at
// the environment and the standard streams all the while never sees the
// child's.
TEST_F(ChildProcess, CallersEnvironmentAndDescriptorsStayWhileAnotherThreadStarts) {
    // Taken before the thread exists, so these are the streams as no start has touched them.
    const std::pair<dev_t, ino_t> before[3] = {identity(0), identity(1), identity(2)};
    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    // The thread only counts failures and leaves the checks to the test's own thread. It uses the
    // locals by reference, so it must be joined before they go.
    std::thread starter([&] {
        win::ChildOptions options;
        options.environment = {{"ZQ_CHILD_ONLY", "set"}};
        options.input = win::ChildStream::null();
        options.output = options.error = win::ChildStream::file((folder_ / "log").string(),
                                                                O_WRONLY | O_CREAT | O_APPEND);
        // Fifty starts in a row give the watching loop many chances to catch a change that lasts
        // only a moment.
        for (int i = 0; i < 50; ++i)
            if (run({"true"}, options) != 0) ++failed;
        done = true;
    });
    int changes = 0;
    // The body runs before done is tested, so the state is looked at once even when the thread has
    // already finished.
    do {
        if (std::getenv("ZQ_CHILD_ONLY") != nullptr) ++changes;
        for (int fd = 0; fd < 3; ++fd)
            if (identity(fd) != before[fd]) ++changes;
    } while (!done);
    starter.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(changes, 0);
}

}  // namespace

namespace {

// Checks joining and splitting against each other: words that would break apart or vanish if
// joined plainly (empty ones, blanks, tabs, quotes, backslashes before quotes or at the end) must
// come back the same in number and content.
TEST(CommandLineWords, JoinedWordsSplitBackIntoThemselves) {
    const std::vector<std::vector<std::string>> cases = {
        {"/opt/zq/bin/hubserver"},
        {"/opt/zq x/bin/kvtstrxt", "SAMPLE"},
        {"", "plain", " ", "\t", "a b c"},
        {"tail\\", "x y\\", "a\\ b", "end\\\\"},
        {"q\"uote", "\\\"", "say \"hi\" now", "\"", "\\\" \\\""},
    };
    for (const auto& words : cases) {
        const std::string line = win::joinCommandLine(words);
        EXPECT_EQ(win::splitCommandLine(line), words) << line;
    }
    // The round trip would accept other quotings too; this fixes the exact text. The quotes close
    // right after the blank, not at the end of the word, and "c" gets none.
    EXPECT_EQ(win::joinCommandLine({"a b", "c"}), "\"a \"b c");
    // A list without words gives an empty text, unlike a list with one empty word, which must
    // survive the round trip above.
    EXPECT_EQ(win::joinCommandLine({}), "");
}

}  // namespace
