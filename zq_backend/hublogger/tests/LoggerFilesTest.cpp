// The files of hublogger as a real process: no password at rest, no link in
// the log folder followed, a log and an event log that peers cannot grow
// without end, an alert command that never holds up the receive loop, and no
// password left to children or cores.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ControlDatabase.h"
#include "LoggerHarness.h"
#include "filledmessages.h"
#include "refusals.h"

namespace {

using zqtest::eventually;
using zqtest::occurrences;
using zqtest::sendRaw;
using zqtest::jobMessage;
namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LoggerFiles : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.prepare()); }
    void TearDown() override {
        unsetenv("ZQ_LOG_FILE_LIMIT");
        unsetenv("ZQ_TIME_SCALE");
    }
    void stop() {
        int status = -1;
        ASSERT_EQ(h.stopService(status), 0);
        EXPECT_EQ(status, 0);
    }
    fs::path log(const std::string& name) const { return fs::path(h.folder()) / "log" / name; }
    // The command waits until the test has made the file "go".
    std::string waitingCommand() const {
        return "/bin/sh -c \"while [ ! -e " + h.folder() + "/go ]; do sleep 0.02; done\"";
    }

    LoggerHarness h;
};

// The logger's current folder is the test's folder while it lives: a
// message's debug dump (HUBLOGGERC.LOG in the current folder) lands there.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// A message of kind with the text in every text field, the step name
// included, that asks for dumps of itself where it is received.
ZQLogMessage carrying(int kind, const ZQSTRING& text) {
    ZQLogMessage m = zqtest::filledLogMessage(kind);
    m.SetBVName(text);
    ZQRC rc = m.GetRC();
    rc.SetZQMessage(text, text);
    rc.SetComment(text);
    rc.SetSystemMessage(text);
    rc.SetMethodName(text);
    m.SetRC(rc);
    m.SetSQLStmt1(text);
    m.SetSQLStmt2(text);
    m.CLCommand = text;
    m.CLSubCommand = text;
    m.JobSource = text;
    m.BuildMessage = text;
    m.ProcessName = text;
    m.SetDebugFlags(3);
    return m;
}

class SecretsAtRest : public LoggerFiles {};

TEST_F(SecretsAtRest, NoPasswordReachesAFileAndEveryFileIsPrivate) {
    ASSERT_EQ(h.setNumber("TRACELVL", 5), 0);  // the runtime's traces and hexadecimal dumps too
    const WorkingFolder here(h.folder());
    ASSERT_EQ(h.startService(), 0);
    const ZQSTRING quoted("DSN=db;UID=me;PWD=secret1;");
    for (const int kind : {14, 17, 12, 6}) {
        ZQLogMessage m = carrying(kind, quoted);
        ASSERT_EQ(h.send(m), 0) << kind;
    }
    stop();
    ASSERT_EQ(h.rows("MsgRecNum").size(), 4u);
    for (const auto& row : h.rows("ErrorMethodName, ErrorSystemMsg, ErrorZQMsg, ErrorComment, JobCommand"))
        for (const std::string& text : row) EXPECT_EQ(text.find("secret1"), std::string::npos) << text;

    std::vector<fs::path> folders = {h.folder()};
    if (h.db.backend() == zqtest::Backend::SQLite) folders.push_back(zqtest::odbcFolder());  // the control files
    ASSERT_TRUE(fs::exists(fs::path(h.folder()) / "HUBLOGGERC.LOG")) << "the dumps were written";
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(readFile(entry.path()).find("secret1"), std::string::npos) << entry.path();
        }
    }
    // What the logger wrote: its log, the event log, the dump.
    for (const fs::path& file : {log("HUBLOGGER.LOG"), log("event.log"), fs::path(h.folder()) / "HUBLOGGERC.LOG"})
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
}

