// What the logger makes of each kind of log message: the row's columns, the
// resolved texts, the event-log entries and the alert command. In this
// process, with the configuration in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogRow.h"
#include "ScratchFolder.h"
#include "ZQConfiguration.h"
#include "ZQLogMessage.h"
#include "ZQResolveMessage.h"
#include "filledmessages.h"
#include "alertcommand.h"
#include "logkinds.h"
#include "refusals.h"

namespace {

namespace fs = std::filesystem;
using zqtest::filledLogMessage;

// Waits, looking every 20 ms, until done answers true; false after 60 s.
template <class Done>
bool eventually(Done done) {
    // The steady clock does not follow changes of the system time, so the limit stays 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        // The deadline is looked at after done has answered false, so a condition that already
        // holds returns without any sleep.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The columns of a row that hold a value, beside the common ones.
std::set<std::string> filled(const LogRow& r) {
    // The result is a set of names, so one comparison shows both a column that should have been
    // filled and one that should have stayed empty.
    std::set<std::string> out;
    const auto text = [&](const char* name, const ZQSTRING& v) {
        if (!v.empty()) out.insert(name);
    };
    // A number of 0 counts as no value, so a column is listed only if the test message carries
    // something other than 0 for it.
    const auto number = [&](const char* name, long v) {
        if (v != 0) out.insert(name);
    };
    text("ErrorHostName", r.ErrorHostName);
    text("ErrorProcessName", r.ErrorProcessName);
    text("ErrorMethodName", r.ErrorMethodName);
    text("ErrorDomain", r.ErrorDomain);
    number("ErrorRC1", r.ErrorRC1);
    number("ErrorRC2", r.ErrorRC2);
    text("ErrorSQLState", r.ErrorSQLState);
    text("ErrorSystemMsg", r.ErrorSystemMsg);
    text("ErrorZQMsg", r.ErrorZQMsg);
    text("ErrorComment", r.ErrorComment);
    number("EventID", r.EventID);
    text("EventMsg", r.EventMsg);
    text("BuildUser", r.BuildUser);
    text("BuildAction", r.BuildAction);
    text("BuildSubAction", r.BuildSubAction);
    text("BuildObjectName", r.BuildObjectName);
    text("BuildObjectType", r.BuildObjectType);
    text("BuildMsg", r.BuildMsg);
    text("JobSource", r.JobSource);
    text("JobCommand", r.JobCommand);
    number("TreeLeafCount", r.TreeLeafCount);
    number("TreeLevelCount", r.TreeLevelCount);
    number("TreeRetryCount", r.TreeRetryCount);
    number("TreeRetryDelay", r.TreeRetryDelay);
    text("CLType", r.CLType);
    text("CLSourceType", r.CLSourceType);
    text("CLSourceDBName", r.CLSourceDBName);
    text("CLTargetType", r.CLTargetType);
    text("CLTargetDBName", r.CLTargetDBName);
    text("CLCurrentCmd", r.CLCurrentCmd);
    number("CLRowCount", r.CLRowCount);
    number("CLByteCount", r.CLByteCount);
    number("CLStepTime", r.CLStepTime);
    number("CLTotalTime", r.CLTotalTime);
    return out;
}

// Each test starts with an empty configuration, as the logger's first
// message in a new process meets it.
class LogKindsTest : public testing::Test {
protected:
    void SetUp() override {
        ZQConfiguration::resetForTests();
        // Both variables are set before the event log is opened below, because the tests read its
        // entries back from log/event.log in this folder.
        setenv("ZQS_LOGGING", folder_.folder("log").c_str(), 1);
        setenv("ZQ_REGISTRY_ROOT", folder_.file("registry").c_str(), 1);
        ASSERT_EQ(resolver_.OpenNTEventLog("Tarnel"), 0);
    }

    std::string eventLog() const { return folder_.read("log/event.log"); }
    int alertsRun() const {
        // The distance from the first entry to the end iterator is the number of files in the
        // folder, and so the number of alert commands that have made theirs.
        return static_cast<int>(std::distance(fs::directory_iterator(alerts_), fs::directory_iterator()));
    }
    // The alert makes a file of its own in the alerts folder each time. Its
    // name holds a ";": a shell would split the command there.
    void alertOn(int on) {
        ZQConfiguration* config = ZQConfiguration::getInstance();
        // With 0 the setting exists and says off. That is not the same as no setting, which is
        // reported; MissingAlertSettingCountsAsOffAndIsReportedOnce gets that case by not calling
        // this helper.
        ASSERT_EQ(config->setValueInt(COMP_LOG, "ALERTONERROR", on, ZQSTRING()), 0);
        ASSERT_EQ(config->setValueString(COMP_LOG, "ALERTONERRORCL", "mktemp -p " + alerts_ + " a;b.XXXXXX",
                                         ZQSTRING()),
                  0);
    }

    // Members are built in the order they are declared, and the order matters: alerts_ is a folder
    // inside folder_, and kinds_ is given resolver_. All of them exist before SetUp runs, so the
    // environment is set after the resolver has been built.
    const zqtest::ScratchFolder folder_{"zqkinds"};
    const std::string alerts_ = folder_.folder("alerts");
    ZQResolveMessage resolver_{ZQSTRING()};
    LogKinds kinds_{resolver_};
    // One row serves all calls of a test, so a value left over from the message before would show
    // in the next check.
    LogRow row_;
};

TEST_F(LogKindsTest, EveryKindFillsItsColumns) {
    // The setting is present and 0, so the runtime error among the kinds neither runs the command
    // nor reports a missing setting.
    alertOn(0);
    const std::set<std::string> error = {"ErrorHostName", "ErrorProcessName", "ErrorMethodName", "ErrorDomain",
                                         "ErrorRC1",      "ErrorRC2",         "ErrorSQLState",   "ErrorSystemMsg",
                                         "ErrorZQMsg",    "ErrorComment"};
    const std::set<std::string> build = {"BuildUser", "BuildAction", "BuildSubAction", "BuildObjectName",
                                         "BuildObjectType", "BuildMsg"};
    const std::set<std::string> job = {"JobSource", "JobCommand"};
    const std::set<std::string> list = {"CLType", "CLSourceType", "CLSourceDBName", "CLTargetType", "CLTargetDBName"};
    // The end of a list fills the five columns of its beginning and four numbers besides, nine in
    // all.
    std::set<std::string> listEnd = list;
    listEnd.insert({"CLRowCount", "CLByteCount", "CLStepTime", "CLTotalTime"});
    // kind is the number the test message is made with, name the MsgType expected for it, and
    // columns the exact set of further columns that may hold a value.
    const struct {
        int kind;
        const char* name;
        std::set<std::string> columns;
    } cases[] = {
        {1, "BuildtimeLogon", {"BuildUser"}},
        {2, "BuildtimeLogoff", {"BuildUser"}},
        {3, "BuildtimeActivity", build},
        {4, "BuildtimeError", error},
        {5, "BuildtimeEvent", {"EventID", "EventMsg"}},
        {6, "RuntimeJobBegin", job},
        {7, "RuntimeJobEnd", job},
        {8, "RuntimeTreeExplode", {"TreeLeafCount", "TreeLevelCount"}},
        {9, "RuntimeTreeRetry", {"TreeRetryCount", "TreeRetryDelay"}},
        {10, "RuntimeCmdListBegin", list},
        {11, "RuntimeCmdListStepBegin", {"CLCurrentCmd"}},
        {12, "RuntimeCmdListStepEnd",
         {"CLCurrentCmd", "CLRowCount", "CLByteCount", "CLStepTime", "ErrorSystemMsg", "ErrorComment"}},
        {13, "RuntimeCmdListEnd", listEnd},
        {14, "RuntimeError", error},
        {15, "RuntimeEvent", {"EventID", "EventMsg"}},
        {16, "BuildtimeWarning", error},
        {17, "RuntimeWarning", error},
        {18, "RuntimeProcessBegin", job},
        {19, "RuntimeProcessEnd", job},
    };
    // The kinds follow one another in the same row, so this also checks that the extraction clears
    // it. After kind 4 has filled the ten error columns, kind 5 must leave just EventID and
    // EventMsg.
    for (const auto& c : cases) {
        const ZQLogMessage m = filledLogMessage(c.kind);
        ASSERT_EQ(kinds_.ExtractLogAttrs(m, row_), 0) << c.kind;
        EXPECT_EQ(row_.MsgType, ZQSTRING(c.name));
        EXPECT_EQ(filled(row_), c.columns) << c.kind;
        // The common columns, for every kind.
        EXPECT_EQ(row_.MsgBVName, ZQSTRING("Step one"));
        EXPECT_EQ(row_.MsgBENumber, 42u);
        EXPECT_EQ(row_.MsgHostName, ZQSTRING("rchost"));
        EXPECT_EQ(row_.StepGroupType, 9);
        EXPECT_EQ(row_.ProcessName, ZQSTRING("process"));
        // get_year counts from 1900, so a stamp of 2024 gives 124 and needs the 1900 added to
        // match the row's full year.
        EXPECT_EQ(row_.MsgTimeStamp.year, m.GetTransmitStamp().get_year() + 1900);
    }
}

// Compares values where EveryKindFillsItsColumns compares names: two columns filled with each
// other's text would pass there and fail here.
TEST_F(LogKindsTest, ValuesGoToTheirOwnColumns) {
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(3), row_), 0);
    EXPECT_EQ(row_.BuildObjectName, ZQSTRING("name"));
    EXPECT_EQ(row_.BuildObjectType, ZQSTRING("type"));
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(6), row_), 0);
    EXPECT_EQ(row_.JobCommand, ZQSTRING("command"));
    // The end of a step takes the system text from the message's record but leaves its return
    // codes behind, so ErrorRC1 must be 0 although the row has error texts.
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(12), row_), 0);
    EXPECT_EQ(row_.CLCurrentCmd, ZQSTRING("subcommand"));
    EXPECT_EQ(row_.ErrorSystemMsg, ZQSTRING("system text"));
    EXPECT_EQ(row_.ErrorRC1, 0);  // the codes stay out
    alertOn(0);
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(17), row_), 0);
    EXPECT_EQ(row_.ErrorHostName, ZQSTRING("serverhost"));
    EXPECT_EQ(row_.ErrorDomain, ZQSTRING("WhsQMD"));
    EXPECT_EQ(row_.ErrorRC1, 7155);
    EXPECT_EQ(row_.ErrorRC2, -204);
    EXPECT_EQ(row_.ErrorSystemMsg, ZQSTRING("system text"));  // domain WhsQMD: the record's own text
    ZQSTRING system, text;
    // The expected text is resolved here with the step name and number the message carries, so the
    // test does not depend on the wording of the message. ResolveMsgs gets a copy because GetRC's
    // result is not to be changed.
    ZQRC copy = filledLogMessage(17).GetRC();
    ASSERT_EQ(resolver_.ResolveMsgs(copy, system, text, "Step one", 42), 0);
    EXPECT_EQ(row_.ErrorZQMsg, text);
}

