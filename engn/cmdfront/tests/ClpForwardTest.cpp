// The handlers that forward a command and report its answer, as a table of
// (command, fields, the back end's scripted answer) against (what the
// screen shows and does not show, the exit bits, what reached the back end),
// each row with a back end of its own.
#include <functional>

#include "ClpBackEndRig.h"

namespace {

using clptest::ClpBackEndTest;

// One case of the table. An empty fields or sent function is skipped, and the texts of shown and
// hidden are each looked up in the screen separately, so their order is not checked.
struct Row {
    const char* what;
    int32_t id;
    std::function<void()> fields;
    std::string script;
    std::vector<std::string> shown, hidden;
    // Compared for equality: a bit too many fails the row just as a missing one does.
    uint32_t exitBits;
    std::function<void(const std::string& sent)> sent;  // the captured control block
};

class ClpForward : public ClpBackEndTest {
protected:
    // Each row begins with a fresh back end, and its fields are filled only after that. The checks
    // are EXPECTs, so one failing row does not keep the others from running; the trace names the
    // row.
    void runRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            fresh(row.script);
            if (row.fields) row.fields();
            // 0 is expected for refused commands too: a negative sqlcode such as -204 shows in the
            // exit bits, not in the return value.
            EXPECT_EQ(run(row.id), 0) << clptest::screen();
            for (const std::string& text : row.shown) EXPECT_TRUE(shows(text)) << text << "\n--\n" << clptest::screen();
            for (const std::string& text : row.hidden) EXPECT_FALSE(shows(text)) << text << "\n--\n" << clptest::screen();
            EXPECT_EQ(clp_exit_flags.load(), row.exitBits);
            // The capture is found by the command's number: SET CLIENT, answered as 69, is read
            // from cmdcb-69.bin.
            if (row.sent) row.sent(lastCaptured("cmdcb-" + std::to_string(row.id) + ".bin"));
        }
    }
    // Builds the completion text from the catalogue and the command's own name, so a row does not
    // repeat the wording.
    static std::string done(int32_t id) { return message(kClpCatalogue, CLP_MSG_COMPLETED, {clp_command_info(id).name}); }
    static std::string sql(int32_t code) { return message(kSqlCatalogue, code); }
};

