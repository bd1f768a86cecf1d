// The service manager and its command line, with service programs as real
// processes: start with parameters, controls as signals, stop, status.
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
#include "childprocess.h"
#include "exitstatus.h"
#include "servicemanager.h"

namespace {

class ServiceManager : public testing::Test {
protected:
    void SetUp() override { setenv("ZQ_SERVICE_DIR", folder_.c_str(), 1); }
    void TearDown() override {
        win::stopService("zqprobe", 30000);
        unsetenv("ZQ_SERVICE_DIR");
    }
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
    // Runs the program with the arguments to its end; its exit status, and
    // its standard error in errorText.
    int run(const std::vector<std::string>& args, std::string& errorText) {
        const std::string errors = (folder_ / "run.err").string();
        win::ChildOptions options;
        options.error = win::ChildStream::file(errors, O_WRONLY | O_CREAT | O_TRUNC);
        int error = 0;
        const pid_t pid = win::spawnChild(args, options, error);
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
        std::ifstream in(errors);
        errorText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs zqservice with the arguments, as run does.
    int tool(std::vector<std::string> args, std::string& errorText) {
        args.insert(args.begin(), ZQ_SERVICE_TOOL);
        return run(args, errorText);
    }

    const zqtest::ScratchFolder scratch_{"zqsvcrun"};
    const std::filesystem::path folder_ = scratch_.path();
};

TEST_F(ServiceManager, StartsWithParametersAndStopsOnSigterm) {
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
    EXPECT_NE(text.find("work 3 zqprobe db s3cret\n"), std::string::npos) << text;
    EXPECT_NE(text.find("dispatcher ended with 0\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.args"));
    EXPECT_EQ(win::stopService("zqprobe", 30000), win::kErrorServiceNotActive);
}

TEST_F(ServiceManager, ServiceThatEndsReportsItsCode) {
    int exitCode = 0;
    EXPECT_EQ(start({"fail-at-start=9171"}, exitCode), win::kErrorProcessAborted);
    EXPECT_EQ(exitCode, 9171);
    EXPECT_FALSE(query().running);

    // Ending after it reported running: the query tells the code.
    const int started = start({"fail-when-running=5001"}, exitCode);
    EXPECT_TRUE(started == 0 || started == win::kErrorProcessAborted) << started;
    // The probe ends by itself; it is a child of this process.
    int pid = 0;
    std::ifstream(folder_ / "zqprobe.pid") >> pid;
    ASSERT_GT(pid, 0);
    waitpid(pid, nullptr, 0);
    const win::ServiceQuery q = query();
    EXPECT_FALSE(q.running);
    EXPECT_TRUE(q.aborted);
    EXPECT_EQ(q.exitCode, 5001);
}

// The start parameters may hold a password: a start that fails leaves no
// copy of them on disk.
class PasswordHygiene : public ServiceManager {};

TEST_F(PasswordHygiene, FailedStartLeavesNoParameterFile) {
    int exitCode = 0;
    // A program that ends without ever reading its parameters.
    EXPECT_EQ(win::startService("zqprobe", "true", {"db", "s3cret"}, 30000, exitCode), win::kErrorProcessAborted);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.args"));
}

TEST_F(ServiceManager, StaleRecordOfAnotherProcessIsNeverSignalled) {
    // A pid file naming a live process whose start time differs.
    std::ofstream(folder_ / "zqprobe.pid") << getpid() << " 1\n";
    EXPECT_FALSE(query().running);
    EXPECT_EQ(win::stopService("zqprobe", 1000), win::kErrorServiceNotActive);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.pid"));
}

TEST_F(ServiceManager, NamesThatCouldLeaveTheFolderAreRefused) {
    int exitCode = 0;
    for (const char* name : {"", "../x", "a/b", ".hidden", "a b"}) {
        EXPECT_EQ(win::startService(name, ZQ_SERVICE_PROBE, {}, 1000, exitCode),
                  win::kErrorInvalidServiceName)
            << name;
        EXPECT_EQ(win::stopService(name, 1000), win::kErrorInvalidServiceName) << name;
    }
}

TEST_F(ServiceManager, CommandLineStartStatusStop) {
    std::string errors;
    EXPECT_EQ(tool({"start"}, errors), kExitUsage);
    int code = 0;
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, 5002);
    ASSERT_EQ(tool({"start", "zqprobe", ZQ_SERVICE_PROBE, "p1"}, errors), 0) << errors;
    EXPECT_TRUE(query().running);
    EXPECT_EQ(tool({"status", "zqprobe"}, errors), 0);
    EXPECT_EQ(tool({"start", "zqprobe", ZQ_SERVICE_PROBE}, errors), kExitFailure);
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, win::kErrorServiceAlreadyRunning);
    ASSERT_EQ(tool({"stop", "zqprobe"}, errors), 0) << errors;
    EXPECT_FALSE(query().running);
    EXPECT_EQ(tool({}, errors), kExitUsage);
    // The probe run outside the manager is no service: 1063.
    EXPECT_EQ(run({ZQ_SERVICE_PROBE}, errors), kExitFailure);
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, win::kErrorFailedServiceControllerConnect);
}

// A service that ends at its stop without reporting stopped: its stop is a
// failure unless its exit-code line says it ended well, and a missing line
// leaves the code unknown, never 0.
class ReliabilityMendsServiceStop : public ServiceManager {};

