// The kernel trace settings, replaced whole while other threads read them,
// and the trace lines of the reporters and records at each level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ZQKernelLogger.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "loggerstandin.h"

namespace {

using Lines = std::vector<std::string>;

TEST(KernelTrace, AReaderFirstMakesLevelOneWithoutNames) {
    resetKernelTraceSettingsForTests();
    const auto settings = kernelTraceSettings();
    EXPECT_EQ(settings->traceLevel, 1);
    EXPECT_TRUE(settings->hostName.empty());
    EXPECT_TRUE(settings->executableName.empty());
    setKernelTraceSettings(3, "hostA", "HUBSERVER");
    EXPECT_EQ(kernelTraceLevel(), 3);
    EXPECT_EQ(kernelTraceSettings()->hostName, ZQSTRING("hostA"));
    // A reader keeps the record it took, whole.
    EXPECT_EQ(settings->traceLevel, 1);
    resetKernelTraceSettingsForTests();
}

// A job thread that reads while the configuration changes the level sees
// one record or the other, never a mixture.
TEST(KernelTrace, ReadersNeverSeeAHalfReplacedRecord) {
    // The level picks the host: 2 goes with the first and 3 with the second. Any other pairing
    // comes from two different records.
    const ZQSTRING hosts[] = {"alpha.example", "a-much-longer-host-name.example"};
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                const auto s = kernelTraceSettings();
                // Level 1 is the default a reader may meet before the first replacement. It has no
                // host, and 1 - 2 would index before the array.
                if (s->traceLevel != 1 && s->hostName != hosts[s->traceLevel - 2]) ++mixed;
            }
        });
    // Even rounds set level 2 with hosts[0], odd rounds level 3 with hosts[1].
    for (int i = 0; i < 20000; ++i) setKernelTraceSettings(2 + i % 2, hosts[i % 2], "HUBSERVER");
    // The readers loop until this is set, so it must come before the joins. They use locals by
    // reference and have to end before the test returns.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(mixed, 0);
    resetKernelTraceSettingsForTests();
}

// The 18 lines of a dump, as the trace shows them after the capture's
// replacements; stepLine is the step read's own line, when there is one.
Lines dump(const std::string& code, const std::string& secondary, const std::string& domain,
           const std::string& method, const std::string& executable, const std::string& host,
           const std::string& step, const std::string& parameters, bool stepLine) {
    Lines lines = {"*** ZQRC Data Start ***",        "TimeStamp:       <stamp>",
                   "Return code:     " + code,       "Secondary code:  " + secondary,
                   "Is Warning:      FALSE",         "Domain:          " + domain,
                   "Method name:     " + method,     "SQLState:        ",
                   "System Message:  ",              "Comment:         ",
                   "Executable name: " + executable, "Host name:       " + host,
                   "Business view:   " + step,       "Edition number:  0"};
    // The step is read while the dump is being written, so its line lands between the edition
    // number and the group type and makes 19 lines of the 18.
    if (stepLine) lines.push_back("Kernel: ts=<ts>: tid=<tid>Step name for retrieve: " + step);
    for (const char* tail : {"Step Group Type: 0", "Process Name:    "}) lines.emplace_back(tail);
    lines.push_back("Parameters:      " + parameters);
    lines.emplace_back("*** ZQRC Data End ***");
    return lines;
}

// What each level adds, in the order the scenario below writes it.
struct LevelCase {
    int level;
    Lines expected;
};

