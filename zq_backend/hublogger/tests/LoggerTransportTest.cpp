// The logger's port under slow peers and a stalled control database, with
// hublogger as a real process: idle connections delay no sender, and while
// the log table is locked the frames waiting in the logger's memory stay
// within the queue's bound, every message stored once afterwards.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LoggerHarness.h"
#include "asanoptions.h"
#include "exitstatus.h"
#include "filledmessages.h"
#include "servicemanager.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zqtest::Backend;

// Sets a variable of this process's environment, which the logger
// inherits, while it lives; then the variable is as it was.
class Setting {
public:
    Setting(const char* name, const std::string& value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        setenv(name, value.c_str(), 1);
    }
    ~Setting() {
        if (before_) setenv(name_, before_->c_str(), 1);
        else unsetenv(name_);
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};


// A connection to the port that sends nothing.
class IdleConnection {
public:
    explicit IdleConnection(unsigned port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~IdleConnection() { close(fd_); }
    bool connected() const { return connected_; }

private:
    int fd_;
    bool connected_ = false;
};

// The resident memory of a process in KiB, from /proc/<pid>/status.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

std::size_t rowCount(LoggerHarness& h) { return h.rows("MsgRecNum").size(); }

// Waits until the log table holds count rows; false after limit.
bool awaitRows(LoggerHarness& h, std::size_t count, Clock::duration limit) {
    for (const Clock::time_point until = Clock::now() + limit; rowCount(h) < count;) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class SlowPeerLogger : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.prepare()); }
    LoggerHarness h;
};

TEST_F(SlowPeerLogger, TwoHundredIdleConnectionsDelayNoMessage) {
    ASSERT_EQ(h.startService(), 0);
    std::vector<std::unique_ptr<IdleConnection>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<IdleConnection>(h.port));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    for (std::size_t n = 1; n <= 5; ++n) {
        ZQLogMessage m = zqtest::filledLogMessage(6);
        m.SetBVName("sent beside idle peers " + std::to_string(n));
        const Clock::time_point sent = Clock::now();
        ASSERT_EQ(h.send(m), 0);
        ASSERT_TRUE(awaitRows(h, n, 10s));
        EXPECT_LT(Clock::now() - sent, 1s) << "message " << n << " stored within a second";
    }
    idle.clear();
    int status = -1;
    ASSERT_EQ(h.stopService(status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rowCount(h), 5u);
}

class QueueBoundLogger : public SlowPeerLogger {};

TEST_F(QueueBoundLogger, ALockedLogTableKeepsTheLoggerWithinItsBoundAndLosesNothing) {
    constexpr std::size_t kBound = 32u << 20;
    constexpr int kSenders = 4;
    constexpr int kPerSender = 6;
    const Setting bound("ZQS_QUEUE_BYTES", std::to_string(kBound));
#if defined(__SANITIZE_ADDRESS__)
    // Freed blocks wait in the sanitizer's quarantine before they can be
    // given back; without it the logger's resident memory shows its bound.
    const Setting noQuarantine("ASAN_OPTIONS", zqtest::asanOptionsWith("quarantine_size_mb=0"));
#endif
    ASSERT_EQ(h.startService(), 0);
    pid_t logger = 0;
    std::ifstream(h.serviceFile("zqlogger.pid")) >> logger;
    ASSERT_GT(logger, 0);
    // A first message, so that the logger's insert has run once.
    ZQLogMessage first = zqtest::filledLogMessage(6);
    first.SetBVName("first");
    ASSERT_EQ(h.send(first), 0);
    ASSERT_TRUE(awaitRows(h, 1, 10s));
    const long before = residentKiB(logger);

    ASSERT_TRUE(h.lockLogTable());
    std::atomic<long> highest{0};
    std::atomic<bool> locked{true};
    std::thread watcher([&] {
        while (locked) {
            highest = std::max(highest.load(), residentKiB(logger));
            std::this_thread::sleep_for(50ms);
        }
    });
    // Frames of about 4 MB: twenty text fields of 99999 units.
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < kPerSender; ++i) {
                ZQLogMessage m = zqtest::filledLogMessage(6);
                m.SetBVName("large " + std::to_string(s) + "." + std::to_string(i));
                const ZQSTRING text(std::u16string(99999, u'm'));
                for (ZQSTRING* field : {&m.EventMessage, &m.BuildUser, &m.BuildAction, &m.BuildSubAction,
                                        &m.BuildObjectType, &m.BuildObjectName, &m.BuildMessage, &m.JobSource,
                                        &m.CLCommand, &m.CLType, &m.SourceDBType, &m.SourceDBName,
                                        &m.TargetDBType, &m.TargetDBName, &m.CLSubCommand, &m.ProcessName})
                    *field = text;
                ZQRC rc = m.GetRC();
                rc.SetComment(text);
                rc.SetSystemMessage(text);
                rc.SetZQMessage(text, text);
                m.SetRC(rc);
                EXPECT_EQ(h.send(m), 0) << s << "." << i;
            }
        });
    std::this_thread::sleep_for(30s);
    locked = false;
    watcher.join();
    ASSERT_TRUE(h.unlockLogTable());  // and each look at the rows sees the newest
    for (auto& t : senders) t.join();
    EXPECT_TRUE(awaitRows(h, 1 + kSenders * kPerSender, 120s));
    const long after = residentKiB(logger);
    std::printf("logger resident memory: %ld KiB before, at most %ld KiB while locked, %ld KiB after\n", before,
                highest.load(), after);
    // The bound, and the message the logger holds while it waits with its
    // copy in the row: a few frames' worth above the bound. Once the frames
    // are gone their memory is given back.
