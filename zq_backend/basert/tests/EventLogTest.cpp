/*
 * Drives the event log calls of ZQResolveMessage and reads back what they leave behind. Opening a
 * source registers it with its message catalogue in the registry; each logged event then becomes
 * one line of event.log, holding the resolved text and the insert strings. The fixture supplies
 * the folders and a small catalogue, and the tests compare whole fields of those lines. Later
 * tests make the registry or the log file unusable, and let two processes write at once, with and
 * without a size limit.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "EventSource.h"
#include "RegistryKey.h"
#include "RuntimeFolders.h"
#include "ZQResolveMessage.h"

namespace {

class EventLog : public RuntimeFolders {
protected:
    void SetUp() override {
        RuntimeFolders::SetUp();
        // The references tell the sources of the inserts apart: %1 is the record's first token, %8
        // the text and %9 the number passed to the log call.
        writeCatalogue("tst", "7034 Step %8 failed on %1 (edition %9).\n");
    }
    // Splits at line ends, so the number of lines equals the number of records only while line
    // ends within a record are written escaped.
    std::vector<std::string> records() const {
        std::istringstream in(readLog("event.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Sets only the first token; the other inserts taken from the record must therefore show up as
    // empty strings.
    static ZQRC failure7034() {
        ZQRC rc(7034, 0, ZQRC::WhsSrv);
        rc.SetZQMessage("AGENTHOST");
        return rc;
    }
    // Reads one value of the source's key in two forms: the raw bytes, for comparing numbers, and
    // the same bytes as UTF-16 units, for text. queryValue sets size to the length it found, and
    // half of that is the number of units, a stored terminating zero included. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    static std::u16string registered(std::u16string_view source, std::u16string_view value,
                                     zqwin::RegType& type, std::string& bytes) {
        zqwin::RegistryKey key;
        EXPECT_EQ(key.open(std::u16string(kEventSourceKey) + std::u16string(source)), 0);
        bytes.assign(1024, '\0');
        std::size_t size = bytes.size();
        EXPECT_EQ(key.queryValue(value, &type, bytes.data(), &size), 0);
        bytes.resize(size);
        std::u16string text(size / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return text;
    }
};

// An empty name and RZT2MSG.DLL, in either case, are registered as kvttkl.mo, while another name
// is registered as given. The same source is opened for every row, so a later opening has to
// replace the value of the one before.
TEST_F(EventLog, OpeningRegistersTheSourceWithItsCatalogue) {
    struct Case {
        const char* given;
        std::u16string registeredAs;
    } cases[] = {{"", u"kvttkl.mo"}, {"RZT2MSG.DLL", u"kvttkl.mo"}, {"rzt2msg.dll", u"kvttkl.mo"},
                 {"tst.mo", u"tst.mo"}};
    for (const Case& c : cases) {
        ZQResolveMessage resolver(c.given);
        ASSERT_EQ(resolver.OpenNTEventLog("Tarnel").GetCode(), 0);
        zqwin::RegType type{};
        std::string bytes;
        EXPECT_EQ(registered(u"Tarnel", u"EventMessageFile", type, bytes), c.registeredAs + u'\0')
            << c.given << ": stored with its terminating zero";
        EXPECT_EQ(type, zqwin::RegType::String);
        registered(u"Tarnel", u"TypesSupported", type, bytes);
        EXPECT_EQ(type, zqwin::RegType::Dword);
        // The length is passed because the literal holds zero bytes: without it the string would
        // end after its first byte.
        EXPECT_EQ(bytes, std::string("\x1F\0\0\0", 4));
    }
}

// Strings 1 to 12 are written in order: AGENTHOST is the first, the text the eighth, the number 12
// the ninth. The catalogue text picks the same three by %1, %8 and %9, which gives "Step Load ...
// failed on AGENTHOST (edition 12).".
TEST_F(EventLog, ErrorEventCarriesTwelveStringsAndTheResolvedText) {
    ZQResolveMessage resolver("tst.mo");
    ASSERT_EQ(resolver.OpenNTEventLog("Tarnel").GetCode(), 0);
    ASSERT_EQ(resolver.LogNTEventError(failure7034(), "Load \"sales\"\nstep", 12).GetCode(), 0);
    const auto lines = records();
    ASSERT_EQ(lines.size(), 1u) << "quotes and line ends inside a record are escaped";
    const std::string& r = lines[0];
    EXPECT_NE(r.find(" source=\"Tarnel\" type=error id=7034 category=0 "), std::string::npos) << r;
    EXPECT_NE(r.find("text=\"Step Load \\\"sales\\\"\\nstep failed on AGENTHOST (edition 12).\""),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("strings=[\"AGENTHOST\", \"\", \"\", \"\", \"\", \"\", \"\", "
                     "\"Load \\\"sales\\\"\\nstep\", \"12\", \"\", \"\", \"\"]"),
              std::string::npos)
        << "empty tokens stay empty strings: " << r;
}

// A database's failure (2011) carries the SQLSTATE and the database's
// message after the twelve inserts; a record without either has none.
TEST_F(EventLog, ADatabaseFailureCarriesItsSqlStateAndMessage) {
    ZQResolveMessage resolver("tst.mo");
    ASSERT_EQ(resolver.OpenNTEventLog("Tarnel").GetCode(), 0);
    ZQRC lost(2011, -30081, ZQRC::ODBC);
    lost.SetSQLState("08S01");
    lost.SetSystemMessage("server closed the connection unexpectedly");
    ASSERT_EQ(resolver.LogNTEventError(lost, "", 0).GetCode(), 0);
    const auto lines = records();
    ASSERT_EQ(lines.size(), 1u);
    // The pattern begins with the last, empty insert and ends with the closing bracket, so the
    // database's message must come directly after the inserts and be the last string.
    EXPECT_NE(lines[0].find("\"\", \"SQLSTATE 08S01: server closed the connection unexpectedly\"]"),
              std::string::npos)
        << lines[0];
}

TEST_F(EventLog, WarningAndInformationEvents) {
    ZQResolveMessage resolver("tst.mo");
    ASSERT_EQ(resolver.OpenNTEventLog("Tarnel").GetCode(), 0);
    ASSERT_EQ(resolver.LogNTEventWarning(failure7034(), "", 0).GetCode(), 0);
    // This call takes a code and no record, so there is nothing to insert and the text keeps its
    // references.
    ASSERT_EQ(resolver.LogNTEventInfo(7034).GetCode(), 0);
    const auto lines = records();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("type=warning id=7034"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("type=information id=7034"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("strings=[]"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("text=\"Step %8 failed on %1 (edition %9).\""), std::string::npos)
        << "no strings: the references stay: " << lines[1];
}

// Without an open source the log calls return 9157, with the event's code as token 0 and the kind
// of event as token 1. Errors and warnings share one kind there; information events have their
// own.
TEST_F(EventLog, ReportingWithoutAnOpenSourceFails) {
    ZQResolveMessage resolver("tst.mo");
    for (const ZQRC& rc : {resolver.LogNTEventError(failure7034(), "", 0),
                           resolver.LogNTEventInfo(15)}) {
        EXPECT_EQ(rc.GetCode(), 9157);
        EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQResolveMessage::LogNTEvent"));
    }
    EXPECT_EQ(resolver.LogNTEventError(failure7034(), "", 0).token(0), ZQSTRING("7034"));
    EXPECT_EQ(resolver.LogNTEventError(failure7034(), "", 0).token(1), ZQSTRING("ERROR/WARNING"));
    EXPECT_EQ(resolver.LogNTEventInfo(15).token(0), ZQSTRING("15"));
    EXPECT_EQ(resolver.LogNTEventInfo(15).token(1), ZQSTRING("INFORMATION"));

    ASSERT_EQ(resolver.OpenNTEventLog("Tarnel").GetCode(), 0);
    EXPECT_EQ(resolver.CloseNTEventLog().GetCode(), 0);
    EXPECT_EQ(resolver.LogNTEventInfo(15).GetCode(), 9157) << "closed again";
    // The calls that failed must not have left a record either.
    EXPECT_TRUE(records().empty());
}

TEST_F(EventLog, UnwritableLogGives9157WithTheSystemError) {
    // Opening a folder for writing fails with EISDIR whatever the rights of the user running the
    // test, so the system error is predictable.
    std::filesystem::create_directory(base_ / "log" / "event.log");  // a folder in the file's place
    ZQResolveMessage resolver("tst.mo");
    ASSERT_EQ(resolver.OpenNTEventLog("Tarnel").GetCode(), 0);
    const ZQRC rc = resolver.LogNTEventError(failure7034(), "", 0);
    EXPECT_EQ(rc.GetCode(), 9157);
    EXPECT_EQ(rc.GetSecondaryCode(), EISDIR);
}

// Two different failures: an empty source name gives 9156, and a registry key that cannot be
// opened gives 9154 with the full key, source included, as token 0.
TEST_F(EventLog, OpenFailuresNameTheKeyOrTheSource) {
    ZQResolveMessage resolver("tst.mo");
    const ZQRC empty = resolver.OpenNTEventLog("");
    EXPECT_EQ(empty.GetCode(), 9156);
    EXPECT_EQ(empty.GetMethodName(), ZQSTRING("ZQResolveMessage::OpenNTEventLog"));

    const auto file = base_ / "not-a-folder";
    std::ofstream(file) << "x";
    // With a plain file as the registry's root, no key can be opened below it.
    setenv("ZQ_REGISTRY_ROOT", file.c_str(), 1);
    const ZQRC rc = resolver.OpenNTEventLog("Tarnel");
    EXPECT_EQ(rc.GetCode(), 9154);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
    EXPECT_EQ(rc.token(0), ZQSTRING(std::u16string(kEventSourceKey) + u"Tarnel"));
}

TEST_F(EventLog, TwoProcessesWriteWholeRecords) {
    setenv("ZQ_EVENTLOG_SYSLOG", "1", 1);  // forwarding must not disturb the file
    constexpr int kEach = 50;
    // Runs in both processes and returns a number fit for an exit status: 0 for success, 1 when
    // the source did not open, 2 when a record was not written. Each process opens the source for
    // itself, after the fork.
    auto writeEvents = [] {
        ZQResolveMessage resolver("tst.mo");
        if (resolver.OpenNTEventLog("Tarnel") != 0) return 1;
        ZQRC rc = failure7034();
        rc.SetZQMessage(ZQSTRING(std::string(3000, 'z')));
        for (int i = 0; i < kEach; ++i) {
            if (resolver.LogNTEventError(rc, "", static_cast<std::uint32_t>(i)) != 0) return 2;
        }
        return 0;
    };
    const pid_t child = fork();
    // The child leaves by _exit, so it neither goes on with the test run nor runs the exit
    // handlers it inherited from the parent.
    if (child == 0) _exit(writeEvents());
    const int mine = writeEvents();
    int status = 0;
    waitpid(child, &status, 0);
    unsetenv("ZQ_EVENTLOG_SYSLOG");
    // Checked only after waitpid, so the child has ended before a failed check can leave the test,
    // and before the log is read.
    ASSERT_EQ(mine, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto lines = records();
    ASSERT_EQ(lines.size(), 2u * kEach);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.back(), ']') << "a record was cut or mixed";
        // The search starts at position 40, past the beginning of the record's own source field; a
        // hit there means that a second record ran into the line.
        EXPECT_EQ(line.find(" source=", 40), std::string::npos) << "two records on one line";
    }
}

// The event log is capped: two processes writing 3 KB records against a
// 16 KB limit leave at most the limit plus one record in each of the two
// files, and every record whole in one of them.
class EventLogGrowth : public EventLog {
protected:
    void TearDown() override {
        // The environment belongs to the whole process, so a limit left set would also cap the
        // logs of later tests.
        unsetenv("ZQ_LOG_FILE_LIMIT");
        EventLog::TearDown();
    }
};

// Each process writes 40 records of over 3000 bytes, more than 240000 bytes together, while the
// two files may hold less than 2 * (16384 + 3500) = 39768. The log must therefore change over
// several times while both are writing.
TEST_F(EventLogGrowth, TwoWritersKeepTheLogWithinItsLimitAndOneOlderFile) {
    constexpr std::size_t kLimit = 16384;
    setenv("ZQ_LOG_FILE_LIMIT", std::to_string(kLimit).c_str(), 1);
    constexpr int kEach = 40;
    auto writeEvents = [] {
        ZQResolveMessage resolver("tst.mo");
        if (resolver.OpenNTEventLog("Tarnel") != 0) return 1;
        ZQRC rc = failure7034();
        rc.SetZQMessage(ZQSTRING(std::string(3000, 'z')));
        for (int i = 0; i < kEach; ++i) {
            if (resolver.LogNTEventError(rc, "", static_cast<std::uint32_t>(i)) != 0) return 2;
        }
        return 0;
    };
    const pid_t child = fork();
    if (child == 0) _exit(writeEvents());
    const int mine = writeEvents();
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(mine, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string current = readLog("event.log"), older = readLog("event.log.1");
    // An older file with content proves that the limit was reached; without it the size checks
    // would say little.
    ASSERT_FALSE(older.empty());
    for (const std::string* log : {&current, &older}) {
        // The 3500 leaves room for one record past the limit: 3000 characters of token and the
        // fields around it.
        EXPECT_LT(log->size(), kLimit + 3500);
        std::istringstream in(*log);
        for (std::string line; std::getline(in, line);) EXPECT_EQ(line.back(), ']') << "a record was cut";
    }
}

class EventLogFolderLinks : public EventLog {};

// A link in the log file's place makes the call fail with ELOOP, and the file it points to keeps
// its content.
TEST_F(EventLogFolderLinks, AnEventLogLinkIsNotFollowed) {
    std::ofstream(base_ / "elsewhere") << "kept";
    std::filesystem::create_symlink(base_ / "elsewhere", base_ / "log" / "event.log");
    ZQResolveMessage resolver("tst.mo");
    ASSERT_EQ(resolver.OpenNTEventLog("Tarnel").GetCode(), 0);
    EXPECT_EQ(resolver.LogNTEventError(failure7034(), "", 0).GetSecondaryCode(), ELOOP);
    std::ifstream in(base_ / "elsewhere");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "kept");
}

}  // namespace