// Level 1 brings the reports' dumps, 2 adds the records, 3 adds nothing, and 4 adds the method and
// step lines. That makes 0, 38, 47, 47 and 54 lines for levels 0 to 4.
Lines expectedAt(int level) {
    const bool methods = level >= 4;
    Lines out;
    auto add = [&](const Lines& lines) { out.insert(out.end(), lines.begin(), lines.end()); };
    if (methods) add({"Kernel: ts=<ts>: tid=<tid>: enter method ZQKernel::Initialize",
                      "Kernel: ts=<ts>: tid=<tid>: exit method ZQKernel::Initialize"});
    // logQMDError for step S: the read of the step, then two markers and dumps.
    if (methods) add({"Kernel: ts=<ts>: tid=<tid>Step name for retrieve: S"});
    if (level >= 1) {
        add({"*** QMD ERROR ***"});
        // The first dump shows the caller's error as it came, with no method, executable or host.
        // With no tokens the parameters are ten spaces.
        add(dump("3142", "0", "2", "", "", "", "S", std::string(10, ' '), methods));
        add({"*** KERNEL CONTEXT ***"});
        // The second shows the new code 7171, with the old 3142 moved to the secondary code and
        // the names filled in. The token host stands before the same ten spaces.
        add(dump("7171", "3142", "2", "ZQKernel::Initialize", "HUBSERVER", "hostA", "S",
                 "host " + std::string(9, ' '), methods));
    }
    if (methods) add({"Kernel: ts=<ts>: tid=<tid>: enter method ZQKernelLogger::JobStart"});
    if (level >= 2)
        add({"*** JOB START ***", "TimeStamp:      <stamp>", "Job Type:       PopBusView", "Business View:  ",
             "Edition Number: 0", "Step Group Type:  0", "Process Name:  "});
    if (methods) add({"Kernel: ts=<ts>: tid=<tid>: exit method ZQKernelLogger::JobStart"});
    // Event has no enter and exit lines, even at level 4.
    if (level >= 2) add({"*** KERNEL EVENT ***", "Event number:   12001"});
    return out;
}

class KernelTraceLevels : public testing::TestWithParam<int> {
protected:
    // Takes the messages, which are sent at every level, even at 0 where nothing is traced.
    LoggerStandIn logger;
};

TEST_P(KernelTraceLevels, WriteExactlyTheirLines) {
    setKernelTraceSettings(GetParam(), "hostA", "HUBSERVER");
    Lines lines;
    {
        CapturedTrace trace;
        { KernelTrace method("ZQKernel::Initialize"); }
        ZQRC rc(3142, 0, ZQRC::WhsQMD);
        logQMDError(rc, "ZQKernel::Initialize", 7171, "S", 0, {"host"});
        ZQKernelLogger::JobStart("PopBusView", "", 0, "", 0);
        (void)ZQKernelLogger::Event(12001);
        lines = trace.lines();
    }
    EXPECT_EQ(lines, expectedAt(GetParam()));
    EXPECT_EQ(logger.drain().size(), 4u);  // whatever the level: two reports and two records
}

// The end of Range is excluded, so the levels are 0 to 4.
INSTANTIATE_TEST_SUITE_P(KernelTrace, KernelTraceLevels, testing::Range(0, 5));

TEST(KernelTrace, MarkersAndDumpsComeOnlyWithTheirReporter) {
    LoggerStandIn logger;
    setKernelTraceSettings(1, "", "");
    struct Case {
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*report)(ZQRC&);
        Lines markers;
    };
    const Case cases[] = {
        {[](ZQRC& rc) { logKernelError(rc, "M", 7171, "", 0); }, {"*** KERNEL ERROR ***"}},
        {[](ZQRC& rc) { logKernelWarning(rc, "M", 7171, "", 0); }, {"*** KERNEL WARNING ***"}},
        {[](ZQRC& rc) { logKernelContext(rc, "M", 7171, "", 0); }, {"*** KERNEL CONTEXT ***"}},
        {[](ZQRC& rc) { logAgentError(rc, "M", 7171, "", 0); }, {"*** AGENT ERROR ***", "*** KERNEL CONTEXT ***"}},
        {[](ZQRC& rc) { logRunTimeError(rc, "M", 7171, "", 0); },
         {"*** RUN-TIME ERROR ***", "*** KERNEL CONTEXT ***"}},
    };
    for (const Case& c : cases) {
        Lines lines;
        {
            CapturedTrace trace;
            // A new error for each case, so that no reporter starts from what the one before left
            // in it.
            ZQRC rc(9117);
            c.report(rc);
            lines = trace.lines();
        }
        Lines markers;
        // Keeps the markers and drops the dump's own start and end lines, which begin with three
        // stars too.
        for (const std::string& line : lines)
            if (line.starts_with("*** ") && !line.starts_with("*** ZQRC")) markers.push_back(line);
        EXPECT_EQ(markers, c.markers);
        // Each marker is followed by one dump of 18 lines, so 19 together: 19 lines for
        // logKernelError, 38 for logAgentError. At level 1 no step line is added.
        EXPECT_EQ(lines.size(), c.markers.size() * 19) << c.markers.front();
    }
}

}  // namespace
