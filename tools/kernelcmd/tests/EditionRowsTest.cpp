// The rows zqkernelcmd shows for an edition, read from the command records
// that the server sends and a real logger (hublogger as a process on the
// test's control database) stores: the last end record of the edition's
// command that moves rows, never another edition's, another step's or the
// step's statistics row.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ControlWork.h"
#include "LoggerHarness.h"
#include "Process.h"
#include "ZQKernelLogger.h"
#include "ZQLogStatistics.h"
#include "editionrows.h"
#include "kernelcommands.h"
#include "kerneltrace.h"
#include "servertesting.h"

namespace {

class KernelCmdRows : public servertest::ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        s = step("S", 5);
        t = step("T", 5);
        logger = std::make_unique<LoggerHarness>(db.database());
        ASSERT_TRUE(logger->prepare());
        ASSERT_EQ(logger->startService(), 0);
        setKernelTraceSettings(0, "hostA", "HUBSERVER");
    }
    void TearDown() override {
        logger.reset();
        ServerDatabase::TearDown();
    }
    static void commandEnd(const char* command, const char* stepName, int edition, int rows) {
        ZQKernelLogger::CommandEnd(command, stepName, edition, rows, rows * 10, 1, "", 5, "", "");
    }
    static std::optional<long long> rowsOf(const char* stepName, int edition) {
        ZQRC rc;
        const std::optional<long long> rows = editionRows(stepName, edition, rc);
        EXPECT_EQ(rc, 0) << stepName << " " << edition;
        return rows;
    }

    std::unique_ptr<BusinessView> s, t;
    std::unique_ptr<LoggerHarness> logger;
};

TEST_F(KernelCmdRows, AnEditionShowsTheLastCountOfItsOwnDataCommand) {
    commandEnd("connectToSource", "S", 42, 0);
    commandEnd("fetchAndInsertX", "S", 42, 100);  // a repeated command's counts grow
    commandEnd("fetchAndInsertX", "S", 42, 300);
    commandEnd("commitWork", "S", 42, 999);  // moves no rows
    commandEnd("fetchAndInsertX", "S", 43, 7);
    commandEnd("selectAndInsertEdition", "T", 42, 5);
    commandEnd("connectToSource", "S", 44, 0);
    // The step's last good run in its statistics row, as large as it may be.
    ASSERT_EQ(ZQLogStatistics().AddBVInfo("S", "SRC", "SOURCE", "TGT", "TARGET", 5, "sales"), 0);
    ASSERT_EQ(ZQLogStatistics().UpdateBVStats("S", 1, 3, 300005, 9000), 0);
    std::vector<std::vector<std::string>> settled;
    ASSERT_TRUE(logger->settledRows("MsgRecNum", settled));

    EXPECT_EQ(rowsOf("S", 42), 300);
    EXPECT_EQ(rowsOf("S", 43), 7);
    EXPECT_EQ(rowsOf("T", 42), 5);
    EXPECT_EQ(rowsOf("S", 44), std::nullopt) << "an edition whose data command never ran moved nothing";
    EXPECT_EQ(rowsOf("S'; DROP TABLE x; --", 42), std::nullopt) << "the step name is a parameter";
}

// The schedule of a process turned on and off in the control database, as
// the server's population of the process reads it.
class KernelCmdProcessSchedule : public servertest::ServerDatabase {};

TEST_F(KernelCmdProcessSchedule, ActivateAndDeactivateSetTheFlagAPopulationNeeds) {
    const std::unique_ptr<Process> sales = process("Sample sales history");
    const auto activated = [] {
        Process stored;
        ControlWork read(ControlWork::LockOnly);
        EXPECT_EQ(read.start(), 0);
        EXPECT_EQ(stored.retrieve("Sample sales history"), 0);
        EXPECT_EQ(read.commit(), 0);
        return stored.getScheduleActivated();
    };
    ASSERT_EQ(activated(), 0);
    std::ostringstream out;
    EXPECT_EQ(setProcessSchedule("Sample sales history", true, out), 0) << out.str();
    EXPECT_EQ(activated(), 1);
    EXPECT_EQ(setProcessSchedule("Sample sales history", false, out), 0) << out.str();
    EXPECT_EQ(activated(), 0);
    EXPECT_EQ(out.str(), "The schedule of process Sample sales history is activated\n"
                         "The schedule of process Sample sales history is deactivated\n");
    std::ostringstream unknown;
    EXPECT_EQ(setProcessSchedule("No such process", true, unknown), 3142);
    EXPECT_EQ(unknown.str(), "zqkernelcmd: there is no process No such process\n");
}

}  // namespace
