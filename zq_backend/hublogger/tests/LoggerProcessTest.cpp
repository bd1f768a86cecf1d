// hublogger as a real process on a fresh control database: messages of every
// kind through the runtime's client, numbering, purge, the stop of the
// service, hostile peers, failed inserts, a second logger, the command line,
// the fallback file, passwords and a lost connection.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LoggerHarness.h"
#include "ZQIniFile.h"
#include "exitstatus.h"
#include "filledmessages.h"
#include "servicemanager.h"
#include "zonescope.h"
#include "zqcodes.h"

namespace {

using zqtest::eventually;
using zqtest::sendRaw;
using zqtest::jobMessage;
using Rows = std::vector<std::vector<std::string>>;
using zqtest::Backend;

// GoogleTest builds a new fixture object for each test, so no harness is shared between tests. A
// failure in SetUp is fatal and the test body then does not run.
class Logger : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.prepare()); }
    // Each flag and its value form one argument, without a space between them. With the default
    // password the third argument is a bare "-p".
    std::vector<std::string> consoleArguments(const std::string& password = "") const {
        return {"-d" + h.db.dataSource().toAscii(), "-u" + h.db.userId().toAscii(), "-p" + password,
                "-q" + h.db.prefix().toAscii()};
    }
    // The tests call this before they read the rows, because the logger stores what it has
    // accepted before it ends. ASSERT_EQ leaves just this helper, not the calling test. The status
    // starts at -1 so that a value left unset fails the second check.
    void stop() {
        int status = -1;
        ASSERT_EQ(h.stopService(status), 0);
        EXPECT_EQ(status, 0);
    }

    LoggerHarness h;
};

// A stamp after 2038 keeps its time from the sender's execution time to the
// row's MsgTimeStamp, up to the last second the 32-bit count holds.
class ReliabilityMendsStampLogTable : public Logger {};

TEST_F(ReliabilityMendsStampLogTable, StampsAfter2038AreStoredWithTheirTime) {
    // The expected texts below are UTC, so the zone must be in force before the logger process is
    // started.
    const zqtest::ZoneScope utc("UTC");  // the logger's zone too
    ASSERT_EQ(h.startService(), 0);
    // The cases surround the signed 32-bit limit: 2147483647 is 2^31 - 1, the next is 2^31, and
    // 4294967295 is 2^32 - 1, the largest unsigned value.
    const struct {
        unsigned long stamp;
        const char* stored;
    } cases[] = {
        {2147483647UL, "2038-01-19 03:14:07"},
        {2147483648UL, "2038-01-19 03:14:08"},
        {4294967295UL, "2106-02-07 06:28:15"},
    };
    for (const auto& c : cases) {
        ZQLogMessage m = zqtest::filledLogMessage(14);
        // The stamp also travels as decimal text in the name, so the loop at the end can tell
        // which case a row belongs to.
        m.SetBVName(ZQSTRING::number(static_cast<long>(c.stamp)));
        m.ExecTS = TimeStamp(c.stamp);
        ASSERT_EQ(h.send(m), 0) << c.stamp;
    }
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == std::size(cases); }));
    stop();
    const Rows rows = h.rows("MsgBVName, MsgTimeStamp");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(cases[i].stamp));
        // Just the beginning is compared, because the stored text may go on after the seconds.
        EXPECT_TRUE(rows[i][1].starts_with(cases[i].stored)) << rows[i][1];
    }
}

