// The parser driver through the parse-only entry: what the grammar does not
// take goes on as SQL, the "SB " mark, HELP, the lone product word and names
// that are keywords.
#include "ClpParseRig.h"

namespace {

using clptest::Parsed;

class ClpParser : public clptest::ClpParseTest {};

TEST_F(ClpParser, StatementsTheGrammarDoesNotTakeGoOnAsSqlWhole) {
    // The server type is written into the parameter area before the parse, and clauses selects the
    // tests' grammar. That grammar is needed for rows where a command is recognised first and
    // fails only later in the statement.
    struct Case {
        const char* statement;
        bool clauses;
        uint8_t serverType;
    } cases[] = {
        {"INSERT INTO T VALUES (1)", false, 0},
        {"CREATE TABLE T (C INT)", false, 0},
        {"create  database partition group g", false, 0},
        {"SB INSERT INTO T VALUES (1)", false, 0},
        {"sb select * from t where c = 'x'", false, 0},
        // Once a command was recognised: the partition-group statements, ids
        // 56 and 65, and ids 9 and 17 under server type 10.
        {"CREATE DATABASE PARTITION GROUP g", true, 0},
        {"create database   partition  GROUP g", true, 0},
        {"COMMAND 56 junk", true, 0},
        {"COMMAND 65 junk", true, 0},
        {"CREATE DATABASE d extra", true, 10},
        {"COMMAND 17 junk", true, 10},
    };
    for (const Case& c : cases) {
        // Written for every row, 0 included, because the value would otherwise carry over from the
        // row before.
        kvtPut8(cmdcb, sizeof cmdcb, CLPF_cmdcb_server_type, c.serverType);
        const Parsed p = parse(c.statement, c.clauses);
        EXPECT_EQ(p.ca.sqlcode, 0) << c.statement;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL) << c.statement;
        EXPECT_STREQ(cmd_name, "SQL") << c.statement;
        // The text goes on exactly as typed, with its case, its runs of blanks and even the "SB "
        // mark.
        EXPECT_EQ(p.text(0), c.statement) << c.statement;
        EXPECT_EQ(clptest::screen(), "") << c.statement;
    }
    // The same failures are reported when the rule does not hold.
    kvtPut8(cmdcb, sizeof cmdcb, CLPF_cmdcb_server_type, 0);
    // The first two statements passed as SQL above under server type 10; under 0 they are errors.
    // Id 57 lies between the two exempt ids 56 and 65 and shows that these are single ids and not
    // a range.
    for (const char* statement : {"CREATE DATABASE d extra", "COMMAND 17 junk", "COMMAND 57 junk"}) {
        const Parsed p = clause(statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << statement;
    }
}

// When a command follows, the mark leaves no trace in the result, unlike in a statement passed on
// as SQL, which keeps it. Its case does not matter.
TEST_F(ClpParser, TheSbMarkIsSkippedBeforeACommand) {
    const Parsed p = parse("sB help backup");
    EXPECT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_HELP);
    EXPECT_EQ(p.text(0), "kvtic -j \"backup\"");
}

// Whatever quotes the topic had, the line carries it in double quotes, with its case kept. Without
// a topic the line ends in a blank.
TEST_F(ClpParser, HelpBuildsTheDocumentationCommandLine) {
    struct Case {
        const char* statement;
        const char* line;
    } cases[] = {
        {"HELP", "kvtic "},
        {"help backup", "kvtic -j \"backup\""},
        {"HELP \"create database\"", "kvtic -j \"create database\""},
        {"HELP 'Load'", "kvtic -j \"Load\""},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.statement);
        EXPECT_EQ(p.ca.sqlcode, 0) << c.statement;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_HELP) << c.statement;
        EXPECT_STREQ(cmd_name, "HELP") << c.statement;
        EXPECT_EQ(p.text(0), c.line) << c.statement;
    }
    // A topic of 1,014 characters fits; one more, or an empty one, is refused
    // with text 40.
    const Parsed longest = parse("HELP " + std::string(1014, 't'));
    EXPECT_EQ(longest.ca.sqlcode, 0);
    // The line is 1,025 characters long: 10 up to and including the opening quote, 1,014 for the
    // topic and 1 for the closing quote.
    EXPECT_EQ(longest.text(0), "kvtic -j \"" + std::string(1014, 't') + "\"");
    for (const std::string& topic : {std::string(1015, 't'), std::string("\"\"")}) {
        const Parsed p = parse("HELP " + topic);
        EXPECT_EQ(p.ca.sqlcode, -104) << topic.size();
        // The third token carries the text on what was expected. at() makes a report with fewer
        // tokens fail the test instead of reading past the vector.
        EXPECT_EQ(clptest::tokensOf(p.ca).at(2), clptest::firstLine(kClpCatalogue, 40)) << topic.size();
    }
    // Two topics are one too many.
    EXPECT_EQ(parse("HELP backup restore").ca.sqlcode, -104);
}

