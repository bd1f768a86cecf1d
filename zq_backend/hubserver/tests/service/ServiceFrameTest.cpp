// The service-program frame in this process: a program of the test's own
// plugs recording steps into the start-up sequence and runs it on a fresh
// control database, in the console form and as a service of the service
// manager (its controls handed to the shell's handler directly).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ControlDatabase.h"
#include "ScratchFolder.h"
#include "ServiceProgram.h"
#include "ZQConfiguration.h"
#include "ZQIniFile.h"
#include "ZQOdbc.h"
#include "ZQOdbcConnect.h"
#include "configurationtable.h"
#include "loopbackports.h"
#include "failure.h"
#include "servicecontrol.h"
#include "zqcodes.h"

namespace {

using namespace std::chrono_literals;

// The same name is the service name given to the base class, the queue entry and the key of the
// services-file line that SetUp writes. They have to agree, or the start ends at the port lookup
// as in the case without an entry.
constexpr const char* kEntry = "zqframetest";

// A service program that records its steps. Its work waits for the stop
// and ends with kWorkCode.
class RecordingProgram : public ServiceProgram {
public:
    // Differs from the 0 of a start that was stopped early and from the stop code 5007, so a test
    // can tell which of them run or serve returned.
    static constexpr std::uint32_t kWorkCode = 7;

    RecordingProgram() : ServiceProgram(kEntry) {}

    // Returns a copy taken under the lock, because the thread that runs the sequence may still
    // append steps while a test looks at them.
    std::vector<std::string> steps() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return steps_;
    }
    // Waits until the step is recorded; false after 30 s.
    bool awaitStep(const std::string& step) const {
        // The predicate is tested before the first sleep, so a step recorded before the call is
        // found at once. A unique_lock is needed because the wait releases the mutex while it
        // sleeps.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return std::find(steps_.begin(), steps_.end(), step) != steps_.end(); });
    }

    // Handed out by reference through parameters(), so the frame can complete it after
    // readArguments: a password from the environment turns up here although the argument was
    // empty.
    ServiceParameters given;
    Tries tries{.count = 3, .pauseMs = 10};
    // A default ZQRC is a success and lets the start go on. Tests put a failure here to end the
    // start at the claim, after the configuration was read and before any work.
    ZQRC claimResult;
    std::vector<std::string> arguments;
    std::vector<std::string> consoleArguments;
    ZQRC notService;
    std::uint32_t stopCodeValue = 0;
    // Written without the lock, so it is read only once the run has ended, on the same thread or
    // after the future was ready.
    std::vector<std::string> failures;

