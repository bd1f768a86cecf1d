// The error routine through whole parses: every result of a parse as its
// SQL code, the syntax-error report with its three tokens, the mistyped
// words of the front end's commands, and messages without bare inserts.
#include <regex>

#include "ClpParseRig.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

class ClpSyntaxError : public clptest::ClpParseTest {
protected:
    void SetUp() override {
        ClpParseTest::SetUp();
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "SQL08020");
    }
};

// An action that ends the parse with a result, the sqlca still clear.
TEST_F(ClpSyntaxError, EveryResultBecomesItsSqlCode) {
    const struct {
        int result;
        int32_t sqlcode;
    } cases[] = {{2, -104},   {8, -104},   {5, -7},     {4, -952},   {11, -10},   {16, -930},
                 {19, -968},  {57, -1204}, {3, -7099},  {9, -7099},  {10, -7099}, {12, -7099},
                 {13, -7099}, {14, -7099}, {15, -7099}, {21, -7099}, {25, -7099}, {29, -7099},
                 {20, 20},    {30, 30},    {-5, -5},    {100, 100}};
    for (const auto& c : cases) {
        const Parsed p = clause("COMMAND 57 END " + std::to_string(c.result));
        EXPECT_EQ(p.ca.sqlcode, c.sqlcode) << c.result;
        EXPECT_EQ(std::string(p.ca.sqlerrp, 8), "clpprs  ") << c.result;
        EXPECT_EQ(std::string(p.ca.sqlstate, 5), c.sqlcode == -104 ? "42601" : "     ") << c.result;
        // Only the syntax errors name tokens.
        const bool syntax = c.result == 2 || c.result == 5 || c.result == 8;
        EXPECT_EQ(p.ca.sqlerrml > 0, syntax) << c.result;
    }
    // An action that filled the sqlca keeps what it put there.
    const Parsed p = clause("COMMAND 57 ERROR -1390");
    EXPECT_EQ(p.ca.sqlcode, -1390);
    // No token buffer: -930.
    kvtFaultFailAllocation(1, nullptr, kClpTokenBufferSize);
    EXPECT_EQ(parse("HELP").ca.sqlcode, -930);
}

TEST_F(ClpSyntaxError, TheReportNamesTheTokenTheOneBeforeAndTheExpectedOne) {
    const std::string end = firstLine(kSqlCatalogue, 9004), start = firstLine(kSqlCatalogue, 9003);
    const std::string word = "<" + firstLine(kSqlCatalogue, 9007) + ">";
    struct Case {
        const char* statement;
        std::vector<std::string> tokens;
        bool clauses = true;  // the tests' clause grammar, else the front end's
    } cases[] = {
        {"CATALOG APPCLU XYZ", {"XYZ", "APPCLU", "NODE"}},
        // Nothing before the offending token: the lone product word.
        {"KVT", {"KVT", start, firstLine(kClpCatalogue, 500)}, false},
        {"HELP backup restore", {"restore", "BACKUP", end}, false},
        {"catalog appclu", {end, "APPCLU", "NODE"}},
        {"CATALOG APPCLU NODE extra", {"extra", "NODE", end}},
        // An action's rejection names its text; one that does not serve the
        // command names nothing.
        {"COMMAND 3 ALIAS ABCDEFGHI", {"ABCDEFGHI", "ALIAS", firstLine(kClpCatalogue, 100)}},
        {"COMMAND 1 ALIAS ABC", {"ABC", "ALIAS", ""}},
        {"COMMAND 1 NAME", {end, "NAME", word}},
        {"COMMAND 1 PRIOR 896", {"896", firstLine(kClpCatalogue, 40), word}},
        {"COMMAND 1 PRIOR 893", {"893", word, word}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.statement, c.clauses);
        EXPECT_EQ(p.ca.sqlcode, -104) << c.statement;
        EXPECT_EQ(std::string(p.ca.sqlstate, 5), "42601") << c.statement;
        EXPECT_EQ(std::string(p.ca.sqlerrp, 8), "clpprs  ") << c.statement;
        EXPECT_EQ(tokensOf(p.ca), c.tokens) << c.statement;
    }
}

