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

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "childprocess.h"
#include "exitstatus.h"
#include "servicemanager.h"
#include "targetpaths.h"

namespace {

// Runs the service manager in the test's own process and through zqservice as a child, against
// probe services that are real processes. Both routes meet in one scratch folder: SetUp names it
// in two environment variables, and a service started by one route is seen by the other. The
// probe's log, pid and parameter files land there, so tests check results through queries and
// through what the probe wrote. TearDown must stop what still runs before the folder members are
// destroyed. The derived fixtures below add only helpers or a name of their own.
class ServiceManager : public testing::Test {
protected:
    void SetUp() override {
        // The last argument 1 replaces a value already set in the environment, so a test never
        // works on services outside its scratch folder.
        setenv("ZQ_SERVICE_DIR", folder_.c_str(), 1);
        setenv("ZQ_REGISTRY_ROOT", (folder_ / "registry").c_str(), 1);
    }
    void TearDown() override {
        // Stopped by name because a test may have started it without installing it, and then it is
        // not in the list read below. The result is ignored: a test that already stopped it gets
        // "not active" here, which is no failure.
        win::stopService("zqprobe", 30000);
        // Installed services, dependents before what they depend on.
        std::vector<std::string> names;
        win::listServices(names);
        // A stop is refused while a dependent service runs, and the list is not in dependency
        // order. With "Auto Base" before "Auto Top", round one is refused for the base and stops
        // the top, and round two stops the base. Three rounds clear chains of up to three services
        // even in the worst order; a test with a longer chain needs more rounds or its own stops.
        for (int round = 0; round < 3; ++round)
            for (const std::string& name : names) win::stopService(name, 30000);
        // Unset only after the stops above, which still need the folder to find their services.
        unsetenv("ZQ_SERVICE_DIR");
        unsetenv("ZQ_REGISTRY_ROOT");
    }
    // The probe's standard output, read afresh at each call. A log that does not exist yet reads
    // as an empty string, which lets logShows poll before the first line is written.
    std::string log() const {
        std::ifstream in(folder_ / "zqprobe.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    win::ServiceQuery query() {
        win::ServiceQuery q;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed query the caller still gets q and goes on.
        EXPECT_EQ(win::queryService("zqprobe", q), 0);
        return q;
    }
    // Starts the probe directly by its program, with no definition needed. exitCode tells
    // something only when the service ended during its start.
    int start(const std::vector<std::string>& parameters, int& exitCode) {
        return win::startService("zqprobe", ZQ_SERVICE_PROBE, parameters, 30000, exitCode);
    }
    // Runs the program with the arguments to its end; its exit status, and
    // its standard error in errorText.
    int run(const std::vector<std::string>& args, std::string& errorText) {
        const std::string errors = (folder_ / "run.err").string();
        win::ChildOptions options;
        // O_TRUNC matters because every run shares run.err: without it, the last line of an
        // earlier, longer error text could be taken for this run's code.
        options.error = win::ChildStream::file(errors, O_WRONLY | O_CREAT | O_TRUNC);
        int error = 0;
        const pid_t pid = win::spawnChild(args, options, error);
        int status = 0;
        // The test on pid comes first for a reason: waitpid with -1 would wait for any child, and
        // probes started in this process are its children too.
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
        std::ifstream in(errors);
        errorText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Gives -1 both when the program could not be run and when a signal ended it. An exit
        // status holds only 8 bits, so a code such as 5002 cannot come back this way; tests read
        // it from errorText with lastExitCode.
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs zqservice with the arguments, as run does.
    int tool(std::vector<std::string> args, std::string& errorText) {
        // args is a copy, so putting the tool's path in front leaves the caller's list alone.
        args.insert(args.begin(), ZQ_SERVICE_TOOL);
        return run(args, errorText);
    }

    // Must stay declared before folder_, which is initialised from it; members are built in the
    // order of their declaration.
    const zqtest::ScratchFolder scratch_{"zqsvcrun"};
    const std::filesystem::path folder_ = scratch_.path();
};

// Follows one service through its whole life: start, refused second start, interrogate, stop, and
// refused second stop.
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
    // The 3 is the argument count of the service's main function: the service name and the two
    // start parameters.
    EXPECT_NE(text.find("work 3 zqprobe db s3cret\n"), std::string::npos) << text;
    // Written after the dispatcher returns, as the program's last line. The log can be read once
    // without polling because stopService has waited for the end.
    EXPECT_NE(text.find("dispatcher ended with 0\n"), std::string::npos) << text;
    // The parameters pass through this file, and it must be gone after use since they may hold a
    // password.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.args"));
    EXPECT_EQ(win::stopService("zqprobe", 30000), win::kErrorServiceNotActive);
}

// Covers both sides of the running report: an end before it is an error of the start, an end after
// it shows up in a query.
TEST_F(ServiceManager, ServiceThatEndsReportsItsCode) {
    int exitCode = 0;
    EXPECT_EQ(start({"fail-at-start=9171"}, exitCode), win::kErrorProcessAborted);
    // 9171 does not fit an 8-bit exit status, so getting it back whole shows that the code did not
    // travel as the status alone.
    EXPECT_EQ(exitCode, 9171);
    EXPECT_FALSE(query().running);

    // Ending after it reported running: the query tells the code.
    const int started = start({"fail-when-running=5001"}, exitCode);
    // Both results are right, as this is a race: the probe reports running and ends at once, so
    // the manager may see the report first or find the process already gone.
    EXPECT_TRUE(started == 0 || started == win::kErrorProcessAborted) << started;
    // The probe ends by itself; it is a child of this process.
    int pid = 0;
    std::ifstream(folder_ / "zqprobe.pid") >> pid;
    // Also guards the wait below: a missing pid file leaves pid at 0, and waitpid would then take
    // any child of the process group.
    ASSERT_GT(pid, 0);
    // Waits for the end so that the query cannot still find the probe alive. The result is not
    // checked, because the start may have collected the child already.
    waitpid(pid, nullptr, 0);
    const win::ServiceQuery q = query();
    EXPECT_FALSE(q.running);
    EXPECT_TRUE(q.aborted);
    EXPECT_EQ(q.exitCode, 5001);
}

// The start parameters may hold a password: a start that fails leaves no
// copy of them on disk.
class PasswordHygiene : public ServiceManager {};

// The program "true" ends with 0 and never reports running, which still counts as an aborted
// start. Since it does not read its parameters either, removing the file is left to the manager.
TEST_F(PasswordHygiene, FailedStartLeavesNoParameterFile) {
    int exitCode = 0;
    // A program that ends without ever reading its parameters.
    EXPECT_EQ(win::startService("zqprobe", "true", {"db", "s3cret"}, 30000, exitCode), win::kErrorProcessAborted);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.args"));
}

// Process ids are reused, so a recorded id counts only together with the recorded start time. The
// record names the test process itself: a manager that trusted the id alone would send its stop
// signal to the running test.
TEST_F(ServiceManager, StaleRecordOfAnotherProcessIsNeverSignalled) {
    // A pid file naming a live process whose start time differs.
    std::ofstream(folder_ / "zqprobe.pid") << getpid() << " 1\n";
    EXPECT_FALSE(query().running);
    EXPECT_EQ(win::stopService("zqprobe", 1000), win::kErrorServiceNotActive);
    // The stale record is also cleared away, not just ignored.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.pid"));
}

TEST_F(ServiceManager, NamesThatCouldLeaveTheFolderAreRefused) {
    int exitCode = 0;
    // Path separators of both kinds, a line break, the empty name and two sizes. 257 is one more
    // than the 256 characters Windows allows a service name. The 77 dots are far shorter as a
    // name, but come to 231 characters when each is written as "%2E", as in the log names below.
    const std::vector<std::string> refused = {"", "../x", "a/b", "a\\b", "line\nend", std::string(257, 'n'), std::string(77, '.')};
    for (const std::string& name : refused) {
        EXPECT_EQ(win::startService(name, ZQ_SERVICE_PROBE, {}, 1000, exitCode),
                  win::kErrorInvalidServiceName)
            << name;
        // Stop and create have to refuse the names as well, since each call takes a name straight
        // from its caller.
        EXPECT_EQ(win::stopService(name, 1000), win::kErrorInvalidServiceName) << name;
        EXPECT_EQ(win::createService(name, {.commandLine = ZQ_SERVICE_PROBE}), win::kErrorInvalidServiceName);
    }
    // Blanks and dots are a name's own; its files stay in the folder.
    for (const std::string name : {"..", ".hidden", "XTServer at SAMPLE"}) {
        ASSERT_EQ(win::createService(name, {.commandLine = ZQ_SERVICE_PROBE}), 0) << name;
        EXPECT_EQ(win::startInstalledService(name, {}, 30000, exitCode), 0) << name;
        EXPECT_EQ(win::stopService(name, 30000), 0) << name;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
        EXPECT_EQ(entry.path().string().rfind(folder_.string(), 0), 0u) << entry.path();
    // File names use the service name in lower case, so one service has one set of files however a
    // caller spells it.
    EXPECT_TRUE(std::filesystem::exists(folder_ / "xtserver at sample.log"));
    // Each dot of ".." becomes "%2E", which turns the name of the parent folder into a plain file
    // name.
    EXPECT_TRUE(std::filesystem::exists(folder_ / "%2E%2E.log"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "%2Ehidden.log"));
}

TEST_F(ServiceManager, CommandLineStartStatusStop) {
    std::string errors;
    // Without a service name the tool stops at its usage text before it calls the manager.
    EXPECT_EQ(tool({"start"}, errors), kExitUsage);
    int code = 0;
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, 5002);
    // zqprobe is not installed here, so the tool takes the argument after the name as the program
    // and "p1" as the first start parameter.
    ASSERT_EQ(tool({"start", "zqprobe", ZQ_SERVICE_PROBE, "p1"}, errors), 0) << errors;
    EXPECT_TRUE(query().running);
    EXPECT_EQ(tool({"status", "zqprobe"}, errors), 0);
    // The exit status says only that it failed; the Windows error number is in the last line of
    // standard error, read next.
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
    // With code 0 the probe leaves no exit-code line, so the tool cannot tell a good end from lost
    // work and reports the process as aborted. With 9175 the line exists, and that number becomes
    // the code of the stop.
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
        // The tool prints the status line on standard output, which run does not capture, so the
        // child is started here by hand with both streams in files.
        options.output = win::ChildStream::file(out, O_WRONLY | O_CREAT | O_TRUNC);
        options.error = win::ChildStream::file((folder_ / "run.err").string(), O_WRONLY | O_CREAT | O_TRUNC);
        int error = 0;
        const pid_t pid = win::spawnChild({ZQ_SERVICE_TOOL, "stop", "zqprobe"}, options, error);
        int status = 0;
        ASSERT_TRUE(pid > 0 && waitpid(pid, &status, 0) == pid) << c.parameter;
        // The same exit status for both cases; only the code in the error text tells them apart.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitFailure) << c.parameter << " " << status;
        std::ifstream err(folder_ / "run.err"), printed(out);
        errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        int code = 0;
        EXPECT_TRUE(lastExitCode(errors, code)) << errors;
        EXPECT_EQ(code, c.code) << errors;
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>()), c.status);
        // Also needed by the next case, whose start would be refused if the service still ran.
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
        // 500 rounds of 10 ms give the service about five seconds. Polling is needed because a
        // control returns once it is delivered, while the handler writes its line later in another
        // process.
        for (int i = 0; i < 500; ++i) {
            if (log().find(text) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }
};

TEST_F(ServiceUserControl, UserCodesReachTheHandler) {
    int exitCode = 0;
    // With no running service there is no process to take the control.
    EXPECT_EQ(win::controlService("zqprobe", 200), win::kErrorServiceNotActive);
    ASSERT_EQ(start({}, exitCode), 0);
    ASSERT_EQ(win::controlService("zqprobe", 200), 0);
    EXPECT_TRUE(logShows("control 200\n")) << log();
    // A bare SIGUSR2 without a code file is the control 128, as before.
    ASSERT_EQ(kill(query().pid, SIGUSR2), 0);
    EXPECT_TRUE(logShows("control 128\n")) << log();
    // A code file left behind would give its old code to the next bare SIGUSR2.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "zqprobe.control"));
    // User codes run from 128 to 255, so 127 and 256 are the nearest values on either side. The
    // service has to survive the refused calls, which the query after the loop checks.
    for (std::uint32_t code : {0u, 2u, 127u, 256u})
        EXPECT_EQ(win::controlService("zqprobe", code), win::kErrorInvalidServiceControl) << code;
    EXPECT_TRUE(query().running);
    // A stopping user control, through the command line.
    std::string errors;
    // The third argument replaces the stop control. The probe treats 145 as a stop, so the tool
    // can wait for its end as usual.
    ASSERT_EQ(tool({"stop", "zqprobe", "145"}, errors), 0) << errors;
    EXPECT_FALSE(query().running);
    // No polling here: the stop has waited for the process to end, so its log is complete.
    EXPECT_NE(log().find("control 145\n"), std::string::npos);
}

TEST_F(ServiceUserControl, StopRefusedByARunningReport) {
    int exitCode = 0;
    ASSERT_EQ(start({"refuse-stop"}, exitCode), 0);
    // The probe answers the stop by reporting running again, and the manager takes that as a
    // refusal.
    EXPECT_EQ(win::stopService("zqprobe", 30000), win::kErrorServiceCannotAcceptControl);
    EXPECT_TRUE(query().running);
    // The probe refuses only the stop control. Shutdown gets past that and also leaves nothing
    // running for TearDown.
    EXPECT_EQ(win::stopService("zqprobe", 30000, win::kControlShutdown), 0);
    EXPECT_FALSE(query().running);
}

TEST_F(ServiceUserControl, InstalledServiceRunsItsDefinition) {
    std::string errors;
    // Everything after the program belongs to the definition, so "--flag" is not read as an option
    // of the tool.
    ASSERT_EQ(tool({"install", "zqprobe", ZQ_SERVICE_PROBE, "--flag", "a b"}, errors), 0) << errors;
    EXPECT_TRUE(query().installed);
    // For an installed service the arguments after the name are all start parameters, so "NOMSG"
    // is not taken for a program.
    ASSERT_EQ(tool({"start", "zqprobe", "NOMSG", "SN"}, errors), 0) << errors;
    // Polled because the start returns when the service reports running, which comes before the
    // probe writes its "work" line.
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
    // The process id that another program reads from the tool must be the one the manager gives in
    // this process.
    EXPECT_EQ(running, query().pid);
    ASSERT_EQ(tool({"stop", "zqprobe"}, errors), 0) << errors;
    ASSERT_EQ(tool({"remove", "zqprobe"}, errors), 0) << errors;
    // With the definition removed and no program given, nothing is left to start.
    EXPECT_EQ(tool({"start", "zqprobe"}, errors), kExitFailure);
    int code = 0;
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, win::kErrorServiceDoesNotExist);
    // The control is parsed before the service is looked up, so text that is no number gives the
    // usage status even though zqprobe is no longer installed.
    EXPECT_EQ(tool({"control", "zqprobe", "x"}, errors), kExitUsage);
}

}  // namespace