TEST_F(Logger, EveryKindIsStoredInOrderAndAStopStoresWhatWasSent) {
    ASSERT_EQ(h.startService(), 0);
    for (int kind = 1; kind <= 19; ++kind) {
        ZQLogMessage m = zqtest::filledLogMessage(kind);
        ASSERT_EQ(h.send(m), 0) << kind;
    }
    ZQLogMessage big = zqtest::filledLogMessage(3);
    // The large text must come back whole. It is sent as the twentieth message, so it is looked up
    // below at index 19.
    big.BuildMessage = std::string(10240, 'x');
    ASSERT_EQ(h.send(big), 0);
    // Two senders at once, and the stop right behind them.
    auto burst = [this](const char* prefix) {
        // ASSERT_EQ in here ends the lambda and not the test. A burst cut short still shows,
        // because the total of rows is then too small.
        for (int i = 0; i < 100; ++i) {
            ZQLogMessage m = jobMessage(prefix + std::to_string(i));
            ASSERT_EQ(h.send(m), 0);
        }
    };
    // Which sender gets which number is left to chance, so the checks below look at the numbering
    // of these rows and not at their names. Both threads are joined before the stop, so every send
    // has returned by then.
    std::thread a(burst, "a"), b(burst, "b");
    a.join();
    b.join();
    stop();

    const Rows rows = h.rows("MsgRecNum, MsgType, MsgBVName, MsgBENumber, ErrorRC1, ErrorRC2, EventID, BuildMsg");
    // 19 kinds, one large message and 2 times 100 from the bursts make 220.
    ASSERT_EQ(rows.size(), 220u);
    // The numbers must run from 1 to 220 without a gap or a repeat, even where two senders
    // competed.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    const char* names[] = {"BuildtimeLogon", "BuildtimeLogoff", "BuildtimeActivity", "BuildtimeError",
                           "BuildtimeEvent", "RuntimeJobBegin", "RuntimeJobEnd", "RuntimeTreeExplode",
                           "RuntimeTreeRetry", "RuntimeCmdListBegin", "RuntimeCmdListStepBegin",
                           "RuntimeCmdListStepEnd", "RuntimeCmdListEnd", "RuntimeError", "RuntimeEvent",
                           "BuildtimeWarning", "RuntimeWarning", "RuntimeProcessBegin", "RuntimeProcessEnd"};
    for (int kind = 1; kind <= 19; ++kind) {
        // The kinds were sent one after another from 1, so kind 14 is at index 13 and kind 15 at
        // index 14. The fixed indexes below rely on this.
        const auto& row = rows[static_cast<std::size_t>(kind - 1)];
        EXPECT_EQ(row[1], names[kind - 1]);
        EXPECT_EQ(row[2], "Step one");
        EXPECT_EQ(row[3], "42");
    }
    EXPECT_EQ(rows[13][4], "7155");   // RuntimeError
    EXPECT_EQ(rows[13][5], "-204");
    EXPECT_EQ(rows[14][6], "12001");  // RuntimeEvent
    EXPECT_EQ(rows[19][7], std::string(10240, 'x'));
    const std::string events = h.logFile("event.log");
    EXPECT_NE(events.find("id=12003"), std::string::npos);
    EXPECT_NE(events.find("id=12004"), std::string::npos);
    EXPECT_NE(events.find("type=error id=7155"), std::string::npos);
    win::ServiceQuery q;
    ASSERT_EQ(win::queryService("zqlogger", q), 0);
    EXPECT_FALSE(q.running);
    EXPECT_EQ(q.status.currentState, win::kServiceStopped);
    EXPECT_TRUE(h.logFile("HUBLOGGERC.LOG").empty());  // nothing fell back
}

TEST_F(Logger, PurgeKeepsTheNewestRowsAtTheLimit) {
    ASSERT_EQ(h.setNumber("LOGPURGELIMIT", 4), 0);  // a quarter of it is 1: a purge after every row
    ASSERT_EQ(h.startService(), 0);
    for (int i = 1; i <= 10; ++i) {
        ZQLogMessage m = jobMessage(std::string("s").append(std::to_string(i)));
        ASSERT_EQ(h.send(m), 0);
    }
    stop();
    // The rows that remain keep their numbers. A purge takes the lowest ones away and does not
    // start the numbering again.
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), (Rows{{"7", "s7"}, {"8", "s8"}, {"9", "s9"}, {"10", "s10"}}));
}