TEST_F(ClpSyntaxError, ALongOffendingTokenIsCutSoThatAllThreeFit) {
    const Parsed p = clause("CATALOG APPCLU " + std::string(200, 'x'));
    const std::vector<std::string> tokens = tokensOf(p.ca);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], std::string(67 - 6 - 4, 'x'));
    EXPECT_EQ(tokens[1], "APPCLU");
    EXPECT_EQ(tokens[2], "NODE");
    EXPECT_LE(p.ca.sqlerrml, 70);
    // On a character boundary: 57 bytes would end inside a two-byte character.
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
    const Parsed q = clause("CATALOG APPCLU " + accents);
    EXPECT_EQ(tokensOf(q.ca).at(0), accents.substr(0, 56));
    // Tokens 2 and 3 that leave no room leave token 1 empty.
    const Parsed r = clause("COMMAND 3 ALIAS " + std::string(200, 'y'));
    EXPECT_EQ(r.ca.sqlcode, -104);
    EXPECT_LE(r.ca.sqlerrml, 70);
}

TEST_F(ClpSyntaxError, ACharacterThatMayNotStandIsMinus7WithAllItsBytes) {
    struct Case {
        std::string statement;
        std::string character;
    } cases[] = {
        {"HELP xy\x01", "\x01"},
        {"HELP \x1b", "\x1b"},
        {"HELP \"open", "\""},
        // A character cut off by the end: the bytes that are there.
        {"HELP \xE2\x82", "\xE2\x82"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.statement);
        EXPECT_EQ(p.ca.sqlcode, -7) << c.statement;
        EXPECT_EQ(tokensOf(p.ca).at(0), c.character) << c.statement;
        EXPECT_EQ(tokensOf(p.ca).at(1), c.statement.find("xy") == std::string::npos ? "HELP" : "<" + firstLine(kSqlCatalogue, 9007) + ">")
            << c.statement;
    }
}

TEST_F(ClpSyntaxError, AKeywordThatCannotBeFoundIsMinus7099WithTheLookupsResult) {
    const Parsed p = clause("COMMAND 1 PRIOR -5");
    EXPECT_EQ(p.ca.sqlcode, -7099);
    EXPECT_EQ(p.ca.sqlerrd[0], 1);
    EXPECT_EQ(tokensOf(p.ca).at(2), "");
}

// Mistyped words of the front end's own commands through the parse-only
// entry: a first word that begins no SQL statement makes the statement a
// command at once, so a wrong second word is the front end's syntax error
// naming that word, and never goes to the database as SQL.
class ClpTypoCommands : public ClpSyntaxError {};

TEST_F(ClpTypoCommands, AWrongWordAfterACommandsFirstWordIsItsSyntaxError) {
    const struct {
        const char* statement;
        const char* word;  // the word the report names
    } cases[] = {
        {"list database directori", "directori"},
        {"LIST NODE DIRECTORI", "DIRECTORI"},
        {"list tabels", "tabels"},
        {"catalog tcpip nod n1 remote h1 server 50000", "nod"},
        {"catalog databse d1", "databse"},
        {"uncatalog databse d1", "databse"},
        {"reset databse configuration for d1", "databse"},
        {"prune histroy 2020", "histroy"},
        {"register ldpa", "ldpa"},
        {"deregister ldpa", "ldpa"},
        {"query clinet", "clinet"},
        {"start databse manager", "databse"},
        {"stop databse manager", "databse"},
        {"add contcat c1", "contcat"},
        {"initialize tpae", "tpae"},
        {"rewind tpae", "tpae"},
        {"archive lgo for database d1", "lgo"},
        {"change databse d1 comment 'x'", "databse"},
        {"history extra words", "extra"},
        {"refresh ldap databse directory", "databse"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << c.statement;
        EXPECT_EQ(std::string(p.ca.sqlstate, 5), "42601") << c.statement;
        const std::vector<std::string> tokens = tokensOf(p.ca);
        ASSERT_FALSE(tokens.empty()) << c.statement;
        EXPECT_EQ(tokens[0], c.word) << c.statement;
        EXPECT_NE(clp_cmd_id(), CLP_CMD_SQL) << c.statement;
    }
}

// First words that also begin SQL statements still pass a statement the
// grammar does not take on to the database.
TEST_F(ClpTypoCommands, FirstWordsOfSqlStatementsStillPassOnAsSql) {
    for (const char* sql : {"create table t1 (c1 int)", "drop table t1", "update t1 set c1 = 1",
                            "delete from t1", "set schema s1", "insert into t1 values (1)",
                            "refresh table t1", "alter table t1 add column c2 int"}) {
        const Parsed p = parse(sql);
        EXPECT_EQ(p.ca.sqlcode, 0) << sql;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL) << sql;
    }
}