TEST_F(LogKindsTest, RuntimeErrorWritesTheEventThenRunsTheAlertOnce) {
    alertOn(1);
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(14), row_), 0);
    ASSERT_TRUE(eventually([&] { return alertsRun() == 1; }));  // in the background
    // The event entry is not waited for as the alert is: it must be there by the time the alert's
    // file has appeared.
    const std::string events = eventLog();
    EXPECT_NE(events.find("type=error id=7155"), std::string::npos) << events;
    // No shell: the whole name, ";" and all.
    EXPECT_TRUE(fs::directory_iterator(alerts_)->path().filename().string().starts_with("a;b."));

    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(4), row_), 0);  // build-time errors never alert
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(17), row_), 0);
    // The one run is still that of the runtime error above. The build-time error and the runtime
    // warning add none, though the warning does write an event, as the next check shows.
    EXPECT_EQ(alertsRun(), 1);
    EXPECT_NE(eventLog().find("type=warning id=7155"), std::string::npos);

    // The same kind that ran the alert above must now add no run, so a changed setting takes
    // effect on the next message with the same LogKinds object.
    alertOn(0);
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(14), row_), 0);
    EXPECT_EQ(alertsRun(), 1);
}

TEST_F(LogKindsTest, MissingAlertSettingCountsAsOffAndIsReportedOnce) {
    // Standard output is captured because ReportNonFatalError writes there through the trace.
    testing::internal::CaptureStdout();
    // alertOn has not been called, so neither alert setting exists. Both messages must still be
    // extracted with code 0: a missing setting is no reason to lose a row.
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(14), row_), 0);
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(14), row_), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(alertsRun(), 0);
    const std::size_t first = out.find("Error point: ZQConfiguration::getValueString ALERTONERROR");
    ASSERT_NE(first, std::string::npos) << out;
    // A report's headline comes before its error point, so a search that begins at the error point
    // passes over the first report's own headline. A headline found after it would belong to a
    // second report.
    EXPECT_EQ(out.find("Non-Fatal", first), std::string::npos) << out;
}

