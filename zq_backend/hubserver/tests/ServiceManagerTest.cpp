// Service programs as real processes under the service manager: start with
// parameters, controls as signals, stop, and the manager's command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "exitstatus.h"
#include "servicemanager.h"
#include "childprocess.h"  // the runtime's spawnChild

namespace {

// Runs a probe program as a real service process and checks what the service manager reports about
// it. SetUp points ZQ_SERVICE_DIR at a scratch folder, and the tests find the service's pid file
// and log there. A test drives the service by direct win:: calls or by running the command line
// tool as a child process, then judges by the query, the log or the pid file. Started programs
// take their failure settings from the environment, so a test sets those variables before the
// start.
class ServiceShellRun : public testing::Test {
protected:
    void SetUp() override { setenv("ZQ_SERVICE_DIR", folder_.c_str(), 1); }
    void TearDown() override {
        // Comes before the variable is unset, so that the stop still works on the scratch folder.
        // The result is ignored: a test that already stopped its service gets
        // kErrorServiceNotActive here.
        win::stopService("zqprobe", 30000);
        unsetenv("ZQ_SERVICE_DIR");
        unsetenv("ZQ_PROBE_FAIL");
        unsetenv("ZQ_PROBE_WORK_FAIL");
    }
    // A log that does not exist gives an empty string.
    std::string log() const {
        std::ifstream in(folder_ / "zqprobe.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    win::ServiceQuery query() {
        win::ServiceQuery q;
        EXPECT_EQ(win::queryService("zqprobe", q), 0);
        return q;
    }
    int start(const std::vector<std::string>& parameters, int& exitCode) {
        return win::startService("zqprobe", ZQ_SERVICE_PROBE, parameters, 30000, exitCode);
    }
    // Runs zqservice with the arguments; its exit status, and its standard
    // error in errorText.
    int tool(const std::vector<std::string>& args, std::string& errorText) {
        const std::string errors = (folder_ / "tool.err").string();
        std::vector<std::string> texts = {ZQ_SERVICE_TOOL};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of texts, so texts must be complete by now and stay
        // unchanged until execv.
        for (std::string& t : texts) argv.push_back(t.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            execv(argv[0], argv.data());
            // Reached only when execv fails; _exit skips the exit handlers and stream buffers
            // copied from the test program.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(errors);
        errorText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A tool ended by a signal gives -1, which no exit status (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const zqtest::ScratchFolder scratch_{"zqsvcrun"};
    // Must follow scratch_, since members are initialised in the order of declaration.
    const std::filesystem::path folder_ = scratch_.path();
};

TEST_F(ServiceShellRun, StartsWithParametersAndStopsOnSigterm) {
    int exitCode = 0;
    ASSERT_EQ(start({"db", "s3cret"}, exitCode), 0);
    win::ServiceQuery q = query();
    ASSERT_TRUE(q.running);
    EXPECT_EQ(q.status.currentState, win::kServiceRunning);
    EXPECT_EQ(start({}, exitCode), win::kErrorServiceAlreadyRunning);
    // Interrogate changes nothing.
    ASSERT_EQ(kill(q.pid, SIGUSR1), 0);
    ASSERT_EQ(win::stopService("zqprobe", 30000), 0);
    q = query();
    EXPECT_FALSE(q.running);
    EXPECT_EQ(q.status.currentState, win::kServiceStopped);
    const std::string text = log();
    // The count includes the service name: zqprobe, db and s3cret make 3.
    EXPECT_NE(text.find("work 3 zqprobe db s3cret\n"), std::string::npos) << text;
    EXPECT_NE(text.find("start ended with 0\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.args"));
    EXPECT_EQ(win::stopService("zqprobe", 30000), win::kErrorServiceNotActive);
}

TEST_F(ServiceShellRun, ServiceThatEndsReportsItsCode) {
    setenv("ZQ_PROBE_FAIL", "9171", 1);
    int exitCode = 0;
    EXPECT_EQ(start({"one"}, exitCode), win::kErrorProcessAborted);
    // The whole code arrives, though a wait status keeps only its low 8 bits: 9171 would come back
    // as 211.
    EXPECT_EQ(exitCode, 9171);
    EXPECT_FALSE(query().running);
    // Left set, it would end the probe before its work routine could run.
    unsetenv("ZQ_PROBE_FAIL");

    // Ending after it reported running: the query tells the code.
    setenv("ZQ_PROBE_WORK_FAIL", "5001", 1);
    const int started = start({"one"}, exitCode);
    // The start races with the probe's end, so it may see the service running or already gone.
    EXPECT_TRUE(started == 0 || started == win::kErrorProcessAborted) << started;
    // The probe ends by itself; it is a child of this process.
    int pid = 0;
    std::ifstream(folder_ / "zqprobe.pid") >> pid;
    ASSERT_GT(pid, 0);
    // Makes sure the process is gone before the query; if it was already reaped, the call fails at
    // once, which does no harm.
    waitpid(pid, nullptr, 0);
    const win::ServiceQuery q = query();
    EXPECT_FALSE(q.running);
    EXPECT_TRUE(q.aborted);
    EXPECT_EQ(q.exitCode, 5001);
}

TEST_F(ServiceShellRun, StaleRecordOfAnotherProcessIsNeverSignalled) {
    // A pid file naming a live process whose start time differs.
    std::ofstream(folder_ / "zqprobe.pid") << getpid() << " 1\n";
    // The recorded pid is the test program's own, so trusting it would make the stop below signal
    // the test run itself.
    EXPECT_FALSE(query().running);
    EXPECT_EQ(win::stopService("zqprobe", 1000), win::kErrorServiceNotActive);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.pid"));
}

TEST_F(ServiceShellRun, NamesThatCouldLeaveTheFolderAreRefused) {
    int exitCode = 0;
    for (const char* name : {"", "../x", "a/b", ".hidden", "a b"}) {
        EXPECT_EQ(win::startService(name, ZQ_SERVICE_PROBE, {}, 1000, exitCode),
                  win::kErrorInvalidServiceName)
            << name;
        EXPECT_EQ(win::stopService(name, 1000), win::kErrorInvalidServiceName) << name;
    }
}

TEST_F(ServiceShellRun, CommandLineStartStatusStop) {
    std::string errors;
    EXPECT_EQ(tool({"start"}, errors), kExitUsage);
    int code = 0;
    // The tool's error text carries the full code; an exit status would cut 5002 to 138.
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, 5002);
    ASSERT_EQ(tool({"start", "zqprobe", ZQ_SERVICE_PROBE, "p1"}, errors), 0) << errors;
    // The service outlives the tool process that started it.
    EXPECT_TRUE(query().running);
    EXPECT_EQ(tool({"status", "zqprobe"}, errors), 0);
    EXPECT_EQ(tool({"start", "zqprobe", ZQ_SERVICE_PROBE}, errors), kExitFailure);
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, win::kErrorServiceAlreadyRunning);
    ASSERT_EQ(tool({"stop", "zqprobe"}, errors), 0) << errors;
    EXPECT_FALSE(query().running);
    // The probe ran outside the manager is a console start: 9171.
    EXPECT_EQ(tool({}, errors), kExitUsage);
    unsetenv("ZQ_SERVICE_DIR");
    int error = 0;
    const pid_t pid = spawnChild({ZQ_SERVICE_PROBE}, nullptr, false, error);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), kExitNotService);
    // Put back for TearDown, whose stop needs the scratch folder.
    setenv("ZQ_SERVICE_DIR", folder_.c_str(), 1);
}

}  // namespace