// A probe of messages carrying secrets in every spelling that texts use, in
// every text field, the step name included, while the logger traces at
// level 5 and dumps what it receives: none of the secrets reaches the log
// table, the event log, the trace, the dump or the fallback file.
class ReliabilityMendsTwoSecretProbe : public LoggerFiles {
protected:
    static constexpr int kValues = 75;
    // One secret of each spelling per value: 12 * 75 = 900 messages.
    static std::vector<std::string> spellings(const std::string& secret) {
        return {"DSN=ctl;UID=u;PWD=" + secret + ";",
                "DSN=ctl;PASSWD=" + secret,
                "Driver={kvt};pAsSwOrD=" + secret + ";",
                "dsn=ctl; pwd = " + secret + " ;",
                "PWD={" + secret + "};UID=u",
                "Password=\"" + secret + "\"",
                "postgresql://admin:" + secret + "@db.host:5432/ctl",
                "kvtcmd -uadmin -p" + secret + " -dctl",
                "CONNECT TO ctl USER admin USING " + secret,
                "CREATE USER bob IDENTIFIED BY " + secret + ";",
                "Password: " + secret + " was refused",
                "sftp://u:" + secret + "@host/x"};
    }
    static std::string secret(int value, std::size_t spelling) {
        return "Zq" + std::to_string(value) + "s" + std::to_string(spelling) + "Cret";
    }
    // Sends the probe's messages of values first..last-1; their count.
    std::size_t send(int first, int last) {
        static constexpr int kKinds[] = {14, 17, 12, 6, 5, 3, 13, 4};
        std::size_t sent = 0;
        for (int value = first; value < last; ++value) {
            const auto texts = spellings("");
            for (std::size_t i = 0; i < texts.size(); ++i) {
                ZQLogMessage m = carrying(kKinds[sent % std::size(kKinds)], spellings(secret(value, i))[i]);
                EXPECT_EQ(h.send(m), 0) << value << " " << i;
                ++sent;
            }
        }
        return sent;
    }
};

TEST_F(ReliabilityMendsTwoSecretProbe, NoSecretOfNineHundredReachesATableOrAFile) {
    ASSERT_EQ(h.setNumber("TRACELVL", 5), 0);
    const WorkingFolder here(h.folder());
    ASSERT_EQ(h.startService(), 0);
    // Two thirds are stored; a row in the way of the next number sends the
    // rest to the fallback file.
    constexpr int kStored = kValues * 2 / 3;
    const std::size_t stored = send(0, kStored);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == stored; }));
    const ZQSTRING table = h.db.prefix() + ".logmsgs";
    ASSERT_EQ(h.connection.executeStmt("INSERT INTO " + table + " (MsgRecNum, MsgBVName) VALUES (" +
                                           ZQSTRING::number(static_cast<long>(stored + 1)) + ", 'in the way')",
                                       0),
              0);
    const std::size_t kept = send(kStored, kValues);
    ASSERT_TRUE(eventually([&] { return occurrences(h.logFile("HUBLOGGERC.LOG"), "START of BASE") == kept; }));
    stop();
    ASSERT_EQ(stored + kept, 900u);

    // Everything the logger wrote, the table's rows included.
    std::string written;
    for (const auto& row : h.rows("*"))
        for (const std::string& text : row) written += text + "\n";
    for (const auto& entry : fs::recursive_directory_iterator(h.folder()))
        if (entry.is_regular_file()) written += readFile(entry.path());
    ASSERT_NE(written.find("XxNxNXxxx"), std::string::npos) << "the first secret's mask: the texts were written";
    std::size_t found = 0;
    for (int value = 0; value < kValues; ++value)
        for (std::size_t i = 0; i < spellings("").size(); ++i)
            if (written.find(secret(value, i)) != std::string::npos) ++found;
    EXPECT_EQ(found, 0u) << "secrets in the clear, of 900";
}

class LogFolderLinks : public LoggerFiles {};

TEST_F(LogFolderLinks, LinksPlantedInTheLogFolderAreNotFollowed) {
    const std::string target = h.folder() + "/target";
    std::ofstream(target) << "kept";
    fs::create_symlink(target, log("HUBLOGGER.LOG"));
    fs::create_symlink(target, log("HUBLOGGERC.LOG"));
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage m = jobMessage("served");
    ASSERT_EQ(h.send(m), 0);
    stop();
    ZQLogMessage undelivered = jobMessage("nobody listens");
    EXPECT_NE(h.send(undelivered), 0);  // the fallback file is a link: not written
    EXPECT_EQ(h.rows("MsgBVName"), (Rows{{"served"}}));
    EXPECT_EQ(readFile(target), "kept");
    EXPECT_TRUE(fs::is_symlink(log("HUBLOGGER.LOG")));
}