TEST_F(LogKindsTest, EventKindResolvesTheEventNumber) {
    ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(15), row_), 0);
    EXPECT_EQ(row_.EventID, 12001);
    ZQSTRING text;
    // The expected text comes from the resolver itself, so the test holds whatever the event's
    // wording is.
    ASSERT_EQ(resolver_.ResolveEvent(12001, text), 0);
    EXPECT_EQ(row_.EventMsg, text);
    // An event is logged as information under its own number, where the errors and warnings are
    // logged under their code, 7155.
    EXPECT_NE(eventLog().find("type=information id=12001"), std::string::npos);
}

TEST_F(LogKindsTest, UnknownKindIsStoredWithAFixedTypeAndReported) {
    // 0 and 20 lie just outside the known kinds, 1 to 19, and -3 stands for the negative numbers.
    for (int kind : {0, 20, -3}) {
        // A known kind fills the row first, in each round, so that any build column the unknown
        // kind fails to clear would be seen.
        ASSERT_EQ(kinds_.ExtractLogAttrs(filledLogMessage(3), row_), 0);
        const ZQRC rc = kinds_.ExtractLogAttrs(filledLogMessage(kind), row_);
        EXPECT_EQ(rc, 5003);
        // The record carries the refused number as its first token, so the report can say which
        // kind came in.
        EXPECT_EQ(rc.token(0), ZQSTRING::number(kind));
        EXPECT_NE(rc.GetComment().toAscii().find("switch (nLogMsgType)"), std::string::npos);
        EXPECT_EQ(row_.MsgType, ZQSTRING(kUnknownKindName));  // not the previous "BuildtimeActivity"
        // No column of a particular kind is filled, but the common ones are, so the row can still
        // be stored and traced to its step.
        EXPECT_TRUE(filled(row_).empty());
        EXPECT_EQ(row_.MsgBVName, ZQSTRING("Step one"));
    }
}