// Positive codes (1363, 20, 22003) end as the warning bit and negative ones as the error bit. For
// FORCE APPLICATION the 1 at 0x4e24 marks a list; with that field left alone the command counts as
// ALL and adds its second message.
TEST_F(ClpForward, CommandsThatOnlyForwardAndReport) {
    // An answer with two lines, closed by "last". The rows put it between "reply" and "end", so
    // AUTOCONFIGURE can add a second block, with code 20, before the end.
    const std::string lines = "sqlcode 0\nline L-one\nline L-two\nlast\n";
    runRows({
        {"a plain command is announced", CLP_CMD_RUNSTATS, nullptr, "reply 67\nsqlcode 0\nend\n",
         {done(CLP_CMD_RUNSTATS)}, {}, 0, nullptr},
        {"a plain command's error is its report", CLP_CMD_PRUNE, nullptr, "reply 50\nsqlcode -204\ntoken T\nend\n",
         {message(kSqlCatalogue, -204, {"T"})}, {done(CLP_CMD_PRUNE)}, CLP_EXIT_ERROR, nullptr},
        {"SET CLIENT sends no setting of code 27", CLP_CMD_SET_CLIENT,
         [] {
             // Pairs of setting and value: (27,1), (5,2), (27,0), (9,1). The code 27 stands first
             // and in the middle, so both a leading and an inner pair have to be closed up.
             const uint16_t entries[] = {27, 1, 5, 2, 27, 0, 9, 1};
             for (uint32_t i = 0; i < 8; ++i) put16(2 * i, entries[i]);
             // The count is of pairs, not of 16-bit values: eight values make 4.
             put16(0x1c, 4);
         },
         "reply 69\nsqlcode 0\nend\n", {done(CLP_CMD_SET_CLIENT)}, {}, 0,
         [](const std::string& sent) {
             // Two pairs are left, (5,2) at offset 0 and (9,1) at offset 4, moved up without a gap
             // and in their old order.
             EXPECT_EQ(captured16(sent, 0x1c), 2);
             EXPECT_EQ(captured16(sent, 0), 5);
             EXPECT_EQ(captured16(sent, 2), 2);
             EXPECT_EQ(captured16(sent, 4), 9);
             EXPECT_EQ(captured16(sent, 6), 1);
         }},
        {"GET CONTACTS answered 22003 reads no lines", CLP_CMD_GET_CONTACTS, nullptr,
         "reply 103\nsqlcode 22003\nline L-one\nlast\nend\n", {sql(22003)}, {"L-one"}, CLP_EXIT_WARNING, nullptr},
        {"GET CONTACTS answered 0 shows its lines", CLP_CMD_GET_CONTACTS, nullptr, "reply 103\n" + lines + "end\n",
         {"L-one\nL-two\n"}, {done(CLP_CMD_GET_CONTACTS)}, 0, nullptr},
        {"UPDATE DATABASE CONFIGURATION answered 1363 reports twice", CLP_CMD_UPDATE_DB_CFG, nullptr,
         "reply 79\nsqlcode 1363\nend\n", {done(CLP_CMD_UPDATE_DB_CFG) + sql(1363)}, {}, CLP_EXIT_WARNING, nullptr},
        {"PING shows its lines and no announcement", CLP_CMD_PING, nullptr, "reply 48\n" + lines + "end\n",
         {"L-one\nL-two\n"}, {done(CLP_CMD_PING)}, 0, nullptr},
        {"QUERY CLIENT refused reads no lines", CLP_CMD_QUERY_CLIENT, nullptr,
         "reply 51\nsqlcode -1\nline L-one\nlast\nend\n", {}, {"L-one"}, CLP_EXIT_ERROR, nullptr},
        {"AUTOCONFIGURE reads a further block after its lines", CLP_CMD_AUTOCONFIGURE, nullptr,
         "reply 98\n" + lines + "sqlcode 20\nsend\nend\n", {"L-two\n" + sql(20)}, {}, CLP_EXIT_WARNING, nullptr},
        {"FORCE APPLICATION ALL says the applications go", CLP_CMD_FORCE_APPLICATION, nullptr, "reply 21\nend\n",
         {done(CLP_CMD_FORCE_APPLICATION) + message(kClpCatalogue, CLP_MSG_APPLICATIONS_FORCED)}, {}, 0, nullptr},
        {"FORCE APPLICATION of a list does not", CLP_CMD_FORCE_APPLICATION, [] { put16(0x4e24, 1); },
         "reply 21\nend\n", {done(CLP_CMD_FORCE_APPLICATION)},
         {message(kClpCatalogue, CLP_MSG_APPLICATIONS_FORCED)}, 0, nullptr},
        {"ADD DATALINKS MANAGER", CLP_CMD_ADD_DATALINKS_MANAGER, nullptr, "reply 0\nend\n",
         {message(kClpCatalogue, CLP_MSG_DATALINKS_ADDED)}, {message(kClpCatalogue, CLP_MSG_DATALINKS_DROPPED)}, 0,
         nullptr},
        {"DROP DATALINKS MANAGER", CLP_CMD_DROP_DATALINKS_MANAGER, nullptr, "reply 95\nend\n",
         {message(kClpCatalogue, CLP_MSG_DATALINKS_DROPPED)}, {}, 0, nullptr},
    });
}

TEST_F(ClpForward, PasswordsAreBlankedAfterTheCallWhateverItsOutcome) {
    for (int32_t id : {CLP_CMD_ACTIVATE_DATABASE, CLP_CMD_DEACTIVATE_DATABASE, CLP_CMD_RESTART_DATABASE}) {
        // One good answer and one refusal, since the blanking must not depend on the sqlcode.
        for (int32_t code : {0, -1035}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(code));
            fresh("reply " + std::to_string(id) + "\nsqlcode " + std::to_string(code) + "\nend\n");
            putText(0x414, "abc");
            EXPECT_EQ(run(id), 0);
            // Blanked to its full length: three characters become three spaces, not an empty text.
            EXPECT_EQ(text(0x414), "   ");
            // The back end's capture masks it too.
            EXPECT_EQ(capturedText(lastCaptured("cmdcb-" + std::to_string(id) + ".bin"), 0x414), "***");
        }
    }
    // A dead back end: the password goes all the same.
    fresh("reply 83\ndie\nend\n");
    putText(0x414, "abc");
    // Losing the back end is a failure of the front end, hence 1, where a refusal such as -1035
    // gives 0.
    EXPECT_EQ(run(CLP_CMD_ACTIVATE_DATABASE), 1);
    EXPECT_EQ(text(0x414), "   ");
}

