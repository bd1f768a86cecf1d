// The kernel's start-up in this process: what a start that fails reports and
// that it still ends with Terminate, the initial schedule mode, the trace
// levels it sets, and a logger that never answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "commandcodes.h"
#include "kerneltests.h"
#include "kerneltrace.h"
#include "loopbackports.h"
#include "servercodes.h"
#include "trace.h"

namespace {

using testing::Contains;
using testing::ElementsAre;

class KernelStartup : public servertest::KernelRun {};

struct FailedStart {
    const char* name;
    // Empty when all rows are there and the service name itself is the fault.
    const char* leftOut;      // the row the configuration lacks
    const char* serviceName;  // KERNELSERVICENAME when it is there
    int code;
    // Expected as the first token of the report: the missing row's name, or the unknown service's
    // name.
    const char* token;
};

// Lets gtest print a case by its name instead of as raw bytes. It must stay in the namespace of
// FailedStart to be found.
void PrintTo(const FailedStart& c, std::ostream* out) { *out << c.name; }

// KernelRun already brings testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class KernelStartupFailure : public servertest::KernelRun, public testing::WithParamInterface<FailedStart> {};

TEST_P(KernelStartupFailure, ReportsWhyAndStillTerminates) {
    const FailedStart& c = GetParam();
    kernel->configureStart("MANUAL", c.leftOut);
    // Skipped in the case without the service name, as writing it would put back the row that has
    // to be missing.
    if (std::string(c.leftOut) != "KERNELSERVICENAME") RunningKernel::configure("KERNELSERVICENAME", c.serviceName);
    EXPECT_FALSE(kernel->start()) << "the kernel must not run";
    const auto result = kernel->awaitEnd();
    ASSERT_TRUE(result.has_value()) << "Go did not return";
    EXPECT_EQ(result->GetCode(), c.code);
    EXPECT_FALSE(zqtest::listening(kernel->port()));
    bool tokenSeen = false;
    std::vector<int> numbers;
    for (const ZQLogMessage& m : logger->drain()) {
        // An event is known by its EventID; a report has 0 there and is known by its return code.
        // Both go into one list, in the order they arrived.
        numbers.push_back(m.EventID != 0 ? m.EventID : m.GetRC().GetCode());
        if (m.GetRC().GetCode() == c.code) tokenSeen = tokenSeen || m.GetRC().token(0) == ZQSTRING(c.token);
    }
    EXPECT_THAT(numbers, Contains(c.code));
    EXPECT_TRUE(tokenSeen) << "token " << c.token;
    // front and back below need at least one element.
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), srvcode::kEventServerStarted) << "the logger's wait comes first";
    EXPECT_EQ(numbers.back(), srvcode::kEventServerStopped) << "Terminate ran";
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, KernelStartupFailure,
    testing::Values(
        FailedStart{"NoServiceNameRow", "KERNELSERVICENAME", "", srvcode::kKernelConfigMissing, "KERNELSERVICENAME"},
        FailedStart{"NoHostNameRow", "KERNELHOSTNAME", "zqkernel", srvcode::kKernelConfigMissing, "KERNELHOSTNAME"},
        FailedStart{"NoScheduleModeRow", "INITSCHEDULEMODE", "zqkernel", srvcode::kKernelConfigMissing,
                    "INITSCHEDULEMODE"},
        FailedStart{"ServiceNameNotInServicesFile", "", "nosuchservice", srvcode::kKernelServiceUnknown,
                    "nosuchservice"}),
    [](const testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

TEST_F(KernelStartup, OnlyAutomaticInCapitalsStartsTheAutomaticMode) {
    for (const auto& [mode, automatic] :
         {std::pair{"AUTOMATIC", true}, std::pair{"automatic", false}, std::pair{"MANUAL", false}}) {
        SCOPED_TRACE(mode);
        // Three kernels run one after the other here, and ZQKernel::Instance() is shared, so each
        // round begins from a reset state with a new RunningKernel.
        servertest::resetServerState();
        kernel = std::make_unique<RunningKernel>(logger->folder(), logger->port());
        kernel->configureStart(mode);
        ASSERT_TRUE(kernel->start());
        EXPECT_EQ(ZQKernel::Instance()->AutomaticScheduling(), automatic);
        EXPECT_TRUE(ZQKernel::Instance()->GetScheduler().Running()) << "the scheduler runs in either mode";
        EXPECT_EQ(kernel->client().send(SHUTDOWN_KERNEL, false), 0);
        const auto result = kernel->awaitEnd();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->GetCode(), 0);
        // The ended kernel goes before the next round resets the state beneath it.
        kernel.reset();
    }
}