class LogGrowth : public LoggerFiles {};

TEST_F(LogGrowth, RefusalsOfAPeerAreReportedOnceAndSummarised) {
    ASSERT_EQ(h.startService(), 0);
    const std::string junk = std::string("\0\0\0\x10", 4) + std::string(16, 'z');  // a frame, no message
    for (int i = 0; i < 30; ++i) sendRaw(h.port, junk);
    ZQLogMessage m = jobMessage("after");
    ASSERT_EQ(h.send(m), 0);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    stop();
    const std::string text = readFile(log("HUBLOGGER.LOG"));
    EXPECT_EQ(occurrences(text, "Error point: pZQMessageQ->Receive"), 1u) << text;
    EXPECT_NE(text.find("refused 29 more message(s) from 127.0.0.1"), std::string::npos) << text;
}

// The summary does not wait for the peer's next refusal, another message or
// the stop: it is written once the minute has passed. The logger's clock
// runs 60 times faster: its minute is a second.
TEST_F(LogGrowth, TheSummaryIsWrittenWhenTheMinuteHasPassedWhileNothingArrives) {
    setenv("ZQ_TIME_SCALE", "60", 1);
    ASSERT_EQ(h.startService(), 0);
    const std::string junk = std::string("\0\0\0\x10", 4) + std::string(16, 'z');
    for (int i = 0; i < 3; ++i) sendRaw(h.port, junk);
    const auto summarised = [&] {
        return readFile(log("HUBLOGGER.LOG")).find("refused 2 more message(s) from 127.0.0.1") != std::string::npos;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!summarised() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(summarised()) << readFile(log("HUBLOGGER.LOG"));
    stop();
}

TEST_F(LogGrowth, LogAndEventLogStayWithinTheLimitWithOneOlderFile) {
    constexpr std::size_t kLimit = 8000;
    setenv("ZQ_LOG_FILE_LIMIT", std::to_string(kLimit).c_str(), 1);
    ASSERT_EQ(h.setNumber("TRACELVL", 1), 0);  // lines for every message
    ASSERT_EQ(h.startService(), 0);
    constexpr int kMessages = 60;
    for (int i = 0; i < kMessages; ++i) {
        ZQLogMessage m = zqtest::filledLogMessage(17);  // a warning: an event each
        ASSERT_EQ(h.send(m), 0) << i;
    }
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == kMessages; }));
    stop();
    for (const char* name : {"HUBLOGGER.LOG", "event.log"}) {
        const std::string base(name);
        ASSERT_TRUE(fs::exists(log(base + ".1"))) << name;
        // At most one message's lines (a few hundred bytes) past the limit.
        EXPECT_LT(fs::file_size(log(base)), kLimit + 2000) << name;
        EXPECT_LT(fs::file_size(log(base + ".1")), kLimit + 2000) << name;
    }
}

TEST_F(LogGrowth, LogIsKeptAcrossARestart) {
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage first = jobMessage("first");
    ASSERT_EQ(h.send(first), 0);
    stop();
    std::ofstream(log("HUBLOGGER.LOG"), std::ios::app) << "what went wrong before\n";
    ASSERT_EQ(h.startService(), 0);
    stop();
    const std::string text = readFile(log("HUBLOGGER.LOG"));
    EXPECT_EQ(occurrences(text, "----- Log Server Starting "), 2u) << text;
    EXPECT_NE(text.find("what went wrong before\n----- Log Server Starting "), std::string::npos) << text;
}

// The log's limit holds within one message too: the dumps of a single large
// message at a high trace level are many times the limit.
class ReliabilityMendsLogCap : public LoggerFiles {};

TEST_F(ReliabilityMendsLogCap, TheLimitIsKeptOnEveryWriteNotPerMessage) {
    constexpr std::size_t kLimit = 20000;
    setenv("ZQ_LOG_FILE_LIMIT", std::to_string(kLimit).c_str(), 1);
    ASSERT_EQ(h.setNumber("TRACELVL", 5), 0);  // the runtime's traces and dumps of what it receives
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage m = jobMessage("large");
    m.BuildMessage = ZQSTRING(std::u16string(30000, u'b'));
    ASSERT_EQ(h.send(m), 0);
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    stop();
    for (const char* name : {"HUBLOGGER.LOG", "HUBLOGGER.LOG.1"}) {
        ASSERT_TRUE(fs::exists(log(name))) << name;
        // At most one write, a trace line, past the limit.
        EXPECT_LT(fs::file_size(log(name)), kLimit + 1000) << name;
    }
}

