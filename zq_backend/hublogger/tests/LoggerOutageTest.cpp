// hublogger as a real process while it cannot store rows for a while: its
// SQLite control file deleted under it, the control file's disk full (an
// LD_PRELOAD shim, enospcshim.c, fails the writes), the log table locked, or
// the PostgreSQL server process of its connection stopped. Nothing sent
// meanwhile is lost; an outage is reported once when it begins and once when
// it ends. And the commits that make a lone message's row flush no disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ControlFileWatch.h"
#include "LoggerHarness.h"
#include "asanoptions.h"
#include "filledmessages.h"
#include "queries.h"
#include "targetpaths.h"

namespace {

using zqtest::occurrences;
using Rows = std::vector<std::vector<std::string>>;
using zqtest::eventually;

using Variables = std::vector<std::pair<std::string, std::string>>;

// Environment variables set for the processes started while it lives;
// then each is as it was.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const Variables& variables) {
        for (const auto& [name, value] : variables) {
            const char* before = std::getenv(name.c_str());
            before_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, before] : before_) {
            if (before) setenv(name.c_str(), before->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

// The variables that load the full-disk shim (enospcshim.c) into the logger.
// A sanitized logger's runtime must come first among its libraries; the
// address sanitizer refuses a preloaded library before it unless told not
// to check.
Variables diskFullShim(const std::string& file, const std::string& flag) {
    Variables variables = {
        {"LD_PRELOAD", ZQ_ENOSPC_SHIM}, {"ZQ_ENOSPC_UNDER", file}, {"ZQ_ENOSPC_FLAG", flag}};
#if defined(__SANITIZE_ADDRESS__)
    variables.emplace_back("ASAN_OPTIONS", zqtest::asanOptionsWith("verify_asan_link_order=0"));
#endif
    return variables;
}

// The SQLite control file is what goes wrong here; PostgreSQL has none.
class Outage : public testing::Test {
protected:
    void SetUp() override {
        if (h.db.backend() != zqtest::Backend::SQLite)
            GTEST_SKIP() << "a control file and its disk exist on SQLite only";
        ASSERT_TRUE(h.prepare());
    }
    // Sends steps first..last-1 named prefix<i>; their rows expected in order.
    void send(const std::string& prefix, int first, int last, Rows& expected) {
        for (int i = first; i < last; ++i) {
            ZQLogMessage m = zqtest::filledLogMessage(6);
            m.SetBVName(prefix + std::to_string(i));
            ASSERT_EQ(h.send(m), 0) << i;
            expected.push_back({std::to_string(expected.size() + 1), prefix + std::to_string(i)});
        }
    }
    void stop() {
        int status = -1;
        ASSERT_EQ(h.stopService(status), 0);
        EXPECT_EQ(status, 0);
    }
    std::string log() const { return h.logFile("HUBLOGGER.LOG"); }

    LoggerHarness h;
};

using ControlFileGone = Outage;
using DiskFull = Outage;
using LoggerCommits = Outage;

// The lines the sync-counting shim (syncshim.c) has written: the flushes of
// the watched file so far.
long flushes(const std::string& counter) {
    std::ifstream in(counter);
    long lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// A message that arrives alone is committed at once, and that commit ends
// without a flush of the control file's write-ahead log: the file's write
// lock, which the server's units of work wait for, is not held for a disk
// flush. Every row is still there after the stop.
TEST_F(LoggerCommits, ALoneMessagesCommitDoesNotFlushTheWriteAheadLog) {
    const std::string counter = h.folder() + "/flushes";
    {
        Variables variables = {
            {"LD_PRELOAD", ZQ_SYNC_SHIM}, {"ZQ_SYNC_FILE", h.db.file() + "-wal"}, {"ZQ_SYNC_COUNT", counter}};
#if defined(__SANITIZE_ADDRESS__)
        variables.emplace_back("ASAN_OPTIONS", zqtest::asanOptionsWith("verify_asan_link_order=0"));
#endif
        const ScopedEnvironment counted(variables);
        ASSERT_EQ(h.startService(), 0);
    }
    Rows expected;
    send("first", 0, 1, expected);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    const long before = flushes(counter);
    constexpr int kAlone = 10;
    for (int i = 1; i <= kAlone; ++i) {
        send("alone", i, i + 1, expected);
        ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == expected.size(); })) << i;
    }
    // A synchronous commit flushes the log once each; a checkpoint, should
    // one come due, flushes it once more.
    EXPECT_LT(flushes(counter) - before, kAlone / 2);
    stop();
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), expected);
}

