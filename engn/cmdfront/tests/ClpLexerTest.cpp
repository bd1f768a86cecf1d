// The lexer through its token callback: the command and name modes, words,
// separators, strings and their limits, keywords in any case, multi-byte
// characters, and the end of the text, which it never reads past; the class
// table and its set-up per parse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClpTestRig.h"
#include "clp_grammar.h"
#include "clplexer.h"
#include "kvtfault.h"

namespace {

// Each token as "code:text" ("892:n" for a run of n blanks), and the
// callback's last result.
struct Lexed {
    std::vector<std::string> tokens;
    int result = 0;
};

std::string kw(int number, const std::string& text) { return std::to_string(number) + ":" + text; }
std::string tok(int code, const std::string& text) { return std::to_string(code) + ":" + text; }

class ClpLexerTest : public clptest::ClpTest {
protected:
    void SetUp() override {
        ClpTest::SetUp();
        const char* lcAll = std::getenv("LC_ALL");
        m_hadLcAll = lcAll != nullptr;
        if (lcAll) m_lcAll = lcAll;
        setenv("LC_ALL", "C.UTF-8", 1);
        ASSERT_EQ(clp_init_char_classes(), 0);
    }
    void TearDown() override {
        clp_lex_end();
        if (m_hadLcAll) setenv("LC_ALL", m_lcAll.c_str(), 1);
        else unsetenv("LC_ALL");
        ClpTest::TearDown();
    }

    // Reads tokens from `text` (exactly its bytes and a zero, on the heap so
    // that a read past the zero shows under asan) until the end or a failure.
    Lexed lex(const std::string& text, int16_t mode = CLP_MODE_COMMAND) {
        m_text = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(m_text.get(), text.data(), text.size());
        m_text[text.size()] = '\0';
        EXPECT_EQ(clp_lex_begin(m_text.get()), 0);
        clp_scanner.mode = mode;
        Lexed out;
        for (size_t i = 0; i < text.size() + 2; ++i) {
            out.result = clp_next_token(&clp_scanner);
            if (out.result != 0) break;
            const sqlagl_scanner& s = clp_scanner;
            out.tokens.push_back(s.token_code == SQLAG_TOKEN_BLANKS
                                     ? tok(s.token_code, std::to_string(s.token_length))
                                     : tok(s.token_code, std::string(s.token_text, s.token_length)));
            EXPECT_EQ(s.token_code == SQLAG_TOKEN_BLANKS || s.token_text[s.token_length] == '\0', true);
            if (s.token_code == SQLAG_TOKEN_END) break;
        }
        return out;
    }

