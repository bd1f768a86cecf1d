// The replication step handler launch with the handler of the tests in the
// launcher's place: its arguments in their order, the trace file by
// direction and trace level, a step name that must stay one item, the
// traces without a password, the exit status, and no launch without the
// kernel's service name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "kerneltesting.h"
#include "kerneltrace.h"
#include "listenaddress.h"
#include "logdir.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using servertest::HandlerRecorder;
using testing::ElementsAre;
using testing::HasSubstr;

class ReplStepHandler : public servertest::ReportingDatabase {
protected:
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
        // The launch passes this name on as its sixth item.
        // NothingIsLaunchedWithoutTheKernelsServiceName takes it away again and expects the launch
        // to be refused.
        ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "KERNELSERVICENAME", "zqkernel", ""), 0);
    }
    // The fixture undoes its setup in reverse order: the server's state goes first, while the
    // base's part is still up.
    void TearDown() override {
        servertest::resetServerState();
        ReportingDatabase::TearDown();
    }
    ZQRC run(const char* step, const char* direction) {
        // The host given here must not turn up among the handler's items. KernelReplyAddress
        // checks that the fifth item is the kernel's listen address instead.
        return ZQKernel::Instance()->RunReplStepHandeler(ZQAddress(0, "hostK", ""), step, direction);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the launcher's
    // environment variables are in place for the whole test. Each test gets a new recorder with
    // its own journal, and ran() is false until something is launched.
    HandlerRecorder handler;
};

TEST_F(ReplStepHandler, TheHandlerGetsItsValuesInOrder) {
    // Any level above 0 would do for the ninth item, the trace file;
    // ADemotionNamesItsTraceFileAndTraceLevel0NoneAtAll shows that level 0 drops it and leaves
    // eight.
    setKernelTraceSettings(2, "hostK", "HUBSERVER");
    ASSERT_EQ(run("REP STEP", "1"), 0);
    const std::vector<std::string> args = handler.args();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "-j:kvt_zq.ReplStepHandler");
    EXPECT_EQ(args[1], "-w:");
    EXPECT_EQ(args[2], "-o:-mx128m -ms32m");
    const std::vector<std::string> items = handler.items();
    ASSERT_EQ(items.size(), 9u);
    // The ninth item stays out of the exact comparison because its folder and its digits differ
    // from run to run; it is checked by prefix and pattern below.
    EXPECT_THAT(std::vector<std::string>(items.begin(), items.begin() + 8),
                ElementsAre("CTLDB", "RZT", "ctluser", HandlerRecorder::kPassword, "127.0.0.1", "zqkernel", "REP STEP", "1"));
    const std::string folder = setupLogDir().toAscii();
    // rfind with position 0 can match at the very start only, so a result of 0 means that the item
    // begins with the log folder.
    EXPECT_EQ(items[8].rfind(folder, 0), 0u) << items[8];
    // regex_match has to cover the whole rest, so "REP_P2T17.TRC" passes while a further subfolder
    // or suffix fails. The folder text must already end in its separator, since the rest has to
    // begin with REP.
    EXPECT_TRUE(std::regex_match(items[8].substr(folder.size()), std::regex("REP_P2T[0-9]+\\.TRC"))) << items[8];
}

// The handler calls the kernel back where the kernel listens: neither at the
// host the dispatcher hands over nor at one that a request names.
using KernelReplyAddress = ReplStepHandler;

TEST_F(KernelReplyAddress, TheReplicationHandlerCallsBackWhereTheKernelListens) {
    for (const char* listen : {"127.0.0.2", "127.0.0.1"}) {
        ASSERT_EQ(setListenAddress(listen), 0);
        // Removes the journal of the round before, so that the items read below can come from this
        // launch only.
        handler.forget();
        ASSERT_EQ(run("REP STEP", "1"), 0);
        ASSERT_GE(handler.items().size(), 5u);
        EXPECT_EQ(handler.items()[4], listen);
    }
    resetListenAddressForTests();
}