TEST_F(LogKindsTest, EventLogNeverShowsAConnectStringPassword) {
    alertOn(0);
    ZQLogMessage m = filledLogMessage(14);
    ZQRC rc = m.GetRC();
    // The password is put into a token and into the comment, two texts that maskedRecord masks
    // separately.
    rc.SetZQMessage("DSN=RZT;UID=me;PWD=s3cret;");
    rc.SetComment("connect PWD=s3cret");
    m.SetRC(rc);
    ASSERT_EQ(kinds_.ExtractLogAttrs(m, row_), 0);
    const std::string events = eventLog();
    // Finding the user name proves that the text reached the event log and was masked there.
    // Without this check, an entry with no text at all would pass the search for the password.
    EXPECT_NE(events.find("UID=me"), std::string::npos) << events;
    EXPECT_EQ(events.find("s3cret"), std::string::npos) << events;
}

// The event log masks what the row masks: a connect string in the step name
// shows no password in the event either, however the key is spelled.
class ReliabilityMendsEventLog : public LogKindsTest {};

TEST_F(ReliabilityMendsEventLog, AStepNameShowsNoConnectStringPassword) {
    alertOn(0);
    // The spellings differ in what ends the value and how the key is written: upper case up to a
    // semicolon, lower case up to the end of the text, a mixed-case Passwd up to a blank, and a
    // value in quotes.
    for (const char* step : {"DSN=db;UID=me;PWD=s3cret;", "load dsn=db;pwd=s3cret", "Step Passwd=s3cret x",
                             "uid=me;PASSWD=\"s3cret\";"}) {
        // These are the four kinds that carry an error or a warning, at build time and at run
        // time. The step name must be masked in the row and in the event for each of them.
        for (const int kind : {4, 14, 16, 17}) {
            ZQLogMessage m = filledLogMessage(kind);
            m.SetBVName(step);
            ASSERT_EQ(kinds_.ExtractLogAttrs(m, row_), 0) << step;
            EXPECT_EQ(row_.MsgBVName.toAscii().find("s3cret"), std::string::npos) << step;
        }
        // The event log grows over the steps, so once a password is in it the later steps fail as
        // well: the first step reported is the one that leaked.
        const std::string events = eventLog();
        // Without an entry in the log the next check would pass by itself, so this one makes sure
        // that something was written.
        EXPECT_NE(events.find("type=warning"), std::string::npos) << events;
        EXPECT_EQ(events.find("s3cret"), std::string::npos) << step << "\n" << events;
    }
}

