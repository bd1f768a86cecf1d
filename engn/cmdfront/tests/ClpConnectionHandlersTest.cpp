// The handlers of the connection and cursor statements against scripted
// answers of the back-end peer: what each shows, the report, the SQL code
// left in cmdcb_sqlca and the exit bits; and the passwords that leave cmdcb
// with every exchange.
#include <functional>

#include "ClpBackEndRig.h"
#include "clphandlers.h"

namespace {

using clptest::ClpBackEndTest;

// One scripted exchange and all it must leave behind. The fields function may be null when a
// request needs no values of its own; shown and hidden are texts looked for on the screen, and
// sqlcode stays 0 unless a row sets it.
struct Row {
    const char* what;
    int32_t id;
    std::function<void()> fields;
    std::string script;
    std::vector<std::string> shown, hidden;
    uint32_t exitBits;
    int32_t sqlcode = 0;
};

class ClpHandlerRows : public ClpBackEndTest {
protected:
    // Runs the rows in turn, with EXPECT checks so that a failing row does not stop the ones after
    // it; the trace names the row that failed.
    void runRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            fresh(row.script);
            // The request's values go in after fresh() and before run(), so they are part of the
            // block that the handler sends.
            if (row.fields) row.fields();
            // A handler answers 0 even when the back end refuses the request: the refusal shows in
            // the exit bits and the SQL code checked below.
            EXPECT_EQ(run(row.id), 0) << clptest::screen();
            for (const std::string& text : row.shown) EXPECT_TRUE(shows(text)) << text << "\n--\n" << clptest::screen();
            for (const std::string& text : row.hidden) EXPECT_FALSE(shows(text)) << text << "\n--\n" << clptest::screen();
            // The whole word is compared, so a bit too many fails the row as much as a missing
            // one.
            EXPECT_EQ(clp_exit_flags.load(), row.exitBits);
            EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, row.sqlcode);
        }
    }
    // Builds the script of one answer: reply(8, -1013) gives "reply 8", "sqlcode -1013" and "end"
    // on lines of their own. The rest is put straight before "end", so it has to close its last
    // line itself.
    static std::string reply(int32_t id, int32_t code, const std::string& rest = "") {
        return "reply " + std::to_string(id) + "\nsqlcode " + std::to_string(code) + "\n" + rest + "end\n";
    }
    static std::string clp(int32_t number, std::initializer_list<std::string> tokens = {}) {
        return message(kClpCatalogue, number, tokens);
    }
    static std::string sql(int32_t code, std::initializer_list<std::string> tokens = {}) {
        return message(kSqlCatalogue, code, tokens);
    }
    // The completion text with the command's name in it. Rows list it under hidden as often as
    // under shown, because several commands must stay silent about completion.
    static std::string done(int32_t id) { return clp(CLP_MSG_COMPLETED, {clp_command_info(id).name}); }
    // A line of the connection display, as the screen shows it.
    static std::string info(int32_t number, const std::string& token) { return clp(number, {token}); }
};

class ClpConnectHandlers : public ClpHandlerRows {};
class ClpCursorHandlers : public ClpHandlerRows {};

TEST_F(ClpConnectHandlers, ConnectShowsTheConnectionFromTheAnswersTokens) {
    // The inner function copies the value, since it runs from the row long after this call has
    // returned. The value is the 16-bit request kind at offset 0: 3 in the CONNECT RESET row, 4 in
    // the rows that connect.
    const auto request = [](uint16_t value) { return [=] { put16(0, value); }; };
    // Which tokens are shown depends on their count. With two, JOE goes into text 5213 and SAMPLE
    // into 5214; with five, the third and fourth take those places and t1 must not appear. A
    // connect that succeeds shows the connection in place of the completion message, while CONNECT
    // RESET does the opposite.
    runRows({
        {"CONNECT RESET shows no connection and announces", CLP_CMD_CONNECT, request(3), reply(8, 0),
         {done(CLP_CMD_CONNECT)}, {clp(5210)}, 0},
        {"two tokens: the first and second texts", CLP_CMD_CONNECT, request(4),
         reply(8, 0, "token JOE\ntoken SAMPLE\n"), {clp(5210), info(5213, "JOE"), info(5214, "SAMPLE")},
         {done(CLP_CMD_CONNECT)}, 0},
        {"five tokens: the third and fourth, the fifth names the server", CLP_CMD_CONNECT, request(4),
         reply(8, 0, "token t1\ntoken t2\ntoken AUTH3\ntoken ALIAS4\ntoken srv5\n"),
         {info(5213, "AUTH3"), info(5214, "ALIAS4")}, {info(5213, "t1")}, 0},
        {"W and A: three dots after the first text", CLP_CMD_CONNECT, request(4),
         reply(8, 0, "token JOE\ntoken SAMPLE\nwarn 0 W\nwarn 1 A\n"), {info(5213, "JOE...")}, {}, 0},
        {"a refused connect shows no connection", CLP_CMD_CONNECT, request(4), reply(8, -1013),
         {sql(-1013)}, {clp(5210)}, CLP_EXIT_ERROR, -1013},
        {"SET CONNECTION shows the connection", CLP_CMD_SET_CONNECTION, nullptr,
         reply(70, 0, "token JOE\ntoken S2\n"), {clp(5210), info(5214, "S2")}, {done(CLP_CMD_SET_CONNECTION)}, 0},
        {"SET CONNECTION to a connection that is not there", CLP_CMD_SET_CONNECTION, nullptr, reply(70, -843),
         {sql(-843)}, {clp(5210)}, CLP_EXIT_ERROR, -843},
    });
}

