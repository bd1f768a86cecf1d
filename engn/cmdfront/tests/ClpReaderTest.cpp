// The statement reader: how lines become statements (one table), the length
// limit, the end of input, the history ring and the blanking of passwords.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ClpTestRig.h"
#include "ScratchFolder.h"
#include "clplinereader.h"
#include "clpparser.h"
#include "clpreaderstate.h"
#include "kvtnumbers.h"
#include "sqlomsg.h"

namespace {

// The list that the dispatcher fills. It lives across tests, so the fixture and the loops over
// cases empty it themselves.
std::vector<std::string>& ran() {
    static std::vector<std::string> statements;
    return statements;
}

// Takes the dispatcher's place and notes each statement exactly as the reader hands it over; 0
// lets the reader go on.
int recordStatement() {
    ran().push_back(clp_cmd_text);
    return 0;
}

class ClpReader : public clptest::ClpTest {
protected:
    // The dispatcher is installed after the base set-up, so nothing that the base prepares can
    // replace it.
    void SetUp() override {
        clptest::ClpTest::SetUp();
        ran().clear();
        clpSetDispatcherForTests(recordStatement);
    }
    // Reads `input` as the option f file.
    int readFile(const std::string& input) {
        // The argument vector holds only the program's name, so the statements can come only from
        // the file.
        clp_options.opt_f = 1;
        std::strcpy(clp_options.opt_f_file, m_scratch.write("input.clp", input).c_str());
        char program[] = "clp";
        char* argv[] = {program, nullptr};
        return clp_run_input(1, 1, argv);
    }
    // Runs the words as one statement.
    int readWords(std::vector<std::string> words) {
        // The words are copies, so the blanking that clp_run_input does in them is lost. A test
        // that checks the blanking builds its own vector.
        std::vector<char*> argv{const_cast<char*>("clp")};
        for (std::string& w : words) argv.push_back(w.data());
        return clp_run_input(1, static_cast<int>(argv.size()), argv.data());
    }

