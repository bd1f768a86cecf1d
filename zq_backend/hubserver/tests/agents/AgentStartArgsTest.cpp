// The agent's start arguments behind its program name: the job queue's
// port, the kernel's address, the step's type and behaviours, and one
// option per agent configuration row, with the step's trace level applied.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ComponentEnum.h"
#include "KernelPort.h"
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQLocalAgent.h"
#include "ZQMessageQ.h"
#include "servertesting.h"

namespace {

// Writes agent configuration rows, lets a local agent build its start arguments and compares the
// whole string with the expected one. Each case supplies the rows, a trace level and the options
// these should produce, while the part before them is built from the live queue port and kernel
// address. The fixture therefore needs a kernel port and a created job queue before the arguments
// are made, though no agent process is started.
struct AgentRow {
    const char* name;
    const char* shortName;
    int number;
    const char* text;  // a text row when not null
};

struct StartArgsCase {
    // Also serves as the test's name suffix, so it must be unique and made of letters and digits.
    const char* title;
    std::vector<AgentRow> rows;
    // As the cases show, -1 keeps the configured values, 0 and 5 replace the D row's value alone,
    // and 99 adds 100 to the numbers: 2 and 3 become 102 and 103.
    int traceLevel;
    std::string options;  // behind " -W2"
};

const AgentRow kTraceRow{.name = "TRACELVL", .shortName = "D", .number = 0, .text = nullptr};
// Same row as above but with 2, so that a replacement by level 0 is visible; with 0 configured it
// would look like no change.
const AgentRow kTwoRow{.name = "TRACELVL", .shortName = "D", .number = 2, .text = nullptr};
const AgentRow kNumberRow{.name = "RETRIES", .shortName = "R", .number = 3, .text = nullptr};
const AgentRow kTextRow{.name = "CODEPAGE", .shortName = "C", .number = 0, .text = "utf8"};

const StartArgsCase kCases[] = {
    {.title = "TheSetUpRowWithTracingOff", .rows = {kTraceRow}, .traceLevel = -1, .options = " -D0"},
    {.title = "LevelFiveReplacesOnlyTheDRow", .rows = {kTraceRow, kNumberRow, kTextRow}, .traceLevel = 5,
     .options = " -D5 -R3 -Cutf8"},
    {.title = "LevelZeroReplacesTheDRow", .rows = {kTwoRow}, .traceLevel = 0, .options = " -D0"},
    {.title = "NinetyNineAddsAHundredToEveryRow", .rows = {kTwoRow, kNumberRow}, .traceLevel = 99,
     .options = " -D102 -R103"},
    {.title = "MinusOneLeavesTheConfiguredValues", .rows = {kTwoRow, kNumberRow, kTextRow}, .traceLevel = -1,
     .options = " -D2 -R3 -Cutf8"},
    {.title = "NoAgentRowsEndWithTheW", .rows = {}, .traceLevel = 5, .options = ""},
};

// GoogleTest finds this by argument-dependent lookup and prints the title instead of the bytes of
// the struct.
void PrintTo(const StartArgsCase& c, std::ostream* out) { *out << c.title; }

class AgentStartArgs : public servertest::ReportingDatabase, public testing::WithParamInterface<StartArgsCase> {
protected:
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
        kernel = std::make_unique<KernelPort>(logger->folder(), logger->port());
        ASSERT_EQ(queue.Create(0, 10), 0);
    }
    void TearDown() override {
        (void)queue.Destroy(1);
        // Released before the base's TearDown because it was built from the logger's folder and
        // port. Left to the member's destructor, it would outlive that TearDown.
        kernel.reset();
        ReportingDatabase::TearDown();
    }

    std::unique_ptr<KernelPort> kernel;
    ZQMessageQ queue;
};

TEST_P(AgentStartArgs, AreTheOptionsInOrder) {
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    for (const AgentRow& row : GetParam().rows) {
        const ZQRC rc = row.text ? configuration->setValueString(COMP_AGENT, row.name, row.text, row.shortName)
                                 : configuration->setValueInt(COMP_AGENT, row.name, row.number, row.shortName);
        ASSERT_EQ(rc, 0) << row.name;
    }
    const ZQAddress kernelAddress = ZQKernel::Instance()->GetKernelAddress();
    // An empty address would make a bare -H match on both sides, and the comparison below would
    // prove little.
    ASSERT_FALSE(kernelAddress.getInetAddress().empty());
    ZQLocalAgent agent(ZQAddress(0, "localhost", ""), "user", "Site-Pw-9");
    EXPECT_EQ(agent.CreateStartArguments(queue, 1, 0, 2, GetParam().traceLevel), 0);
    const std::string expected = " -K" + std::to_string(queue.GetPort()) + " -H" +
                                 kernelAddress.getInetAddress().toAscii() + " -T1 -P0 -W2" + GetParam().options;
    EXPECT_EQ(agent.GetStartArguments().toAscii(), expected);
    EXPECT_EQ(agent.GetStartArguments().find(u"Site-Pw-9"), ZQSTRING::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentStartArgs, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartArgsCase>& info) { return info.param.title; });

}  // namespace