TEST_F(KernelStartup, SetsTheRuntimesTraceLevelFromTheKernels) {
    // Pairs of the kernel's level and the one the runtime gets from it: 2 gives 0, 4 gives 3, and
    // 5 gives 5.
    for (const auto& [level, runtime] : {std::pair{2, 0}, std::pair{4, 3}, std::pair{5, 5}}) {
        SCOPED_TRACE(level);
        servertest::resetServerState();
        kernel = std::make_unique<RunningKernel>(logger->folder(), logger->port());
        kernel->configureStart();
        {
            CapturedTrace trace;  // level 5 traces every call
            // Set before the start, because the start-up derives the runtime's level and writes
            // the lines checked below.
            ZQKernel::Instance()->SetTraceLevel(level);
            ASSERT_TRUE(kernel->start());
            EXPECT_EQ(getDebugBasert(), runtime);
            // The runtime's level is global. It is turned off once checked, so the shutdown does
            // not run under it.
            setDebugBasert(0);
            EXPECT_EQ(kernel->client().send(SHUTDOWN_KERNEL, false), 0);
            EXPECT_TRUE(kernel->awaitEnd().has_value());
            // Read after the run has ended, when the kernel writes nothing more.
            const auto lines = trace.lines();
            EXPECT_THAT(lines, Contains("Kernel Trace Level = " + std::to_string(level)));
            EXPECT_THAT(lines, Contains("Basert Trace Level = " + std::to_string(runtime)));
            EXPECT_THAT(lines, Contains("ZQKernel::Initialize: Server Started"));
            resetKernelTraceSettingsForTests();
        }
        kernel.reset();
        setDebugBasert(0);
    }
}

TEST_F(KernelStartup, ALoggerThatNeverAnswersEndsTheStartWith7100) {
    // Set before the start, so that giving up on the logger takes little time.
    setenv("ZQS_LOGGER_TRIES", "3", 1);
    setenv("ZQS_LOGGER_TRY_MS", "10", 1);
    kernel->configureStart();
    // The logger's entry names a port nobody listens on, for this test only:
    // the process's configuration keeps it, and the tests after this one
    // report to the logger's stand-in through it.
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    ZQRC read;
    ZQSTRING loggerService = ZQConfiguration::getValueString(COMP_LOG, "LOGSERVICENAME", read);
    if (read != 0) loggerService = "zqlogger";  // no row: the name the server takes then
    // A destructor does the restoring, so it happens even when an ASSERT below leaves the test
    // early. If no row was read, it writes one with zqlogger rather than removing it.
    struct Restore {
        ZQConfiguration* configuration;
        ZQSTRING service;
        ~Restore() {
            (void)configuration->setValueString(COMP_LOG, "LOGSERVICENAME", service, "");
            unsetenv("ZQS_LOGGER_TRIES");
            unsetenv("ZQS_LOGGER_TRY_MS");
        }
    } restore{configuration, loggerService};
    ASSERT_EQ(configuration->setValueString(COMP_LOG, "LOGSERVICENAME", "zqnologger", ""), 0);
    const std::string services = std::string(std::getenv("ZQS_SERVICES"));
    {
        // Append mode keeps the services already listed. The block closes the file before the
        // kernel starts and looks the name up.
        std::FILE* f = std::fopen(services.c_str(), "a");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "zqnologger %u/tcp\n", zqtest::freePort());
        std::fclose(f);
    }
    EXPECT_FALSE(kernel->start());
    const auto result = kernel->awaitEnd();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->GetCode(), srvcode::kLoggerNotReached);
    EXPECT_FALSE(zqtest::listening(kernel->port())) << "the kernel never opened its port";
    EXPECT_TRUE(logger->drain().empty()) << "nothing reached the logger's stand-in";
}

}  // namespace