// Every code the parser and the back end's normaliser give, rendered as the
// user reads it: no message leaves a bare insert ("%" and a digit) on the
// screen, whatever tokens the code carries.
const std::regex kBareInsert{"%[0-9]"};

std::string shown(const char* catalogue, const sqlca& ca) {
    char text[4096];
    clp_format(text, sizeof text, 79, catalogue, ca);
    return text;
}

class ClpMessageInserts : public ClpSyntaxError {};

// The parser's reports: every result of a parse, and real statements.
TEST_F(ClpMessageInserts, TheParsersReportsNameNoBareInsert) {
    for (int result : {2, 3, 4, 5, 8, 9, 10, 11, 12, 16, 19, 21, 29, 57}) {
        const Parsed p = clause("COMMAND 57 END " + std::to_string(result));
        ASSERT_NE(p.ca.sqlcode, 0) << result;
        const std::string text = shown(kSqlCatalogue, p.ca);
        EXPECT_FALSE(std::regex_search(text, kBareInsert)) << result << ": " << text;
    }
    for (const char* statement : {"list database directori", "select 'open", "catalog tcpip node", "KVT",
                                  "list tables for \x01"}) {
        const Parsed p = parse(statement);
        if (p.ca.sqlcode == 0) continue;
        const std::string text = shown(kSqlCatalogue, p.ca);
        EXPECT_FALSE(std::regex_search(text, kBareInsert)) << statement << ": " << text;
    }
}

// The back end answers a normalised code with one token, the driver's text
// (70 bytes at most): the message's other inserts show empty.
TEST_F(ClpMessageInserts, ABackEndsCodeWithTheDriversTextNamesNoBareInsert) {
    const std::string full(70, 'd');
    for (int32_t code : {100, -803, -601, -612, -204, -206, -302, -407, -530, -104, -911, -913, -968, -30082,
                         -113, -9999}) {
        for (const std::string& driver : {std::string("near \"SELEC\": syntax error"), full, std::string()}) {
            const sqlca ca = clp_message_sqlca(code, {driver});
            const std::string text = shown(kSqlCatalogue, ca);
            EXPECT_FALSE(std::regex_search(text, kBareInsert)) << code << ": " << text;
        }
    }
    // The driver's text stays in the message.
    for (const auto& [code, driver] : {std::pair{-204, "no such table: t1"}, std::pair{-104, "near \"SELEC\""}}) {
        const std::string text = shown(kSqlCatalogue, clp_message_sqlca(code, {driver}));
        EXPECT_NE(text.find(driver), std::string::npos) << text;
    }
    // A token that holds "%1" itself is shown as it is.
    const std::string text = shown(kSqlCatalogue, clp_message_sqlca(-204, {"t%1"}));
    EXPECT_NE(text.find("\"t%1\""), std::string::npos) << text;
}

}  // namespace
