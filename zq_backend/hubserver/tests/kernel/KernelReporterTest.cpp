// The six reporters against a queue in the logger's place: the messages
// they send, what they read, and the caller's return code afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using servertest::ReportingDatabase;

// Calls the reporters directly with a ZQRC as a failing caller would hold it, then drains the
// logger's queue and compares the messages with what the caller's ZQRC has become. Two tests run
// the whole table of reporters; the others single out one rule, such as which code, domain or
// texts survive. A reporter may overwrite the ZQRC it is given, so a fresh one is made for each
// call. Rows for steps, processes and editions are created only where a test is about looking them
// up.
class KernelReporter : public ReportingDatabase {
protected:
    // Statements run on any connection of the process.
    static std::uint32_t statements() { return ZQOdbcCursor::executeCount + ZQOdbcConnect::executeDirectCount; }
};

using Reporter = void (*)(ZQRC&, const ZQSTRING&, int, const ZQSTRING&, int, const FailureTokens&);

// One reporter with the message types it sends, in sending order, for a caller whose code is not
// 0. The name only labels failures.
struct ReporterCase {
    const char* name;
    Reporter report;
    std::vector<int> kinds;
};

// Type 14 is an error and 17 a warning. One entry stands for the server's report alone; two stand
// for the cause as received, followed by the server's report.
const ReporterCase kReporters[] = {
    {"logKernelError", logKernelError, {14}},
    {"logKernelWarning", logKernelWarning, {17}},
    {"logKernelContext",
     [](ZQRC& rc, const ZQSTRING& m, int n, const ZQSTRING& s, int e, const FailureTokens& t) {
         // Wrapped because logKernelContext does not itself have the type Reporter. A lambda
         // without captures converts to the plain function pointer that the table holds.
         logKernelContext(rc, m, n, s, e, t);
     },
     {14}},
    {"logQMDError", logQMDError, {14, 14}},
    {"logAgentError", logAgentError, {14, 14}},
    {"logRunTimeError", logRunTimeError, {14, 14}},
};

TEST_F(KernelReporter, WithoutStepOrEditionEachSendsItsMessagesAndReadsNothing) {
    for (const ReporterCase& c : kReporters) {
        ZQRC rc(9117);
        // The counters cover the whole process and keep growing, so only the difference across the
        // call counts.
        const std::uint32_t before = statements();
        c.report(rc, "ZQKernel::Go", 7171, "", 0, {});
        EXPECT_EQ(statements(), before) << c.name;
        const auto sent = logger->drain();
        // An ASSERT, since the loop below indexes kinds by the message's position.
        ASSERT_EQ(sent.size(), c.kinds.size()) << c.name;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].LogMessageType, c.kinds[i]) << c.name;
            EXPECT_TRUE(sent[i].GetBVName().empty()) << c.name;
            EXPECT_EQ(sent[i].GetBENumber(), 0u) << c.name;
            EXPECT_EQ(sent[i].StepGroupType, 0) << c.name;
            EXPECT_TRUE(sent[i].ProcessName.empty()) << c.name;
            EXPECT_EQ(sent[i].GetReplyNeeded(), 0) << c.name;
        }
    }
}

TEST_F(KernelReporter, TheMessagesNameTheStepItsGroupTypeAndItsProcess) {
    auto sales = process("sales");
    auto s = step("S", 5, sales.get());
    auto lone = step("LONE", 3);
    edition(42, "S", 2);
    struct Case {
        const char* step;
        int edition;
        int groupType;
        const char* process;
    };
    // The group type and the process come from the step's row, with or without an edition. LONE
    // belongs to no process, so its process name is empty. MISSING has no row: the message still
    // carries the name it was given, with group type 0.
    const Case cases[] = {{"S", 42, 5, "sales"}, {"S", 0, 5, "sales"}, {"LONE", 0, 3, ""}, {"MISSING", 0, 0, ""}};
    for (const Case& c : cases) {
        for (const ReporterCase& r : kReporters) {
            ZQRC rc(3142, 0, ZQRC::WhsQMD);
            r.report(rc, "M", 7171, c.step, c.edition, {});
            // For the reporters that send two messages, the cause must name the step just as the
            // report does.
            for (const ZQLogMessage& m : logger->drain()) {
                EXPECT_EQ(m.GetBVName(), ZQSTRING(c.step)) << r.name;
                EXPECT_EQ(m.GetBENumber(), static_cast<std::uint32_t>(c.edition)) << r.name;
                EXPECT_EQ(m.StepGroupType, c.groupType) << r.name << " " << c.step;
                EXPECT_EQ(m.ProcessName, ZQSTRING(c.process)) << r.name << " " << c.step;
            }
        }
    }
}

