// The records of ZQKernelLogger against a queue in the logger's place: their
// kinds and fields, and their summaries on the trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "ZQKernelLogger.h"
#include "kerneltrace.h"
#include "loggerstandin.h"

namespace {

// Calls the static functions of ZQKernelLogger and takes what they send from a queue in the
// logger's place. sent() returns the record for checks of its fields, traced() returns the lines
// written to the trace meanwhile, and tests that need both nest the first in the second. Both run
// the call on the test's own thread, so the record and the lines belong to that call.
class KernelLogRecord : public testing::Test {
protected:
    // The one record a call sent.
    ZQLogMessage sent(const std::function<void()>& record) {
        record();
        // Draining empties the queue, so a record left by an earlier call would be counted here
        // too. With nothing arrived a default record is returned, because front() of an empty
        // vector is undefined.
        auto arrived = logger.drain();
        EXPECT_EQ(arrived.size(), 1u);
        return arrived.empty() ? ZQLogMessage() : arrived.front();
    }
    std::vector<std::string> traced(int level, const std::function<void()>& record) {
        // The level must be set before the call, since it decides what is written: 2 is enough for
        // the summaries, and 4 is used to show that no method lines join them.
        setKernelTraceSettings(level, "", "");
        CapturedTrace trace;
        record();
        return trace.lines();
    }

