// The text services: tokens, character lengths, decimal fields,
// identifiers, table names, qualified names and the three exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sqlutextutil.h"
#include "sqlutext.h"
#include "targetpaths.h"

namespace {

// Runs a cursor to its end and copies the tokens out. The cursor points into the caller's text and
// owns nothing, so the text has to outlive the loop.
std::vector<std::string> tokensOf(const std::string& text, int32_t kind = 0) {
    sqluTokenCursor c = sqluTokenCursorOf(text.data(), text.size(), kind);
    std::vector<std::string> out;
    for (;;) {
        sqluTokenize(&c);
        // A null token means the end of the text or a string that is not closed; the two look
        // alike here.
        if (!c.token) break;
        EXPECT_LE(c.position, c.end);
        out.emplace_back(c.token, size_t(c.tokenLength));
    }
    return out;
}

TEST(Tokenize, TextsGiveTheirTokens) {
    const struct {
        // A comma, a dot or a parenthesis is a token of its own, while a semicolon stays with its
        // word: "COLDEL," gives two tokens and "COLDEL;" one. The texts with a NUL are built with
        // an explicit length, as the literal alone would stop at that byte.
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a.b", {"a", ".", "b"}},
        {"COLDEL,", {"COLDEL", ","}},
        {"X=\"a b\"c", {"X=", "\"a b\"", "c"}},
        {"\"a\"\"b\"", {"\"a\"\"b\""}},
        {"x \"open", {"x"}},  // a string that is not closed is no token
        {" \t NOHEADER\tANYORDER ", {"NOHEADER", "ANYORDER"}},
        {"COLDEL; KEEP=1;x", {"COLDEL;", "KEEP=1;x"}},
        {"(a,b)", {"(", "a", ",", "b", ")"}},
        {std::string("a\0", 2), {"a"}},  // a trailing NUL is no token
        {std::string("a\0b", 3), {"a", std::string(1, '\0'), "b"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;
}

TEST(Tokenize, BlanksAreCountedAndAnUnclosedStringKeepsItsPlace) {
    const std::string text = "  \tab \"cd";
    sqluTokenCursor c = sqluTokenCursorOf(text.data(), text.size(), 0);
    sqluTokenize(&c);
    EXPECT_EQ(c.blanksSkipped, 3);
    EXPECT_EQ(std::string(c.token, size_t(c.tokenLength)), "ab");
    sqluTokenize(&c);
    EXPECT_EQ(c.token, nullptr);
    EXPECT_EQ(c.tokenLength, 0);
    // Three blanks, "ab" and one more blank put the quote at offset 6. Since the cursor stays
    // there, a caller can still show the unclosed rest.
    EXPECT_EQ(c.position, text.data() + 6);  // at the opening quote
}

TEST(Tokenize, MultiByteCharactersAreSteppedWholeButNeverPastTheEnd) {
    // In 943 (kind 1) 0x81 0x22 is one character: its second byte is no quote.
    const std::string sjis = "a\x81\x22z";
    // Taken as a quote, 0x22 would open a string that never closes, and the text would not come
    // back as one token.
    EXPECT_EQ(tokensOf(sjis, 1), std::vector<std::string>{sjis});
    // A lead byte at the end announces more bytes than are left.
    const std::string cut = "ab\xE3";
    // Kind 14 gives 0xE3 a length of three with a single byte left. The step has to be cut at the
    // end; tokensOf checks the position after each token.
    std::vector<std::string> tokens = tokensOf(cut, 14);
    EXPECT_EQ(tokens, std::vector<std::string>{cut});
}

TEST(Identifier, CharacterLengthsByKind) {
    const struct {
        unsigned char byte;
        // The length depends on the byte and the kind together: 0xE3 counts three in kind 14 but
        // one in kinds 0 and 16, and in kind 11 even 0x41 counts two.
        int32_t kind, length;
    } cases[] = {{0xE3, 14, 3}, {0x8F, 9, 3}, {0x41, 11, 2}, {0x41, 1, 1}, {0x41, 14, 1}, {0x8E, 10, 4},
                 {0xF0, 14, 4}, {0xC3, 14, 2}, {0x81, 1, 2},  {0xE3, 0, 1}, {0xE3, 16, 1}};
    for (const auto& c : cases) {
        const char text[4] = {char(c.byte), 0, 0, 0};
        EXPECT_EQ(sqluCharLength(text, c.kind), c.length) << int(c.byte) << " kind " << c.kind;
    }
    EXPECT_EQ(sqluCharLength(nullptr, 14), 1);
}

TEST(Identifier, DecimalFieldsAndTheirLimits) {
    const struct {
        std::string text;
        int ok;
        // The value stored when the text is refused is what was read so far: "12a" leaves 12, and
        // 2147483648 stops before the digit that would overflow, leaving 214748364. Blanks, a lone
        // plus and an empty text are accepted as 0.
        int32_t value;
    } atoi[] = {{"+", 1, 0},       {"12a", 0, 12},          {"-1", 0, 0},        {"  ", 1, 0},
                {"+ 42", 1, 42},   {"2147483647", 1, INT32_MAX}, {"2147483648", 0, 214748364},
                {"4294967297", 0, 429496729}, {"", 1, 0}};
    for (const auto& c : atoi) {
        // A start value that no row expects shows that the result is written on failure as well.
        int32_t v = -7;
        EXPECT_EQ(sqluAtoI(c.text.data(), int32_t(c.text.size()), &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    uint32_t u = 0;
    EXPECT_EQ(sqluAtoU("4294967295", 10, &u), 1);
    EXPECT_EQ(u, UINT32_MAX);
    EXPECT_EQ(sqluAtoU("4294967296", 10, &u), 0);
    int32_t none = 5;
    EXPECT_EQ(sqluAtoI(nullptr, 3, &none), 0);
    EXPECT_EQ(none, 0);

    const struct {
        std::string text;
        // 0 covers both a number above the limit and a text that is refused, such as "-1".
        // 1999999999 guards the comparison: its last digit is larger than the limit's, yet the
        // number is below it.
        int notAbove;
    } limits[] = {{"2147483647", 1}, {"2147483648", 0}, {"1999999999", 1}, {"21474836470", 0},
                  {"+ 99", 1},       {"-1", 0},         {"3000000000", 0}};
    for (const auto& c : limits)
        EXPECT_EQ(sqluCheckNumLimit(2147483647u, c.text.data(), int32_t(c.text.size())), c.notAbove) << c.text;
}

TEST(Identifier, NumbersIntoFixedFields) {
    // Five digits and a zero byte that comes from the initialiser, so the field can be read as a
    // string after each call.
    char field[6] = "xxxxx";
    EXPECT_EQ(sqluLtoa(field, 5, 42), 0);
    EXPECT_EQ(std::string(field), "00042");
    EXPECT_EQ(sqluLtoa(field, 5, 123456), -1);
    // A number too wide for the field becomes question marks, never a shortened number that could
    // be taken for a real one.
    EXPECT_EQ(std::string(field), "?????");
    EXPECT_EQ(sqluLtoa(field, 5, 12345), 0);
    EXPECT_EQ(std::string(field), "12345");
}

TEST(Identifier, NormalFormsOfIdentifiers) {
    const struct {
        std::string text, normal;
    } cases[] = {{"abc", "ABC"}, {"\"abc\"", "abc"}, {"\"a\"\"b\"", "a\"b"}, {"\"\"", ""}, {"\"", ""}, {"", ""}};
    for (const auto& c : cases) {
        // The normal form is never longer than the input, so one extra byte for the zero is
        // enough. The filling would show a missing terminator.
        std::vector<char> out(c.text.size() + 1, 'x');
        sqluNormalizeIdentifier(c.text.data(), int32_t(c.text.size()), out.data(), 1208, 14);
        EXPECT_EQ(std::string(out.data()), c.normal) << c.text;
    }
}

TEST(Identifier, TableNamesAtTheCursor) {
    const struct {
        std::string text;
        int32_t rc;
        std::string schema, name, after;
    } cases[] = {
        {"s.t rest", 0, "S", "T", "rest"},
        {"\"My\".tab", 0, "\"My\"", "TAB", ""},
        {"tab (c1)", 0, "", "TAB", "("},
        {", x", -1, "", "", ","},
        {"s. ,", -3035, "S", "S", ","},
        {"s.", -3035, "S", "S", ""},
    };
    uint32_t cp = 1208;
    for (const auto& c : cases) {
        sqluTokenCursor cursor = sqluTokenCursorOf(c.text.data(), c.text.size(), 14);
        // The parser starts from the token already in the cursor, so the first one must be fetched
        // beforehand. On success it leaves the cursor on the first token after the name, which the
        // last column checks.
        sqluTokenize(&cursor);
        sqluNamePart schema, name;
        EXPECT_EQ(sqluParseTableName(&cursor, &schema, &name, &cp), c.rc) << c.text;
        // A quoted part keeps its quotes and its case, an unquoted one is upper-cased. The schema
        // is compared for refused texts too, the name only for accepted ones.
        EXPECT_EQ(std::string(schema.text, size_t(schema.length)), c.schema) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(std::string(name.text, size_t(name.length)), c.name) << c.text;
            EXPECT_EQ(cursor.token ? std::string(cursor.token, size_t(cursor.tokenLength)) : "", c.after) << c.text;
        }
    }
    const std::string tooLong(SQLU_TABLE_PART_MAX + 1, 'a');
    sqluTokenCursor cursor = sqluTokenCursorOf(tooLong.data(), tooLong.size(), 0);
    sqluTokenize(&cursor);
    sqluNamePart schema, name;
    EXPECT_EQ(sqluParseTableName(&cursor, &schema, &name, nullptr), -1);
}

TEST(Identifier, QuotesDoubledIntoTheOutput) {
    const std::string in = "a\"bc";
    const struct {
        uint32_t size;
        int32_t rc;
        std::string out;
        bool terminated;
    } cases[] = {{10, 0, "\"a\"\"bc\"", true}, {7, 0, "\"a\"\"bc\"", false}, {6, 3, "\"a\"\"", true}};
    // The quoted form of the input takes 7 bytes. Size 10 leaves room for a zero, size 7 is filled
    // exactly and gets none though the result is still 0, and size 6 returns 3 with a shortened,
    // terminated text. A caller must therefore not count on a terminator.
    for (const auto& c : cases) {
        std::vector<char> out(12, '#');
        // The last argument asks for the enclosing quotes; with 0, as in the calls below, only the
        // quotes inside are doubled.
        EXPECT_EQ(sqluQuoteIdentifier(14, c.size, uint32_t(in.size()), in.data(), out.data(), 1), c.rc) << c.size;
        EXPECT_EQ(std::string(out.data(), c.out.size()), c.out) << c.size;
        EXPECT_EQ(out[c.out.size()], c.terminated ? '\0' : '#') << c.size;
    }
    std::vector<char> out(400, '#');
    const std::string longer(SQLU_QUOTE_INPUT_MAX + 1, 'a');
    EXPECT_EQ(sqluQuoteIdentifier(0, 400, uint32_t(longer.size()), longer.data(), out.data(), 0), 3);
    // An input over the limit leaves an empty string and no partial copy.
    EXPECT_EQ(out[0], '\0');
    // A quote's byte inside a double-byte character of 943 is not doubled.
    const std::string sjis = "\x81\x22";
    EXPECT_EQ(sqluQuoteIdentifier(1, 10, 2, sjis.data(), out.data(), 0), 0);
    EXPECT_EQ(std::string(out.data()), sjis);
}

// The exports answer by their own signatures from the real library.
TEST(Identifier, ExportsOfTheRealLibrary) {
    void* lib = dlopen(DATAUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Rdel = int32_t (*)(uint16_t, uint32_t, uint32_t, const char*, char*, uint32_t);
    using Rgds = int32_t (*)(uint32_t, uint32_t, uint32_t*);
    using Swap = void (*)(unsigned char*);
    // dlsym returns a bare address, so the compiler cannot compare these types with the library;
    // they have to follow the exports by hand.
    auto rdel = reinterpret_cast<Rdel>(dlsym(lib, "sqlurdel"));
    auto rgds = reinterpret_cast<Rgds>(dlsym(lib, "sqlurgds"));
    auto swap = reinterpret_cast<Swap>(dlsym(lib, "sqlu_swap_word"));
    ASSERT_TRUE(rdel && rgds && swap);
    char out[10];
    EXPECT_EQ(rdel(14, 10, 4, "a\"bc", out, 1), 0);
    EXPECT_EQ(std::string(out), "\"a\"\"bc\"");
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    // The pointer itself is used later only to tell unset from set.
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    uint32_t cp = 0;
    EXPECT_EQ(rgds(7, 9, &cp), 14);
    EXPECT_EQ(cp, 1208u);
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
    unsigned char word[2] = {0x34, 0x12};
    // Both bytes must stay where they were, whatever the export's name suggests.
    swap(word);
    EXPECT_EQ(word[0], 0x34);
    EXPECT_EQ(word[1], 0x12);
    // Stands last, as the three function pointers are not valid once the library is closed.
    dlclose(lib);
}

TEST(QualifiedName, BlanksAndDotsDecideTheParts) {
    const struct {
        std::string text;
        // 1 means that no schema was found and 2 that the name is missing. A blank before the dot
        // is skipped, but one after it ends the text: "s .t" gives both parts, "s. t" returns 2. A
        // leading blank already returns 1, and a trailing one returns 2.
        int rc;
        std::string schema, name;
    } cases[] = {{"s.t", 0, "S", "T"},   {" s.t", 1, "", ""},   {"s.t ", 2, "S", ""},
                 {"s. t", 2, "S", ""},   {"s .t", 0, "S", "T"}, {"t", 1, "", ""},
                 {"\"a b\".\"x\"\"y\"", 0, "a b", "x\"y"}};
    for (const auto& c : cases) {
        // The size passed for the name is 128 without its zero, hence 129 bytes here.
        char schema[SQLU_SCHEMA_OUTPUT_SIZE] = {}, name[129] = {};
        EXPECT_EQ(sqluSplitQualifiedName(c.text.c_str(), schema, name, 128), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(std::string(schema), c.schema) << c.text;
            EXPECT_EQ(std::string(name), c.name) << c.text;
        }
    }
}

}  // namespace
