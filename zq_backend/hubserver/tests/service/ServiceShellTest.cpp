// The service shell in this process: the dispatcher runs it as the service
// manager would (the environment names the service), and the controls are
// handed to its handler directly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "ZQNTService.h"
#include "servicecontrol.h"

namespace {

// What the work routine saw; it waits until released.
struct WorkRecord {
    // Guards the fields below: the work routine fills them on the service's thread while the
    // test's thread waits for started.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    int argc = 0;
    // Holds one text for each slot of the argument block, not for each argument, so its size is
    // kMaxArgs whatever argc says.
    std::vector<std::string> argv;
};
// The work routine is a plain function that receives nothing but the start arguments, so it
// reaches the running test's record through this pointer. SetUp sets it and TearDown clears it.
WorkRecord* gRecord = nullptr;

std::uint32_t recordWork(void* argument) {
    const auto* args = static_cast<const tThreadArgs*>(argument);
    std::lock_guard<std::mutex> lock(gRecord->mutex);
    gRecord->argc = args->argc;
    // Goes over the slots and not up to argc, which can be larger than their number. An empty slot
    // is kept as "<null>", because a std::string must not be built from a null pointer.
    for (const char* a : args->argv) gRecord->argv.push_back(a ? a : "<null>");
    // Set last and under the lock, so whoever sees started also sees the complete arguments.
    gRecord->started = true;
    gRecord->changed.notify_all();
    return 0;
}

class ServiceShell : public testing::Test {
protected:
    void SetUp() override {
        gRecord = &record_;
        // A name left in the environment could turn a console start into a managed one.
        unsetenv("ZQ_SERVICE_NAME");
    }
    void TearDown() override {
        unsetenv("ZQ_SERVICE_NAME");
        unsetenv("ZQ_SERVICE_DIR");
        gRecord = nullptr;
    }
    // Runs start on a thread of its own as a managed service would.
    std::future<ZQRC> startManaged(ZQNTService& service, const std::vector<std::string>& parameters) {
        // Written in other letter case than the "zqshelltest" of the shells and the files; the
        // start is expected to take it for the same service.
        setenv("ZQ_SERVICE_NAME", "ZQShellTest", 1);
        setenv("ZQ_SERVICE_DIR", folder_.c_str(), 1);
        int error = 0;
        EXPECT_TRUE(win::writeArgumentFile(file(".args"), parameters, error));
        // start returns only when the service has ended, hence the thread of its own; the future
        // lets a test ask whether it is still running. The service is captured by reference and
        // must outlive the future.
        return std::async(std::launch::async, [&service] { return service.start(); });
    }
    void awaitWork() {
        std::unique_lock<std::mutex> lock(record_.mutex);
        // After this wait the tests read record_ without the lock, since the routine writes
        // nothing more once started is set.
        ASSERT_TRUE(record_.changed.wait_for(lock, std::chrono::seconds(30), [this] { return record_.started; }));
    }
    // The status file is the manager's only notice of a report: looked at
    // until it shows the state.
    bool awaitState(std::uint32_t state) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            win::StatusRecord r;
            // A file that is missing or cannot be read yet counts as "not this state yet". The
            // look comes before the deadline check, so even a late caller gets one.
            if (win::readStatusFile(file(".status"), r) && r.status.currentState == state) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string file(const char* suffix) const { return win::serviceFile(folder_, "zqshelltest", suffix); }
    win::ServiceStatus status() const {
        win::StatusRecord r;
        EXPECT_TRUE(win::readStatusFile(file(".status"), r));
        // The service runs inside the test, so the record must carry the test's own process id.
        EXPECT_EQ(r.pid, getpid());
        return r.status;
    }

