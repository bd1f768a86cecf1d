// The store-outage policy of the service-program frame, with a store of the
// test's own whose tries answer as the test scripts them, and on a real
// SQLite control file that is deleted under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ControlDatabase.h"
#include "ScratchFolder.h"
#include "StopEvent.h"
#include "StoreOutagePolicy.h"
#include "ZQLogMessage.h"
#include "ZQOdbc.h"
#include "failure.h"
#include "sqlerrors.h"

namespace {

using namespace std::chrono_literals;
using Failure = StoreOutagePolicy::Failure;

// A failure with the SQLSTATE and SQL code a driver would give.
ZQRC sqlFailure(const char* state, int code) {
    ZQRC rc = makeFailure({.code = 2011, .method = "execute"});
    rc.SetSQLState(state);
    rc.SetSecondaryCode(code);
    return rc;
}

const ZQRC kLockTimeout = sqlFailure("HYT00", kSqlLockTimeout);
const ZQRC kConnectionLost = sqlFailure("08S01", -30081);
const ZQRC kDiskFull = sqlFailure("HY000", kSqlDiskFull);
const ZQRC kDuplicate = sqlFailure("23505", -803);

// A store whose tries and reconnects answer from scripts (success once a
// script is used up), counting what the policy asks of it.
class ScriptedStore : public StoreOutagePolicy::Client {
public:
    std::deque<ZQRC> tries;
    std::deque<ZQRC> reconnects;
    bool anyway = false;
    // What a reconnect does besides answering from its script.
    std::function<void()> onReconnect;
    // Read by the test while a store runs on another thread.
    std::atomic<int> stores{0}, reconnectCalls{0}, resumes{0};
    std::vector<std::string> reports;

    ZQRC storeOnce(const char*& errorPoint) override {
        ++stores;
        errorPoint = "store";
        return next(tries);
    }
    bool storedAnyway(const char*) override { return anyway; }
    ZQRC reconnect(const char*& errorPoint) override {
        ++reconnectCalls;
        errorPoint = "reconnect";
        if (onReconnect) onReconnect();
        return next(reconnects);
    }
    ZQRC resume(const char*& errorPoint) override {
        ++resumes;
        errorPoint = "resume";
        return ZQRC();
    }
    ZQRC controlFileGone(const std::string& path) const override {
        return makeFailure({.code = 5006, .method = "gone", .tokens = {ZQSTRING(path)}});
    }
    void report(const char* errorPoint, const ZQRC& rc) override {
        reports.push_back(std::string(errorPoint) + " " + std::to_string(rc.GetCode()));
    }

private:
    static ZQRC next(std::deque<ZQRC>& script) {
        if (script.empty()) return ZQRC();
        const ZQRC rc = script.front();
        script.pop_front();
        return rc;
    }
};

// Waits of a millisecond or a few: the policy's order, not its pace.
constexpr StoreOutagePolicy::Timing kQuick{.firstRetryMs = 1, .lastRetryMs = 4, .controlFileLookMs = 5};
const OutageVoice kVoice{"Test Store", "rows"};

class ServiceFrameOutage : public testing::Test {
protected:
    void SetUp() override { setenv("ZQS_LOGGING", folder_.folder("log").c_str(), 1); }
    void TearDown() override { unsetenv("ZQS_LOGGING"); }