TEST_F(ControlFileGone, MessagesWaitForANewControlFileAndAreStoredInIt) {
    const std::string file = h.db.file();
    // A fresh control database, put in place at once when the time comes.
    const std::string fresh = h.folder() + "/fresh.db";
    ASSERT_EQ(h.connection.executeStmt("VACUUM " + h.db.prefix() + " INTO '" + ZQSTRING(fresh) + "'", 0), 0);
    ASSERT_EQ(h.startService(), 0);
    Rows before;
    send("before", 0, 1, before);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));

    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    // The logger looks at the path at most once per interval.
    std::this_thread::sleep_for(ControlFileWatch::kInterval + std::chrono::milliseconds(200));
    Rows expected;
    send("gone", 0, 5, expected);
    const std::string begun = "***** Log Server cannot store messages: the control file is gone (" + file +
                              "); they are kept and stored once it clears *****";
    ASSERT_TRUE(eventually([&] { return log().find(begun) != std::string::npos; })) << log();
    // The failure's report follows the line above; it may not be written yet.
    EXPECT_TRUE(eventually([&] { return log().find("The control file " + file + " was deleted or replaced") !=
                                        std::string::npos; }))
        << log();
    send("gone", 5, 10, expected);

    ASSERT_EQ(std::rename(fresh.c_str(), file.c_str()), 0);
    const std::string ended = "----- Log Server stores messages again: the control file is gone no more";
    ASSERT_TRUE(eventually([&] { return log().find(ended) != std::string::npos; })) << log();
    stop();
    // The test's connection still reads the deleted file.
    ASSERT_EQ(h.connection.disconnect(), 0);
    ASSERT_EQ(h.db.connect(h.connection), 0);
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), expected);
    EXPECT_EQ(occurrences(log(), begun), 1u);
    EXPECT_EQ(occurrences(log(), ended), 1u);
    EXPECT_EQ(h.logFile("HUBLOGGERC.LOG"), "") << log();
}

// A commit can be reported failed with its rows stored (a failed sync or
// checkpoint behind them): they are stored once and not in the fallback file.
TEST_F(DiskFull, MessagesWaitUntilTheDiskHasRoomAndTheOutageIsReportedOnce) {
    const std::string flag = h.folder() + "/disk-full";
    {
        const ScopedEnvironment full(diskFullShim(h.db.file(), flag));
        ASSERT_EQ(h.startService(), 0);
    }
    Rows expected;
    send("room", 0, 1, expected);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));

    std::ofstream(flag).put('x');
    send("full", 1, 21, expected);
    const std::string begun = "***** Log Server cannot store messages: the disk of the control database is full (";
    ASSERT_TRUE(eventually([&] { return log().find(begun) != std::string::npos; })) << log();
    // Long enough for the store to try again twice (after 1 s and 2 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(h.rows("MsgRecNum").size(), 1u);

    std::filesystem::remove(flag);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == expected.size(); }));
    stop();
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), expected);
    const std::string text = log();
    EXPECT_EQ(occurrences(text, begun), 1u) << text;
    EXPECT_EQ(occurrences(text, "----- Log Server stores messages again: the disk of the control database is full no more"), 1u)
        << text;
    EXPECT_EQ(occurrences(text, "database or disk is full"), 1u) << text;  // the error, once
    EXPECT_EQ(h.logFile("HUBLOGGERC.LOG"), "") << text;
}

// The log table held by another connection, on either back end.
class LockedLogTable : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.prepare()); }
    LoggerHarness h;
};

// The store waits for a lock at most as long as a statement may run (10 s),
// then fails and is tried again: a lock held for long neither holds the
// store for the driver's 100 s nor loses the message.
TEST_F(LockedLogTable, AStoreWaitsOutTheStatementTimeOutAndIsTriedAgain) {
    ASSERT_EQ(h.startService(), 0);
    ASSERT_TRUE(h.lockLogTable());
    ZQLogMessage m = zqtest::jobMessage("locked");
    ASSERT_EQ(h.send(m), 0);
    const auto log = [this] { return h.logFile("HUBLOGGER.LOG"); };
    EXPECT_TRUE(eventually([&] { return log().find("* Error point: pZQOdbcCursorInsert->execute") != std::string::npos; }))
        << log();
    ASSERT_TRUE(h.unlockLogTable());
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    int status = -1;
    ASSERT_EQ(h.stopService(status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), (Rows{{"1", "locked"}}));
    EXPECT_EQ(h.logFile("HUBLOGGERC.LOG"), "");
}

// A store the control database leaves unanswered (the table held, each try
// waits out the statement time-out) beyond the answer time ZQS_DB_TIMEOUT:
// the log says so once while it lasts, and once when a store answers again.
class ReliabilityMendsTwoUnanswered : public LockedLogTable {};