TEST_F(ClpConnectHandlers, ConnectionStateAndIsolationAnswers) {
    // Each "set" line gives an offset, a width and a value. The two fields adjoin: 0x2 plus 19
    // bytes is 0x15, where the server's name starts.
    const std::string state = "set 0x2 19 SAMPLE\nset 0x15 129 server-x\n";
    // The mode is one character written as its number: 78 is N, 83 is S and 88 is X. In the 5201
    // row the X is there but the mode's text stays empty, so the state decides whether the mode is
    // read. For the isolation rows, 0 at 0x4 means the level was kept and 1 that it changed.
    runRows({
        {"5204 with mode N names the single node", CLP_CMD_GET_CONNECTION_STATE, nullptr,
         reply(25, 0, state + "set 0x464 4 5204\nset 0x462 1 78\n"),
         {clp(5211), clp(5217, {"EXCLUSIVE ON SINGLE NODE"}), clp(5214, {"SAMPLE"}), clp(5215, {"server-x"})}, {}, 0},
        {"5203 with mode S", CLP_CMD_GET_CONNECTION_STATE, nullptr,
         reply(25, 0, state + "set 0x464 4 5203\nset 0x462 1 83\n"), {clp(5217, {"SHARE"})}, {}, 0},
        {"another state shows no mode", CLP_CMD_GET_CONNECTION_STATE, nullptr,
         reply(25, 0, state + "set 0x464 4 5201\nset 0x462 1 88\n"), {clp(5217, {""})}, {clp(5217, {"EXCLUSIVE"})},
         0},
        {"no state to show", CLP_CMD_GET_CONNECTION_STATE, nullptr, reply(25, 0, "set 0x468 4 2\n"),
         {clp(1055, {""})}, {clp(5211), done(CLP_CMD_GET_CONNECTION_STATE)}, 0},
        {"a level the back end kept is a warning", CLP_CMD_CHANGE_ISOLATION, [] { put16(0, 2); },
         reply(5, 0, "set 0x4 4 0\n"), {clp(1027)}, {clp(1053, {"UR"})}, CLP_EXIT_WARNING},
        {"a changed level is named", CLP_CMD_CHANGE_ISOLATION, [] { put16(0, 2); }, reply(5, 0, "set 0x4 4 1\n"),
         {clp(1053, {"UR"}), done(CLP_CMD_CHANGE_ISOLATION)}, {clp(1027)}, 0},
    });
}

TEST_F(ClpConnectHandlers, PasswordsLeaveCmdcbWithEveryExchange) {
    // The back end echoes the record it got: neither copy keeps them.
    for (const int32_t code : {0, -30082}) {
        // The exchange runs once accepted and once refused, because the passwords have to go in
        // both cases.
        fresh(reply(8, code));
        put16(0, 4);
        putText(0x28, "joe");
        putText(0x429, "secret1");
        putText(0x43c, "newpw");
        putText(0x44f, "newpw");
        EXPECT_EQ(run(CLP_CMD_CONNECT), 0);
        // The three password fields lie 19 bytes apart. Each has to be blank or empty afterwards,
        // whatever its text was.
        for (const uint32_t offset : {0x429u, 0x43cu, 0x44fu}) {
            EXPECT_EQ(text(offset).find_first_not_of(' '), std::string::npos) << code << " +" << std::hex << offset;
        }
        // The user name stays, which shows that the wipe is limited to the password fields.
        EXPECT_EQ(text(0x28), "joe");
        // The back end's capture masks them too.
        EXPECT_EQ(capturedText(lastCaptured("cmdcb-8.bin"), 0x429), "*******");
    }
}

