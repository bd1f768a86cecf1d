// The error routine through whole parses: every result of a parse as its
// SQL code, and the syntax-error report with its three tokens.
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

}  // namespace