#if defined(__SANITIZE_THREAD__)
    std::printf("resident memory not checked: the thread sanitizer's shadow grows with all memory the logger "
                "touches and is not given back\n");
#else
    constexpr long kFramesKiB = 16 * 1024;
    EXPECT_LT(highest - before, static_cast<long>(kBound / 1024) + kFramesKiB);
    EXPECT_LT(after - before, kFramesKiB);
#endif

    const auto names = h.rows("MsgBVName");
    std::multiset<std::string> stored;
    for (const auto& row : names) stored.insert(row[0]);
    std::multiset<std::string> expected{"first"};
    for (int s = 0; s < kSenders; ++s)
        for (int i = 0; i < kPerSender; ++i) expected.insert("large " + std::to_string(s) + "." + std::to_string(i));
    EXPECT_EQ(stored, expected) << "every message stored once";
    int status = -1;
    ASSERT_EQ(h.stopService(status), 0);
    EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

// A stop while the control database does not take rows: whatever cannot be
// stored within the stop's bound goes to the fallback file, and the exit
// status says whether any message could be kept nowhere.
class StopWhileHung : public SlowPeerLogger {
protected:
    // Locks the table, sends the messages and stops; the stop's status.
    int stopWhileLocked(int messages) {
        EXPECT_TRUE(h.lockLogTable());
        for (int i = 0; i < messages; ++i) {
            ZQLogMessage m = zqtest::filledLogMessage(6);
            m.SetBVName("held " + std::to_string(i));
            EXPECT_EQ(h.send(m), 0) << i;
        }
        int status = -1;
        EXPECT_EQ(h.stopService(status), 0);
        EXPECT_TRUE(h.unlockLogTable());
        return status;
    }
    std::size_t fallbackBlocks() const {
        const std::string text = h.logFile("HUBLOGGERC.LOG");
        std::size_t count = 0;
        for (std::size_t at = text.find("BV Name : held "); at != std::string::npos;
             at = text.find("BV Name : held ", at + 1))
            ++count;
        return count;
    }
};

TEST_F(StopWhileHung, MessagesLeftAtTheStopAreInTheFallbackFile) {
    ASSERT_EQ(h.startService(), 0);
    constexpr int kMessages = 20;
    EXPECT_EQ(stopWhileLocked(kMessages), 0);
    EXPECT_EQ(rowCount(h) + fallbackBlocks(), static_cast<std::size_t>(kMessages));
    win::ServiceQuery q;
    ASSERT_EQ(win::queryService("zqlogger", q), 0);
    EXPECT_EQ(q.status.win32ExitCode, 0u);
}

TEST_F(StopWhileHung, MessagesKeptNowhereMakeTheStopFail) {
    // The fallback file is a link: the logger writes nothing through it.
    const std::string target = h.folder() + "/target";
    std::ofstream(target) << "";
    std::filesystem::create_symlink(target, h.folder() + "/log/HUBLOGGERC.LOG");
    ASSERT_EQ(h.startService(), 0);
    EXPECT_EQ(stopWhileLocked(3), kExitFailure);
    EXPECT_EQ(rowCount(h), 0u);
    win::ServiceQuery q;
    ASSERT_EQ(win::queryService("zqlogger", q), 0);
    EXPECT_EQ(q.status.win32ExitCode, 5007u);
    EXPECT_NE(h.logFile("HUBLOGGER.LOG").find("Error point: HUBLOGGERC.LOG"), std::string::npos);
}

}  // namespace