TEST_F(Logger, FailedReceiveStoresNoRowAndHostilePeersAreDropped) {
    ASSERT_EQ(h.startService(), 0);
    // The first four bytes are the length, high byte first: 0x10 announces 16 bytes and 16 follow,
    // so the frame is complete but its content is no message. The explicit size 4 is needed
    // because the literal starts with zero bytes.
    sendRaw(h.port, std::string("\0\0\0\x10", 4) + std::string(16, 'z'));      // no message
    // 0x7fffffff announces 2147483647 bytes, although just 17 follow.
    sendRaw(h.port, std::string("\x7f\xff\xff\xff", 4) + "more than allowed");   // refused length
    // 0x64 announces 100 bytes, but the peer sends 5 and is gone.
    sendRaw(h.port, std::string("\0\0\0\x64", 4) + "short");                   // ends early
    // A good message after the three bad ones shows that the logger still serves its port. Its
    // number 1 shows that they used up none.
    ZQLogMessage m = jobMessage("after");
    ASSERT_EQ(h.send(m), 0);
    stop();
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), (Rows{{"1", "after"}}));
    EXPECT_NE(h.logFile("HUBLOGGER.LOG").find("pZQMessageQ->Receive"), std::string::npos);
}

TEST_F(Logger, RowThatCannotBeStoredTakesNoNumberAndFallsBack) {
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage first = jobMessage("first");
    ASSERT_EQ(h.send(first), 0);
    // The first row must have number 1 before the foreign row is put in, otherwise the two could
    // compete and the next number would not be 2.
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    // A row in the way of the next number.
    const ZQSTRING table = h.db.prefix() + ".logmsgs";
    ASSERT_EQ(h.connection.executeStmt("INSERT INTO " + table + " (MsgRecNum, MsgBVName) VALUES (2, 'foreign')", 0), 0);
    ZQLogMessage second = jobMessage("second-undeliverable");
    ASSERT_EQ(h.send(second), 0);
    // The foreign row may go only after the second message has fallen back. If it were deleted
    // earlier, the insert could still succeed with number 2.
    ASSERT_TRUE(eventually([&] { return h.logFile("HUBLOGGERC.LOG").find("second-undeliverable") != std::string::npos; }));
    ASSERT_EQ(h.connection.executeStmt("DELETE FROM " + table + " WHERE MsgRecNum = 2", 0), 0);
    ZQLogMessage third = jobMessage("third");
    ASSERT_EQ(h.send(third), 0);
    stop();
    // The third message gets 2, the number the second one failed to take.
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), (Rows{{"1", "first"}, {"2", "third"}}));
}

