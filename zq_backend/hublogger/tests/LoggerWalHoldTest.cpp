// hublogger alone on an SQLite control file in the schema folder of an
// engine store database, as the services under scripts/run keep it, while
// another program looks into the file: a sqlite3 shell opens it, reads and
// closes, as a user checking the log table does. The last connection that
// closes a file in WAL mode removes its write-ahead log, unless another
// holds the file: the logger's hold must keep its WAL in place, or what it
// writes afterwards goes into a removed file and is lost at its stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "LoggerHarness.h"
#include "ScratchFolder.h"
#include "ZQOdbc.h"
#include "boundedwait.h"
#include "filledmessages.h"
#include "programrun.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The program of that name on PATH; empty when there is none.
std::string onPath(const std::string& name) {
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
    return "";
}

using Layout = zqtest::ControlDatabase::Layout;

// On both layouts of the control file: named by the data source, and in an
// engine store's schema folder.
class LoggerWalHold : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        if (h.db.backend() != zqtest::Backend::SQLite) GTEST_SKIP() << "a control file exists on SQLite only";
        shell = onPath("sqlite3");
        ASSERT_FALSE(shell.empty()) << "the sqlite3 shell (scripts/setup installs it)";
        ASSERT_TRUE(h.prepare());
    }
    // The log table's row count, as another program reads it: the shell
    // opens the file, counts and closes it.
    long shellCount() {
        const zqtest::ProgramEnd end =
            zqtest::ProgramRun(scratch, "sqlite3").run({shell, h.db.file(), "SELECT COUNT(*) FROM LOGMSGS;"}, {});
        EXPECT_EQ(end.status, 0) << end.err;
        return end.status == 0 ? std::atol(end.out.c_str()) : -1;
    }
    void send(const std::string& step, Rows& expected) {
        ZQLogMessage m = zqtest::filledLogMessage(6);
        m.SetBVName(step);
        ASSERT_EQ(h.send(m), 0) << step;
        expected.push_back({std::to_string(expected.size() + 1), step});
    }

    LoggerHarness h{GetParam()};
    zqtest::ScratchFolder scratch{"walhold"};
    std::string shell;
};

TEST_P(LoggerWalHold, RecordsSentAfterAnotherProgramLookedIntoTheFileAreKept) {
    ASSERT_EQ(h.startService(), 0);
    Rows expected;
    send("before", expected);
    ASSERT_TRUE(zqtest::waitUntil([&] { return h.rows("MsgRecNum").size() == 1; }, "the first record"));
    // Only the logger holds the file now, as when the server is stopped:
    // this process's connections (its own, the configuration's) are closed.
    ASSERT_EQ(h.connection.disconnect(), 0);
    ZQOdbc::free();
    for (int look = 0; look < 3; ++look) {
        ASSERT_EQ(shellCount(), look + 1);
        EXPECT_TRUE(std::filesystem::exists(h.db.file() + "-wal")) << "the logger's WAL is in place after look " << look;
        send("after" + std::to_string(look), expected);
        // Each look is another open and close of the file.
        ASSERT_TRUE(zqtest::waitUntil([&] { return shellCount() == look + 2; }, "the record sent after the look"));
    }
    int status = -1;
    ASSERT_EQ(h.stopService(status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(h.db.connect(h.connection), 0);
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LoggerWalHold, testing::Values(Layout::ControlFile, Layout::SchemaFolder),
                         [](const testing::TestParamInfo<Layout>& info) {
                             return info.param == Layout::ControlFile ? "ControlFile" : "SchemaFolder";
                         });

}  // namespace