// What the alert command writes counts against the limit as well.
TEST_F(ReliabilityMendsLogCap, TheAlertCommandsOutputIsKeptToTheLimit) {
    constexpr std::size_t kLimit = 20000;
    setenv("ZQ_LOG_FILE_LIMIT", std::to_string(kLimit).c_str(), 1);
    ASSERT_EQ(h.setNumber("ALERTONERROR", 1), 0);
    ASSERT_EQ(h.setText("ALERTONERRORCL", "/bin/sh -c \"yes alert-output | head -n 20000; touch " + h.folder() +
                                              "/ran\""),
              0);
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage error = zqtest::filledLogMessage(14);
    ASSERT_EQ(h.send(error), 0);
    ASSERT_TRUE(eventually([&] { return fs::exists(h.folder() + "/ran"); }));
    ASSERT_TRUE(eventually([&] { return fs::exists(log("HUBLOGGER.LOG.1")); }));
    stop();
    for (const char* name : {"HUBLOGGER.LOG", "HUBLOGGER.LOG.1"})
        EXPECT_LT(fs::file_size(log(name)), kLimit + 1000) << name;
}

class AlertInBackground : public LoggerFiles {};

TEST_F(AlertInBackground, ReceiveLoopGoesOnWhileTheAlertCommandRuns) {
    ASSERT_EQ(h.setNumber("ALERTONERROR", 1), 0);
    ASSERT_EQ(h.setText("ALERTONERRORCL", waitingCommand()), 0);
    ASSERT_EQ(h.startService(), 0);
    for (int i = 0; i < 5; ++i) {
        ZQLogMessage error = zqtest::filledLogMessage(14);
        ASSERT_EQ(h.send(error), 0);
    }
    ZQLogMessage m = jobMessage("not held up");
    ASSERT_EQ(h.send(m), 0);
    // The first command cannot have ended: "go" is not there yet.
    EXPECT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 6; }));
    EXPECT_FALSE(fs::exists(h.folder() + "/go"));
    std::ofstream(h.folder() + "/go") << "";
    EXPECT_TRUE(eventually([&] {
        return readFile(log("HUBLOGGER.LOG")).find("4 alert(s) came while the alert command ran") != std::string::npos;
    }));
    stop();
}

class PasswordHygiene : public LoggerFiles {};

TEST_F(PasswordHygiene, NoChildInheritsThePasswordVariableAndNoCoreIsWritten) {
    // The password is a start parameter; the variable is set all the same.
    setenv("ZQ_PASSWORD", "variable-secret", 1);
    ASSERT_EQ(h.setNumber("ALERTONERROR", 1), 0);
    ASSERT_EQ(h.setText("ALERTONERRORCL", "/usr/bin/env"), 0);  // its output goes to the log
    int exitCode = 0;
    ASSERT_EQ(h.startService({h.db.dataSource().toAscii(), h.db.prefix().toAscii(), h.db.userId().toAscii(),
                              h.db.password().toAscii()},
                             exitCode),
              0);
    ASSERT_TRUE(h.awaitReady());
    std::string pid;
    std::ifstream(h.serviceFile("zqlogger.pid")) >> pid;
    const std::string limits = readFile("/proc/" + pid + "/limits");
    EXPECT_NE(limits.find("Max core file size        0                    0"), std::string::npos) << limits;
    ZQLogMessage error = zqtest::filledLogMessage(14);
    ASSERT_EQ(h.send(error), 0);
    EXPECT_TRUE(eventually([&] { return readFile(log("HUBLOGGER.LOG")).find("\nPATH=") != std::string::npos; }));
    stop();
    EXPECT_EQ(readFile(log("HUBLOGGER.LOG")).find("ZQ_PASSWORD"), std::string::npos);
}

}  // namespace