TEST_F(KernelReporter, AMissingEditionIsTracedOnceAndSentNowhere) {
    setKernelTraceSettings(1, "hostA", "HUBSERVER");
    ZQRC rc(9117);
    std::vector<std::string> lines;
    {
        CapturedTrace trace;
        // Neither step S nor edition 999 exists in this test.
        logKernelError(rc, "ZQKernel::Go", 7171, "S", 999, {"one"});
        // Copied out before the capture ends with its block.
        lines = trace.lines();
    }
    EXPECT_TRUE(logger->drain().empty());
    // Exactly one of each heading: the failed lookup must not lead to a second dump of the same
    // error.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** KERNEL ERROR ***"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** ZQRC Data Start ***"), 1);
    // The name is blank although the caller passed "S", while the edition number is shown as
    // given.
    EXPECT_THAT(lines, testing::Contains("Business view:   "));
    EXPECT_THAT(lines, testing::Contains("Edition number:  999"));
    // The caller's code is the report's all the same.
    EXPECT_EQ(rc.GetCode(), 7171);
    EXPECT_EQ(rc.token(0), ZQSTRING("one"));
}

TEST_F(KernelReporter, AProcessEditionNamesTheProcessAndReadsNoStep) {
    auto other = process("other");
    // A trap for a lookup by name alone: it would find this step and report group type 5 and
    // process "other". The test expects type 0 and process "P", taken from the edition.
    auto namesake = step("P", 5, other.get());  // a step of the process's name
    // The last argument, 6, sets this edition apart from the step edition made with 2 above.
    edition(43, "P", 6);
    ZQRC rc(9117);
    logKernelError(rc, "ZQPopulateProcessJob::Run", 7171, "P", 43, {});
    const auto sent = logger->drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].GetBVName().empty());
    EXPECT_EQ(sent[0].ProcessName, ZQSTRING("P"));
    EXPECT_EQ(sent[0].StepGroupType, 0);
    EXPECT_EQ(sent[0].GetBENumber(), 43u);
}