    std::uint32_t stopCode() const override { return stopCodeValue; }
    // The step is recorded before the base class sets off the stop. The other way round the run
    // could end first and "finish" could land after "serviceStopped", which a test expects as the
    // last step. Without the base call the loop in work would not end.
    void finish() override {
        record("finish");
        ServiceProgram::finish();
    }

protected:
    void readArguments(const std::vector<std::string>& args) override;
    ServiceParameters& parameters() override { return given; }
    bool openLogFile() override { return record("openLogFile"); }
    // record returns true, so the base class's own step runs after the recording and its result
    // decides whether the start goes on.
    bool prepare() override { return record("prepare") && ServiceProgram::prepare(); }
    Tries configurationTries() const override { return tries; }
    void configurationTry(int attempt) override { record("try " + std::to_string(attempt)); }
    bool configured() override { return record("configured"); }
    bool openEventLog() override { return record("openEventLog") && ServiceProgram::openEventLog(); }
    ZQSTRING queueEntry() const override { return kEntry; }
    // The error point is set on success too, and the tests see it only when claimResult is a
    // failure. It is a string literal, so the pointer stays valid after the return.
    ZQRC claim(const char*& errorPoint) override {
        record("claim");
        errorPoint = "claim of the test";
        return claimResult;
    }
    bool ready() override { return record("ready"); }
    std::uint32_t work() override {
        record("work");
        // stopWithin returns false when its 60 s pass without a stop, and the loop then waits
        // again. The work therefore ends at a stop and not after a time.
        while (!stopWithin(60000)) {
        }
        return kWorkCode;
    }
    // Keeps point and code as one text, such as "claim of the test 5004", and returns the bare
    // code. The tests compare the two to see that run passes this result on.
    std::uint32_t startFailed(const char* errorPoint, const ZQRC& rc) override {
        failures.push_back(std::string(errorPoint) + " " + std::to_string(rc.GetCode()));
        return static_cast<std::uint32_t>(rc.GetCode());
    }
    void checkConsole(const std::vector<std::string>& args) override {
        record("checkConsole");
        consoleArguments = args;
    }
    // Adding 1000 makes the result differ from the run's code, so a test can see that serve
    // returns what this hook made of it: 2009 becomes 3009.
    int consoleEnded(std::uint32_t code, const ZQRC& dispatcher) override {
        record("consoleEnded");
        notService = dispatcher;
        return static_cast<int>(code) + 1000;
    }
    void serviceStopped() override { record("serviceStopped"); }

private:
    // The inner block releases the mutex before the notification, so a woken awaitStep does not
    // run into a lock still held here. The constant true lets a step return the call directly as
    // its own success.
    bool record(const std::string& step) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            steps_.push_back(step);
        }
        changed_.notify_all();
        return true;
    }

    // Mutable, like the condition variable, because the const readers steps and awaitStep have to
    // lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> steps_;
};