// Messages that wait are stored in one unit of work; when the table refuses
// one of their rows, the batch is undone and its rows are stored one by one:
// the others are numbered on without a gap and only the refused one falls
// back.
TEST_F(Logger, ABatchWithARefusedRowStoresTheOthersOneByOne) {
    const ZQSTRING table = h.db.prefix() + ".logmsgs";
    const char* refusal = "the test refuses this step";
    if (h.db.backend() == Backend::SQLite) {
        // In SQLite the schema is given with the trigger's name and the table stands without it.
        // RAISE(ABORT) undoes the failing statement but leaves the transaction open, so the rows
        // before it are undone only if the logger rolls back.
        ASSERT_EQ(h.connection.executeStmt("CREATE TRIGGER " + h.db.prefix() +
                                               ".refuse_step BEFORE INSERT ON logmsgs WHEN NEW.MsgBVName = "
                                               "'refused' BEGIN SELECT RAISE(ABORT, '" + refusal + "'); END",
                                           0),
                  0);
    } else {
        // PostgreSQL needs a function for the trigger to call, so it is created first. The
        // exception fails the whole transaction, and the rows inserted before it in the same unit
        // of work cannot be kept. Unquoted names are folded to lower case, hence msgbvname.
        ASSERT_EQ(h.connection.executeStmt("CREATE FUNCTION " + h.db.prefix() +
                                               ".refuse_step() RETURNS trigger AS $$ BEGIN IF NEW.msgbvname = "
                                               "'refused' THEN RAISE EXCEPTION '" + refusal +
                                               "'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
                                           0),
                  0);
        ASSERT_EQ(h.connection.executeStmt("CREATE TRIGGER refuse_step BEFORE INSERT ON " + table +
                                               " FOR EACH ROW EXECUTE FUNCTION " + h.db.prefix() + ".refuse_step()",
                                           0),
                  0);
    }
    ASSERT_EQ(h.setNumber("TRACELVL", 1), 0);
    ASSERT_EQ(h.startService(), 0);
    // The table held while the messages arrive, so that they queue up.
    ASSERT_TRUE(h.lockLogTable());
    // The refused step has messages before and behind it, so the test sees both what was already
    // inserted when the batch failed and what was still to come.
    for (const char* step : {"hold", "a", "refused", "b", "c"}) {
        ZQLogMessage m = jobMessage(step);
        ASSERT_EQ(h.send(m), 0);
    }
    // Gives the logger time to take in the messages while the table is still held. How many end up
    // in one batch depends on timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The table is released before the stop, so that the waiting rows can still go into it.
    ASSERT_TRUE(h.unlockLogTable());
    stop();
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), (Rows{{"1", "hold"}, {"2", "a"}, {"3", "b"}, {"4", "c"}}));
    const std::string log = h.logFile("HUBLOGGER.LOG");
    // The text starts after the count of rows, which is not fixed.
    EXPECT_NE(log.find(" rows undone at pZQOdbcCursorInsert->execute; storing them one by one"), std::string::npos)
        << log;
    const std::string fallback = h.logFile("HUBLOGGERC.LOG");
    EXPECT_NE(fallback.find("BV Name : refused\n"), std::string::npos) << fallback;
    // The first and the last occurrence are at the same place, so the file holds a single block.
    // The check above shows that it belongs to the refused row.
    EXPECT_EQ(fallback.find("START of BASE"), fallback.rfind("START of BASE")) << "only the refused row";
}

// No service is started here, so the fallback block is written on the sender's side, and send()
// still reports the failure.
TEST_F(Logger, MessageWhenTheLoggerIsDownLandsInTheFallbackFile) {
    ZQLogMessage m = jobMessage("nobody-listens");
    EXPECT_NE(h.send(m), 0);
    EXPECT_NE(h.logFile("HUBLOGGERC.LOG").find("nobody-listens"), std::string::npos);
}

TEST_F(Logger, SecondLoggerOnTheSameTableIsRefused) {
    ASSERT_EQ(h.startService(), 0);
    std::string output;
    EXPECT_EQ(h.runConsole(consoleArguments(), output), kExitFailure);
    int code = 0;
    // A process exit status keeps only eight bits, too few for a code such as 5004, so the full
    // code is read from the output.
    ASSERT_TRUE(lastExitCode(output, code)) << output;
    EXPECT_EQ(code, 5004);
    EXPECT_NE(output.find("claimExclusive LogMsgs"), std::string::npos);
    // The first logger must go on unharmed after the second one was turned away.
    ZQLogMessage m = jobMessage("still served");
    ASSERT_EQ(h.send(m), 0);
    stop();
    EXPECT_EQ(h.rows("MsgBVName"), (Rows{{"still served"}}));
}

TEST_F(Logger, AHostNameRowThatHoldsANumberEndsTheStart) {
    // Changed before the start, since the logger reads its configuration while it starts.
    ASSERT_EQ(h.connection.executeStmt("UPDATE " + h.db.prefix() +
                                           ".configuration SET type = 'N' WHERE component = 'Log' "
                                           "AND name = 'LOGHOSTNAME'",
                                       1),
              0);
    std::string output;
    EXPECT_EQ(h.runConsole(consoleArguments(), output), kExitFailure);
    int code = 0;
    ASSERT_TRUE(lastExitCode(output, code)) << output;
    EXPECT_EQ(code, zqcode::kConfigNotText);
    EXPECT_NE(output.find("pLogConfig->setValueString()"), std::string::npos) << output;
}

