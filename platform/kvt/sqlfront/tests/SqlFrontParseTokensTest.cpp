// The token reader: every kind of token, the blanks and comments between
// them, and the texts it refuses with the code and place of the refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddltokens.h"
#include "kvtnumbers.h"

namespace {

using kvt::sqlfront::readTokens;
using kvt::sqlfront::Token;
using kvt::sqlfront::TokenKind;

// "kind:text" for each token but the End.
std::vector<std::string> spelled(std::string_view text) {
    // The names are indexed by the numeric value of TokenKind, so they must stand in the order of
    // the enum's values.
    static constexpr const char* kNames[] = {"end", "word", "name", "string", "hex", "graphic",
                                             "int", "dec", "float", "sym", "bad"};
    std::vector<std::string> out;
    // A token carries only its place, so tokenText must be given the same text that was read.
    for (const Token& t : readTokens(text))
        if (t.kind != TokenKind::End)
            out.push_back(std::string(kNames[static_cast<int>(t.kind)]) + ":" +
                          std::string(kvt::sqlfront::tokenText(text, t)));
    return out;
}

using Tokens = std::vector<std::string>;

// Whole lists are compared, so an extra, missing or split token fails its case. The spellings keep
// quotes, prefixes and letter case: nothing is folded or unescaped at this stage. "3E" has no
// digits after the E and so reads as the number 3 and the word E.
TEST(SqlFrontParseTokens, KindsOfTokens) {
    const struct {
        std::string text;
        Tokens tokens;
    } cases[] = {
        {"create Table t1", {"word:create", "word:Table", "word:t1"}},
        {"\"my \"\"odd\"\" name\"", {"name:\"my \"\"odd\"\" name\""}},
        {"'It''s'", {"string:'It''s'"}},
        {"X'0aFF' x'00'", {"hex:X'0aFF'", "hex:x'00'"}},
        {"G'ab' n'cd' GX", {"graphic:G'ab'", "graphic:n'cd'", "word:GX"}},
        {"12 1.50 .5 7. 1E3 2.5e-2 3E", {"int:12", "dec:1.50", "dec:.5", "dec:7.", "float:1E3", "float:2.5e-2",
                                          "int:3", "word:E"}},
        // A unit right after a number is a word of its own.
        {"(2M) (10k)", {"sym:(", "int:2", "word:M", "sym:)", "sym:(", "int:10", "word:k", "sym:)"}},
        {"a<=b<>c>=d!=e||f;", {"word:a", "sym:<=", "word:b", "sym:<>", "word:c", "sym:>=", "word:d", "sym:!=",
                               "word:e", "sym:||", "word:f", "sym:;"}},
        {"T.C,*+-/=<>", {"word:T", "sym:.", "word:C", "sym:,", "sym:*", "sym:+", "sym:-", "sym:/", "sym:=",
                         "sym:<>"}},
        {"a -- to the end\n b /* inside\n */ c--", {"word:a", "word:b", "word:c"}},
        {"  \t\r\n\f\v ", {}},
        {"", {}},
        {"a/**/b", {"word:a", "word:b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(spelled(c.text), c.tokens) << c.text;
}

// A refused text ends the tokens with one Bad token that says why and
// where; nothing is read after it.
TEST(SqlFrontParseTokens, RefusedTexts) {
    // One character above the longest name of 128; the string below is likewise one above its
    // bound of 32672.
    const std::string longName(129, 'A');
    const std::string longString = "'" + std::string(32673, 'x') + "'";
    const std::string fullString = "'" + std::string(32672, 'x') + "'";
    const struct {
        // A std::string, not a char pointer, so that a case can hold a zero byte and the text
        // after it.
        std::string text;
        int32_t failure;
        // Where the Bad token starts, not where the reader noticed the trouble: for an unended
        // string this is its opening quote, byte 2 of "a 'open".
        uint32_t offset;
    } cases[] = {
        {"a 'open", KVT_PARSE_UNENDED_STRING, 2},
        {"a \"open", KVT_PARSE_UNENDED_STRING, 2},
        {"a X'0' b", KVT_PARSE_BAD_HEX, 2},
        {"X'GG'", KVT_PARSE_BAD_HEX, 0},
        {"x /* open", KVT_PARSE_SYNTAX, 2},
        {"a \"\" b", KVT_PARSE_BAD_NAME, 2},
        {"\"tab\there\"", KVT_PARSE_BAD_NAME, 0},
        {"a " + longName, KVT_PARSE_NAME_TOO_LONG, 2},
        {"\"" + longName + "\"", KVT_PARSE_NAME_TOO_LONG, 0},
        {longString, KVT_PARSE_STRING_TOO_LONG, 0},
        {std::string(65, '9'), KVT_PARSE_BAD_NUMBER, 0},
        {"a # b", KVT_PARSE_BAD_CHARACTER, 2},
        {"a \xC3\xA9", KVT_PARSE_BAD_CHARACTER, 2},
        {std::string("a \0 b", 5), KVT_PARSE_BAD_CHARACTER, 2},
        {"a | b", KVT_PARSE_BAD_CHARACTER, 2},
    };
    for (const auto& c : cases) {
        const std::vector<Token> tokens = readTokens(c.text);
        // Must stop the test here, since back() of an empty vector is undefined.
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().kind, TokenKind::Bad) << c.text;
        EXPECT_EQ(tokens.back().failure, c.failure) << c.text;
        EXPECT_EQ(tokens.back().offset, c.offset) << c.text;
        // The refused piece lies inside the text, so a message can quote it without a further
        // check.
        EXPECT_LE(tokens.back().offset + tokens.back().length, c.text.size());
    }
    // The bounds themselves are allowed.
    EXPECT_EQ(readTokens(std::string(128, 'A'))[0].kind, TokenKind::Word);
    // The enclosing quotes do not count towards the bound: this text is 130 bytes long and its
    // name 128.
    EXPECT_EQ(readTokens("\"" + std::string(128, 'a') + "\"")[0].kind, TokenKind::Name);
    EXPECT_EQ(readTokens(fullString)[0].kind, TokenKind::String);
    // A doubled quote counts as one character. The 40,000 quotes inside stand for 20,000, which is
    // under 32672 although the spelling is longer.
    EXPECT_EQ(readTokens("'" + std::string(40000, '\'') + "'")[0].kind, TokenKind::String) << "20,000 quotes";
}

// The reader takes a text without a terminator and never looks past it.
TEST(SqlFrontParseTokens, ReadsOnlyTheTextGiven) {
    // The closing quote is in the buffer at index 7, but the view ends after "abc'd". A reader
    // that ran past the view would find a complete string and report no failure.
    const std::string buffer = "abc'def'";
    const std::vector<Token> tokens = readTokens(std::string_view(buffer).substr(0, 5));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, TokenKind::Word);
    EXPECT_EQ(tokens[1].kind, TokenKind::Bad);
    EXPECT_EQ(tokens[1].failure, KVT_PARSE_UNENDED_STRING);
    // The unended string starts at 3 and takes the remaining 2 bytes, up to the end of the view
    // and no further.
    EXPECT_EQ(tokens[1].offset + tokens[1].length, 5u);
}

}  // namespace