    const zqtest::ScratchFolder m_scratch{"clpreader"};
};

// One row of the reader's table: the input, the two options that change how lines are joined, and
// the statements, return code and messages expected from it.
struct ReaderCase {
    const char* why;
    std::string input;
    // Sets option t: a statement then ends at the terminator and not at the end of its line.
    bool terminator;
    // Sets option n: lines are joined just as read, with no blank put between them.
    bool joinAsRead;
    std::vector<std::string> statements;
    int rc = 0;
    std::vector<int32_t> shown = {};  // CLP messages that the screen shows
};

// Message 1006 has the length limit as its token, so it needs 65535 filled in to match what the
// screen shows.
std::string clpMessage(int32_t number) {
    const sqlca ca = number == 1006 ? clp_message_sqlca(number, {"65535"}) : clp_message_sqlca(number);
    char text[4096];
    sqlaintp_api(text, sizeof text, 79, kClpCatalogue, &ca);
    return text;
}

TEST_F(ClpReader, LinesBecomeStatements) {
    // The longest line that is still accepted, and enough blanks to pass the limit only if blanks
    // count.
    const std::string longest(65534, 'x'), blanks(65000, ' ');
    // The length rows work out so: the line with "yz" has 65,536 characters; two lines of 40,000
    // with the blank between them make 80,001; and 1,000 + 65,000 + 1 make 66,001, too long only
    // because option n keeps the blanks. In the row where the quote stays open, the terminator
    // still ends the first statement, since it stands at the end of a line.
    const ReaderCase cases[] = {
        {"one line each", "list tables\nlist nodes\n", false, false, {"list tables", "list nodes"}},
        {"backslash after a blank continues", "select 1 \\\nfrom t\n", false, false, {"select 1 from t"}},
        {"backslash after a letter does not", "select 1\\\nfrom t\n", false, false, {"select 1\\", "from t"}},
        {"a lone backslash continues", "select 1\n\\\nx\n", false, false, {"select 1", "x"}},
        {"terminator ends statements", "select 1\nfrom t;\nvalues 2 ;\n", true, false, {"select 1 from t", "values 2 "}},
        {"comment inside a continuation", "select 1\n-- note\n  from t;\n", true, false, {"select 1 from t"}},
        {"comment inside a backslash continuation", "select 1 \\\n-- note\nfrom t\n", false, false,
         {"select 1 from t"}},
        {"comment lines alone", "-- only\nlist tables\n", false, false, {"list tables"}},
        {"blank lines", "\n   \nlist tables\n\n", false, false, {"list tables"}},
        {"quote over two lines, n off", "insert 'abc\ndef';\n", true, false, {"insert 'abc def'"}},
        {"quote over two lines, n on", "insert 'abc\ndef';\n", true, true, {"insert 'abcdef'"}},
        {"the quote state carries over to the next statement", "insert 'abc;\nvalues 1\n2;\n", true, true,
         {"insert 'abc", "values 12"}},
        {"double quotes are tracked too", "select \"a\nb\";\n", true, true, {"select \"ab\""}},
        {"n on keeps a continued line as read", "select  \n  1;\n", true, true, {"select   1"}},
        {"n on drops a continuation backslash", "select  \\\n1\n", false, true, {"select  1"}},
        {"CR LF lines", "select 1;\r\nvalues 2;\r\n", true, false, {"select 1", "values 2"}},
        {"terminator off takes ; as text", "select 1;\n", false, false, {"select 1;"}},
        {"last line without a line feed", "list tables", false, false, {"list tables"}},
        {"65,534 characters are a statement", longest + "\nlist tables\n", false, false, {longest, "list tables"}},
        {"a line longer than 65,534 characters is refused, not split", longest + "yz\nlist tables\n", false, false,
         {}, 2, {1006}},
        {"joined lines over 65,535 characters stop the loop",
         std::string(40000, 'a') + "\n" + std::string(40000, 'b') + ";\nlist tables;\n", true, false, {}, 2,
         {1006, 1007}},
        {"the blanks that option n keeps count", std::string(1000, 'x') + "\n" + blanks + "y\nz;\n", true, true,
         {}, 2, {1006, 1007}},
        {"end of input inside a statement runs nothing", "list tables;\nselect 1\n", true, false, {"list tables"}, 0,
         {1007}},
    };
    for (const ReaderCase& c : cases) {
        // The reset clears the options and also the callbacks, so the screen capture and the
        // dispatcher have to be installed again after it, for each row.
        clpResetForTests();
        clptest::screen().clear();
        clp_set_putstr_callback(clptest::capture);
        clpSetDispatcherForTests(recordStatement);
        ran().clear();
        clp_options.opt_t = c.terminator;
        clp_options.opt_n = c.joinAsRead;
        EXPECT_EQ(readFile(c.input), c.rc) << c.why;
        EXPECT_EQ(ran(), c.statements) << c.why;
        // Both messages are looked for in every row, so one that appears without being expected
        // fails the row too.
        for (int32_t number : {1006, 1007}) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), number) != c.shown.end();
            EXPECT_EQ(clptest::screen().find(clpMessage(number)) != std::string::npos, shown) << c.why << ": " << number;
        }
    }
}

TEST_F(ClpReader, CommandWordsAreOneStatementAndAreBlanked) {
    // With option t on, the terminator at the end of the last word is taken off: "s;" gives the
    // statement's "s".
    clp_options.opt_t = 1;
    std::vector<std::string> words{"connect", "to", "s;"};
    std::vector<char*> argv{const_cast<char*>("clp")};
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(clp_run_input(1, 4, argv.data()), 0);
    EXPECT_EQ(ran(), std::vector<std::string>{"connect to s"});
    // The caller's own memory is overwritten and the word keeps its length, so the two characters
    // of "s;" become two blanks.
    EXPECT_EQ(words[2], "  ");
    ran().clear();
    // The second run would inherit the stop flag of the first, so it is cleared before each
    // further run in a test.
    clp_stop_input = 0;
    EXPECT_EQ(readWords({"select", "1"}), 0);  // no terminator needed
    EXPECT_EQ(ran(), std::vector<std::string>{"select 1"});
}

// What the server reports as its level; the function set below copies it into the record when the
// reader asks.
std::string g_serverLevel;
int g_levelQueries = 0;