    LoggerStandIn logger;
};

// One call and the fields its record must have; kind is compared with LogMessageType.
struct JobCase {
    const char* name;
    std::function<void()> record;
    int kind;
    const char* bvName;
    const char* processName;
    int groupType;
};

TEST_F(KernelLogRecord, JobRecordsTellProcessJobsByTheirExactType) {
    using L = ZQKernelLogger;
    // Exactly "PopProcess" gives kinds 18 and 19: the first name becomes the process, the step
    // stays empty and the process argument "Q" is dropped. Any other type, even "popprocess",
    // gives 6 and 7 with the first name as the step. JobProcessStart and JobProcessEnd take no
    // group type, and their records carry 17.
    const JobCase cases[] = {
        {"start of a process job", [] { L::JobStart("PopProcess", "P", 3, "Q", 5); }, 18, "", "P", 5},
        {"another case is a step job", [] { L::JobStart("popprocess", "S", 3, "P", 5); }, 6, "S", "P", 5},
        {"end of a process job", [] { L::JobEnd("PopProcess", "P", 3, "Q", 5); }, 19, "", "P", 5},
        {"end of a step job", [] { L::JobEnd("PopBusView", "S", 3, "P", 5); }, 7, "S", "P", 5},
        {"process start", [] { L::JobProcessStart("PopProcess", "P", 3); }, 18, "", "P", 17},
        {"process start of a step job", [] { L::JobProcessStart("PopBusView", "P", 3); }, 6, "P", "", 17},
        {"process end", [] { L::JobProcessEnd("PopProcess", "P", 3); }, 19, "", "P", 17},
        {"process end of a step job", [] { L::JobProcessEnd("RepBusView", "P", 3); }, 7, "P", "", 17},
    };
    for (const JobCase& c : cases) {
        const ZQLogMessage m = sent(c.record);
        EXPECT_EQ(m.LogMessageType, c.kind) << c.name;
        EXPECT_EQ(m.GetBVName(), ZQSTRING(c.bvName)) << c.name;
        EXPECT_EQ(m.ProcessName, ZQSTRING(c.processName)) << c.name;
        EXPECT_EQ(m.StepGroupType, c.groupType) << c.name;
        EXPECT_EQ(m.GetBENumber(), 3u) << c.name;
        EXPECT_TRUE(m.GetJobSource().empty()) << c.name;
        EXPECT_FALSE(m.GetCLCommand().empty()) << c.name;
    }
}

TEST_F(KernelLogRecord, CommandRecordsCarryTheCommandAndTheReplysTexts) {
    const ZQLogMessage start = sent([] { ZQKernelLogger::CommandStart("commitWork", "S", 4, "P", 2); });
    EXPECT_EQ(start.LogMessageType, 11);
    EXPECT_EQ(start.GetCLSubCommand(), ZQSTRING("commitWork"));
    EXPECT_EQ(start.GetBVName(), ZQSTRING("S"));
    EXPECT_EQ(start.ProcessName, ZQSTRING("P"));
    EXPECT_EQ(start.StepGroupType, 2);

    // The three numbers differ so that swapped counts or times would show.
    const ZQLogMessage bare = sent([] { ZQKernelLogger::CommandEnd("commitWork", "S", 4, 10, 20, 30, "P", 2, "", ""); });
    EXPECT_EQ(bare.LogMessageType, 12);
    EXPECT_EQ(bare.BERowCountSoFar, 10);
    EXPECT_EQ(bare.BEByteCountSoFar, 20);
    EXPECT_EQ(bare.CLStepTime, 30);
    EXPECT_EQ(bare.GetRC().GetCode(), 0);
    EXPECT_TRUE(bare.GetRC().GetSystemMessage().empty());
    EXPECT_TRUE(bare.GetRC().GetComment().empty());

    // The first text goes to the system message and the second to the comment, while the empty
    // ones above leave both empty.
    const ZQLogMessage texts =
        sent([] { ZQKernelLogger::CommandEnd("commitWork", "S", 4, 0, 0, 0, "P", 2, "from the agent", "a note"); });
    EXPECT_EQ(texts.GetRC().GetSystemMessage(), ZQSTRING("from the agent"));
    EXPECT_EQ(texts.GetRC().GetComment(), ZQSTRING("a note"));
}

TEST_F(KernelLogRecord, AFailedListSendsWhatASuccessfulOneSendsAndTracesFalse) {
    std::vector<ZQLogMessage> ends;
    std::vector<std::vector<std::string>> summaries;
    // The same call is made with a good and a failing code, and the records must agree in all the
    // fields checked below. The outcome is told by the last line of the summary alone.
    for (int code : {0, 7356})
        summaries.push_back(traced(2, [&] {
            ends.push_back(sent([&] {
                ZQKernelLogger::CommandListEnd("PopBusEd", "S", 4, "P", 2, "SRC", 11, "TGT", 12, 60, ZQRC(code));
            }));
        }));
    for (const ZQLogMessage& m : ends) {
        EXPECT_EQ(m.LogMessageType, 13);
        EXPECT_EQ(m.GetCLType(), ZQSTRING("PopBusEd"));
        EXPECT_EQ(m.GetSourceDBName(), ZQSTRING("SRC"));
        // The call passes the type as a number and the record carries its text, so the expected
        // value goes through the same conversion.
        EXPECT_EQ(m.GetSourceDBType(), InformationResource::sdbTypeToString(static_cast<sdbType>(11)));
        EXPECT_EQ(m.GetTargetDBName(), ZQSTRING("TGT"));
        EXPECT_EQ(m.GetTargetDBType(), InformationResource::sdbTypeToString(static_cast<sdbType>(12)));
        EXPECT_EQ(m.CLStepTime, 60);
        EXPECT_EQ(m.GetBENumber(), 4u);
    }
    EXPECT_EQ(summaries[0].back(), "Successful:        True");
    EXPECT_EQ(summaries[1].back(), "Successful:        False");
    // With the last lines removed the rest must be equal. That works although the calls happen at
    // different times, because the captured trace shows "<stamp>" in place of the time.
    summaries[0].pop_back();
    summaries[1].pop_back();
    EXPECT_EQ(summaries[0], summaries[1]);
    EXPECT_EQ(summaries[0].front(), "*** COMMAND LIST END ***");
}

TEST_F(KernelLogRecord, AnEventReturnsTheSendsResult) {
    // sent() drops what the call returns, so the result is checked inside the function passed to
    // it.
    const ZQLogMessage m = sent([] { EXPECT_EQ(ZQKernelLogger::Event(12001), 0); });
    EXPECT_EQ(m.LogMessageType, 15);
    EXPECT_EQ(m.EventID, 12001);
    EXPECT_TRUE(m.GetBVName().empty());
    EXPECT_EQ(m.GetBENumber(), 0u);

    // A logger that cannot be reached: its failure comes back as it is.
    setenv("ZQS_SERVICES", logger.folder().write("nowhere", "zqlogger 1/tcp\n").c_str(), 1);
    // Called directly, since sent() would expect a record to arrive. The failure is also written
    // to a log file in the test's folder.
    EXPECT_NE(ZQKernelLogger::Event(12002), 0);
    EXPECT_TRUE(logger.folder().exists("log/HUBLOGGERC.LOG"));
}

TEST_F(KernelLogRecord, TreeRetriesCarryTheirCountsAndWriteNoMethodLines) {
    std::vector<std::string> lines = traced(4, [&] {
        const ZQLogMessage m = sent([] { ZQKernelLogger::TreeRetry("", 8, 2, 15); });
        EXPECT_EQ(m.LogMessageType, 9);
        EXPECT_EQ(m.TreeRetryCount, 2);
        EXPECT_EQ(m.TreeRetryDelay, 15);
        EXPECT_EQ(m.GetBENumber(), 8u);
    });
    // The whole list is compared, so an extra line at level 4 fails the test. The empty step and
    // process names leave their labels with trailing blanks, and the group type that TreeRetry was
    // not given shows as 0.
    EXPECT_EQ(lines, (std::vector<std::string>{"*** TREE RETRY ***", "TimeStamp:      <stamp>", "Business View:  ",
                                               "Edition Number: 8", "Retry Count:    2", "Retry Delay:    15",
                                               "Step Group Type:  0", "Process Name:  "}));
}

TEST_F(KernelLogRecord, SummariesShowNoPasswordOfTheReplysTexts) {
    std::string out;
    // The password stands once before a semicolon and once at the end of its text, so hiding it
    // must not depend on a closing separator. What is searched is the trace, not the record sent.
    for (const std::string& line : traced(2, [&] {
             (void)sent([] {
                 ZQKernelLogger::CommandEnd("connectToSource", "S", 4, 0, 0, 0, "", 0, "DSN=SRC;PWD=s3cret;",
                                            "UID=u;PWD=s3cret");
             });
         }))
        out += line + "\n";
    EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
}

}  // namespace