TEST_F(ReliabilityMendsServiceStop, AnEndWithoutAReportFailsTheStopWithItsCodeOrAsUnknown) {
    const struct {
        const char* parameter;
        int code;
        const char* status;
    } cases[] = {
        {"end-at-stop=0", win::kErrorProcessAborted, "zqprobe: ended without stopping (exit code unknown)\n"},
        {"end-at-stop=9175", 9175, "zqprobe: ended without stopping (exit code 9175)\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        ASSERT_EQ(tool({"start", "zqprobe", ZQ_SERVICE_PROBE, c.parameter}, errors), 0) << errors;
        const std::string out = (folder_ / "stop.out").string();
        win::ChildOptions options;
        options.output = win::ChildStream::file(out, O_WRONLY | O_CREAT | O_TRUNC);
        options.error = win::ChildStream::file((folder_ / "run.err").string(), O_WRONLY | O_CREAT | O_TRUNC);
        int error = 0;
        const pid_t pid = win::spawnChild({ZQ_SERVICE_TOOL, "stop", "zqprobe"}, options, error);
        int status = 0;
        ASSERT_TRUE(pid > 0 && waitpid(pid, &status, 0) == pid) << c.parameter;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitFailure) << c.parameter << " " << status;
        std::ifstream err(folder_ / "run.err"), printed(out);
        errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        int code = 0;
        EXPECT_TRUE(lastExitCode(errors, code)) << errors;
        EXPECT_EQ(code, c.code) << errors;
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>()), c.status);
        EXPECT_FALSE(query().running) << c.parameter;
    }
}

}  // namespace

namespace {

// Controls beyond stop: user-defined codes through name.control and SIGUSR2,
// stops by another control, a stop that the service refuses, and services
// installed by definition.
class ServiceUserControl : public ServiceManager {
protected:
    // Waits (bounded) until the log holds text.
    bool logShows(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (log().find(text) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }
};

TEST_F(ServiceUserControl, UserCodesReachTheHandler) {
    int exitCode = 0;
    EXPECT_EQ(win::controlService("zqprobe", 200), win::kErrorServiceNotActive);
    ASSERT_EQ(start({}, exitCode), 0);
    ASSERT_EQ(win::controlService("zqprobe", 200), 0);
    EXPECT_TRUE(logShows("control 200\n")) << log();
    // A bare SIGUSR2 without a code file is the control 128, as before.
    ASSERT_EQ(kill(query().pid, SIGUSR2), 0);
    EXPECT_TRUE(logShows("control 128\n")) << log();
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.control"));
    for (std::uint32_t code : {0u, 2u, 127u, 256u})
        EXPECT_EQ(win::controlService("zqprobe", code), win::kErrorInvalidServiceControl) << code;
    EXPECT_TRUE(query().running);
    // A stopping user control, through the command line.
    std::string errors;
    ASSERT_EQ(tool({"stop", "zqprobe", "145"}, errors), 0) << errors;
    EXPECT_FALSE(query().running);
    EXPECT_NE(log().find("control 145\n"), std::string::npos);
}

TEST_F(ServiceUserControl, StopRefusedByARunningReport) {
    int exitCode = 0;
    ASSERT_EQ(start({"refuse-stop"}, exitCode), 0);
    EXPECT_EQ(win::stopService("zqprobe", 30000), win::kErrorServiceCannotAcceptControl);
    EXPECT_TRUE(query().running);
    EXPECT_EQ(win::stopService("zqprobe", 30000, win::kControlShutdown), 0);
    EXPECT_FALSE(query().running);
}

TEST_F(ServiceUserControl, InstalledServiceRunsItsDefinition) {
    std::string errors;
    ASSERT_EQ(tool({"install", "zqprobe", ZQ_SERVICE_PROBE, "--flag", "a b"}, errors), 0) << errors;
    EXPECT_TRUE(query().installed);
    ASSERT_EQ(tool({"start", "zqprobe", "NOMSG", "SN"}, errors), 0) << errors;
    EXPECT_TRUE(logShows("program --flag a b\n")) << log();
    EXPECT_TRUE(logShows("work 3 zqprobe NOMSG SN\n")) << log();
    EXPECT_EQ(tool({"control", "zqprobe", "200"}, errors), 0) << errors;
    EXPECT_TRUE(logShows("control 200\n")) << log();
    // query: name, state number, process id.
    const std::string out = (folder_ / "query.out").string();
    win::ChildOptions options;
    options.output = win::ChildStream::file(out, O_WRONLY | O_CREAT | O_TRUNC);
    int error = 0;
    const pid_t pid = win::spawnChild({ZQ_SERVICE_TOOL, "query", "zqprobe"}, options, error);
    ASSERT_GT(pid, 0);
    waitpid(pid, nullptr, 0);
    std::ifstream in(out);
    std::string name;
    unsigned state = 0;
    int running = 0;
    in >> name >> state >> running;
    EXPECT_EQ(state, win::kServiceRunning);
    EXPECT_EQ(running, query().pid);
    ASSERT_EQ(tool({"stop", "zqprobe"}, errors), 0) << errors;
    ASSERT_EQ(tool({"remove", "zqprobe"}, errors), 0) << errors;
    EXPECT_EQ(tool({"start", "zqprobe"}, errors), kExitFailure);
    int code = 0;
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, win::kErrorServiceDoesNotExist);
    EXPECT_EQ(tool({"control", "zqprobe", "x"}, errors), kExitUsage);
}

}  // namespace