TEST_F(ReplStepHandler, ADemotionNamesItsTraceFileAndTraceLevel0NoneAtAll) {
    setKernelTraceSettings(1, "hostK", "HUBSERVER");
    // Direction "0" puts D2D in the file name where direction "1" puts P2T.
    ASSERT_EQ(run("S", "0"), 0);
    ASSERT_EQ(handler.items().size(), 9u);
    EXPECT_THAT(handler.items()[8], HasSubstr("REP_D2D"));
    handler.forget();
    setKernelTraceSettings(0, "hostK", "HUBSERVER");
    // The capture begins after the level 1 run, so the exact list below covers the level 0 run
    // alone. That run still traces one line, the lookup of the service name.
    CapturedTrace trace;
    ASSERT_EQ(run("S", "0"), 0);
    EXPECT_EQ(handler.items().size(), 8u) << "no trace file";
    EXPECT_THAT(trace.lines(), ElementsAre("Geting kernel service name with zqrc : 0"));
}

TEST_F(ReplStepHandler, AnyStepNameIsOneItem) {
    // The names hold what a shell would split or interpret: blanks, quotes, a semicolon, && and a
    // backslash at the end, which could swallow a closing quote.
    for (const char* step : {"two words", "a \"quoted\" step", "semi;colon && rm -rf x", "back\\slash\\", ""}) {
        SCOPED_TRACE(step);
        handler.forget();
        ASSERT_EQ(run(step, "1"), 0);
        const std::vector<std::string> items = handler.items();
        // The exact count catches a split name: "two words" taken apart would make nine items.
        ASSERT_EQ(items.size(), 8u) << "trace level 0: no trace file";
        EXPECT_EQ(items[6], step);
        EXPECT_EQ(items[7], "1");
    }
}

TEST_F(ReplStepHandler, TheTraceShowsThePasswordMasked) {
    setKernelTraceSettings(4, "hostK", "HUBSERVER");
    CapturedTrace trace;
    ASSERT_EQ(run("REP", "1"), 0);
    const std::vector<std::string> lines = trace.lines();
    // A trace without any lines would pass this loop too, so the Contains checks after it also
    // prove that the launch was traced.
    for (const std::string& line : lines) EXPECT_EQ(line.find("Se;cret9"), std::string::npos) << line;
    EXPECT_THAT(lines, testing::Contains(HasSubstr("RunReplStepHandler:*** Userid: ctluser")));
    EXPECT_THAT(lines, testing::Contains(HasSubstr("RunReplStepHandler:*** Step Name: REP")));
    EXPECT_THAT(lines, testing::Contains(HasSubstr("\"xx--Xx-xxxxN\"")));  // the password's mask
    EXPECT_THAT(lines, testing::Contains(HasSubstr("System command executed with sysRC = 0")));
}

TEST_F(ReplStepHandler, TheExitStatusIsTheResult) {
    // The status goes into an environment variable and holds for each later launch until it is set
    // again or the recorder is destroyed.
    handler.exitWith(1);
    setKernelTraceSettings(1, "hostK", "HUBSERVER");
    CapturedTrace trace;
    const ZQRC rc = run("REP", "1");
    EXPECT_EQ(rc, 1);
    const std::vector<std::string> lines = trace.lines();
    EXPECT_THAT(lines, testing::Contains(HasSubstr("Command :")));
    EXPECT_THAT(lines, testing::Contains("\tGot invalid sysRC = 1."));
    // A second status, 3, shows that the number itself is handed back and not just a 1 for
    // failure.
    handler.exitWith(3);
    EXPECT_EQ(run("REP", "1"), 3);
}

TEST_F(ReplStepHandler, NothingIsLaunchedWithoutTheKernelsServiceName) {
    // Drops the service name that SetUp stored, so the lookup fails before there is anything to
    // launch.
    ZQConfiguration::resetForTests();
    const ZQRC rc = run("REP", "1");
    EXPECT_EQ(rc, srvcode::kKernelServiceUnknown);
    EXPECT_FALSE(handler.ran());
}

TEST_F(ReplStepHandler, ALauncherThatCannotStartIsAFailure) {
    // Replaces the launcher set by the recorder's constructor. The recorder's destructor unsets
    // the variable, so the path does not reach the next test.
    setenv("ZQS_REPL_LAUNCHER", "/nonexistent/launcher", 1);
    EXPECT_NE(run("REP", "1"), 0);
    EXPECT_FALSE(handler.ran());
}

}  // namespace
