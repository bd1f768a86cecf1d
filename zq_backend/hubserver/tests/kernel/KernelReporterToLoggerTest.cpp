// The reports and records reach a real logger: hublogger as a process on
// the test's control database stores each as a row of the log table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LoggerHarness.h"
#include "ZQKernelLogger.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each test gets a control database holding process sales, step S under it and editions 42 and 43,
// with a logger running as its own process on that same database. The test calls the reporters and
// record functions directly, then reads the log table back through the harness. Since the rows are
// written by another process, a test has to wait for them before it compares.
class KernelReporterToLogger : public servertest::ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        sales = process("sales");
        // S gets a raw pointer to sales, so sales is made first. The reports pass only a step name
        // and an edition, so the sales and the 5 in their rows come from this setup.
        s = step("S", 5, sales.get());
        edition(42, "S", 2);
        edition(43, "sales", 6);
        logger = std::make_unique<LoggerHarness>(db.database());
        // A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(logger->prepare());
        ASSERT_EQ(logger->startService(), 0);
        setKernelTraceSettings(0, "hostA", "HUBSERVER");
    }
    void TearDown() override {
        // The logger works on the database, so it has to go before the base class takes the
        // database down.
        logger.reset();
        ServerDatabase::TearDown();
    }

    std::unique_ptr<Process> sales;
    std::unique_ptr<BusinessView> s;
    std::unique_ptr<LoggerHarness> logger;
};

TEST_F(KernelReporterToLogger, EveryReportAndRecordBecomesALogRow) {
    using L = ZQKernelLogger;
    ZQRC rc;
    // The seven report calls give ten rows: logQMDError, logAgentError and logRunTimeError add a
    // context row to their own. The ten record calls from Event on give one row each.
    logKernelError(rc, "M", srvcode::kEditionNotFound, "S", 42);
    logKernelError(rc, "M", srvcode::kEditionNotFound, "sales", 43);
    logKernelWarning(rc, "M", srvcode::kReplyNotSent, "S", 42);
    logKernelContext(rc, "M", srvcode::kReplyNotSent, "S", 42);
    logQMDError(rc, "M", srvcode::kReplyNotSent, "S", 42);
    logAgentError(rc, "M", srvcode::kReplyNotSent, "S", 42);
    logRunTimeError(rc, "M", srvcode::kReplyNotSent, "", 0);
    ASSERT_EQ(L::Event(srvcode::kEventServerStarted), 0);
    L::JobStart("PopBusView", "S", 42, "sales", 5);
    L::CommandListStart("PopBusEd", "S", 42, "sales", 5, "SRC", 11, "TGT", 11);
    L::CommandStart("commitWork", "S", 42, "sales", 5);
    L::CommandEnd("commitWork", "S", 42, 10, 20, 1, "sales", 5, "", "");
    L::CommandListEnd("PopBusEd", "S", 42, "sales", 5, "SRC", 11, "TGT", 11, 2, ZQRC());
    // No process name is passed here, yet the expected row carries sales.
    L::TreeRetry("S", 42, 1, 5);
    L::JobEnd("PopBusView", "S", 42, "sales", 5);
    L::JobProcessStart("PopProcess", "sales", 43);
    L::JobProcessEnd("PopProcess", "sales", 43);

    // Order matters, because the whole table is compared. In the second row the name passed as a
    // step is the process's own, so it moves to the process column and leaves the step name empty
    // and the group type 0.
    const Rows expected = {
        {"RuntimeError", "S", "42", "sales", "5"},
        {"RuntimeError", "", "43", "sales", "0"},
        {"RuntimeWarning", "S", "42", "sales", "5"},
        {"RuntimeError", "S", "42", "sales", "5"},
        {"RuntimeError", "S", "42", "sales", "5"},
        {"RuntimeError", "S", "42", "sales", "5"},
        {"RuntimeError", "S", "42", "sales", "5"},
        {"RuntimeError", "S", "42", "sales", "5"},
        {"RuntimeError", "", "0", "", "0"},
        {"RuntimeError", "", "0", "", "0"},
        {"RuntimeEvent", "", "0", "", "0"},
        {"RuntimeJobBegin", "S", "42", "sales", "5"},
        {"RuntimeCmdListBegin", "S", "42", "sales", "5"},
        {"RuntimeCmdListStepBegin", "S", "42", "sales", "5"},
        {"RuntimeCmdListStepEnd", "S", "42", "sales", "5"},
        {"RuntimeCmdListEnd", "S", "42", "sales", "5"},
        {"RuntimeTreeRetry", "S", "42", "sales", "5"},
        {"RuntimeJobEnd", "S", "42", "sales", "5"},
        {"RuntimeProcessBegin", "", "43", "sales", "17"},
        {"RuntimeProcessEnd", "", "43", "sales", "17"},
    };
    const std::string columns = "MsgType, MsgBVName, MsgBENumber, processName, StepGroupType";
    Rows rows;
    const bool arrived = zqtest::eventually([&] {
        rows = logger->rows(columns);
        // With >= a surplus row also ends the wait, and the comparison below then catches it.
        return rows.size() >= expected.size();
    });
    // Stopping here also guarantees that index 1 exists in the last check.
    ASSERT_TRUE(arrived) << rows.size() << " rows of " << expected.size();
    EXPECT_EQ(rows, expected);
    // The report of the edition that names the process carries the server's code.
    EXPECT_EQ(logger->rows("ErrorRC1, ErrorDomain")[1], (std::vector<std::string>{"7900", "WhsSrv"}));
}

}  // namespace