    const zqtest::ScratchFolder scratch_{"zqsvc"};
    // Initialised from scratch_, which therefore has to be declared before it.
    const std::filesystem::path folder_ = scratch_.path();
    WorkRecord record_;
};

TEST_F(ServiceShell, ConsoleStartAnswers9171AtOnce) {
    ZQNTService service("zqshelltest", ZQNTService::kOwnProcess, recordWork);
    // Called on the test's own thread: a console start must return at once, or the test would hang
    // here.
    const ZQRC rc = service.start();
    EXPECT_EQ(rc, 9171);
    EXPECT_EQ(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(rc.token(0), ZQSTRING("zqshelltest"));
    // Started by the manager for another service is a console start too.
    setenv("ZQ_SERVICE_NAME", "otherservice", 1);
    EXPECT_EQ(service.start(), 9171);
    EXPECT_FALSE(record_.started);
}

TEST_F(ServiceShell, OnlyTheFirstShellIsTheServiceInstance) {
    ZQNTService::handleServiceEvent(win::kControlStop);  // no instance: nothing happens
    // Held by pointer, so that the test can destroy it before its end and look at the instance
    // afterwards.
    auto first = std::make_unique<ZQNTService>("zqshelltest", ZQNTService::kOwnProcess, recordWork);
    {
        ZQNTService second("second", ZQNTService::kOwnProcess, recordWork);
        EXPECT_EQ(ZQNTService::instance(), first.get());
        EXPECT_EQ(second.start(), 9171);  // it has no service table
    }
    // The end of the second shell must not clear the entry of the first.
    EXPECT_EQ(ZQNTService::instance(), first.get());
    first.reset();
    EXPECT_EQ(ZQNTService::instance(), nullptr);
}

TEST_F(ServiceShell, RunsTheWorkRoutineAndStopsOnTheStopControl) {
    ZQNTService service("zqshelltest", ZQNTService::kOwnProcess, recordWork);
    std::future<ZQRC> started = startManaged(service, {"db", "RZT"});
    awaitWork();
    // The service's name comes first and the two parameters follow: "zqshelltest", "db", "RZT".
    EXPECT_EQ(record_.argc, 3);
    EXPECT_EQ(record_.argv[0], "zqshelltest");
    EXPECT_EQ(record_.argv[2], "RZT");
    EXPECT_FALSE(std::filesystem::exists(file(".args")));  // read once and removed
    EXPECT_EQ(std::getenv("ZQ_SERVICE_NAME"), nullptr);    // children do not inherit it
    EXPECT_TRUE(service.isRunning());
    // The work may begin before the running state reaches the file, so the state is waited for
    // before it is checked.
    ASSERT_TRUE(awaitState(win::kServiceRunning));
    const win::ServiceStatus running = status();
    EXPECT_EQ(running.currentState, win::kServiceRunning);
    EXPECT_EQ(running.controlsAccepted, win::kAcceptStop | win::kAcceptShutdown);

    ZQNTService::handleServiceEvent(win::kControlInterrogate);
    // Shutdown is among the accepted controls, but it leaves the service running; the checks below
    // would notice if it stopped like a stop control.
    ZQNTService::handleServiceEvent(win::kControlShutdown);
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(status().currentState, win::kServiceRunning);
    // A wait of 0 ms only asks whether start has returned, without holding up the test.
    EXPECT_EQ(started.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    ZQNTService::handleServiceEvent(win::kControlStop);
    ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(started.get(), 0);
    EXPECT_FALSE(service.isRunning());
    const win::ServiceStatus stopped = status();
    EXPECT_EQ(stopped.currentState, win::kServiceStopped);
    EXPECT_EQ(stopped.win32ExitCode, 0u);
}

TEST_F(ServiceShell, AnyOtherControlStopsLikeStop) {
    ZQNTService service("zqshelltest", ZQNTService::kOwnProcess, recordWork);
    std::future<ZQRC> started = startManaged(service, {});
    awaitWork();
    // With an empty parameter list just the service's name is left.
    EXPECT_EQ(record_.argc, 1);
    ZQNTService::handleServiceEvent(win::kControlUser);
    ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(started.get(), 0);
    EXPECT_EQ(status().currentState, win::kServiceStopped);
}

TEST_F(ServiceShell, WorkRoutineSeesTheCountButElevenParameters) {
    ZQNTService service("zqshelltest", ZQNTService::kOwnProcess, recordWork);
    std::vector<std::string> parameters;
    // With the name in front the 13 parameters make argc 14. The block has 11 slots: index 0 holds
    // the name and index 10 holds "p10", so p11 to p13 show in the count alone.
    for (int i = 1; i <= 13; ++i) parameters.push_back(std::string("p").append(std::to_string(i)));
    std::future<ZQRC> started = startManaged(service, parameters);
    awaitWork();
    EXPECT_EQ(record_.argc, 14);
    ASSERT_EQ(record_.argv.size(), static_cast<std::size_t>(tThreadArgs::kMaxArgs));
    EXPECT_EQ(record_.argv.back(), "p10");
    ZQNTService::handleServiceEvent(win::kControlStop);
    EXPECT_EQ(started.get(), 0);
}

}  // namespace