// No text of a stored row shows the password of a connect string, whichever
// field of the message quoted it.
class SecretsAtRest : public LogKindsTest {};

TEST_F(SecretsAtRest, NoRowTextShowsAConnectStringPassword) {
    alertOn(0);
    const ZQSTRING quoted("DSN=db;PWD=secret1;");
    // Four messages carry the quoted connect string, each in fields that its kind copies to the
    // row: the error in its record, the end of a step in its texts and subcommand, the job in its
    // command and source, and the activity in its message and step name.
    ZQLogMessage error = filledLogMessage(14);
    ZQRC rc = error.GetRC();
    rc.SetMethodName(quoted);
    rc.SetExecutableName(quoted);
    rc.SetComment(quoted);
    rc.SetZQMessage(quoted);
    error.SetRC(rc);
    ZQLogMessage stepEnd = filledLogMessage(12);
    // rc now starts from the step end's own record, so nothing set for the error above is carried
    // into it.
    rc = stepEnd.GetRC();
    rc.SetSystemMessage(quoted);
    rc.SetComment(quoted);
    stepEnd.SetRC(rc);
    stepEnd.CLSubCommand = quoted;
    ZQLogMessage job = filledLogMessage(6);
    job.CLCommand = quoted;
    job.JobSource = quoted;
    ZQLogMessage activity = filledLogMessage(3);
    activity.BuildMessage = quoted;
    activity.SetBVName(quoted);
    for (const ZQLogMessage* m : {&error, &stepEnd, &job, &activity}) {
        (void)kinds_.ExtractLogAttrs(*m, row_);  // a resolution may fail: the row is stored all the same
        // The same ten texts are looked at for each message, including those its kind should leave
        // empty, so a password left from the message before would be found too.
        for (const ZQSTRING& text : {row_.MsgBVName, row_.ErrorProcessName, row_.ErrorMethodName,
                                     row_.ErrorSystemMsg, row_.ErrorZQMsg, row_.ErrorComment, row_.BuildMsg,
                                     row_.JobSource, row_.JobCommand, row_.CLCurrentCmd}) {
            EXPECT_EQ(text.toAscii().find("secret1"), std::string::npos) << m->LogMessageType << ": " << text.toAscii();
        }
    }
    // The activity is the last of the four messages, so row_ still holds its text here. "secret1"
    // has seven characters and so has "xxxxxxN".
    EXPECT_EQ(row_.BuildMsg, ZQSTRING("DSN=db;PWD=xxxxxxN;"));  // masked at its length, the rest kept
}

// The alert command runs in the background, one at a time; the alerts that
// come while it runs make it run once more, and each run is reaped.
class AlertInBackground : public testing::Test {
protected:
    // The command notes its process id and waits until the test lets it end.
    std::string command() const {
        // Each run adds one line with its process id, so the number of lines in "runs" is the
        // number of times the command was started. A run that begins when "go" is already there
        // ends without waiting.
        return "/bin/sh -c \"echo $$ >> " + folder_.file("runs") + "; while [ ! -e " + folder_.file("go") +
               " ]; do sleep 0.02; done\"";
    }
    std::vector<std::string> runs() const {
        std::istringstream in(folder_.read("runs"));
        std::vector<std::string> pids;
        for (std::string pid; in >> pid;) pids.push_back(pid);
        return pids;
    }
    const zqtest::ScratchFolder folder_{"zqalert"};
};