    zqtest::ScratchFolder folder_{"zqoutage"};
    ScriptedStore store_;
    StopEvent stop_;
    StoreOutagePolicy policy_{store_, stop_, kVoice, kQuick};
};

TEST_F(ServiceFrameOutage, FailuresAreClassifiedBySqlStateAndCode) {
    const struct {
        ZQRC rc;
        Failure failure;
    } cases[] = {
        {sqlFailure("08S01", -30081), Failure::ConnectionLost}, {sqlFailure("08003", 0), Failure::ConnectionLost},
        {sqlFailure("57P01", -1224), Failure::ConnectionLost},  {sqlFailure("HY000", kSqlDiskFull), Failure::DiskFull},
        {sqlFailure("HYT00", 0), Failure::Transient},           {sqlFailure("57014", 0), Failure::Transient},
        {sqlFailure("40001", kSqlDeadlockRolledBack), Failure::Transient},
        {sqlFailure("HY000", kSqlLockTimeout), Failure::Transient},
        {sqlFailure("23505", -803), Failure::Permanent},        {ZQRC(2011), Failure::Permanent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreOutagePolicy::classify(c.rc), c.failure) << c.rc.GetSQLState().toAscii() << " " << c.rc.GetSecondaryCode();
}

// What a failed try leads to: tried again on the same connection, made
// again, or given up at once.
TEST_F(ServiceFrameOutage, ATryIsRepeatedOrTheConnectionMadeAgainAsTheFailureAsks) {
    const struct {
        const char* name;
        std::deque<ZQRC> tries;
        std::deque<ZQRC> reconnects;
        bool stored;
        int stores, reconnectCalls;
        std::vector<std::string> reports;
    } cases[] = {
        {"lock time-outs", {kLockTimeout, kLockTimeout, kLockTimeout}, {}, true, 4, 0,
         {"store 2011", "store 2011", "store 2011"}},
        {"a lost connection, made again at the second attempt", {kConnectionLost}, {kConnectionLost, kConnectionLost},
         true, 2, 3, {"store 2011", "reconnect 2011"}},
        {"a permanent failure", {kDuplicate}, {}, false, 1, 0, {"store 2011"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedStore store;
        store.tries = c.tries;
        store.reconnects = c.reconnects;
        StoreOutagePolicy policy(store, stop_, kVoice, kQuick);
        EXPECT_EQ(policy.store(), c.stored);
        EXPECT_EQ(store.stores, c.stores);
        EXPECT_EQ(store.reconnectCalls, c.reconnectCalls);
        EXPECT_EQ(store.reports, c.reports);
        EXPECT_FALSE(policy.givenUp());
    }
}

TEST_F(ServiceFrameOutage, ATryThatStoredAllTheSameIsNotRepeated) {
    store_.tries = {kConnectionLost};
    store_.anyway = true;
    EXPECT_TRUE(policy_.store());
    EXPECT_EQ(store_.stores, 1);
    EXPECT_EQ(store_.reconnectCalls, 0);
    EXPECT_TRUE(store_.reports.empty());
}

// A full disk is reported when it begins and when it clears, once each,
// however many tries it takes; its failure once.
TEST_F(ServiceFrameOutage, AFullDiskIsReportedOnceWhenItBeginsAndOnceWhenItClears) {
    store_.tries = {kDiskFull, kDiskFull, kDiskFull};
    testing::internal::CaptureStdout();
    const bool stored = policy_.store();
    store_.tries = {kDiskFull, kDiskFull};
    const bool again = policy_.store();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(stored);
    EXPECT_TRUE(again);
    EXPECT_EQ(store_.reports, (std::vector<std::string>{"store 2011", "store 2011"})) << "once per outage";
    const std::string begun = "***** Test Store cannot store rows: the disk of the control database is full (HY000)";
    const std::string ended = "----- Test Store stores rows again: the disk of the control database is full no more";
    const auto count = [&out](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(begun), 2u) << out;
    EXPECT_EQ(count(ended), 2u) << out;
}

// A stop during a wait gives the store up: it fails, and every later store
// fails without a try; the line that says so is written once.
TEST_F(ServiceFrameOutage, AStopDuringAWaitGivesTheStoreUp) {
    StoreOutagePolicy patient(store_, stop_, kVoice, {.firstRetryMs = 60000, .lastRetryMs = 60000, .controlFileLookMs = 5});
    store_.tries = {kLockTimeout};
    testing::internal::CaptureStdout();
    auto stored = std::async(std::launch::async, [&patient] { return patient.store(); });
    std::this_thread::sleep_for(20ms);
    stop_.set();
    const bool ended = stored.wait_for(30s) == std::future_status::ready;
    const bool result = ended && stored.get();
    const bool later = patient.store();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended) << "the wait did not end at the stop";
    EXPECT_FALSE(result);
    EXPECT_TRUE(patient.givenUp());
    EXPECT_FALSE(later);
    EXPECT_FALSE(patient.mayTry());
    EXPECT_EQ(store_.stores, 1) << "no try after the stop";
    const std::string line = "----- Test Store stopping: the control database cannot take rows now; "
                             "the rows left go to the fallback file";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find(line), out.rfind(line)) << out;
}

// While stopping, a lost connection is made again once, at once; when the
// store still fails, it is given up.
TEST_F(ServiceFrameOutage, WhileStoppingALostConnectionIsMadeAgainOnce) {
    StoreOutagePolicy patient(store_, stop_, kVoice, {.firstRetryMs = 60000, .lastRetryMs = 60000, .controlFileLookMs = 5});
    stop_.set();
    store_.tries = {kConnectionLost, kConnectionLost, kConnectionLost};
    testing::internal::CaptureStdout();
    const bool stored = patient.store();
    (void)testing::internal::GetCapturedStdout();
    EXPECT_FALSE(stored);
    EXPECT_EQ(store_.reconnectCalls, 1);
    EXPECT_EQ(store_.stores, 2);
    EXPECT_TRUE(patient.givenUp());
}

// The fallback file takes what cannot be stored; what it does not take
// either (here a folder in its place) is counted as lost.
TEST_F(ServiceFrameOutage, TheFallbackFileKeepsAMessageOrCountsItLost) {
    ZQLogMessage message;
    message.SetBVName("kept");
    EXPECT_TRUE(policy_.keep(message));
    const std::string path = StoreOutagePolicy::fallbackPath().toAscii();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder_.file("log")));
    EXPECT_NE(folder_.read("log/HUBLOGGERC.LOG").find("kept"), std::string::npos);
    EXPECT_EQ(policy_.lost(), 0u);

    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(policy_.keep(message));
    EXPECT_EQ(policy_.lost(), 1u);
}

