// The handlers of forwarded commands with output, as a table of (command,
// fields, the back end's scripted answer) against (the lines shown, the
// report, the exit bits), each row with a back end of its own; then the
// handlers with work of their own: the generic SQL statement, INSPECT,
// MIGRATE DATABASE, HELP and the server-level query.
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "ClpBackEndRig.h"

namespace {

using clptest::ClpBackEndTest;

// One run of a handler. fields fills the parameter area and may be null when the command needs
// none; script is what the back end answers. The exit bits are compared as a whole, so an extra
// bit fails the row too.
struct Row {
    const char* what;
    int32_t id;
    std::function<void()> fields;
    std::string script;
    bool linesShown;              // the answer's lines "L-one" and "L-two" are on the screen
    std::vector<std::string> shown, hidden;
    uint32_t exitBits;
};

// The lines in the script's own form, closed by "last". They only make sense inside an answer,
// between its sqlcode and its "end", which is where reply() puts its rest.
const std::string kLines = "line L-one\nline L-two\nlast\n";

class ClpOutputHandlers : public ClpBackEndTest {
protected:
    // fresh comes first because it sets up the row's back end, and the fields are written after it
    // so that they are in place when the command runs. run answers 0 for refused commands too: the
    // outcome is read from the screen and the exit bits.
    void runRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            fresh(row.script);
            if (row.fields) row.fields();
            EXPECT_EQ(run(row.id), 0) << clptest::screen();
            // Compared with linesShown instead of merely expected, so that a row with false proves
            // that the lines in its script were not printed.
            EXPECT_EQ(shows("L-one\nL-two\n"), row.linesShown) << clptest::screen();
            for (const std::string& text : row.shown) EXPECT_TRUE(shows(text)) << text << "\n--\n" << clptest::screen();
            for (const std::string& text : row.hidden) EXPECT_FALSE(shows(text)) << text << "\n--\n" << clptest::screen();
            EXPECT_EQ(clp_exit_flags.load(), row.exitBits);
        }
    }
    // Builds a whole answer: reply(7, 0) gives "reply 7", "sqlcode 0" and "end", each on its own
    // line. A rest with "sqlcode 100" and "send" adds a further block with a code of its own
    // before the end.
    static std::string reply(int32_t id, int32_t code, const std::string& rest = "") {
        return "reply " + std::to_string(id) + "\nsqlcode " + std::to_string(code) + "\n" + rest + "end\n";
    }
    static std::string sql(int32_t code) { return message(kSqlCatalogue, code); }
    static std::string done(int32_t id) { return message(kClpCatalogue, CLP_MSG_COMPLETED, {clp_command_info(id).name}); }
};