TEST_F(KernelReporter, AMetadataFailureIsSentAsReceivedThenAsTheServersReport) {
    ZQRC rc(3142, 0, ZQRC::WhsQMD);
    rc.SetSystemMessage("driver text");
    rc.SetComment("DIRBase::retrieve");
    rc.SetMethodName("BusinessView::retrieve");
    logQMDError(rc, "ZQPromoteBVJob::Run", 7171, "", 0, {"a", "b"});
    const auto sent = logger->drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].GetRC().GetCode(), 3142);
    EXPECT_EQ(sent[0].GetRC().GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(sent[0].GetRC().GetMethodName(), ZQSTRING("BusinessView::retrieve"));
    // The caller's ZQRC and the report sent must agree. The old code 3142 moves to the secondary
    // place and 7171 takes its own, the method becomes the reporting one, and the system message
    // and comment stay.
    for (const ZQRC& r : {rc, sent[1].GetRC()}) {
        EXPECT_EQ(r.GetCode(), 7171);
        EXPECT_EQ(r.GetSecondaryCode(), 3142);
        EXPECT_EQ(r.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(r.GetMethodName(), ZQSTRING("ZQPromoteBVJob::Run"));
        EXPECT_EQ(r.GetExecutableName(), ZQSTRING("HUBSERVER"));
        EXPECT_EQ(r.GetHostname(), ZQSTRING("hostA"));
        EXPECT_EQ(r.GetSystemMessage(), ZQSTRING("driver text"));
        EXPECT_EQ(r.GetComment(), ZQSTRING("DIRBase::retrieve"));
        EXPECT_EQ(r.token(1), ZQSTRING("b"));
    }
}

TEST_F(KernelReporter, RunTimeAndAgentErrorsLeaveTheServerDomain) {
    for (Reporter report : {Reporter(logRunTimeError), Reporter(logAgentError)})
        for (ZQRC::domainType domain : {ZQRC::ODBC, ZQRC::WhsQMD, ZQRC::Sockets}) {
            ZQRC rc(6106, 10061, domain);
            report(rc, "M", 7171, "", 0, {});
            // The caller's code 6106 becomes the secondary code and its old secondary 10061 is
            // gone from the ZQRC. Whatever the domain was before, the ZQRC now belongs to the
            // server.
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
            EXPECT_EQ(rc.GetSecondaryCode(), 6106);
            // The first message is the cause as received and so keeps its domain. Draining on each
            // pass makes index 0 the message of this pass.
            EXPECT_EQ(logger->drain()[0].GetRC().GetDomain(), domain);
        }
}

// A caller that found the failure itself passes a code of 0: no record of
// code 0 (it would name no message), only the server's report.
TEST_F(KernelReporter, AZeroCodeGivesTheServersReportAlone) {
    // The domain comes from the reporter, as the caller's ZQRC is a default one: logQMDError gives
    // the metadata domain, the other two the server's.
    const struct {
        Reporter report;
        ZQRC::domainType domain;
    } cases[] = {{logQMDError, ZQRC::WhsQMD}, {logAgentError, ZQRC::WhsSrv}, {logRunTimeError, ZQRC::WhsSrv}};
    for (const auto& c : cases) {
        ZQRC rc;
        c.report(rc, "ZQQueryRowCountJob::Validate", 7315, "", 0, {"QryRowCnt"});
        const auto sent = logger->drain();
        // One message where the table above lists two for these reporters. The secondary code
        // stays 0, since there is no earlier code to keep.
        ASSERT_EQ(sent.size(), 1u) << c.domain;
        EXPECT_EQ(sent[0].LogMessageType, 14);
        for (const ZQRC& r : {rc, sent[0].GetRC()}) {
            EXPECT_EQ(r.GetCode(), 7315);
            EXPECT_EQ(r.GetSecondaryCode(), 0);
            EXPECT_EQ(r.GetDomain(), c.domain);
            EXPECT_EQ(r.GetMethodName(), ZQSTRING("ZQQueryRowCountJob::Validate"));
            EXPECT_EQ(r.token(0), ZQSTRING("QryRowCnt"));
        }
    }
}

TEST_F(KernelReporter, AContextLeavesTheCallersCodeAlone) {
    ZQRC cause(9124, 5, ZQRC::WhsSrv);
    // Set so that the two checks mean something: the comment must stay with the caller and must
    // not appear in the message.
    cause.SetComment("agent gone");
    logKernelContext(cause, "ZQabsJob::GetAgentForJob", 7171, "", 0, {"site"});
    EXPECT_EQ(cause.GetCode(), 9124);
    EXPECT_EQ(cause.GetComment(), ZQSTRING("agent gone"));
    const auto sent = logger->drain();
    ASSERT_EQ(sent.size(), 1u);
    const ZQRC& carried = sent[0].GetRC();
    EXPECT_EQ(carried.GetCode(), 7171);
    // The caller's code 9124 travels as the secondary code, which ties the context to its cause;
    // the caller's own secondary 5 is not passed on.
    EXPECT_EQ(carried.GetSecondaryCode(), 9124);
    EXPECT_EQ(carried.GetDomain(), ZQRC::WhsSrv);
    EXPECT_TRUE(carried.GetComment().empty());
    EXPECT_EQ(carried.token(0), ZQSTRING("site"));
}

TEST_F(KernelReporter, AKernelErrorKeepsTheCallersTextsAndFlags) {
    ZQRC rc(2011, 100, ZQRC::ODBC);
    rc.SetWarning(1);
    rc.SetSQLState("02000");
    rc.SetComment("ZQBusinessEdition::Update");
    // Ten tokens, so that token(9) below checks that the last one is kept too.
    logKernelWarning(rc, "ZQabsJob::Execute", 7171, "", 0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    EXPECT_EQ(rc.GetCode(), 7171);
    // Here the caller's secondary code 100 stays and 2011 gives way to 7171, whereas the metadata,
    // agent and run-time reporters above put the caller's code in the secondary place.
    EXPECT_EQ(rc.GetSecondaryCode(), 100);
    EXPECT_EQ(rc.GetDomain(), ZQRC::ODBC);
    EXPECT_EQ(rc.GetWarning(), 1);
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING("02000"));
    EXPECT_EQ(rc.GetComment(), ZQSTRING("ZQBusinessEdition::Update"));
    EXPECT_EQ(rc.token(9), ZQSTRING("10"));
    EXPECT_EQ(logger->drain()[0].LogMessageType, 17);
}

// A driver's message or a comment may quote a connect string.
TEST_F(KernelReporter, ADumpShowsNoPassword) {
    setKernelTraceSettings(1, "", "");
    ZQRC rc(2009, -30082, ZQRC::ODBC);
    // The password is planted in three places, the system message, the comment and a token. Here a
    // semicolon ends it; in the other two it runs to the end of the text.
    rc.SetSystemMessage("connect failed: DSN=RZTCTL;UID=zq;PWD=s3cret;");
    rc.SetComment("DSN=RZTCTL;PWD=s3cret");
    std::string out;
    {
        CapturedTrace trace;
        logRunTimeError(rc, "ZQKernel::Initialize", 7171, "", 0, {"UID=zq;PWD=s3cret"});
        // Joined into one text, so that a single search covers the whole dump.
        for (const std::string& line : trace.lines()) out += line + "\n";
    }
    EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
    // Guards the check before it, which would also pass if the dump left these texts out
    // altogether.
    EXPECT_NE(out.find("PWD=xNxxxx"), std::string::npos) << out;  // masked at its length
}

}  // namespace