TEST_F(ReliabilityMendsTwoUnanswered, AStoreLeftUnansweredIsReportedOnceAndItsEndOnce) {
    {
        const ScopedEnvironment answerTime(Variables{{"ZQS_DB_TIMEOUT", "2"}});
        ASSERT_EQ(h.startService(), 0);
    }
    ASSERT_TRUE(h.lockLogTable());
    ZQLogMessage m = zqtest::jobMessage("unanswered");
    ASSERT_EQ(h.send(m), 0);
    const std::string begun = "***** Log Server cannot store messages: the control database does not answer "
                              "(no answer within 2 s)";
    const auto log = [this] { return h.logFile("HUBLOGGER.LOG"); };
    ASSERT_TRUE(eventually([&] { return log().find(begun) != std::string::npos; })) << log();
    // The first try's statement time-out and the start of the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(12000));
    ASSERT_TRUE(h.unlockLogTable());
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    ZQLogMessage after = zqtest::jobMessage("answered");
    ASSERT_EQ(h.send(after), 0);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 2; }));
    int status = -1;
    ASSERT_EQ(h.stopService(status), 0);
    EXPECT_EQ(status, 0);
    const std::string text = log();
    EXPECT_EQ(occurrences(text, begun), 1u) << text;
    EXPECT_EQ(occurrences(text, "----- Log Server stores messages again: the control database does not answer no more"),
              1u)
        << text;
    EXPECT_EQ(h.rows("MsgBVName"), (Rows{{"unanswered"}, {"answered"}}));
}

// The PostgreSQL server process of the logger's connection, stopped
// (SIGSTOP) while it lives and let go on (SIGCONT) when it goes, whatever
// the test did meanwhile.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid) : pid_(pid), stopped_(pid > 0 && kill(pid, SIGSTOP) == 0) {}
    ~StoppedProcess() {
        if (stopped_) kill(pid_, SIGCONT);
    }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    bool stopped() const { return stopped_; }

private:
    pid_t pid_;
    bool stopped_;
};

// A stop while the server answers nothing at all, not even the statement
// time-out (its process is stopped): the stop ends within its bound, finish
// takes the queue and the held messages over from the hung work, and every
// message is stored or in the fallback file, once. Under the thread
// sanitizer a takeover that raced the work ended the logger there.
class ReliabilityMendsTwoStopTakeover : public testing::Test {
protected:
    void SetUp() override {
        if (h.db.backend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "a server process exists on PostgreSQL only";
        ASSERT_TRUE(h.prepare());
    }
    // The server process that serves the logger: the holder of the logger's
    // claim on its table, an advisory lock on the hash of the table's name.
    pid_t loggerServerProcess() {
        ZQSTRING table;
        if (h.connection.dialect().qualify(h.db.prefix(), "LogMsgs", table) != 0) return -1;
        const ZQSTRING key = "hashtext('" + h.connection.dialect().folded(table) + "')::bigint";
        return static_cast<pid_t>(zqtest::queryNumber(
            h.connection, "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND granted AND objsubid = 1 AND "
                          "((classid::bigint << 32) | objid::bigint) = " + key));
    }
    LoggerHarness h;
};

TEST_F(ReliabilityMendsTwoStopTakeover, HeldMessagesAreStoredOrInTheFallbackFileOnce) {
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage first = zqtest::jobMessage("first");
    ASSERT_EQ(h.send(first), 0);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    const pid_t server = loggerServerProcess();
    ASSERT_GT(server, 0);
    // A server process of this test's database, and not the test's own.
    ASSERT_EQ(zqtest::queryNumber(h.connection, "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " +
                                                    ZQSTRING::number(server) +
                                                    " AND datname = current_database() AND pid <> pg_backend_pid()"),
              1);
    const StoppedProcess frozen(server);
    if (!frozen.stopped()) GTEST_SKIP() << "the server process cannot be stopped from here (not root?)";

    constexpr int kMessages = 20;
    for (int i = 0; i < kMessages; ++i) {
        ZQLogMessage m = zqtest::jobMessage("held " + std::to_string(i));
        ASSERT_EQ(h.send(m), 0) << i;
    }
    int status = -1;
    EXPECT_EQ(h.stopService(status), 0) << "the stop ends within its bound";
    const std::string log = h.logFile("HUBLOGGER.LOG");
    EXPECT_EQ(status, 0) << log;
    // The stop waits 40 s for the work: the answer time (30 s) passed first.
    EXPECT_EQ(occurrences(log, "cannot store messages: the control database does not answer (no answer within 30 s)"),
              1u)
        << log;
    const std::string fallback = h.logFile("HUBLOGGERC.LOG");
    EXPECT_NE(fallback, "") << "the server answered: nothing was held";
    const auto rows = h.rows("MsgBVName");
    for (int i = 0; i < kMessages; ++i) {
        const std::string name = "held " + std::to_string(i);
        const auto inTable = std::count(rows.begin(), rows.end(), std::vector<std::string>{name});
        const std::size_t kept = occurrences(fallback, "BV Name : " + name + "\n");
        EXPECT_EQ(inTable + static_cast<long>(kept), 1) << name << ": " << inTable << " rows, " << kept << " kept";
    }
}

}  // namespace
