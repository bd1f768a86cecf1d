// hublogger as a real process while it cannot store rows for a while: its
// SQLite control file deleted under it, or the control file's disk full (an
// LD_PRELOAD shim, enospcshim.c, fails the writes). Nothing sent meanwhile is
// lost; the outage is reported once when it begins and once when it ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ControlFileWatch.h"
#include "LoggerHarness.h"
#include "filledmessages.h"

namespace {

using zqtest::occurrences;
using Rows = std::vector<std::vector<std::string>>;
using zqtest::eventually;

// Environment variables set for the processes started while it lives.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> variables)
        : variables_(std::move(variables)) {
        for (const auto& [name, value] : variables_) setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (const auto& variable : variables_) unsetenv(variable.first.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> variables_;
};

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
        ScopedEnvironment full({{"LD_PRELOAD", ZQ_ENOSPC_SHIM},
                                {"ZQ_ENOSPC_UNDER", h.db.file()},
                                {"ZQ_ENOSPC_FLAG", flag}});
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

}  // namespace