TEST_F(Logger, CommandLineThatIsRefusedShowsTheUsage) {
    std::string output;
    EXPECT_EQ(h.runConsole({"-dD", "-uU", "-pP"}, output), kExitUsage);
    EXPECT_NE(output.find(" HUBLOGGER  -d -u -p [-q -g]"), std::string::npos) << output;
    int code = 0;
    ASSERT_TRUE(lastExitCode(output, code));
    EXPECT_EQ(code, 5002);
}

TEST_F(Logger, ServiceStartParameters) {
    int exitCode = 0;
    // Two parameters: the service ends with 9171 once it runs.
    const int started = h.startService({"a", "b"}, exitCode);
    // Both outcomes are right and depend on timing: the service may end before the start is
    // confirmed or just after it. The code 9171 must be reported either way.
    if (started == win::kErrorProcessAborted) {
        EXPECT_EQ(exitCode, 9171);  // it ended before the start was seen through
    } else {
        ASSERT_EQ(started, 0);
        // The process itself ends with kExitNotService, while 9171 is what the service manager
        // keeps for the query below.
        EXPECT_EQ(h.awaitServiceEnd(), kExitNotService);
        win::ServiceQuery q;
        ASSERT_EQ(win::queryService("zqlogger", q), 0);
        EXPECT_TRUE(q.aborted);
        EXPECT_EQ(q.exitCode, 9171);
    }

    // None: the service parameters in the registry; the log in the log folder.
    ZQIniFile ini;
    // These values must be written before the start without parameters, which has no other source
    // for the database, the prefix and the user.
    ini.DatabaseName = h.db.dataSource();
    ini.Qualifier = h.db.prefix();
    ini.Userid = h.db.userId();
    ini.Password = h.db.password();
    ASSERT_EQ(ini.Write(), 0);
    ASSERT_EQ(h.startService({}, exitCode), 0);
    // A message sent before the logger listens would fail and go to the fallback file, so the test
    // waits first.
    ASSERT_TRUE(h.awaitReady());
    ZQLogMessage m = jobMessage("from the registry");
    ASSERT_EQ(h.send(m), 0);
    stop();
    EXPECT_EQ(h.rows("MsgBVName"), (Rows{{"from the registry"}}));
    EXPECT_TRUE(std::filesystem::exists(h.folder() + "/log/HUBLOGGER.LOG"));
}

TEST_F(Logger, PasswordStaysOutOfTheCommandLineTheLogAndTheEventLog) {
    // SQLite takes any password; PostgreSQL needs the real one.
    const std::string password = h.db.backend() == Backend::SQLite ? "S3cret-pw" : h.db.password().toAscii();
    // Set before the start, because a child process gets a copy of the environment as it is at
    // that moment.
    setenv("ZQ_PASSWORD", password.c_str(), 1);
    ASSERT_EQ(h.setNumber("TRACELVL", 1), 0);  // the parameter dump
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage m = zqtest::filledLogMessage(14);
    ZQRC rc = m.GetRC();
    // The password also comes in as part of an error text, in the form of a connection string.
    // This covers text that reaches the logs from a message and not just from the logger's own
    // parameters.
    rc.SetZQMessage("DSN=x;PWD=" + password + ";");
    m.SetRC(rc);
    ASSERT_EQ(h.send(m), 0);
    stop();
    const std::string log = h.logFile("HUBLOGGER.LOG");
    // The dump must be there, otherwise the absence of the password below would prove nothing.
    EXPECT_NE(log.find("Log Server parm dump: "), std::string::npos) << log;
    EXPECT_EQ(log.find(password), std::string::npos);
    EXPECT_EQ(h.logFile("event.log").find(password), std::string::npos);

    // The console form's password argument is wiped at start.
    const pid_t pid = h.startConsole({h.db.dataSource().toAscii(), h.db.prefix().toAscii(), h.db.userId().toAscii(),
                                      password});
    ASSERT_GT(pid, 0);
    // The argument is wiped during the start, so reading the command line before the logger is
    // ready could still show it.
    ASSERT_TRUE(h.awaitReady());
    // The kernel separates the arguments in this file with zero bytes. Reading it by iterators
    // into a string keeps them all, and find() searches past them.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finding the prefix shows that the command line was really read and that the other arguments
    // are still in place.
    EXPECT_NE(cmdline.find(h.db.prefix().toAscii()), std::string::npos);
    EXPECT_EQ(cmdline.find(password), std::string::npos);
    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise stay as a zombie until the test process
    // ends.
    waitpid(pid, nullptr, 0);
}