TEST_F(ClpParser, TheLoneProductWordIsRefusedWithItsOwnText) {
    // The second statement shows that words after the product word do not help: it is refused at
    // its first word.
    for (const char* statement : {"KVT", "kvt connect to sample"}) {
        const Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << statement;
        EXPECT_EQ(clp_cmd_id(), 0) << statement;
        const std::vector<std::string> tokens = clptest::tokensOf(p.ca);
        // An assertion, because the lines below index the tokens and must not run on a shorter
        // list.
        ASSERT_EQ(tokens.size(), 3u) << statement;
        // The word is reported as typed: "kvt" stays in small letters.
        EXPECT_EQ(tokens[0], std::string(statement).substr(0, 3)) << statement;
        EXPECT_EQ(tokens[1], clptest::firstLine(kSqlCatalogue, 9003)) << statement;
        EXPECT_EQ(tokens[2], clptest::firstLine(kClpCatalogue, 500)) << statement;
    }
}

TEST_F(ClpParser, KeywordsWordsAndStringsAreNames) {
    for (const char* name : {"ALL", "temp", "TABLES", "\"my db\"", "'x'"}) {
        const Parsed p = clause(std::string("COMMAND 1 NAME ") + name);
        EXPECT_EQ(p.ca.sqlcode, 0) << name;
        const std::string typed = name;
        // Only the surrounding quotes are dropped: "my db" typed with quotes has 7 characters and
        // leaves 5. Other names, keywords among them, keep the case in which they were typed.
        EXPECT_EQ(p.text(0), typed.front() == '"' || typed.front() == '\'' ? typed.substr(1, typed.size() - 2) : typed);
    }
    // Where a name is missing the report expects a word.
    const Parsed p = clause("COMMAND 1 NAME");
    EXPECT_EQ(p.ca.sqlcode, -104);
    EXPECT_EQ(clptest::tokensOf(p.ca).at(2), "<" + clptest::firstLine(kSqlCatalogue, 9007) + ">");
    // A keyword that is a mark is no name.
    EXPECT_EQ(clause("COMMAND 1 NAME (").ca.sqlcode, -104);
}

TEST_F(ClpParser, TheKeywordMatcherOffersTheFirstThirtyKeywordsWhenItDeclines) {
    // The parser record outlives the parse: what the matcher left is there.
    clause("COMMAND 1 NAME temp");
    // Asserted first, since the loop reads 30 entries. The second parse then has to bring the
    // count back to 0, so a list left over from an earlier parse is not mistaken for a new one.
    ASSERT_EQ(clp_parser.token_list_count, 30);
    for (int16_t i = 0; i < 30; ++i) EXPECT_EQ(clp_parser.token_list[i], i);
    clause("COMMAND 1 NAME all");
    EXPECT_EQ(clp_parser.token_list_count, 0);
}

// Counts the calls of the hook below, whose function captures nothing and so can reach only a
// global. The test sets it to 0 itself, as the value would outlive a repeated run.
int g_levelQueries = 0;

TEST_F(ClpParser, ASyntaxErrorAsksTheServerLevelOnceItIsUnknown) {
    g_levelQueries = 0;
    clpSetServerLevelForTests([] {
        ++g_levelQueries;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_SERVER_LEVEL);
        // Storing the level is what makes it known: the second syntax error finds it and does not
        // ask again, so the count stays at 1.
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "SQL08020");
    });
    EXPECT_EQ(clause("COMMAND 57 junk").ca.sqlcode, -104);
    // During the query the current id was that of the query; after the parse it must be the failed
    // statement's again.
    EXPECT_EQ(clp_cmd_id(), 57);
    EXPECT_EQ(clause("COMMAND 57 junk").ca.sqlcode, -104);
    EXPECT_EQ(g_levelQueries, 1);
}

// The same faulty CALL gives 0 up to SQL08010, and also while the level is empty, and -104 from
// SQL08020 on. At that later level ids 170 and 350 still give 0, while 166 is reported.
TEST_F(ClpParser, CallIsExcusedUntilTheServerIsLaterThan8010AndHelpTopicsNeverReport) {
    struct Case {
        const char* level;
        const char* statement;
        int32_t sqlcode;
    } cases[] = {
        {"", "CALL 86 junk", 0},          {"SQL08010", "call 86 junk", 0}, {"SQL07020", "CALL 86 junk", 0},
        {"SQL08020", "CALL 86 junk", -104}, {"SQL09010", "CALL 86 junk", -104},
        {"SQL08020", "COMMAND 170 junk", 0}, {"SQL08020", "COMMAND 350 junk", 0},
        {"SQL08020", "COMMAND 166 junk", -104},
    };
    for (const Case& c : cases) {
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, c.level);
        const Parsed p = clause(c.statement);
        EXPECT_EQ(p.ca.sqlcode, c.sqlcode) << c.level << " " << c.statement;
        // Being excused is not the same as being passed on: the code is 0, yet the command does
        // not turn into an SQL statement.
        EXPECT_NE(clp_cmd_id(), CLP_CMD_SQL) << c.statement;
    }
}

}  // namespace