    std::unique_ptr<char[]> m_text;
    bool m_hadLcAll = false;
    std::string m_lcAll;
};

const std::string kEnd = "895:" + std::string(1, '\0');

TEST_F(ClpLexerTest, TokensOfTheCommandAndNameModes) {
    const std::string w4000(4000, 'w'), w4001(4001, 'w');
    const std::string s32702(32702, 's'), s32703(32703, 's');
    const struct {
        const char* what;
        std::string text;
        int16_t mode;
        std::vector<std::string> tokens;
        int result;
    } cases[] = {
        // Words stop only at blanks, quotes, ( , ) !, the end and control characters.
        {"a path", "c:\\dir\\file.del", 0, {tok(893, "c:\\dir\\file.del"), kEnd}, 0},
        {"an option string", "-tvf", 0, {tok(893, "-tvf"), kEnd}, 0},
        {"operators", "a=b+1", 0, {tok(893, "a=b+1"), kEnd}, 0},
        {"a semicolon", "ABC;DEF", 0, {tok(893, "ABC;DEF"), kEnd}, 0},
        {"a period", "t1.c2", 0, {tok(893, "t1.c2"), kEnd}, 0},
        {"a blank in quotes", "\"ABC DEF\"", 0, {tok(896, "ABC DEF"), kEnd}, 0},
        {"separators, looked up as keywords", "f(x)", 0,
         {tok(893, "f"), kw(clp_kw_OPEN_PAREN, "("), kw(clp_kw_X, "x"), kw(clp_kw_CLOSE_PAREN, ")"), kEnd}, 0},
        {"a list", "a,b !", 0, {kw(clp_kw_A, "a"), kw(clp_kw_COMMA_MARK, ","), tok(893, "b"),
                               kw(clp_kw_EXCLAMATION_MARK, "!"), kEnd}, 0},
        {"a question mark is a word", "? 1", 0, {kw(clp_kw_QUESTION_MARK, "?"), tok(893, "1"), kEnd}, 0},
        {"a word up to a quote", "abc'def'", 0, {tok(893, "abc"), tok(897, "def"), kEnd}, 0},
        {"blanks never reach the grammar in command mode", " ABC \t\r\n DEF ", 0,
         {tok(893, "ABC"), kw(clp_kw_DEF, "DEF"), kEnd}, 0},
        // Name mode: the period stands alone; blank runs come back.
        {"a qualified name", "SCHEMA.TAB", 1, {kw(clp_kw_SCHEMA, "SCHEMA"), tok(899, "."), tok(898, "TAB"), kEnd}, 0},
        {"blanks in name mode", "a  .b", 1, {kw(clp_kw_A, "a"), tok(892, "2"), tok(899, "."), tok(898, "b"), kEnd}, 0},
        {"a name ends at a comma", "t1,t2", 1, {tok(898, "t1"), tok(898, ",t2"), kEnd}, 0},
        // Strings: the quotes go, a doubled quote is one.
        {"a doubled single quote", "'It''s'", 0, {tok(897, "It's"), kEnd}, 0},
        {"an empty string", "''", 0, {tok(897, ""), kEnd}, 0},
        {"a doubled double quote", "\"a\"\"b\"", 0, {tok(896, "a\"b"), kEnd}, 0},
        {"a control character inside a string is kept", "'\x01'", 0, {tok(897, "\x01"), kEnd}, 0},
        // Limits.
        {"a word of 4,000", w4000, 0, {tok(893, w4000), kEnd}, 0},
        {"a word of 4,001", w4001, 0, {}, CLP_LEX_TOO_LONG},
        {"a string of 32,702", "'" + s32702 + "'", 0, {tok(897, s32702), kEnd}, 0},
        {"a string of 32,703", "'" + s32703 + "'", 0, {}, CLP_LEX_TOO_LONG},
        {"an unterminated string", "'abc", 0, {}, CLP_LEX_INVALID},
        {"an unterminated string past its limit", "'" + s32703, 0, {}, CLP_LEX_LONG_UNTERMINATED},
        {"a control character outside a string", "a\x01", 0, {kw(clp_kw_A, "a")}, CLP_LEX_INVALID},
        // Keywords in any case.
        {"connect", "connect", 0, {kw(clp_kw_CONNECT, "connect"), kEnd}, 0},
        {"CONNECT", "CONNECT", 0, {kw(clp_kw_CONNECT, "CONNECT"), kEnd}, 0},
        {"a prefix of a keyword", "CONNE", 0, {tok(893, "CONNE"), kEnd}, 0},
        // Multi-byte characters stay whole, byte by byte.
        {"a UTF-8 word", "caf\xC3\xA9\xF0\x9D\x84\x9E", 0, {tok(893, "caf\xC3\xA9\xF0\x9D\x84\x9E"), kEnd}, 0},
        {"a UTF-8 string", "'\xC3\xA9'", 0, {tok(897, "\xC3\xA9"), kEnd}, 0},
        // A character that the end cuts off may not stand, and is never read past.
        {"a cut character after a word", "abc\xE2\x82", 0, {tok(893, "abc")}, CLP_LEX_INVALID},
        {"a cut character in a string", "'ab\xF0\x9D", 0, {}, CLP_LEX_INVALID},
        {"a stray continuation byte", "\x82", 0, {}, CLP_LEX_INVALID},
    };
    for (const auto& c : cases) {
        const Lexed got = lex(c.text, c.mode);
        EXPECT_EQ(got.tokens, c.tokens) << c.what;
        EXPECT_EQ(got.result, c.result) << c.what;
    }
}

TEST_F(ClpLexerTest, TheCallbackStoresThePreviousAndCurrentTokens) {
    ASSERT_EQ(clp_lex_begin("CONNECT TO"), 0);
    EXPECT_EQ(clp_next_token(&clp_scanner), 0);
    EXPECT_EQ(clp_parser.prev_token, -1);
    EXPECT_EQ(clp_parser.current_token, clp_kw_CONNECT);
    EXPECT_EQ(std::string(token_start, token_end), "CONNECT");
    EXPECT_EQ(clp_next_token(&clp_scanner), 0);
    EXPECT_EQ(clp_parser.prev_token, clp_kw_CONNECT);
    EXPECT_EQ(clp_parser.last_token, clp_kw_CONNECT);
    EXPECT_EQ(clp_parser.current_token, clp_kw_TO);
    // The blank run dropped before TO is outside its bounds.
    EXPECT_EQ(std::string(token_start, token_end), "TO");
}

// After the end of the text every call answers 8 and nothing moves: the
// byte after the terminating zero is never read.
TEST_F(ClpLexerTest, NeverReadsPastTheTerminatingZero) {
    static const char text[] = {'b', '\0', 'c', '\0'};
    ASSERT_EQ(clp_lex_begin(text), 0);
    EXPECT_EQ(clp_next_token(&clp_scanner), 0);
    EXPECT_EQ(clp_scanner.token_code, SQLAG_TOKEN_WORD);
    EXPECT_EQ(clp_next_token(&clp_scanner), 0);
    EXPECT_EQ(clp_scanner.token_code, SQLAG_TOKEN_END);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clp_next_token(&clp_scanner), CLP_LEX_PAST_END);
        EXPECT_EQ(text_pos, text + 2);
    }
    EXPECT_NE(clp_scanner.past_end, 0);
}