TEST_F(ClpForward, DropDatabaseCarriesAStatementOfUpTo999Characters) {
    // 20 is the exact length of the plain statement, 999 the longest that is carried and 1000 the
    // first that is not.
    for (const size_t length : {20u, 999u, 1000u}) {
        SCOPED_TRACE(length);
        fresh("reply 17\nend\n");
        std::string statement = "drop database sample";
        statement.resize(length, 'x');
        std::strcpy(clp_cmd_text, statement.c_str());
        // Shows whether the handler wrote the field: a statement of 1000 characters must leave
        // this text as it was.
        putText(0, "filled by the parse");
        EXPECT_EQ(run(CLP_CMD_DROP_DATABASE), 0);
        EXPECT_EQ(capturedText(lastCaptured("cmdcb-17.bin"), 0), length < 1000 ? statement : "filled by the parse");
    }
    // The text is global and would otherwise reach the tests that follow.
    clp_cmd_text[0] = '\0';
}

TEST_F(ClpForward, AttachShowsTheInstanceAttachmentFromTheAnswersTokens) {
    // The three lines under the heading 4750, in order: product, user and instance, each message
    // followed by a line break.
    const auto display = [](const std::string& a, const std::string& b, const std::string& c) {
        return message(kClpCatalogue, 4751, {a}) + "\n" + message(kClpCatalogue, 4752, {b}) + "\n" +
               message(kClpCatalogue, 4753, {c}) + "\n";
    };
    fresh("reply 2\nerrp SQL08015\ntoken JOE\ntoken KVTT\nend\n");
    EXPECT_EQ(run(CLP_CMD_ATTACH), 0);
    char product[256];
    // The expected product goes through the formatter rather than being spelled out, so the test
    // depends on the arguments passed and not on the wording. With two tokens there is no server
    // name, hence the empty one.
    clp_format_prdid("SQL08015", "", product);
    EXPECT_TRUE(shows(message(kClpCatalogue, 4750) + "\n" + display(product, "JOE", "KVTT"))) << clptest::screen();
    // Five tokens: the third and fourth are shown, the fifth names the server;
    // W and A add three dots.
    fresh("reply 2\nerrp SQL08015\ntoken a\ntoken b\ntoken JANE\ntoken INST2\ntoken QKVT\nwarn 0 W\nwarn 1 A\nend\n");
    EXPECT_EQ(run(CLP_CMD_ATTACH), 0);
    clp_format_prdid("SQL08015", "QKVT", product);
    // Only the user gets the dots. The first two tokens, a and b, must not take the places of JANE
    // and INST2.
    EXPECT_TRUE(shows(display(product, "JANE...", "INST2"))) << clptest::screen();
    // A refusal shows no display.
    fresh("reply 2\nsqlcode -1096\nend\n");
    EXPECT_EQ(run(CLP_CMD_ATTACH), 0);
    EXPECT_FALSE(shows(message(kClpCatalogue, 4750))) << clptest::screen();
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR);
}

TEST_F(ClpForward, TerminateStopsTheInputOnlyAfterAGoodAnswer) {
    fresh("");
    EXPECT_EQ(run(CLP_CMD_TERMINATE), 0);
    EXPECT_EQ(clp_stop_input.load(), 1);
    // The first half left clp_stop_input at 1, so the 0 expected below needs the flag cleared on
    // the way and not set again by the failed request.
    fresh("die-before-echo\n");
    EXPECT_EQ(run(CLP_CMD_TERMINATE), 1);
    EXPECT_EQ(clp_stop_input.load(), 0);
}

}  // namespace