// Each command has its own rule for the codes after which it goes on reading, and the partition
// selector can change it: after 1629 GET SNAPSHOT shows its lines for selector -1 but not for
// partition 2. Rows that expect no lines still script them, so a handler that reads too much is
// caught.
TEST_F(ClpOutputHandlers, WhetherLinesAndFurtherBlocksFollowIsTheAnswersSqlCode) {
    // The offset and the value are copied into the returned function, because it runs only later,
    // from runRows, when this call's parameters are gone.
    const auto selector = [](uint32_t offset, int16_t value) {
        return [=] { put16(offset, static_cast<uint16_t>(value)); };
    };
    const std::string again = "sqlcode 0\nsend\n";  // the further answered block
    // The exit bits follow the last code read: 0 sets none, 100 sets CLP_EXIT_NO_ROW, another
    // positive code CLP_EXIT_WARNING and a negative one CLP_EXIT_ERROR. Two rows differ: the
    // closing -1 of LIST FILE MANAGERS sets nothing, and the notice flag of DESCRIBE TABLE sets
    // CLP_EXIT_ERROR although the code is 0.
    runRows({
        {"COMMIT is announced", CLP_CMD_COMMIT, nullptr, reply(7, 0), false, {done(CLP_CMD_COMMIT)}, {}, 0},
        {"GET DATABASE CONFIGURATION shows its lines", CLP_CMD_GET_DB_CFG, nullptr, reply(26, 0, kLines), true,
         {}, {done(CLP_CMD_GET_DB_CFG), sql(0)}, 0},
        {"GET DATABASE CONFIGURATION refused", CLP_CMD_GET_DB_CFG, nullptr, reply(26, -1, kLines), false, {sql(-1)},
         {}, CLP_EXIT_ERROR},
        {"LIST TABLESPACES reads a further block", CLP_CMD_LIST_TABLESPACES, nullptr,
         reply(42, 0, kLines + "sqlcode 100\nsend\n"), true, {sql(100)}, {}, CLP_EXIT_NO_ROW},
        {"GET HEALTH NOTIFICATION answered 22009", CLP_CMD_GET_HEALTH_NOTIFICATION, nullptr, reply(113, 22009, kLines),
         false, {sql(22009)}, {}, CLP_EXIT_WARNING},
        {"DESCRIBE with a warning shows its lines", CLP_CMD_DESCRIBE, nullptr, reply(13, 5, kLines), true, {sql(5)}, {},
         CLP_EXIT_WARNING},
        {"a query answered 217 reads no lines", CLP_CMD_QUERY, nullptr, reply(68, 217, kLines), false, {sql(217)}, {},
         CLP_EXIT_WARNING},
        {"a query's rows and its end, which is not reported", CLP_CMD_QUERY, nullptr,
         reply(68, 0, kLines + "sqlcode 100\nsend\n"), true, {}, {sql(100)}, CLP_EXIT_NO_ROW},
        {"a CALL that ends well prints its rows and no result", CLP_CMD_CALL_STATEMENT, nullptr,
         reply(100, 0, kLines + again), true, {}, {sql(0), done(CLP_CMD_CALL_STATEMENT)}, 0},
        {"GET SNAPSHOT 1629 for the current partition", CLP_CMD_GET_SNAPSHOT, selector(0x142, -1),
         reply(31, 1629, kLines), true, {sql(1629)}, {}, CLP_EXIT_WARNING},
        {"GET SNAPSHOT 1629 for partition 2", CLP_CMD_GET_SNAPSHOT, selector(0x142, 2), reply(31, 1629, kLines), false,
         {sql(1629)}, {}, CLP_EXIT_WARNING},
        {"LIST APPLICATIONS 1611", CLP_CMD_LIST_APPLICATIONS, selector(0x34, -1), reply(35, 1611, kLines), false, {}, {},
         CLP_EXIT_WARNING},
        {"GET HEALTH SNAPSHOT 1629 for partition 0", CLP_CMD_GET_HEALTH_SNAPSHOT, selector(0x8c, 0),
         reply(99, 1629, kLines), false, {}, {}, CLP_EXIT_WARNING},
        {"GET MONITOR SWITCHES 1611 shows its lines", CLP_CMD_GET_MONITOR_SWITCHES, selector(0, -1),
         reply(30, 1611, kLines), true, {}, {}, CLP_EXIT_WARNING},
        {"LIST DCS APPLICATIONS 1611", CLP_CMD_LIST_DCS_APPLICATIONS, nullptr, reply(37, 1611, kLines), false, {}, {},
         CLP_EXIT_WARNING},
        {"LIST FILE MANAGERS shows its lines and no report", CLP_CMD_LIST_FILE_MANAGERS, nullptr,
         reply(39, 0, kLines + "sqlcode -1\nsend\n"), true, {}, {sql(-1)}, 0},
        {"LIST FILE MANAGERS refused", CLP_CMD_LIST_FILE_MANAGERS, nullptr, reply(39, -1, kLines), false, {sql(-1)}, {},
         CLP_EXIT_ERROR},
        {"GET INSTANCE names the instance", CLP_CMD_GET_INSTANCE, nullptr, reply(28, 0, "set 0 9 KVTT\n"), false,
         {message(kClpCatalogue, CLP_MSG_INSTANCE, {"KVTT"})}, {}, 0},
        {"CALL reads its lines and the end block; no report", CLP_CMD_CALL, nullptr,
         reply(86, 0, kLines + "sqlcode 466\nsend\n"), true, {}, {sql(466)}, CLP_EXIT_WARNING},
        {"DESCRIBE TABLE with the notice flag", CLP_CMD_DESCRIBE_TABLE, nullptr, reply(14, 0, "set 4 4 1\n"), false,
         {message(kClpCatalogue, CLP_MSG_NOTICE)}, {}, CLP_EXIT_ERROR},
        {"DESCRIBE TABLE reads the answer, its lines and their end", CLP_CMD_DESCRIBE_TABLE, nullptr,
         reply(14, 0, "send\nsqlcode 0\nsend\n" + kLines + "sqlcode 0\nsend\n"), true, {}, {}, 0},
        {"LIST TABLES reads no lines after a warning", CLP_CMD_LIST_TABLES, nullptr,
         reply(41, 0, "send\nsqlcode 20\nsend\n" + kLines), false, {sql(20)}, {}, CLP_EXIT_WARNING},
    });
}

TEST_F(ClpOutputHandlers, TheGenericSqlStatementReachesTheBackEndWhole) {
    fresh(reply(73, -204, "token T1\n"));
    // The quotes and the two blanks inside them show whether anything on the way splits or tidies
    // the statement.
    const std::string statement = "select * from t where c = 'a  b'";
    putText(0, statement);
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
    EXPECT_EQ(capturedText(lastCaptured("cmdcb-73.bin"), 0), statement);
    // The heading and the message must stand directly one after the other, with the scripted token
    // T1 filled into the message.
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_SQL_FAILED) + message(kSqlCatalogue, -204, {"T1"})))
        << clptest::screen();
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR);
    // -7032: the lines that tell why follow the report.
    fresh(reply(73, -7032, kLines));
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
    // Here lines are read after a negative code, which the refused commands of the table above do
    // not do.
    EXPECT_TRUE(shows(sql(-7032) + "L-one\nL-two\n")) << clptest::screen();
    // A good statement is announced.
    fresh(reply(73, 0));
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
    EXPECT_TRUE(shows(done(CLP_CMD_SQL))) << clptest::screen();
    EXPECT_FALSE(shows(message(kClpCatalogue, CLP_MSG_SQL_FAILED)));
}