TEST_F(ClpLexerTest, TheTokenBufferComesFromTheLayerPerParse) {
    ASSERT_EQ(clp_lex_begin("a"), 0);
    EXPECT_NE(clp_scanner.token_text, nullptr);
    clp_lex_end();
    EXPECT_EQ(clp_scanner.token_text, nullptr);
    kvtFaultFailAllocation(1, nullptr, kClpTokenBufferSize);
    EXPECT_EQ(clp_lex_begin("a"), CLP_LEX_NO_BUFFER);
    EXPECT_EQ(clp_scanner.token_text, nullptr);
    EXPECT_EQ(clp_lex(&clp_scanner), CLP_LEX_NO_BUFFER);
    kvtFaultReset();
}

// The built-in classes, member by member.
TEST(ClpLexerClasses, TheBuiltInTableHoldsEachClassesMembers) {
    const struct {
        int cls;
        std::vector<int> members;
    } classes[] = {
        {1, {'0', '5', '9'}},
        {2, {'A', 'Z', 'a', 'z'}},
        {3, {'"', '%', '&', '\'', '*', '+', ';', '<', '=', '>', '[', ']', '^', '{', '|', '}', '~', '`', '\t', '\n',
             '\r', 127}},
        {4, {0}},
        {6, {128, 129, 130, 132, 134, 135, 142, 143, 144, 145, 146, 148, 152, 153, 154, 164, 165, 166, 167, 225}},
        {7, {'#', '$', '@'}}, {8, {':'}}, {9, {'_'}}, {10, {'.'}}, {11, {'!'}}, {12, {'?'}}, {13, {'/'}},
        {14, {'\\'}}, {15, {','}}, {16, {' '}}, {17, {'('}}, {18, {')'}}, {19, {'-'}},
        {0, {1, 31, 131, 200, 255}},
    };
    for (const auto& c : classes)
        for (int m : c.members) {
            EXPECT_EQ(clp_builtin_char_classes[m].charClass, c.cls) << m;
            EXPECT_EQ(clp_builtin_char_classes[m].length, 1) << m;
        }
}