std::string upper(std::string text) {
    // The cast to unsigned char is required: toupper is undefined for a negative char value other
    // than EOF, which a byte above 127 can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A start-argument block over texts, which must outlive it.
tThreadArgs argumentBlock(std::vector<std::string>& texts) {
    tThreadArgs block;
    // The count is the full number of texts even when there are more of them than slots. With 14
    // texts argc is 14, while the loop below stops after kMaxArgs pointers and so stays inside
    // argv.
    block.argc = static_cast<int>(texts.size());
    for (std::size_t i = 0; i < texts.size() && i < tThreadArgs::kMaxArgs; ++i) block.argv[i] = texts[i].data();
    return block;
}

// A variable of the environment set while it lives.
class ScopedVariable {
public:
    // The 1 replaces a value that is already set. The name is kept as a pointer, not copied, so it
    // must outlive the object; the tests pass literals.
    ScopedVariable(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    // Removes the variable and does not bring back an earlier value. That the program has removed
    // it in the meantime does no harm, since unsetenv accepts a name that is not set.
    ~ScopedVariable() { unsetenv(name_); }
    // A copy would remove the variable when it dies, while the original still stands for it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

class ServiceFrame : public testing::Test {
protected:
    void SetUp() override {
        // A port of its own for the test, written into the services file as a line such as
        // "zqframetest 50123/tcp". The tests later ask this port whether the program's queue is
        // listening.
        port_ = zqtest::freePort();
        setenv("ZQS_LOGGING", folder_.folder("log").c_str(), 1);
        const std::string services = std::string(kEntry) + " " + std::to_string(port_) + "/tcp\n";
        setenv("ZQS_SERVICES", folder_.write("services.txt", services).c_str(), 1);
        ZQOdbcConnect& setup = ZQOdbc::getEnv()->connections.open();
        ASSERT_EQ(db_.connect(setup), 0);
        ASSERT_EQ(createConfigurationTable(setup, db_.prefix()), 0);
        // Without the commit the new table would stay inside this connection's transaction, and
        // the program, which connects for itself, could not count on finding it.
        ASSERT_EQ(setup.commit(), 0);
        EXPECT_TRUE(ZQOdbc::getEnv()->connections.release(setup));
    }
    void TearDown() override {
        // The configuration belongs to the process and not to the fixture, so it is ended and
        // reset here; otherwise the next test would start with this test's database.
        ZQConfiguration::terminate();
        ZQConfiguration::resetForTests();
        for (const char* v : {"ZQS_LOGGING", "ZQS_SERVICES"}) unsetenv(v);
    }
    // The console arguments of the test's database with the password given.
    std::vector<std::string> arguments(const std::string& password) const {
        // Index 0 is the program's name and index 1 the data source, which tests overwrite with
        // "NOSUCHDSN" to make the configuration fail. Five elements is also the least that
        // readArguments takes parameters from.
        return {"frametest", db_.dataSource().toAscii(), db_.prefix().toAscii(), db_.userId().toAscii(), password};
    }
    // Runs the sequence with the arguments on a thread of its own.
    std::future<std::uint32_t> runAsync(RecordingProgram& program, std::vector<std::string>& texts) {
        // The async policy is needed: a deferred call would not start before get, and awaitStep
        // would wait in vain. Program and texts are captured by reference and must outlive the
        // future, while the block lives on the new thread for as long as run uses it.
        return std::async(std::launch::async, [&program, &texts] {
            const tThreadArgs block = argumentBlock(texts);
            return program.run(block);
        });
    }

    zqtest::ScratchFolder folder_{"zqframe"};
    zqtest::ControlDatabase db_;
    unsigned port_ = 0;
};

// The program's arguments: database, qualifier, user id and password after
// its name; none at all, the registry.
void RecordingProgram::readArguments(const std::vector<std::string>& args) {
    record(console() ? "console arguments" : "service arguments");
    arguments = args;
    // Starts from empty parameters, so a list of two to four arguments leaves them empty and does
    // not count as a registry start either: fromRegistry is true for a size of 0 or 1 only.
    given = ServiceParameters();
    given.fromRegistry = args.size() <= 1;
    if (args.size() < 5) return;
    given.database = args[1];
    given.qualifier = args[2];
    given.userId = args[3];
    given.password = args[4];
}

TEST_F(ServiceFrame, TheStepsRunInTheirOrderAndTheWorkRunsUntilAStop) {
    RecordingProgram program;
    std::vector<std::string> texts = arguments(db_.password().toAscii());
    auto ran = runAsync(program, texts);
    ASSERT_TRUE(program.awaitStep("work")) << "the start did not get through";
    // The whole list is compared, so an extra, missing or swapped step fails the test. "try 1"
    // stands alone because the database answers at the first try.
    EXPECT_EQ(program.steps(), (std::vector<std::string>{"service arguments", "openLogFile", "prepare", "try 1",
                                                         "configured", "openEventLog", "claim", "ready", "work"}));
    EXPECT_TRUE(zqtest::listening(port_)) << "the queue listens on the port of the services-file entry";
    EXPECT_NE(program.resolver(), nullptr);
    // A wait of 0 ms only asks: the work is still in its loop. The same question after finish must
    // be answered with true.
    EXPECT_FALSE(program.awaitWorkEnd(0ms));

    program.finish();
    ASSERT_EQ(ran.wait_for(30s), std::future_status::ready) << "the work did not end at the stop";
    EXPECT_EQ(ran.get(), RecordingProgram::kWorkCode);
    EXPECT_TRUE(program.awaitWorkEnd(0ms));
    EXPECT_TRUE(program.failures.empty());
}

// A failed step hands its error point and code to startFailed, whose result
// run returns; nothing after it runs.
TEST_F(ServiceFrame, AFailedStepEndsTheStartWithItsPointAndCode) {
    // Each case changes a program or its arguments just before the run. The last step shows how
    // far the start came: "try 3" is the last of the default three tries, and a missing port is
    // noticed after openEventLog but before claim.
    const struct {
        const char* name;
        std::function<void(RecordingProgram&, std::vector<std::string>&)> arrange;
        const char* failure;
        const char* lastStep;
    } cases[] = {
        {"unknown data source", [](RecordingProgram&, std::vector<std::string>& t) { t[1] = "NOSUCHDSN"; },
         "ZQConfiguration::init 2009", "try 3"},
        {"refused claim",
         [](RecordingProgram& p, std::vector<std::string>&) {
             p.claimResult = makeFailure({.code = 5004, .method = "claim"});
         },
         "claim of the test 5004", "claim"},
        {"no services-file entry",
         [](RecordingProgram&, std::vector<std::string>&) { setenv("ZQS_SERVICES", "/nonexistent/services", 1); },
         "GetPortByName 6115", "openEventLog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new program per case, so that steps and failures hold this case's records alone. The
        // case that redirects $ZQS_SERVICES comes last, because nothing restores the variable
        // before TearDown.
        RecordingProgram program;
        std::vector<std::string> texts = arguments(db_.password().toAscii());
        c.arrange(program, texts);
        const tThreadArgs block = argumentBlock(texts);
        const std::uint32_t code = program.run(block);
        ASSERT_EQ(program.failures.size(), 1u);
        EXPECT_EQ(program.failures[0], c.failure);
        // rfind takes the last blank, so the code is cut out correctly although the point may
        // contain blanks itself: "claim of the test 5004" gives "5004".
        EXPECT_EQ(std::to_string(code), program.failures[0].substr(program.failures[0].rfind(' ') + 1));
        EXPECT_EQ(program.steps().back(), c.lastStep);
        // Holds for the refused claim as well, which comes after the port was looked up: a failed
        // start leaves nobody listening.
        EXPECT_FALSE(zqtest::listening(port_));
        // The refused claim got past the configuration, so it is ended here and the next case has
        // to initialise it again.
        ZQConfiguration::terminate();
    }
}

// A stop while the configuration is tried ends the start quietly: no
// failure, no further try, 0.
TEST_F(ServiceFrame, AStopDuringTheConfigurationTriesEndsTheStartWithoutAFailure) {
    RecordingProgram program;
    // The pauses alone would last about 20 s (1000 times 20 ms), so the start is still among its
    // tries when the stop comes after the second one.
    program.tries = {.count = 1000, .pauseMs = 20};
    std::vector<std::string> texts = arguments("");
    texts[1] = "NOSUCHDSN";
    auto ran = runAsync(program, texts);
    ASSERT_TRUE(program.awaitStep("try 2"));
    program.finish();
    ASSERT_EQ(ran.wait_for(30s), std::future_status::ready);
    // The last try's 2009 is not returned: a stop counts as a quiet end and startFailed is not
    // asked.
    EXPECT_EQ(ran.get(), 0u);
    EXPECT_TRUE(program.failures.empty());
    const std::vector<std::string> steps = program.steps();
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "configured"), steps.end()) << "nothing ran after the tries";
}

TEST_F(ServiceFrame, TryRepeatedlyEndsAtTheFirstSuccessOrWhenTheTriesRunOut) {
    RecordingProgram program;
    int calls = 0;
    // Fails at calls 1 and 2 and succeeds from call 3 on. It also checks that the attempts are
    // numbered from 1 without gaps, which is why calls is set back to 0 before each use.
    const auto failTwice = [&calls](int attempt) {
        ++calls;
        EXPECT_EQ(attempt, calls);
        return calls < 3 ? makeFailure({.code = 7100, .method = "t"}) : ZQRC();
    };
    ServiceProgram::Tried tried = program.tryRepeatedly({.count = 5, .pauseMs = 1}, failTwice);
    EXPECT_EQ(tried.rc, 0);
    EXPECT_EQ(calls, 3);

    calls = 0;
    // Two tries are one too few for failTwice, so the last failure comes back, and stopped stays
    // false because the tries simply ran out.
    tried = program.tryRepeatedly({.count = 2, .pauseMs = 1}, failTwice);
    EXPECT_EQ(tried.rc, 7100);
    EXPECT_FALSE(tried.stopped);
    EXPECT_EQ(calls, 2);

    calls = 0;
    // The stop is set before the call, yet one try is still made; the 60 s pause after it then
    // ends at once. The program stays stopped from here on, so this part has to be the last.
    program.finish();
    tried = program.tryRepeatedly({.count = 5, .pauseMs = 60000}, failTwice);
    EXPECT_TRUE(tried.stopped) << "the pause ends at the stop";
    EXPECT_EQ(tried.rc, 7100);
    EXPECT_EQ(calls, 1);
}

// Where the connection's parameters come from: the arguments, the password
// from the environment when none is given (the variable is discarded
// whichever gave it), the registry when no argument is given.
TEST_F(ServiceFrame, TheParametersComeFromTheArgumentsTheEnvironmentOrTheRegistry) {
    // When the database has no password a non-empty text is used, because an empty one could not
    // be told from a password that was not given.
    const std::string password = db_.password().empty() ? "frame-secret" : db_.password().toAscii();
    {
        SCOPED_TRACE("password from $ZQ_PASSWORD");
        ScopedVariable variable("ZQ_PASSWORD", password);
        RecordingProgram program;
        program.claimResult = makeFailure({.code = 5004, .method = "claim"});  // ends the start there
        // The empty password is still a fifth argument, so readArguments takes the database,
        // qualifier and user id from the list and leaves just the password open.
        std::vector<std::string> texts = arguments("");
        const tThreadArgs block = argumentBlock(texts);
        (void)program.run(block);
        EXPECT_EQ(program.given.password, ZQSTRING(password));
        EXPECT_EQ(std::getenv("ZQ_PASSWORD"), nullptr);
        EXPECT_EQ(program.steps().back(), "claim") << "connected with it";
        ZQConfiguration::terminate();
    }
    {
        SCOPED_TRACE("given password; the variable discarded all the same");
        ScopedVariable variable("ZQ_PASSWORD", "not this one");
        RecordingProgram program;
        // One try without a pause is enough here: the unknown data source ends the start, and the
        // test looks at where the password came from, not at a connection.
        program.tries = {.count = 1, .pauseMs = 0};
        std::vector<std::string> texts = arguments("given");
        texts[1] = "NOSUCHDSN";
        const tThreadArgs block = argumentBlock(texts);
        (void)program.run(block);
        EXPECT_EQ(program.given.password, ZQSTRING("given"));
        EXPECT_EQ(std::getenv("ZQ_PASSWORD"), nullptr);
    }
    {
        SCOPED_TRACE("no argument: the registry");
        ZQIniFile ini;
        ini.DatabaseName = db_.dataSource();
        ini.Qualifier = db_.prefix();
        ini.Userid = db_.userId();
        ini.Password = password;
        ASSERT_EQ(ini.Write(), 0);
        RecordingProgram program;
        program.claimResult = makeFailure({.code = 5004, .method = "claim"});
        // The program's name alone makes readArguments set fromRegistry, so the values checked
        // below can only have come from what ini wrote.
        std::vector<std::string> texts = {"frametest"};
        const tThreadArgs block = argumentBlock(texts);
        (void)program.run(block);
        EXPECT_EQ(program.given.database, db_.dataSource());
        // The registry keeps the qualifier in capitals.
        EXPECT_EQ(upper(program.given.qualifier.toAscii()), upper(db_.prefix().toAscii()));
        EXPECT_EQ(program.given.password, ZQSTRING(password));
        EXPECT_EQ(program.steps().back(), "claim") << "connected with them";
    }
}

// Not started by the service manager: the console form checks the
// arguments and runs the sequence on the calling thread.
TEST_F(ServiceFrame, TheConsoleFormRunsOnTheCallingThreadWithAllItsArguments) {
    // Without the variable the dispatcher answers that this is no service, and serve takes the
    // console form.
    unsetenv("ZQ_SERVICE_NAME");
    RecordingProgram program;
    program.tries = {.count = 1, .pauseMs = 0};
    std::vector<std::string> texts = arguments("p");
    texts[1] = "NOSUCHDSN";
    std::vector<char*> argv;
    // The pointers lead into texts, which must not grow or be reassigned until serve has returned.
    for (std::string& t : texts) argv.push_back(t.data());
    const int code = program.serve(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(code, 2009 + 1000) << "what consoleEnded made of the run's code";
    EXPECT_EQ(program.notService, zqcode::kNotService);
    EXPECT_TRUE(program.console());
    EXPECT_EQ(program.consoleArguments, texts);
    EXPECT_EQ(program.arguments, texts);
    const std::vector<std::string> steps = program.steps();
    EXPECT_EQ(steps.front(), "checkConsole");
    EXPECT_EQ(steps[1], "console arguments");
    EXPECT_EQ(steps.back(), "consoleEnded");
}

// Started by the service manager: a stop control lets the program finish,
// the service reports stopped with its stop code, and serve returns that
// code after serviceStopped.
TEST_F(ServiceFrame, AServiceStopFinishesTheProgramAndReportsItsStopCode) {
    const std::string services = folder_.folder("services");
    ScopedVariable name("ZQ_SERVICE_NAME", kEntry);
    ScopedVariable dir("ZQ_SERVICE_DIR", services);
    int error = 0;
    const std::vector<std::string> all = arguments(db_.password().toAscii());
    // Drops the program's name, so four of the five elements go into the file. The service puts
    // its own name in front again, and the program sees five.
    const std::vector<std::string> parameters(all.begin() + 1, all.end());
    // Written before serve is called, because the start takes its parameters from this file.
    ASSERT_TRUE(win::writeArgumentFile(win::serviceFile(services, kEntry, ".args"), parameters, error));
    RecordingProgram program;
    program.stopCodeValue = 5007;
    // A writable array, since argv takes char* and a string literal does not convert to it.
    char programName[] = "frametest";
    char* argv[] = {programName};
    auto served = std::async(std::launch::async, [&program, &argv] { return program.serve(1, argv); });
    ASSERT_TRUE(program.awaitStep("work")) << "the work did not start";
    EXPECT_FALSE(program.console());
    EXPECT_EQ(program.arguments.size(), 5u) << "the service name and the four start parameters";

    // Called on the test's thread, while serve is still blocked on the other one.
    ZQNTService::handleServiceEvent(win::kControlStop);
    ASSERT_EQ(served.wait_for(30s), std::future_status::ready);
    // The stop code is returned and not the 7 of the work, although the work ended as well.
    EXPECT_EQ(served.get(), 5007);
    EXPECT_TRUE(program.awaitWorkEnd(30s));
    const std::vector<std::string> steps = program.steps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "finish"), steps.end());
    EXPECT_EQ(steps.back(), "serviceStopped");
    win::StatusRecord record;
    ASSERT_TRUE(win::readStatusFile(win::serviceFile(services, kEntry, ".status"), record));
    EXPECT_EQ(record.status.currentState, win::kServiceStopped);
    EXPECT_EQ(record.status.win32ExitCode, 5007u);
}

TEST(ServiceFrameStop, AWaitEndsAtTheStopAndAfterItAtOnce) {
    StopEvent stop;
    EXPECT_FALSE(stop.within(1));
    // The wait of 60 s is longer than the 30 s the test allows, so a wait that missed the stop
    // fails the test and cannot pass by running out.
    auto waited = std::async(std::launch::async, [&stop] { return stop.within(60000); });
    // Gives the other thread time to enter its wait. Should it come later, the result is the same,
    // because the event stays set until reset.
    std::this_thread::sleep_for(20ms);
    stop.set();
    ASSERT_EQ(waited.wait_for(30s), std::future_status::ready) << "the wait did not end at the stop";
    EXPECT_TRUE(waited.get());
    EXPECT_TRUE(stop.isSet());
    EXPECT_TRUE(stop.within(60000));
    stop.reset();
    EXPECT_FALSE(stop.within(1));
}

}  // namespace