TEST_F(ClpOutputHandlers, InspectRefusesAReversedRangeWithoutTheBackEnd) {
    fresh(reply(94, 0));
    put16(0x302, 1);
    // The range runs from 5 to 3, and both numbers come back in the message in this order.
    put16(0x304, 5);
    put16(0x306, 3);
    EXPECT_EQ(run(CLP_CMD_INSPECT), 0);
    EXPECT_TRUE(shows(message(kSqlCatalogue, CLP_SQL_RANGE_REVERSED, {"5", "3"}))) << clptest::screen();
    // An empty capture means that no block with this id reached the back end; the code in the
    // sqlca was therefore set by the front end itself.
    EXPECT_EQ(lastCaptured("cmdcb-94.bin"), "");
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, CLP_SQL_RANGE_REVERSED);
    // The counterpart: with none of the three fields set the command does go out, so the empty
    // capture above is due to the range and not to a capture that never works.
    fresh(reply(94, 0));
    EXPECT_EQ(run(CLP_CMD_INSPECT), 0);
    EXPECT_NE(lastCaptured("cmdcb-94.bin"), "");
}

TEST_F(ClpOutputHandlers, MigrateBlanksItsPasswordAlsoAfterAFailure) {
    // One good and one failed answer, since the password must be gone from the parameter area on
    // both paths.
    for (int32_t code : {0, -1005}) {
        fresh(reply(46, code));
        putText(0x414, "abc");
        EXPECT_EQ(run(CLP_CMD_MIGRATE_DATABASE), 0);
        // Blanked over its full length: the three characters of "abc" become three blanks, not an
        // empty text.
        EXPECT_EQ(text(0x414), "   ");
        EXPECT_EQ(capturedText(lastCaptured("cmdcb-46.bin"), 0x414), "***");
    }
}

TEST_F(ClpOutputHandlers, HelpStartsItsProgramFromAnArgumentListAndReportsItStarted) {
    fresh("");
    // No viewer installed: the report comes all the same.
    putText(0, "kvtic -j \"a; b $(c)\"");
    EXPECT_EQ(run(CLP_CMD_HELP), 0);
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_HELP_STARTED, {"kvtic"}))) << clptest::screen();
    // HELP is served by starting a program, so no block with its id may reach the back end.
    EXPECT_EQ(lastCaptured("cmdcb-137.bin"), "");
    // A viewer that records its arguments: the topic comes whole, unquoted,
    // and no command interpreter reads it.
    const std::string args = m_scratch.file("args");
    const std::string viewer = install().install() + "/bin/kvtic";
    // The script writes each argument followed by '|', which makes the argument borders visible.
    // The redirection empties the file on every start, so a run without arguments leaves an empty
    // file. The stream is a temporary and closes at the end of this statement; a script still open
    // for writing could not be started.
    std::ofstream(viewer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > " << args << "\n";
    chmod(viewer.c_str(), 0700);
    EXPECT_EQ(run(CLP_CMD_HELP), 0);
    // Two arguments arrive: the quotes around the topic are gone, while ';' and "$(c)" are plain
    // characters. The file is read as soon as run returns, so the viewer must have finished by
    // then.
    EXPECT_EQ(m_scratch.read("args"), "-j|a; b $(c)|");
    putText(0, "kvtic ");
    EXPECT_EQ(run(CLP_CMD_HELP), 0);
    // The blank after the program name must not turn into an empty argument, which would show up
    // as a single '|'.
    EXPECT_EQ(m_scratch.read("args"), "");
}

TEST_F(ClpOutputHandlers, TheServerLevelQueryPrintsNothingAndLearnsTheLevel) {
    fresh("");
    EXPECT_EQ(run(CLP_CMD_SERVER_LEVEL), 0);
    EXPECT_EQ(clptest::screen(), "");
    EXPECT_EQ(clp_cmdcb_text(CLPF_cmdcb_server_prdid), "SQL08015");
    // Run for a statement: its record and lists stay with the front end.
    putText(0x429, "secret");
    // A CONNECT is now under way, with a text in its record, and the level is cleared so that the
    // query has to fetch it with the statement's record in place.
    clp_set_cmd_id(CLP_CMD_CONNECT);
    clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "");
    clp_run_server_level();
    EXPECT_EQ(text(0x429), "secret");
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_CONNECT);
    // The block of the query was captured without the statement's text, so it was sent with a
    // record of its own, and the checks above show that the statement's record and id came back
    // afterwards.
    EXPECT_EQ(capturedText(lastCaptured("cmdcb-87.bin"), 0x429), "");
}

}  // namespace