TEST_F(ClpReader, ACompoundBodyKeepsItsLinesWhenTheServerTakesThem) {
    const std::string procedure = "Create Procedure p\nbegin\n  x;\nend@\n";
    const std::string atomic = "begin  atomic\n  x;\nend@\n";
    // A procedure's body keeps its lines from SQL07000 on, but a "begin atomic" block does not yet
    // at that level and does at SQL07011. Below that, or with the level unknown, lines are joined
    // with single blanks. An ordinary statement is not affected by the level.
    const struct {
        const char* level;
        std::string input;
        std::string statement;
    } cases[] = {
        {"SQL08015", procedure, "Create Procedure p\nbegin\n  x;\nend"},
        {"SQL06010", procedure, "Create Procedure p begin x; end"},
        {"SQL07000", procedure, "Create Procedure p\nbegin\n  x;\nend"},
        {"SQL07000", atomic, "begin  atomic x; end"},
        {"SQL07011", atomic, "begin  atomic\n  x;\nend"},
        {"", atomic, "begin  atomic x; end"},  // the level stays unknown
        {"SQL08015", "create table t (c int)@\n", "create table t (c int)"},
    };
    clpSetServerLevelForTests([] {
        ++g_levelQueries;
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, g_serverLevel);
    });
    for (const auto& c : cases) {
        // An empty level in the record means unknown, so each row starts with the question still
        // open.
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "");
        g_serverLevel = c.level;
        g_levelQueries = 0;
        ran().clear();
        clp_stop_input = 0;
        clp_options.opt_t = 1;
        // The bodies contain semicolons, so another character has to end the statement.
        clp_options.opt_t_char = '@';
        // The statement is read twice, so the second reading shows whether the level was
        // remembered.
        EXPECT_EQ(readFile(c.input + c.input), 0);
        EXPECT_EQ(ran(), std::vector<std::string>(2, c.statement)) << c.level << " " << c.input;
        // Asked once, while the level is unknown.
        const bool body = c.input != "create table t (c int)@\n";
        // A known level is asked for once for both statements. A server that gives none leaves it
        // unknown, so the second statement asks again, and a statement without a body never asks.
        EXPECT_EQ(g_levelQueries, !body ? 0 : *c.level ? 1 : 2) << c.level << " " << c.input;
    }
}

TEST_F(ClpReader, CommandWordsHoldAtMost65535Characters) {
    // One word of 65,534 characters still fits.
    EXPECT_EQ(readWords({std::string(65534, 'x')}), 0);
    EXPECT_EQ(ran().size(), 1u);
    clp_stop_input = 0;
    // Refused words are blanked all the same: a password after them too.
    std::vector<std::string> words{std::string(65530, 'x'), "using", "secret"};
    std::vector<char*> argv{const_cast<char*>("clp")};
    for (std::string& w : words) argv.push_back(w.data());
    // Joined with blanks the words make 65,530 + 1 + 5 + 1 + 6 = 65,543 characters, so they are
    // refused with code 2 and the dispatcher is not called.
    EXPECT_EQ(clp_run_input(1, static_cast<int>(argv.size()), argv.data()), 2);
    EXPECT_EQ(clp_message_id(), "KVT1006E");
    EXPECT_EQ(ran().size(), 1u);
    EXPECT_EQ(words[2], "      ");
    EXPECT_EQ(words[0], std::string(65530, ' '));
}