TEST_F(ClpCursorHandlers, CheckCodesBecomeFrontEndMessagesAndSqlErrors) {
    const auto named = [] { putText(0x10012, "C1"); };
    // In the check rows the answer's own SQL code is 0, so the expected one is derived by the
    // handler from the check code at 0x10030: 2 becomes -504, 3 becomes -502. Code 9 has no
    // message and leaves the SQL code at 0. In the -204 row the 3 at 0x10034 becomes the name
    // SQLCUR3.
    runRows({
        {"check 1: too many cursors", CLP_CMD_OPEN, named, reply(47, 0, "set 0x10030 4 1\n"), {clp(1032)}, {},
         CLP_EXIT_ERROR, -20005},
        {"check 2: not declared", CLP_CMD_OPEN, named, reply(47, 0, "set 0x10030 4 2\n"), {clp(1028, {"C1"})}, {},
         CLP_EXIT_ERROR, -504},
        {"check 3: already open", CLP_CMD_OPEN, named, reply(47, 0, "set 0x10030 4 3\n"), {clp(1029, {"C1"})}, {},
         CLP_EXIT_ERROR, -502},
        {"check 4: not open", CLP_CMD_FETCH, named, reply(20, 0, "set 0x10030 4 4\n"), {clp(1030, {"C1"})},
         {done(CLP_CMD_FETCH)}, CLP_EXIT_ERROR, -501},
        {"another check code: the error bit alone", CLP_CMD_CLOSE, named, reply(6, 0, "set 0x10030 4 9\n"), {},
         {clp(1028, {"C1"}), done(CLP_CMD_CLOSE)}, CLP_EXIT_ERROR, 0},
        {"an SQL error of an accepted cursor names the internal one", CLP_CMD_OPEN, named,
         reply(47, -204, "token T1\nset 0x10034 4 3\n"), {clp(1031, {"C1", "SQLCUR3"}), sql(-204, {"T1"})}, {},
         CLP_EXIT_ERROR, -204},
        {"DECLARE accepted is announced", CLP_CMD_DECLARE_CURSOR, named, reply(11, 0), {done(CLP_CMD_DECLARE_CURSOR)},
         {}, 0},
        {"a positioned statement accepted is announced", CLP_CMD_POSITIONED, named, reply(10, 0),
         {done(CLP_CMD_POSITIONED)}, {}, 0},
    });
}

TEST_F(ClpCursorHandlers, FetchShowsTheRowsAndItsReport) {
    const auto named = [] { putText(0x10012, "C1"); };
    // The check's block, the rows as lines, then the block of the fetch's end.
    const std::string rows = "send\nline A      B\nline ------ ------\nline 1      x\nlast\n";
    // The SQL code that counts is the one of the second block, sent after the rows: 100 there sets
    // the no-row bit although rows were shown. The folder row gets a single block, whose mark at
    // 0x10260 ends the fetch with the system bit and no rows.
    runRows({
        {"rows then +100", CLP_CMD_FETCH, named, reply(20, 0, rows + "sqlcode 100\nsend\n"), {"A      B\n------ ------\n1      x\n"},
         {}, CLP_EXIT_NO_ROW, 100},
        {"rows then 0", CLP_CMD_FETCH, named, reply(20, 0, rows + "sqlcode 0\nsend\n"), {"1      x\n"}, {}, 0},
        {"a LOB folder that the back end cannot use", CLP_CMD_FETCH, [=] { named(); put32(0x10044, 1); },
         reply(20, 0, "set 0x10260 2 1\n"), {}, {"1      x"}, CLP_EXIT_SYSTEM},
    });
    // The LOB fetch sent the front end's folder.
    fresh(reply(20, 0, "send\nlast\nsend\n"));
    named();
    put32(0x10044, 1);
    EXPECT_EQ(run(CLP_CMD_FETCH), 0);
    // The expected folder is asked for at run time, as it depends on where the test is started.
    char drive[4] = {}, folder[300] = {};
    ASSERT_EQ(clp_get_current_dir(drive, folder), 0);
    EXPECT_EQ(capturedText(lastCaptured("cmdcb-20.bin"), 0x1015b), folder);
}

}  // namespace