class ClpLexerInit : public clptest::ClpTest {
protected:
    void withLocale(const char* locale) {
        const char* lcAll = std::getenv("LC_ALL");
        const std::string saved = lcAll ? lcAll : "";
        setenv("LC_ALL", locale, 1);
        m_result = clp_init_char_classes();
        if (lcAll) setenv("LC_ALL", saved.c_str(), 1);
        else unsetenv("LC_ALL");
    }
    int m_result = 0;
};

// A UTF-8 locale: lead bytes 0xC2 to 0xF4 with their lengths, and a fresh sqlca.
TEST_F(ClpLexerInit, AUtf8LocaleMapsTheLeadBytes) {
    sqlca stale;
    clp_init_sqlca(&stale);
    stale.sqlcode = -104;
    clp_put_cmdcb_sqlca(stale);
    withLocale("C.UTF-8");
    ASSERT_EQ(m_result, 0);
    EXPECT_EQ(clp_codepage, 1208u);
    const sqlca ca = clp_cmdcb_sqlca();
    EXPECT_EQ(std::string(ca.sqlcaid, 8), "SQLCA   ");
    EXPECT_EQ(ca.sqlcabc, 136);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(std::string(ca.sqlwarn, sizeof ca.sqlwarn), std::string(sizeof ca.sqlwarn, ' '));
    const struct {
        int byte, cls, length;
    } entries[] = {{0xC2, 5, 2}, {0xDF, 5, 2}, {0xE0, 5, 3}, {0xEF, 5, 3}, {0xF0, 5, 4}, {0xF4, 5, 4},
                   {0x80, 0, 1}, {0xC1, 0, 1}, {0xF5, 0, 1}, {'a', 2, 1},  {' ', 16, 1}, {0, 4, 1}};
    for (const auto& e : entries) {
        EXPECT_EQ(clp_char_classes[e.byte].charClass, e.cls) << e.byte;
        EXPECT_EQ(clp_char_classes[e.byte].length, e.length) << e.byte;
    }
}

// A locale whose code set has no code page: the failure's SQL code from the
// parse-error routine, and the built-in classes stay.
TEST_F(ClpLexerInit, ALocaleWithoutACodePageKeepsTheBuiltInClasses) {
    withLocale("xx_XX.NO-SUCH-CODESET");
    EXPECT_EQ(m_result, -332);
    const sqlca ca = clp_cmdcb_sqlca();
    EXPECT_EQ(ca.sqlcode, -332);
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "clpprs  ");
    EXPECT_EQ(std::memcmp(clp_char_classes, clp_builtin_char_classes, sizeof clp_char_classes), 0);
}

// The syntax errors (2, 5 and 8) have their report and their table in
// ClpSyntaxError, through whole parses.
TEST_F(ClpLexerInit, OtherParseResultsBecomeSqlCodes) {
    const struct {
        int result;
        int32_t sqlcode;
    } cases[] = {{4, -952},    {11, -10},   {16, -930},  {19, -968},  {57, -1204}, {3, -7099},
                 {9, -7099},   {10, -7099}, {12, -7099}, {15, -7099}, {21, -7099}, {29, -7099},
                 {20, 20},     {30, 30},    {-1297, -1297}};
    for (const auto& c : cases) {
        sqlca ca;
        clp_init_sqlca(&ca);
        EXPECT_EQ(clp_parse_error(c.result, &ca), c.sqlcode) << c.result;
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.result;
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "clpprs  ") << c.result;
        EXPECT_EQ(std::string(ca.sqlstate, 5), "     ") << c.result;
    }
    sqlca reported;
    clp_init_sqlca(&reported);
    reported.sqlcode = -1015;
    EXPECT_EQ(clp_parse_error(2, &reported), -1015);
    EXPECT_EQ(reported.sqlcode, -1015);
}

}  // namespace
