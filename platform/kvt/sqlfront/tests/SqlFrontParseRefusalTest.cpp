// Refusals: the code, the place, the token and the token before it that a
// refused statement reports; the bounds on names, constants, statement
// length and nesting; each code with its message and SQLSTATE.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalogue.h"
#include "kvtnumbers.h"
#include "sqlfront.h"

namespace {

using kvt::sqlfront::parseStatement;
using kvt::sqlfront::ParseResult;

// Gives parseStatement texts that it must refuse and texts right at a limit that it must accept,
// and checks the error that comes back. The first test pins code, token, preceding token and
// offset; the next two cover the limits and how a long token is cut for display. The last ties the
// parser's list of codes to the message catalogue and the SQLSTATE table, so that a code cannot be
// added to one alone.
TEST(SqlFrontParseRefusal, WhereAndWhy) {
    // One over the 128 accepted in BoundsOfTheText; the string of 32673 in the table is likewise
    // one over its limit. Both are reported by their first 64 bytes, which for the string are the
    // quote and 63 characters.
    const std::string longName(129, 'N');
    const struct {
        std::string text;
        int32_t sqlCode;
        std::string token;
        std::string following;
    } cases[] = {
        {"CREATE TABLX T (A INT)", KVT_PARSE_SYNTAX, "TABLX", "CREATE"},
        {"CREATE TABLE T (A INT,", KVT_PARSE_SYNTAX, "", ","},
        {"CREATE TABLE T (A INT) IN TS1 IN TS2", KVT_PARSE_SYNTAX, "IN", "TS1"},
        {"CREATE TABLE T (A INT NOT NULL NOT NULL)", KVT_PARSE_SYNTAX, "NOT", "NULL"},
        {"CREATE TABLE T (A VARCHAR(2147483648))", KVT_PARSE_SYNTAX, "2147483648", "("},
        {"CREATE TABLE T (A DECIMAL(32))", KVT_PARSE_SYNTAX, "32", "("},
        {"CREATE TABLE T (A CHAR(0))", KVT_PARSE_SYNTAX, "0", "("},
        {"CREATE TABLE T (A BLOB(0K))", KVT_PARSE_SYNTAX, "0", "("},
        {"CREATE TABLE T (A DECIMAL(5,6))", KVT_PARSE_SYNTAX, "6", ","},
        {"CREATE TABLE T (A INT) ;  COMMIT", KVT_PARSE_SYNTAX, "COMMIT", ";"},
        {"CREATE TABLE " + longName + " (A INT)", KVT_PARSE_NAME_TOO_LONG, longName.substr(0, 64), "TABLE"},
        {"CREATE TABLE T (A INT WITH DEFAULT '" + std::string(32673, 'x') + "')", KVT_PARSE_STRING_TOO_LONG,
         "'" + std::string(63, 'x'), "DEFAULT"},
        {"COMMENT ON TABLE T IS 'open", KVT_PARSE_UNENDED_STRING, "'open", "IS"},
        {"CREATE TABLE T (A INT WITH DEFAULT X'ABC')", KVT_PARSE_BAD_HEX, "X'ABC'", "DEFAULT"},
        {"DROP TABLE \"\"", KVT_PARSE_BAD_NAME, "\"\"", "TABLE"},
        {"DROP TABLE T @", KVT_PARSE_BAD_CHARACTER, "@", "T"},
        {"CREATE VIEW V AS SELECT 1 FROM T ; ;", KVT_PARSE_SYNTAX, ";", "T"},
        // A bad token after a statement that is whole still refuses it.
        {"COMMIT /* open", KVT_PARSE_SYNTAX, "/*", "COMMIT"},
    };
    for (const auto& c : cases) {
        const ParseResult r = parseStatement(c.text);
        // ASSERT, since the error is read next. The printed text is cut because some rows are tens
        // of thousands of bytes long.
        ASSERT_FALSE(r) << c.text.substr(0, 80);
        EXPECT_EQ(r.error.sqlCode, c.sqlCode) << c.text.substr(0, 80);
        EXPECT_EQ(r.error.token, c.token) << c.text.substr(0, 80);
        EXPECT_EQ(r.error.following, c.following) << c.text.substr(0, 80);
        // Where the text ends too early the token is empty; this then compares nothing and only
        // needs an offset within the text.
        EXPECT_EQ(c.text.compare(r.error.offset, c.token.size(), c.token), 0) << "the offset is the token's";
        EXPECT_FALSE(r.error.expected.empty());
    }
}

TEST(SqlFrontParseRefusal, BoundsOfTheText) {
    // The statement's length.
    std::string text = "COMMENT ON TABLE T IS '" + std::string(100, 'x') + "'";
    // Pads with blanks to one byte over the limit, so blanks at the end count towards the length.
    text.resize(kvt::sqlfront::kMaxStatementBytes + 1, ' ');
    ParseResult r = parseStatement(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.sqlCode, KVT_PARSE_TOO_LONG);
    text.resize(kvt::sqlfront::kMaxStatementBytes);
    EXPECT_TRUE(parseStatement(text)) << "2 MiB exactly, blanks at the end";

    // Nesting: parentheses, signs and NOT each count; so does a long chain
    // of operators, which makes a deep tree without nesting in the text.
    const auto check = [](const std::string& condition) {
        return parseStatement("ALTER TABLE T ADD CHECK (" + condition + ")");
    };
    const int deep = kvt::sqlfront::kMaxNesting;
    EXPECT_TRUE(check(std::string(deep - 2, '(') + "A" + std::string(deep - 2, ')') + " > 0"));
    std::string nots, minuses, sum = "A";
    // Each chain gets as many links as the nesting limit. The blank after each minus matters: two
    // together would start a comment.
    for (int i = 0; i < deep; ++i) {
        nots += "NOT ";
        minuses += "- ";
        sum += " + A";
    }
    for (const std::string& tooDeep : {std::string(deep, '(') + "A" + std::string(deep, ')') + " > 0",
                                       "A > " + minuses + "B", nots + "A = 1", sum + " > 0"}) {
        r = check(tooDeep);
        ASSERT_FALSE(r) << tooDeep.substr(0, 40);
        EXPECT_EQ(r.error.sqlCode, KVT_PARSE_TOO_LONG) << tooDeep.substr(0, 40);
    }
    // Names and string constants at their bounds.
    EXPECT_TRUE(parseStatement("DROP TABLE " + std::string(128, 'N')));
    // The delimiters are not counted: 128 characters between the quotes pass, as do 32672 in the
    // string constant.
    EXPECT_TRUE(parseStatement("DROP TABLE \"" + std::string(128, 'n') + "\""));
    EXPECT_TRUE(parseStatement("COMMENT ON TABLE T IS '" + std::string(32672, 'x') + "'"));
}

// A token is shown whole characters at a time.
TEST(SqlFrontParseRefusal, TokensCutOnCharacters) {
    std::string name;
    while (name.size() < 120) name += "\xC3\xA9";  // é
    // A name after a whole statement is refused as a token out of place. At 120 bytes it is under
    // the limit for names, so its length is not what refuses it.
    const ParseResult r = parseStatement("COMMIT \"" + name + "\"");
    ASSERT_FALSE(r);
    EXPECT_LE(r.error.token.size(), 64u);
    // The quote and 31 characters make 63 bytes; a 64th would be half a character. An odd size
    // therefore shows a clean cut.
    EXPECT_EQ(r.error.token.size() % 2, 1u) << "the quote and whole two-byte characters";
}

TEST(SqlFrontParseRefusal, EveryCodeHasItsTextAndState) {
    // Each include expands to the codes of its list under the macro defined just before it, so a
    // new entry in parsecodes.def is tested without a change here.
    const std::set<int32_t> stated = {
#define KVT_SQLSTATE(sqlcode, state, meaning) sqlcode,
#include "sqlstates.def"
#undef KVT_SQLSTATE
    };
    for (const int32_t code : {
#define KVT_NUMBER(name, value, meaning) value,
#include "parsecodes.def"
#undef KVT_NUMBER
         }) {
        EXPECT_TRUE(kvt::hasMessage("kvtsql.mo", code)) << code;
        EXPECT_EQ(stated.count(code), 1u) << code;
    }
}

}  // namespace