// On SQLite: the control file deleted under a guarded connection stops the
// tries until a file is at its path again; then the store connects to it,
// resumes and stores. The outage is reported once.
TEST_F(ServiceFrameOutage, AStoreWaitsForADeletedControlFileToComeBack) {
    zqtest::ControlDatabase db;
    if (db.backend() != zqtest::Backend::SQLite) GTEST_SKIP() << "a control file exists on SQLite only";
    ZQOdbcConnect& connection = ZQOdbc::getEnv()->connections.open();
    ASSERT_EQ(db.connect(connection), 0);
    ASSERT_EQ(policy_.guard(connection, db.prefix()), 0);
    EXPECT_TRUE(policy_.mayTry());
    // As a real store does: a new connection is guarded again.
    store_.onReconnect = [&] {
        (void)connection.disconnect();
        EXPECT_EQ(db.connect(connection), 0);
        EXPECT_EQ(policy_.guard(connection, db.prefix()), 0);
    };
    const std::string saved = folder_.file("saved.db");
    std::filesystem::copy_file(db.file(), saved);
    std::filesystem::remove(db.file());
    std::this_thread::sleep_for(ControlFileWatch::kInterval + 200ms);

    testing::internal::CaptureStdout();
    auto stored = std::async(std::launch::async, [this] { return policy_.store(); });
    std::this_thread::sleep_for(50ms);
    const int storesWhileGone = store_.stores;
    std::filesystem::rename(saved, db.file());
    const bool ended = stored.wait_for(30s) == std::future_status::ready;
    const bool result = ended && stored.get();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended) << "the store did not notice the file that came back";
    EXPECT_EQ(storesWhileGone, 0) << "no try while the file is gone";
    EXPECT_TRUE(result);
    EXPECT_EQ(store_.reconnectCalls, 1);
    EXPECT_EQ(store_.resumes, 1);
    EXPECT_EQ(store_.stores, 1);
    EXPECT_EQ(store_.reports, (std::vector<std::string>{"ControlFileWatch 5006"}));
    EXPECT_NE(out.find("***** Test Store cannot store rows: the control file is gone (" + db.file()), std::string::npos)
        << out;
    EXPECT_NE(out.find("----- Test Store stores rows again: the control file is gone no more"), std::string::npos)
        << out;
    EXPECT_TRUE(ZQOdbc::getEnv()->connections.release(connection));
    ZQOdbc::free();
}

}  // namespace