// The unfinished statement is never parsed, so no password clause can blank its secret; the
// history log must leave it out all the same.
TEST_F(ClpReader, EndOfInputInsideAStatementRunsNothing) {
    clp_options.opt_t = 1;
    clp_options.opt_l = 1;
    std::strcpy(clp_options.opt_l_file, m_scratch.file("history.log").c_str());
    // The test opens the log stream itself because the command line that would normally name the
    // file is not read here.
    ASSERT_EQ(sqloOpenStreamFile(clp_options.opt_l_file, SQLO_OPEN_APPEND | SQLO_OPEN_WRITE, 0, &clp_history_stream), 0);
    EXPECT_EQ(readFile("list tables;\nconnect to s user u using secret\n"), 0);
    EXPECT_EQ(ran(), std::vector<std::string>{"list tables"});
    EXPECT_EQ(clp_message_id(), "KVT1007E");
    // Closed before the file is read, so that buffered text has reached it; the null keeps the
    // closed stream from being used again.
    sqlofclo(clp_history_stream);
    clp_history_stream = nullptr;
    const std::string log = m_scratch.read("history.log");
    EXPECT_NE(log.find("connect to s user u using"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

TEST_F(ClpReader, OptionSStopsAfterAnError) {
    // The dispatcher returns 0 and only leaves -204 in the record, so the reader's stop must come
    // from the record's sqlca and not from the return value.
    clpSetDispatcherForTests([] {
        ran().push_back(clp_cmd_text);
        clp_put_cmdcb_sqlca(clp_message_sqlca(-204));
        return 0;
    });
    clp_options.opt_s = 1;
    // Stopping for option s is not a failure of the reader: it returns 0 and "b" simply never
    // runs.
    EXPECT_EQ(readFile("a\nb\n"), 0);
    EXPECT_EQ(ran(), std::vector<std::string>{"a"});
}

TEST_F(ClpReader, AMissingInputFile) {
    clp_options.opt_f = 1;
    std::strcpy(clp_options.opt_f_file, m_scratch.file("absent.clp").c_str());
    char program[] = "clp";
    char* argv[] = {program, nullptr};
    // A file that cannot be opened gives 1, and the message names it.
    EXPECT_EQ(clp_run_input(1, 1, argv), 1);
    EXPECT_EQ(clp_message_id(), "KVT1005E");
    EXPECT_NE(clptest::screen().find("absent.clp"), std::string::npos);
    // Option f is still on, and an input file together with command words is refused with 2 before
    // anything is opened.
    EXPECT_EQ(readWords({"x"}), 2);
    EXPECT_EQ(clp_message_id(), "KVT1004E");
}

TEST_F(ClpReader, HistorySizes) {
    // A setting from 1 to 500 gets one slot more than it says; everything else, unset, out of
    // range or no number, falls back to 21.
    const struct {
        const char* setting;
        int32_t slots;
    } cases[] = {{nullptr, 21}, {"0", 21}, {"-3", 21}, {"501", 21}, {"x", 21}, {"500", 501}, {"1", 2}};
    for (const auto& c : cases) {
        setVariable(SQLO_ENV_CLP_HISTORY, c.setting);
        ASSERT_EQ(clp_history_init(), 0);
        EXPECT_EQ(clp_history_size, c.slots) << (c.setting ? c.setting : "unset");
    }
}

TEST_F(ClpReader, TheHistoryRingKeepsTheNewestAndSkipsItsOwnCommands) {
    // A setting of 2 makes three slots, so the fourth statement overwrites the first.
    setVariable(SQLO_ENV_CLP_HISTORY, "2");
    ASSERT_EQ(clp_history_init(), 0);
    EXPECT_EQ(clp_history_get(1), nullptr);
    // The run and edit commands between s2 and s3, in either letter case and with or without a
    // number, take no history number, so s3 becomes number 3.
    EXPECT_EQ(readFile("s1\ns2 \\\nmore\nrunCMD 1\nr\ne-1\nE2\nedit\ns3\ns4\n"), 0);
    // The count is the number that the next statement will get, so it stands at 5 after four
    // statements.
    EXPECT_EQ(clp_history_count, 5);  // s1, s2, s3, s4 stored
    EXPECT_EQ(clp_history_get(1), nullptr);  // wrapped out of three slots
    EXPECT_EQ(clp_message_id(), "KVT10220E");
    // The typed text keeps the backslash and the line break, stored as CR LF, while the parsed
    // text is the joined statement.
    EXPECT_STREQ(clp_history_typed_text(2), "s2 \\\r\nmore");
    EXPECT_STREQ(clp_history_get(2)->parsed, "s2 more");
    // A negative number counts back from the newest statement, so -1 is s4.
    EXPECT_STREQ(clp_history_typed_text(-1), "s4");
    // Neither a number not yet given nor 0 names a statement.
    EXPECT_EQ(clp_history_get(5), nullptr);
    EXPECT_EQ(clp_history_get(0), nullptr);
    // The slot is the number less one, modulo the three slots: 3 goes to slot 2 and 4 wraps round
    // to slot 0.
    EXPECT_EQ(clp_history_slot_of(3), 2);
    EXPECT_EQ(clp_history_slot_of(4), 0);
}

// A parse that blanks the password after USING, as the password clauses do.
int blankPassword() {
    // A statement without the keyword is left as it is.
    char* using_ = std::strstr(clp_cmd_text, "USING ");
    if (using_) {
        char* secret = using_ + 6;
        // The password ends at the next blank or at the end of the text, whichever comes first.
        const size_t length = std::strcspn(secret, " ");
        std::memset(secret, ' ', length);
        // The position is counted in the joined statement; the history also holds the text as
        // typed, where continuations shift it, so the reader has to find the same characters
        // there.
        clp_blank_typed_range(static_cast<size_t>(secret - clp_cmd_text), length);
    }
    return 0;
}

TEST_F(ClpReader, APasswordBlankedByTheParseNeverReachesTheHistory) {
    clpSetDispatcherForTests(blankPassword);
    ASSERT_EQ(clp_history_init(), 0);
    // The second statement has two continued lines ahead of its password's end, so its typed text
    // is longer than the joined one and an unshifted position would blank the wrong characters.
    EXPECT_EQ(readFile("CONNECT TO s USER u USING secret\nCONNECT TO s \\\n   USER u USING secret \\\n  NEW pw\n"), 0);
    for (int32_t number : {1, 2}) {
        const ClpHistorySlot* slot = clp_history_get(number);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(std::string(slot->typed).find("secret"), std::string::npos) << slot->typed;
        EXPECT_EQ(std::string(slot->parsed).find("secret"), std::string::npos) << slot->parsed;
        EXPECT_NE(std::string(slot->typed).find("USING"), std::string::npos) << slot->typed;
    }
    // This parse blanks one password only, so "NEW pw" must survive: the blanks cover the given
    // range and nothing beyond it.
    EXPECT_NE(std::string(clp_history_get(2)->typed).find("NEW pw"), std::string::npos);
}

// The front end's own parse: the password clauses of CONNECT blank what
// they took before the statement reaches the history.
int realParse() {
    (void)clp_parse_statement();
    return 0;
}

class ClpInteractiveHistory : public ClpReader {};

TEST_F(ClpInteractiveHistory, AConnectWithUsingShowsBlanks) {
    clpSetDispatcherForTests(realParse);
    ASSERT_EQ(clp_history_init(), 0);
    // The second statement carries three passwords, two of them on a continued line, and each has
    // to disappear from both texts.
    EXPECT_EQ(readFile("CONNECT TO s USER u USING secret1\nCONNECT TO s USER u USING old2 NEW \\\n  new3 CONFIRM new3\n"), 0);
    const ClpHistorySlot* first = clp_history_get(1);
    ASSERT_NE(first, nullptr);
    // The seven characters of the password become seven blanks after the one that follows USING;
    // the text keeps its length and is not trimmed.
    EXPECT_STREQ(first->parsed, "CONNECT TO s USER u USING        ");
    EXPECT_STREQ(first->typed, "CONNECT TO s USER u USING        ");
    const ClpHistorySlot* second = clp_history_get(2);
    ASSERT_NE(second, nullptr);
    for (const char* secret : {"old2", "new3"}) {
        EXPECT_EQ(std::string(second->typed).find(secret), std::string::npos) << second->typed;
        EXPECT_EQ(std::string(second->parsed).find(secret), std::string::npos) << second->parsed;
    }
    EXPECT_NE(std::string(second->typed).find("CONFIRM"), std::string::npos) << second->typed;
}

TEST_F(ClpReader, PromptTokens) {
    clp_options.opt_p = 1;
    // Without a prompt of the user's: the message's first line and a blank.
    clp_init_state();
    clp_prompt(4032);
    EXPECT_EQ(clptest::screen(), clpMessage(4032).substr(0, clpMessage(4032).find('\n')) + " ");
    clptest::screen().clear();
    // %i and %d give the instance and the database in capitals, %ia and %da the user names as they
    // are, and %n a new line. Two percent signs are no escape: in "%%dx>" the first stays as text
    // and the second starts %d, which gives "%SAMPLEx>".
    setVariable(SQLO_ENV_CLP_PROMPT, "%ia@%i:%da@%d%n%i%%dx>");
    setVariable(SQLO_ENV_KVTINSTANCE, "inst1");
    setVariable(SQLO_ENV_DEFAULT_DATABASE, "sample");
    clp_init_state();
    clp_put_cmdcb_text(CLPF_cmdcb_instance_authid, "%d");  // a value is never expanded again
    clp_put_cmdcb_text(CLPF_cmdcb_db_authid, "joe");
    clp_prompt(4031);
    EXPECT_EQ(clptest::screen(), "%d@INST1:joe@SAMPLE\nINST1%SAMPLEx>");
    clptest::screen().clear();
    // Input from a file shows no prompt, even with option p on.
    clp_options.opt_f = 1;
    clp_prompt(4031);
    EXPECT_EQ(clptest::screen(), "");
}

}  // namespace

namespace {

TEST_F(ClpReader, TheBannerGoesToTheScreenOnlyWithTheProductLine) {
    // Option o is off, yet the banner has to appear, because it goes to the screen whatever that
    // option says.
    clp_options.opt_o = 0;
    clp_banner(CLP_SCREEN);
    char product[4096];
    const sqlca ca = clp_message_sqlca(4013);
    sqlaintp_api(product, sizeof product, 0, kClpCatalogue, &ca);
    // The product's signature KVT01010 reads as version 1.1.0 after the product's name.
    EXPECT_NE(clptest::screen().find(std::string(product) + " 1.1.0"), std::string::npos) << clptest::screen();
    // The product's name comes from message 4013, but the last message noted is the banner's own,
    // 4012.
    EXPECT_EQ(clp_message_id(), "KVT4012E");
}

}  // namespace

namespace {

// The list is kept in a function, as the statements are, because the callback below has no
// argument for it.
std::vector<std::string>& answers() {
    static std::vector<std::string> given;
    return given;
}

int questionsAsked = 0;

// Answers from the list, then the end of the input.
int answer(const char*, char* buffer, int size) {
    ++questionsAsked;
    if (answers().empty()) return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", answers().front().c_str());
    answers().erase(answers().begin());
    return 1;
}

TEST_F(ClpReader, AStatementFromTheHistoryRunsWhenTheUserSaysSo) {
    // `asked` counts an answer that is not understood and the question that follows it, so "maybe"
    // and then "N" makes two. An empty list is the end of the input and counts as a no after one
    // question.
    const struct {
        std::vector<std::string> answers;
        bool runs;
        int asked;
    } cases[] = {
        {{"Y"}, true, 1}, {{" yes "}, true, 1}, {{"no"}, false, 1}, {{"maybe", "N"}, false, 2},
        {{"maybe", "YES"}, true, 2}, {{}, false, 1},
    };
    const std::string path = m_scratch.write("rerun.clp", "list tables\n");
    for (const auto& c : cases) {
        ran().clear();
        answers() = c.answers;
        questionsAsked = 0;
        // A row that ended in a no or at the end of the input must not stop the next row before
        // its question.
        clp_stop_input = 0;
        clp_set_getstr_callback(answer);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ClpLineReader reader(fd);
        // The reader state only borrows this object, so its pointer is set back to null below,
        // before the reader goes out of scope.
        clp_reader.input = &reader;
        // Called as in the questions test, the loop asks first and runs one statement at most; it
        // returns 0 even when the user says no.
        EXPECT_EQ(clp_statement_loop(0, 1), 0);
        clp_reader.input = nullptr;
        close(fd);
        EXPECT_EQ(ran().size(), c.runs ? 1u : 0u) << ::testing::PrintToString(c.answers);
        EXPECT_EQ(questionsAsked, c.asked) << ::testing::PrintToString(c.answers);
        EXPECT_EQ(clp_request_active.load(), 0);
    }
}

}  // namespace
