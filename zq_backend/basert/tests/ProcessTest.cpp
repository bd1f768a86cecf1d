/*
 * Checks how child processes are started, watched and ended through the process interface that the
 * factory hands out. Most tests start a small probe program, read what it reports about itself,
 * and compare that with the result codes and state of the process object. The usual order is to
 * make the process, start it through a ChildReport, read the report, and only then end or wait for
 * the child. A started object counts as running until TerminateProcess succeeds, even if its child
 * has ended by itself, and several tests rest on that rule.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildReport.h"
#include "ScratchFolder.h"
#include "targetpaths.h"
#include "ZQNTProcess.h"
#include "ZQabsFactory.h"
#include "childprocess.h"
#include "trace.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Wraps the raw pointer from the factory so that the process object is deleted when the test
// leaves its scope, also after a failed assertion.
std::unique_ptr<ZQabsProcess> makeProcess(const ZQSTRING& program, const ZQSTRING& folder,
                                          const ZQSTRING& arguments, int newConsole = 0) {
    return std::unique_ptr<ZQabsProcess>(
        ZQabsFactory::Instance()->CreateProcessW(program, folder, arguments, newConsole));
}

// The probe, named by its folder and file name as the server names agents.
std::unique_ptr<ZQabsProcess> makeProbe(const ZQSTRING& arguments, int newConsole = 0) {
    // Splits the path into the two parts the process joins again for its command line: /b/probe
    // becomes folder "/b" and program "probe".
    const std::filesystem::path probe(ZQ_PROBE_PATH);
    return makeProcess(probe.filename().string(), probe.parent_path().string(), arguments,
                       newConsole);
}

// Waits, a minute at most, until no process has the id: the child is reaped.
bool reaped(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the id exists. A child that has ended but
    // has not been waited for still exists, so this loop ends early only once somebody has reaped
    // it. The steady clock keeps the limit right if the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks again and looks at errno, because kill also fails with EPERM for a process that exists
    // but belongs to someone else. Only ESRCH means that the id is gone.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Compares four parts of a result, since the same code can come with another domain or secondary
// code depending on the overload that failed.
void expectFailure(const ZQRC& rc, int code, int secondary, ZQRC::domainType domain,
                   const char* method) {
    EXPECT_EQ(rc.GetCode(), code);
    EXPECT_EQ(rc.GetSecondaryCode(), secondary);
    EXPECT_EQ(rc.GetDomain(), domain);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING(method));
}

// Shows the protected command-line maker.
class CommandLineOf : public ZQNTProcess {
public:
    using ZQNTProcess::ZQNTProcess;
    using ZQNTProcess::MakeCommandLine;
};

TEST(ProcessCommandLine, FolderProgramAndArguments) {
    struct Case {
        const char* folder;
        const char* program;
        const char* arguments;
        const char* line;
    };
    // A slash is put in only between a folder that is not empty and lacks one. The blank after the
    // program is there even without arguments, hence "agent " in the last case.
    for (const Case& c : {Case{"/opt/agents", "agent", "-p 11001", "/opt/agents/agent -p 11001"},
                          Case{"/opt/agents/", "agent", "-p 11001", "/opt/agents/agent -p 11001"},
                          Case{"", "agent", "-p 11001", "agent -p 11001"},
                          Case{"", "agent", "", "agent "}}) {
        // The constructor takes the program before the folder, the reverse of the order in the
        // case table.
        CommandLineOf process(c.program, c.folder, c.arguments, 0);
        EXPECT_EQ(process.MakeCommandLine(), ZQSTRING(c.line)) << c.folder << " " << c.program;
    }
}

TEST(ProcessCommandLine, SplitsAtBlanksAndKeepsQuotedTextTogether) {
    using Args = std::vector<std::string>;
    struct Case {
        const char* line;
        Args args;
    };
    // Blanks and tabs separate, and a run of them counts as one, so the two blanks before 11001
    // and the one after it add no empty argument. Quotes may cover just part of an argument, as in
    // the quoted folder followed by /agent. An escaped quote is kept as a character, a quoted
    // empty text gives an empty argument, and an empty line gives none.
    for (const Case& c : {Case{"agent -p  11001 ", Args{"agent", "-p", "11001"}},
                          Case{"agent\t-p", Args{"agent", "-p"}},
                          Case{"\"my agent\" \"two words\"", Args{"my agent", "two words"}},
                          Case{"\"/opt/my agents\"/agent -v", Args{"/opt/my agents/agent", "-v"}},
                          Case{"agent \\\"quoted\\\"", Args{"agent", "\"quoted\""}},
                          Case{"agent \"\"", Args{"agent", ""}},
                          Case{"", Args{}}}) {
        EXPECT_EQ(ZQNTProcess::SplitCommandLine(c.line), c.args) << c.line;
    }
}

TEST(Process, ChildGetsItsArgumentsAndTheEnvironmentButNoDescriptorAboveTwo) {
    // Descriptors that would leak into the child unless it closes them.
    const int file = open("/dev/null", O_RDONLY);
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(sock, 0);
    // Set before the start, because the child gets the environment as it is at that moment.
    setenv("ZQ_PROBE_MARK", "inherited", 1);
    auto process = makeProbe("one \"two words\"");
    ChildReport child;
    // The start goes in as a function so that the report object can run it itself; the result code
    // comes back and 0 means success.
    ASSERT_EQ(child.start([&] { return process->StartProcess(); }), 0);
    child.read();
    EXPECT_EQ(child.values("arg"), (std::vector<std::string>{"one", "two words"}));
    EXPECT_EQ(child.value("mark"), "inherited");
    // The probe lists each open descriptor above 2 except the one it reads the directory with, so
    // an empty list means that neither the file nor the socket came through.
    EXPECT_EQ(child.values("fd"), std::vector<std::string>{});
    EXPECT_EQ(child.value("uid"), std::to_string(getuid()));
    // The probe prints 1 only if it leads its own session; without the console flag it stays in
    // the session of its parent.
    EXPECT_EQ(child.value("session"), "0");
    EXPECT_TRUE(reaped(std::stoi(child.value("pid"))));  // no zombie is left
    close(file);
    close(sock);
}

TEST(Process, NewConsoleFlagGivesTheChildASessionOfItsOwn) {
    auto process = makeProbe("", 1);
    ChildReport child;
    ASSERT_EQ(child.start([&] { return process->StartProcess(); }), 0);
    child.read();
    EXPECT_EQ(child.value("session"), "1");
}

TEST(Process, RunningObjectRefusesASecondStart) {
    auto process = makeProbe("--wait");
    ChildReport child;
    ASSERT_EQ(child.start([&] { return process->StartProcess(); }), 0);
    // Reads only up to the ready line. With --wait the probe keeps its output open, so reading to
    // the end would not return until it is killed.
    child.read("ready\n");
    // The two overloads refuse with the same code but in different domains: WhsSrv without a user,
    // Windows with one. Only the second result is checked for a comment.
    expectFailure(process->StartProcess(), 9004, 0, ZQRC::WhsSrv, "ZQNTProcess::StartProcess");
    const ZQRC withUser = process->StartProcess("someone", "secret");
    expectFailure(withUser, 9004, 0, ZQRC::Windows, "ZQNTProcess::StartProcess");
    EXPECT_EQ(withUser.GetComment(), ZQSTRING("Process active!!!\nLogonAsInteractive"));
    EXPECT_EQ(child.values("pid").size(), 1u);  // nothing else was started
    // The probe pauses in an endless loop, so it has to be ended here.
    EXPECT_EQ(process->TerminateProcess(), 0);
}

TEST(Process, TerminateEndsTheChildAndTheObjectCanStartAgain) {
    auto process = makeProbe("--wait");
    // Nothing has been started, which is its own error, 9005, unlike the 9003 for a child that is
    // already gone.
    expectFailure(process->TerminateProcess(), 9005, 0, ZQRC::WhsSrv,
                  "ZQNTProcess::TerminateProcess");
    // The second round uses the same process object, so it passes only if terminating has put the
    // object back into a state from which it can start.
    for (int round = 0; round < 2; ++round) {
        // A new report for each round keeps the process id of the first child from being taken for
        // that of the second.
        ChildReport child;
        ASSERT_EQ(child.start([&] { return process->StartProcess(); }), 0);
        child.read("ready\n");
        ASSERT_EQ(process->TerminateProcess(), 0);
        child.read();  // the pipe closes as the child dies
        EXPECT_TRUE(reaped(std::stoi(child.value("pid"))));
        // The first call has already cleared the running state, so a second one finds nothing to
        // end.
        EXPECT_EQ(process->TerminateProcess().GetCode(), 9005);
    }
}

TEST(Process, ChildThatEndedByItselfCannotBeTerminated) {
    auto process = makeProbe("");
    ChildReport child;
    ASSERT_EQ(child.start([&] { return process->StartProcess(); }), 0);
    child.read();
    // Waiting for the reaping matters: until then the ended child still has its id and a signal to
    // it would succeed, so the ESRCH expected below would depend on timing.
    ASSERT_TRUE(reaped(std::stoi(child.value("pid"))));
    expectFailure(process->TerminateProcess(), 9003, ESRCH, ZQRC::Windows,
                  "ZQNTProcess::TerminateProcess");
    EXPECT_EQ(process->StartProcess().GetCode(), 9004);  // still counts as running
}

TEST(Process, KnowsTheChildsIdAndWaitsForItsEndBoundedly) {
    auto waiting = makeProbe("--wait");
    EXPECT_EQ(waiting->GetProcessId(), 0);
    EXPECT_TRUE(waiting->WaitForEnd(0));  // nothing runs
    ChildReport child;
    ASSERT_EQ(child.start([&] { return waiting->StartProcess(); }), 0);
    child.read("ready\n");
    EXPECT_EQ(waiting->GetProcessId(), std::stoi(child.value("pid")));
    // The probe is still pausing, so the wait must give up after its 50 milliseconds and say so.
    EXPECT_FALSE(waiting->WaitForEnd(50));
    ASSERT_EQ(waiting->TerminateProcess(), 0);
    // Terminating clears the id. A child that ends by itself leaves it in place, as the last line
    // of this test shows.
    EXPECT_EQ(waiting->GetProcessId(), 0);

    auto ending = makeProbe("");
    ChildReport own;
    ASSERT_EQ(own.start([&] { return ending->StartProcess(); }), 0);
    own.read();
    EXPECT_TRUE(ending->WaitForEnd(60000)) << "the probe did not end within a minute";
    EXPECT_EQ(ending->GetProcessId(), std::stoi(own.value("pid")));
}

// The end handler hears once how the child ended, on the reaping thread or
// at once when the child has ended already; a cleared handler hears nothing.
TEST(ProcessEndWatch, TellsHowTheChildEndedOnceAndNothingAfterItIsCleared) {
    // Collects what an end handler is told. The handler may run on the reaping thread while the
    // test reads the count, so both take the lock.
    struct Heard {
        std::mutex mutex;
        std::vector<std::string> ends;
        std::size_t count() {
            std::lock_guard lock(mutex);
            return ends.size();
        }
    };
    const auto listener = [](Heard& heard) {
        // The handler holds a reference to the collector, not a copy, so the collector must still
        // exist when the handler is called.
        return [&heard](const std::string& how) {
            std::lock_guard lock(heard.mutex);
            heard.ends.push_back(how);
        };
    };
    // Checks every 5 milliseconds for up to a minute and returns whether enough ends have arrived,
    // so a missing call becomes a failed assertion and not a test that hangs.
    const auto waitFor = [](Heard& heard, std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (heard.count() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return heard.count() >= n;
    };

    auto killed = makeProbe("--wait");
    Heard fromKill;
    killed->WatchEnd(listener(fromKill));  // before a start: nothing to watch
    ChildReport child;
    ASSERT_EQ(child.start([&] { return killed->StartProcess(); }), 0);
    child.read("ready\n");
    killed->WatchEnd(listener(fromKill));
    // The signal is sent past the process object, so it can learn of the end only by reaping the
    // child. SIGKILL is signal 9, the number in the expected text.
    ASSERT_EQ(kill(std::stoi(child.value("pid")), SIGKILL), 0);
    ASSERT_TRUE(waitFor(fromKill, 1)) << "no end told";
    EXPECT_EQ(fromKill.ends, std::vector<std::string>{"killed by signal 9"});

    // The child ends only when told, after the handler is cleared: a child
    // that ended between setting and clearing would rightly be told.
    auto exiting = makeProbe("--until-usr1");
    Heard fromExit, late, cleared;
    ChildReport own;
    ASSERT_EQ(own.start([&] { return exiting->StartProcess(); }), 0);
    own.read("ready\n");
    exiting->WatchEnd(listener(cleared));
    exiting->WatchEnd(nullptr);
    // The probe installs its handler before it prints the ready line, which has been read by now,
    // so the signal releases it and does not kill it.
    ASSERT_EQ(kill(std::stoi(own.value("pid")), SIGUSR1), 0);
    own.read();
    // The next handler has to be set after the end is known; only then is it called within
    // WatchEnd, and its text can be checked without waiting.
    ASSERT_TRUE(exiting->WaitForEnd(60000));
    exiting->WatchEnd(listener(late));  // ended already: told at once
    EXPECT_EQ(late.ends, std::vector<std::string>{"exit status 0"});
    EXPECT_EQ(cleared.count(), 0u);
    // Checked last, so that a second call for the killed child has had the whole second half of
    // the test to arrive.
    EXPECT_EQ(fromKill.count(), 1u) << "told once";
}

TEST(Process, ProgramThatCannotRunFailsAndMayBeTriedAgain) {
    const zqtest::ScratchFolder folder("zqprocess");
    const std::filesystem::path notExecutable = folder.write("not-executable", "data\n");
    struct Case {
        std::string folder;
        std::string program;
        int error;
    };
    // The three ways to fail are a bare name that is not found, a folder that does not exist, and
    // a file that exists but may not be executed. The first two give ENOENT, the last EACCES, and
    // that number must reach the caller as the secondary code.
    for (const Case& c : {Case{"", "zq-no-such-program", ENOENT},
                          Case{"/nonexistent", "agent", ENOENT},
                          Case{notExecutable.parent_path().string(),
                               notExecutable.filename().string(), EACCES}}) {
        auto process = makeProcess(c.program, c.folder, "-p 1");
        // A failed start must not leave the object marked as running, or the second attempt would
        // return 9004 in place of 9002.
        for (int attempt = 0; attempt < 2; ++attempt) {
            CaptureStdout();
            const ZQRC rc = process->StartProcess();
            const std::string out = GetCapturedStdout();
            expectFailure(rc, 9002, c.error, ZQRC::Windows, "ZQNTProcess::StartProcess");
            EXPECT_EQ(out, "Can't create process CreatProcess()\n");
        }
    }
}

TEST(Process, UserWithoutPasswordOrPasswordWithoutUserRunsUnderTheCallersAccount) {
    for (const auto& [user, password] : {std::pair<const char*, const char*>{"someone", ""},
                                         std::pair<const char*, const char*>{"", "secret"}}) {
        auto process = makeProbe("");
        ChildReport child;
        const ZQRC rc = child.start([&] { return process->StartProcess(user, password); });
        EXPECT_EQ(rc, 0);
        // A successful start carries the same comment as the refused one in
        // RunningObjectRefusesASecondStart, so only the code tells the two apart.
        EXPECT_EQ(rc.GetComment(), ZQSTRING("Process active!!!\nLogonAsInteractive"));
        child.read();
        EXPECT_EQ(child.value("uid"), std::to_string(getuid()));
    }
}

// The probe copied into a folder of its own under /tmp that every account may
// enter: the unprivileged program may not reach the build tree (a checkout in
// root's home, say).
class PublicProbe {
public:
    PublicProbe() {
        // mkdtemp writes the chosen name over the six X characters, so it needs a string it can
        // change.
        std::string pattern = "/tmp/zqprobe.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        folder_ = pattern;
        namespace fs = std::filesystem;
        // mkdtemp makes a folder that only its owner can enter. These permissions, 0755 in octal,
        // let other accounts enter and read it while only the owner can write.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(ZQ_PROBE_PATH, folder_ / "zq_probe");
    }
    ~PublicProbe() {
        // With an error code the removal reports a failure instead of throwing, which would end
        // the program if it happened in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string folder() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
};

TEST(ProcessLogonPrivilege, WithoutTheRightToChangeUserNothingStarts) {
    // Root goes on with the test; any other account is skipped if it holds the right to change
    // user, because the refusal could not be shown there.
    if (geteuid() != 0 && win::canChangeUser()) GTEST_SKIP() << "this process may change user";
    const PublicProbe probe;
    const zqtest::ScratchFolder scratch("zqprivilege");
    win::ChildOptions options;
    // The started program's error stream goes to a file, and the result it writes there is read
    // back at the end.
    options.error = win::ChildStream::file(scratch.file("seen"), O_WRONLY | O_CREAT | O_TRUNC);
    int error = 0;
    const pid_t pid = win::spawnChild({ZQ_UNPRIVILEGED_START, probe.folder(), "zq_probe"}, options, error);
    ASSERT_GT(pid, 0) << error;
    int status = 0;
    // This child was started directly and not through a process object, so the test waits for it
    // itself. The file is complete once the program has ended.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The expected text joins the parts of the result with bars, starting with the code and the
    // secondary code. EPERM is put in by name, so the number comes from the platform's headers.
    EXPECT_EQ(scratch.read("seen"),
              "9002|" + std::to_string(EPERM) + "|0|ZQNTProcess::StartProcess|" +
                  "AdjustTokenPrivileges()\nStarting a program under another account needs "
                  "root or the capabilities CAP_SETUID and CAP_SETGID.\nProcess inactive "
                  "???|0");
}

}  // namespace