TEST_F(AlertInBackground, AlertsNeverWaitAndOneCommandRunsAtATime) {
    testing::internal::CaptureStdout();
    {
        AlertCommand alerts;
        // None of these can have waited: the first command cannot end before "go" is there.
        for (int i = 0; i < 5; ++i) ASSERT_EQ(alerts.alert(command()), 0);
        // Five alerts were given and one process has started: the other four must be waiting, as
        // the first run cannot end yet.
        ASSERT_TRUE(eventually([&] { return runs().size() == 1; }));
        // This file ends the first run and also lets the second one, which starts afterwards, go
        // straight through.
        folder_.write("go", "");
        ASSERT_TRUE(eventually([&] { return runs().size() == 2; })) << "once more for the four that waited";
    }  // the object may go while a command runs
    const std::vector<std::string> pids = runs();
    // A process that has ended keeps its entry in /proc until its parent has waited for it, so the
    // entry's disappearance shows that the run was reaped and did not merely end.
    for (const std::string& pid : pids)
        EXPECT_TRUE(eventually([&] { return !std::filesystem::exists("/proc/" + pid); })) << "reaped: " << pid;
    const std::string out = testing::internal::GetCapturedStdout();
    // Of the five alerts one started the command, which leaves four to be counted while it ran.
    EXPECT_NE(out.find("4 alert(s) came while the alert command ran"), std::string::npos) << out;
    // Both processes are gone by now, so this second count would show a third run started after
    // them.
    EXPECT_EQ(runs().size(), 2u);
    EXPECT_EQ(AlertCommand().alert("   "), 0) << "blanks run nothing";
}

// Of each peer's refused messages within a minute, only the first is
// reported; the rest are counted and summarised once the minute is over.
TEST(LogGrowth, RefusalsAreReportedOncePerPeerPerMinute) {
    using namespace std::chrono_literals;
    RefusalSummary refusals;
    // Each call is given its time as an offset from t0, so the test passes through more than a
    // minute without waiting for it.
    const auto t0 = RefusalSummary::Clock::now();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(refusals.admit("10.0.0.1", t0));
    // These three come 1, 2 and 3 seconds into the first peer's window, so its count is 3 when the
    // window closes.
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(refusals.admit("10.0.0.1", t0 + i * 1s));
    EXPECT_TRUE(refusals.admit("10.0.0.2", t0 + 2s)) << "another peer has its own minute";
    EXPECT_FALSE(refusals.admit("10.0.0.2", t0 + 3s));
    // The windows are 30 and 28 seconds old, both under the minute, so flush must write nothing
    // and keep both counts.
    refusals.flush(false, t0 + 30s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no minute has passed";

    testing::internal::CaptureStdout();
    // At 61 seconds the first peer's window is over, so admit itself writes the summary of 3 and
    // opens a new window that starts now.
    EXPECT_TRUE(refusals.admit("10.0.0.1", t0 + 61s)) << "a new minute";
    // The second peer's window began at 2 seconds and is now exactly 60 seconds old, which is no
    // longer less than the minute: it is summarised and forgotten. The first peer's new window is
    // 1 second old and stays.
    refusals.flush(false, t0 + 62s);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("refused 3 more message(s) from 10.0.0.1"), std::string::npos) << out;
    EXPECT_NE(out.find("refused 1 more message(s) from 10.0.0.2"), std::string::npos) << out;

    testing::internal::CaptureStdout();
    // The window opened at 61 seconds is 9 seconds old, so this refusal is counted in it.
    EXPECT_FALSE(refusals.admit("10.0.0.1", t0 + 70s));
    EXPECT_TRUE(refusals.admit("", t0 + 70s));
    refusals.flush(true, t0 + 71s);  // at the stop: every count
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("refused 1 more message(s) from 10.0.0.1"), std::string::npos) << out;
    // The peer without an address was refused once and reported in full, so its count is 0 and
    // summarise returns before writing "an unknown peer".
    EXPECT_EQ(out.find("unknown"), std::string::npos) << "a peer without more refusals has no summary";
}

}  // namespace