namespace {

// Services installed by definition, kept in the registry: create, read,
// remove, their start under any name, their dependencies at start and stop,
// and the automatic start.
class ServiceInstallManager : public ServiceManager {
protected:
    // A definition that differs between tests only in its dependencies and start type. The
    // argument "a b" holds a blank, so the command line has to quote it to keep it whole.
    static win::ServiceDefinition probe(std::vector<std::string> dependencies = {}, bool autoStart = false) {
        return {.displayName = "Probe service",
                .commandLine = win::joinCommandLine({ZQ_SERVICE_PROBE, "--flag", "a b"}),
                .autoStart = autoStart,
                .dependencies = std::move(dependencies)};
    }
    // A failed query also gives false, so a false result does not by itself show that the service
    // exists.
    static bool running(const std::string& name) {
        win::ServiceQuery q;
        return win::queryService(name, q) == 0 && q.running;
    }
    std::string logOf(const std::string& file) const {
        std::ifstream in(folder_ / file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(ServiceInstallManager, DefinitionsLiveInTheRegistryAsTheSystemKeepsThem) {
    // Neither dependency is installed. Creating the service accepts that; a missing one counts
    // only at the start, as the "Orphan" case below shows.
    win::ServiceDefinition definition = probe({"KVTDWLogger", "Other Service"}, true);
    ASSERT_EQ(win::createService("XTServer at SAMPLE", definition), 0);
    zqwin::RegistryKey key;
    ASSERT_EQ(key.open(u"SYSTEM\\CurrentControlSet\\Services\\XTServer at SAMPLE"), 0);
    const struct {
        const char16_t* value;
        zqwin::RegType type;
    } values[] = {{u"DisplayName", zqwin::RegType::String},      {u"ImagePath", zqwin::RegType::ExpandString},
                  {u"Start", zqwin::RegType::Dword},             {u"Type", zqwin::RegType::Dword},
                  {u"DependOnService", zqwin::RegType::MultiString}, {u"ObjectName", zqwin::RegType::String},
                  {u"ErrorControl", zqwin::RegType::Dword}};
    for (const auto& v : values) {
        zqwin::RegType type{};
        std::size_t size = 0;
        // Null data asks for the type and size alone, so one loop can check values of every type.
        EXPECT_EQ(key.queryValue(v.value, &type, nullptr, &size), 0);
        EXPECT_EQ(type, v.type);
    }
    std::uint32_t start = 0;
    // Goes in as the room available in bytes, so it must be set before the call.
    std::size_t size = sizeof start;
    ASSERT_EQ(key.queryValue(u"Start", nullptr, &start, &size), 0);
    EXPECT_EQ(start, win::kStartAutomatic);

    win::ServiceDefinition back;
    ASSERT_EQ(win::readServiceDefinition("xtserver AT sample", back), 0);  // names in any letter case
    EXPECT_EQ(back, definition);
    // Created once; a second create changes nothing.
    EXPECT_EQ(win::createService("XTServer at SAMPLE", probe()), win::kErrorServiceExists);
    ASSERT_EQ(win::readServiceDefinition("XTServer at SAMPLE", back), 0);
    EXPECT_EQ(back, definition);
    ASSERT_EQ(win::createService("Another", probe()), 0);
    std::vector<std::string> names;
    ASSERT_EQ(win::listServices(names), 0);
    // "Another" was created last but is listed first, so the list is not in the order of creation,
    // and the names keep the letter case they were created with.
    EXPECT_EQ(names, (std::vector<std::string>{"Another", "XTServer at SAMPLE"}));

    // A command line of blanks names no program to run.
    EXPECT_EQ(win::createService("Empty", {.commandLine = "  "}), EINVAL);
    ASSERT_EQ(win::removeService("XTServer at SAMPLE"), 0);
    EXPECT_EQ(win::removeService("XTServer at SAMPLE"), win::kErrorServiceDoesNotExist);
    EXPECT_EQ(win::readServiceDefinition("XTServer at SAMPLE", back), win::kErrorServiceDoesNotExist);
    // The removal has to take the key itself, not just its values.
    EXPECT_EQ(key.open(u"SYSTEM\\CurrentControlSet\\Services\\XTServer at SAMPLE"), zqwin::kErrorFileNotFound);
    int exitCode = 0;
    EXPECT_EQ(win::startInstalledService("XTServer at SAMPLE", {}, 1000, exitCode), win::kErrorServiceDoesNotExist);
}

TEST_F(ServiceInstallManager, AProgramOfItsOwnRunsItsServiceUnderTheInstalledName) {
    ASSERT_EQ(win::createService("Other Name", probe()), 0);
    int exitCode = 0;
    // The probe's own service table says "zqprobe". An installed service still starts, because a
    // program with a single service runs it under the installed name.
    ASSERT_EQ(win::startInstalledService("Other Name", {"p1"}, 30000, exitCode), 0) << exitCode;
    EXPECT_TRUE(running("other name"));
    ASSERT_EQ(win::stopService("Other Name", 30000), 0);
    const std::string text = logOf("other name.log");
    EXPECT_NE(text.find("program --flag a b\n"), std::string::npos) << text;
    // The service's main function gets the installed name as its first argument, which with "p1"
    // makes the count 2.
    EXPECT_NE(text.find("work 2 Other Name p1\n"), std::string::npos) << text;
    // Started as a program of no definition, the name must be the table's.
    EXPECT_EQ(win::startService("Other Name", ZQ_SERVICE_PROBE, {}, 30000, exitCode), win::kErrorProcessAborted);
    // The dispatcher finds no table entry for "Other Name" and the program ends with that error,
    // which arrives as the exit code of the aborted start.
    EXPECT_EQ(exitCode, win::kErrorFailedServiceControllerConnect);
}

TEST_F(ServiceInstallManager, DependenciesStartFirstAndHoldTheirStop) {
    ASSERT_EQ(win::createService("Base", probe()), 0);
    // "base" is written in lower case on purpose: dependencies find their service in any letter
    // case.
    ASSERT_EQ(win::createService("Top", probe({"base"})), 0);
    int exitCode = 0;
    ASSERT_EQ(win::startInstalledService("Top", {}, 30000, exitCode), 0);
    EXPECT_TRUE(running("Base"));
    EXPECT_TRUE(running("Top"));
    // The refusal must leave the base running, since the top still needs it.
    EXPECT_EQ(win::stopService("Base", 30000), win::kErrorDependentServicesRunning);
    EXPECT_TRUE(running("Base"));
    ASSERT_EQ(win::stopService("Top", 30000), 0);
    ASSERT_EQ(win::stopService("Base", 30000), 0);
    // A dependency that runs already is left running.
    ASSERT_EQ(win::startInstalledService("Base", {}, 30000, exitCode), 0);
    const int basePid = [] {
        win::ServiceQuery q;
        win::queryService("Base", q);
        return q.pid;
    }();
    ASSERT_EQ(win::startInstalledService("Top", {}, 30000, exitCode), 0);
    win::ServiceQuery q;
    ASSERT_EQ(win::queryService("Base", q), 0);
    // The same process id shows that the base was neither restarted nor started twice.
    EXPECT_EQ(q.pid, basePid);

    // Missing, failing and circular dependencies start nothing of the service.
    ASSERT_EQ(win::createService("Orphan", probe({"Missing"})), 0);
    // A program that ends at once without reporting running, so any start that depends on it must
    // fail.
    ASSERT_EQ(win::createService("Failing", {.commandLine = "/bin/false"}), 0);
    ASSERT_EQ(win::createService("OnFailing", probe({"Failing"})), 0);
    ASSERT_EQ(win::createService("Loop A", probe({"Loop B"})), 0);
    ASSERT_EQ(win::createService("Loop B", probe({"Loop A"})), 0);
    const struct {
        const char* name;
        int error;
    } cases[] = {{"Orphan", win::kErrorServiceDependencyDeleted},
                 {"OnFailing", win::kErrorServiceDependencyFail},
                 {"Loop A", win::kErrorCircularDependency}};
    for (const auto& c : cases) {
        EXPECT_EQ(win::startInstalledService(c.name, {}, 30000, exitCode), c.error) << c.name;
        EXPECT_FALSE(running(c.name)) << c.name;
    }
    // The circle must be found before anything starts: neither of the two services may be left
    // running.
    EXPECT_FALSE(running("Loop B"));
}

TEST_F(ServiceInstallManager, TheCommandLineInstallsListsAndStartsTheAutomaticOnes) {
    std::string errors;
    ASSERT_EQ(tool({"install", "Auto Base", "--auto", ZQ_SERVICE_PROBE}, errors), 0) << errors;
    // The options end at the first argument that does not begin with "--", which is the program;
    // "x y" is then its argument.
    ASSERT_EQ(tool({"install", "Auto Top", "--auto", "--display", "The top", "--depend", "Auto Base",
                    ZQ_SERVICE_PROBE, "x y"},
                   errors),
              0)
        << errors;
    ASSERT_EQ(tool({"install", "On Demand", ZQ_SERVICE_PROBE}, errors), 0) << errors;
    EXPECT_EQ(tool({"install", "On Demand", ZQ_SERVICE_PROBE}, errors), kExitFailure);
    int code = 0;
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, win::kErrorServiceExists);
    win::ServiceDefinition top;
    ASSERT_EQ(win::readServiceDefinition("Auto Top", top), 0);
    EXPECT_EQ(top.displayName, "The top");
    EXPECT_EQ(top.dependencies, std::vector<std::string>{"Auto Base"});
    // Splitting the stored line must give back two parts; without quoting, "x y" would come back
    // as two arguments and make three.
    EXPECT_EQ(win::splitCommandLine(top.commandLine), (std::vector<std::string>{ZQ_SERVICE_PROBE, "x y"}));

    ASSERT_EQ(tool({"start-auto"}, errors), 0) << errors;
    EXPECT_TRUE(running("Auto Base"));
    EXPECT_TRUE(running("Auto Top"));
    // Installed without "--auto", so start-auto has to pass over it.
    EXPECT_FALSE(running("On Demand"));
    EXPECT_EQ(tool({"stop", "Auto Base"}, errors), kExitFailure);
    ASSERT_TRUE(lastExitCode(errors, code));
    EXPECT_EQ(code, win::kErrorDependentServicesRunning);

    const std::string out = (folder_ / "list.out").string();
    win::ChildOptions options;
    options.output = win::ChildStream::file(out, O_WRONLY | O_CREAT | O_TRUNC);
    int error = 0;
    const pid_t pid = win::spawnChild({ZQ_SERVICE_TOOL, "list"}, options, error);
    ASSERT_GT(pid, 0);
    waitpid(pid, nullptr, 0);
    const std::string listed = logOf("list.out");
    // Compared only up to the state, because the process id that follows differs from run to run.
    EXPECT_NE(listed.find("Auto Base: running"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Auto Top: running"), std::string::npos) << listed;
    EXPECT_NE(listed.find("On Demand: stopped"), std::string::npos) << listed;
}

}  // namespace