// A domain without a name (the import program sends 11 on purpose) is
// stored as "WhsInvDom", not taken for another domain.
class ReturnCodeDomainLogged : public Logger {};

TEST_F(ReturnCodeDomainLogged, DomainsWithoutANameAreStoredAsWhsInvDom) {
    ASSERT_EQ(h.startService(), 0);
    // The first four numbers have no name. The last one, 2, has one and shows that known domains
    // are still told apart.
    for (const std::int32_t domain : {11, 9, -1, 2147483647, 2}) {
        ZQLogMessage m = zqtest::filledLogMessage(17);  // a warning: no alert command
        ZQRC rc = m.GetRC();
        rc.SetDomain(static_cast<ZQRC::domainType>(domain));
        m.SetRC(rc);
        ASSERT_EQ(h.send(m), 0) << domain;
    }
    stop();
    EXPECT_EQ(h.rows("ErrorDomain"),
              (Rows{{"WhsInvDom"}, {"WhsInvDom"}, {"WhsInvDom"}, {"WhsInvDom"}, {"WhsQMD"}}));
}

TEST_F(Logger, LostConnectionIsMadeAgainAndNothingIsLost) {
    // SQLite works on a file within the process, so there is no session that could be ended from
    // outside.
    if (h.db.backend() != Backend::PostgreSQL) GTEST_SKIP() << "a server connection to lose";
    ASSERT_EQ(h.startService(), 0);
    ZQLogMessage first = jobMessage("before");
    ASSERT_EQ(h.send(first), 0);
    // The first row must be in the table before the session is ended, so that the loss falls
    // between two messages.
    ASSERT_TRUE(eventually([&] { return h.rows("MsgRecNum").size() == 1; }));
    // The logger's session is the one that holds the advisory lock of its table.
    std::string key = h.db.prefix().toAscii() + ".logmsgs";
    // The lock's key is a hash of this text, so the case matters: a different spelling would find
    // no session.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // pg_locks shows a 64-bit advisory key in two halves, the high one in classid and the low one
    // in objid, and the shift joins them again. hashtext gives a signed 32-bit number, which the
    // cast widens with its sign: for -1 both halves are 4294967295 and the joined value is -1
    // again.
    ASSERT_EQ(h.connection.executeStmt("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' "
                                       "AND ((classid::bigint << 32) | objid::bigint) = hashtext('" + key +
                                           "')::bigint",
                                       0),
              0);
    for (const char* step : {"after1", "after2"}) {
        ZQLogMessage m = jobMessage(step);
        ASSERT_EQ(h.send(m), 0);
    }
    stop();
    // Numbers 2 and 3 show that the messages after the loss were neither dropped nor stored twice.
    EXPECT_EQ(h.rows("MsgRecNum, MsgBVName"), (Rows{{"1", "before"}, {"2", "after1"}, {"3", "after2"}}));
    // Without this line in the log the rows alone would not prove that a session had been lost at
    // all.
    EXPECT_NE(h.logFile("HUBLOGGER.LOG").find("reconnected"), std::string::npos) << h.logFile("HUBLOGGER.LOG");
}

}  // namespace
