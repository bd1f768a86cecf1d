// The canonical forms of key fields: the cases of every key type as one
// table, the type names, the code-page step, and generated values of every
// type whose text path gives the bytes the engine's hash takes from the
// same value, both bucketing as zlib's CRC-32 of the documented bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "kvtnumbers.h"
#include "parthashtestsupport.h"
#include "sqlk.h"
#include "sqlusKeyForms.h"
#include "sqlz.h"

namespace {

using namespace parthashtest;

struct Out {
    int32_t rc;
    std::string bytes;
    int32_t noValue;
};

// A null text pointer stands for a null field, which differs from an empty string. The result is
// filled even when the conversion fails, so that tests can look at the bytes left behind.
Out convert(int32_t type, int32_t length, int32_t scale, const std::string* text, uint32_t modifiers = 0,
            int32_t trim = 1) {
    // One work area serves all calls; the result is copied into a string before returning, so a
    // later call cannot change it.
    static uint8_t work[SQLUS_KEY_MAX_FIELD + 1];
    sqlusKeyContext c;
    c.modifiers = modifiers;
    c.work = work;
    c.workRoom = sizeof work;
    c.trim = trim;
    sqlusPartCacheEntry e;
    pointAt(e, type, length, scale, text);
    uint8_t out[SQLUS_KEY_MAX_FIELD];
    uint32_t n = 0;
    int32_t noValue = 0;
    const int32_t rc = sqlusKeyBytes(&c, &e, out, &n, &noValue);
    return {rc, std::string(reinterpret_cast<char*>(out), n), noValue};
}

struct Case {
    const char* what;
    int32_t type, length, scale;
    std::string text;
    // When set, convert gets a null pointer and the text of the case is not used.
    bool null;
    uint32_t modifiers;
    int32_t rc;
    std::string bytes;  // compared when rc is 0
};

// Key bytes often contain zeros, at which a std::string built from a plain literal would end; here
// each value is appended as one byte, so b({0, 0, 0, 5}) has length 4.
std::string b(std::initializer_list<int> v) {
    std::string s;
    for (int x : v) s.push_back(char(x));
    return s;
}

// Every length a short key is copied in pieces for (and the lengths on
// both sides), a VARCHAR's bytes as they are.
TEST(PartKeyCanonical, CharacterKeysOfEveryShortLengthKeepTheirBytes) {
    // 26 letters and 10 digits make 36 characters, fewer than the column's 40, so no length tried
    // here is cut to the column.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (size_t n = 1; n <= alphabet.size(); ++n) {
        const std::string text = alphabet.substr(0, n);
        const Out o = convert(257, 40, 0, &text, 0);
        EXPECT_EQ(o.rc, 0) << n;
        EXPECT_EQ(o.bytes, text) << n;
    }
}

TEST(PartKeyCanonical, EveryTypeGivesItsDocumentedBytes) {
    // Integers of any column type take 4 bytes when the value fits, so that 5 in a BIGINT hashes
    // like 5 in an INTEGER; 4294967296 does not fit and takes 8. The bytes run from the most
    // significant: -7 is FF FF FF F9. The slash and the colon are the characters just below '0'
    // and just above '9', where a digit test that is off by one would show. Implied decimal puts
    // the point by the scale: 12345 at scale 2 is 123.45, packed 12 34 5C.
    const Case cases[] = {
        {"blanks around 42 into INTEGER", 1, 4, 0, "  42 ", false, 0, 0, b({0, 0, 0, 0x2A})},
        {"-7 into SMALLINT", 0, 2, 0, "-7", false, 0, 0, b({0xFF, 0xFF, 0xFF, 0xF9})},
        {"40000 into SMALLINT", 0, 2, 0, "40000", false, 0, SQLUS_KEY_INVALID, ""},
        {"1.9E1 into INTEGER reads as a float", 1, 4, 0, "1.9E1", false, 0, 0, b({0, 0, 0, 19})},
        {"-1.9 truncates toward zero", 1, 4, 0, "-1.9", false, 0, 0, b({0xFF, 0xFF, 0xFF, 0xFF})},
        {"2147483648.0 into INTEGER", 1, 4, 0, "2147483648.0", false, 0, SQLUS_KEY_INVALID, ""},
        {"2147483648 into INTEGER", 1, 4, 0, "2147483648", false, 0, SQLUS_KEY_INVALID, ""},
        {"a word into INTEGER", 1, 4, 0, "forty", false, 0, SQLUS_KEY_INVALID, ""},
        {"+123 into INTEGER (an odd digit count)", 1, 4, 0, "+123", false, 0, 0, b({0, 0, 0, 0x7B})},
        {"-1000000000 into INTEGER (an even one)", 1, 4, 0, "-1000000000", false, 0, 0, b({0xC4, 0x65, 0x36, 0})},
        {"a letter after two digits", 1, 4, 0, "12a", false, 0, SQLUS_KEY_INVALID, ""},
        {"a letter after three digits", 1, 4, 0, "123a", false, 0, SQLUS_KEY_INVALID, ""},
        {"a sign alone", 1, 4, 0, "-", false, 0, SQLUS_KEY_INVALID, ""},
        {"eight digits", 1, 4, 0, "12345678", false, 0, 0, b({0x00, 0xBC, 0x61, 0x4E})},
        {"nine digits and a sign", 1, 4, 0, "-987654321", false, 0, 0, b({0xC5, 0x21, 0x97, 0x4F})},
        {"a letter among the first eight", 1, 4, 0, "1234a678", false, 0, SQLUS_KEY_INVALID, ""},
        {"a colon among the first eight", 1, 4, 0, "123:5678", false, 0, SQLUS_KEY_INVALID, ""},
        {"a slash among the first eight", 1, 4, 0, "1234567/9", false, 0, SQLUS_KEY_INVALID, ""},
        {"18 digits into BIGINT", 5, 8, 0, "123456789012345678", false, 0, 0,
         b({0x01, 0xB6, 0x9B, 0x4B, 0xA6, 0x30, 0xF3, 0x4E})},
        {"40 digits into BIGINT", 5, 8, 0, std::string(40, '9'), false, 0, SQLUS_KEY_INVALID, ""},
        {"blanks only into INTEGER", 1, 4, 0, "   ", false, 0, SQLUS_KEY_INVALID, ""},
        {"BIGINT 5 as INTEGER 5", 5, 8, 0, "5", false, 0, 0, b({0, 0, 0, 5})},
        {"BIGINT beyond 32 bits", 5, 8, 0, "4294967296", false, 0, 0, b({0, 0, 0, 1, 0, 0, 0, 0})},
        {"BIGINT 2^63 as a float", 5, 8, 0, "9.3E18", false, 0, SQLUS_KEY_INVALID, ""},
        {"binary SMALLINT sign-extended", 0, 2, 0, b({0xFF, 0xFE}), false, SQLUS_KEYMOD_BINARY_NUMERICS, 0,
         b({0xFF, 0xFF, 0xFF, 0xFE})},
        {"binary INTEGER swapped", 1, 4, 0, b({0x2A, 0, 0, 0}), false,
         SQLUS_KEYMOD_BINARY_NUMERICS | SQLUS_KEYMOD_SWAPPED, 0, b({0, 0, 0, 0x2A})},
        {"short binary INTEGER", 1, 4, 0, b({0x2A}), false, SQLUS_KEYMOD_BINARY_NUMERICS, SQLUS_KEY_INVALID, ""},
        {"FLOAT text", 3, 8, 0, "1.5", false, 0, 0, doubleBytes(1.5)},
        {"negative zero FLOAT is zero", 3, 8, 0, "-0.0", false, 0, 0, doubleBytes(0.0)},
        {"REAL widened", 4, 4, 0, "0.1", false, 0, 0, doubleBytes(double(0.1f))},
        {"DECIMAL(31,5) text", 2, 31, 5, "-12.5", false, 0, 0, packed("1250000", 31, true)},
        {"packed 0xF is 0xC", 2, 5, 2, b({0x12, 0x34, 0x5F}), false, SQLUS_KEYMOD_PACKED_DECIMAL, 0,
         b({0x12, 0x34, 0x5C})},
        {"packed negative zero is zero", 2, 5, 2, b({0x00, 0x00, 0x0D}), false, SQLUS_KEYMOD_PACKED_DECIMAL, 0,
         b({0, 0, 0x0C})},
        {"packed digit sign", 2, 5, 2, b({0x12, 0x34, 0x55}), false, SQLUS_KEYMOD_PACKED_DECIMAL, SQLUS_KEY_INVALID,
         ""},
        {"implied decimal", 2, 5, 2, "12345", false, SQLUS_KEYMOD_IMPLIED_DECIMAL, 0, b({0x12, 0x34, 0x5C})},
        {"DECIMAL(32,0)", 2, 32, 0, "1", false, 0, SQLUS_KEY_BAD_DECIMAL, ""},
        {"DECIMAL scale above precision", 2, 3, 4, "1", false, 0, SQLUS_KEY_BAD_DECIMAL, ""},
        {"DECIMAL of a word", 2, 5, 2, "abc", false, 0, SQLUS_KEY_INVALID, ""},
        {"CHAR trailing blanks trimmed", 256, 10, 0, "ab  ", false, 0, 0, "ab"},
        {"CHAR cut to the column", 256, 3, 0, "abcdef", false, 0, 0, "abc"},
        {"GRAPHIC of 5 bytes", 512, 5, 0, "abcde", false, 0, SQLUS_KEY_INVALID, ""},
        {"GRAPHIC blanks trimmed", 512, 4, 0, b({0, 'a', 0, 0x20, 0, 0x20}), false, 0, 0, b({0, 'a'})},
        {"null DATE", 261, 4, 0, "", true, 0, 0, "DATE"},
        {"null INTEGER", 1, 4, 0, "", true, 0, 0, b({0, 0, 0x30, 0x6E})},
        {"null CHAR", 256, 4, 0, "", true, 0, 0, "C"},
        {"DATE text", 261, 4, 0, "2024-02-29", false, 0, 0, bcd("20240229")},
        {"TIME text", 262, 3, 0, "23.59.58", false, 0, 0, bcd("235958")},
        {"TIMESTAMP text", 263, 10, 0, "2024-01-02-03.04.05.000006", false, 0, 0, bcd("20240102030405000006")},
        {"binary DATE", 261, 4, 0, bcd("20240229"), false, SQLUS_KEYMOD_BINARY_DATETIME, 0, bcd("20240229")},
        {"bad DATE", 261, 4, 0, "2023-02-29", false, 0, SQLUS_KEY_INVALID, ""},
    };
    for (const Case& k : cases) {
        const Out o = convert(k.type, k.length, k.scale, k.null ? nullptr : &k.text, k.modifiers);
        EXPECT_EQ(o.rc, k.rc) << k.what;
        // Compared as hex so that zero bytes and unprintable ones can be read in a failure
        // message.
        if (k.rc == 0) EXPECT_EQ(hex(o.bytes), hex(k.bytes)) << k.what;
    }
}

TEST(PartKeyCanonical, AFailureLeavesTheNullBytesAndMarksDatesWithoutValue) {
    // The month 13 makes the date invalid although its form is right.
    const std::string bad = "2023-13-01";
    Out o = convert(261, 4, 0, &bad);
    EXPECT_EQ(o.rc, SQLUS_KEY_INVALID);
    EXPECT_EQ(o.bytes, "DATE");
    // The bytes of an invalid date equal those of a null one, so this mark is what tells the two
    // apart for the caller. The INTEGER below fails the same way but leaves the mark at 0.
    EXPECT_EQ(o.noValue, 1);
    const std::string word = "x";
    o = convert(1, 4, 0, &word);
    EXPECT_EQ(o.noValue, 0);
    EXPECT_EQ(hex(o.bytes), "00 00 30 6E");
}

TEST(PartKeyCanonical, WithoutTrimmingTheValueFormStays) {
    // The last argument of the calls below switches trimming off: the two blanks stay in the key,
    // where the table above expects "ab" for the same text. For DECIMAL(4,1) the value 1.5 has the
    // digits 15, filled up with zeros to the five digits that three packed bytes hold.
    const std::string text = "ab  ", dec = "1.5";
    EXPECT_EQ(convert(256, 10, 0, &text, 0, 0).bytes, "ab  ");
    // A DECIMAL keeps its packed value (the generated-column values array).
    EXPECT_EQ(hex(convert(2, 4, 1, &dec, 0, 0).bytes), "00 01 5C");
}

TEST(PartKeyCanonical, TypeNamesAreCutToTheRoom) {
    struct {
        int32_t type;
        // The room counts the closing zero: 4 leaves three letters, "VAR", and 1 leaves an empty
        // name.
        uint32_t room;
        const char* name;
    } cases[] = {{0, 32, "SMALL INTEGER"}, {263, 32, "STAMP"}, {514, 32, "LONG VARGRAPHIC"},
                 {4, 32, "OTHER"},        {257, 4, "VAR"},    {515, 1, ""}};
    for (const auto& c : cases) {
        char out[32];
        // Filled with a letter, so a name written without its closing zero would compare unequal
        // instead of ending by luck.
        std::memset(out, 'x', sizeof out);
        sqlusTypeName(c.type, out, c.room);
        EXPECT_STREQ(out, c.name) << c.type;
    }
}

TEST(PartKeyCanonical, TheCodePageStepConvertsOrRefuses) {
    uint8_t work[8];
    // Goes in as the bytes available and comes back as the bytes written, so it is set again
    // before the next call.
    uint32_t room = sizeof work;
    const uint8_t latin[] = {'a', 0xE9};  // 819: a, e acute
    ASSERT_EQ(sqlusConvertCodePage(work, latin, 2, &room, 819, 1208), 0);
    EXPECT_EQ(room, 3u);
    EXPECT_EQ(work[1], 0xC3);
    // Six bytes into a room of 4: the call reports the truncation and still says that 4 were
    // written.
    room = 4;
    EXPECT_EQ(sqlusConvertCodePage(work, reinterpret_cast<const uint8_t*>("abcdef"), 6, &room, 0, 1208),
              int32_t(SQLO_CP_TRUNCATED));
    EXPECT_EQ(room, 4u);
    // A field longer than the work area ends the loop.
    static uint8_t small[4];
    sqlusKeyContext c;
    c.work = small;
    c.workRoom = sizeof small;
    sqlusPartCacheEntry e;
    const std::string text = "abcdefgh";
    pointAt(e, 256, 10, 0, &text);
    // This flag asks for the code-page step. The field's 8 bytes can never fit the 4-byte work
    // area, so the conversion has to give up with a failure and not try again for ever.
    e.workingFlags |= SQLUS_PCF_CONVERT;
    uint8_t out[16];
    uint32_t n = 0;
    EXPECT_EQ(sqlusKeyBytes(&c, &e, out, &n, nullptr), SQLUS_KEY_CODEPAGE_FAILED);
    // A converted field is hashed in the database code page.
    c.work = work;
    c.workRoom = sizeof work;
    c.inputCodePage = 819;
    c.databaseCodePage = 1208;
    const std::string accented(reinterpret_cast<const char*>(latin), 2);
    pointAt(e, 256, 10, 0, &accented);
    e.workingFlags |= SQLUS_PCF_CONVERT;
    // The null last argument shows that a caller may leave out the no-value mark.
    ASSERT_EQ(sqlusKeyBytes(&c, &e, out, &n, nullptr), 0);
    // E9 in code page 819 becomes the two bytes C3 A9 in 1208, so a two-byte field gives a
    // three-byte key.
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(out), n)), "61 C3 A9");
}

// ------------------------------------------------ generated values

struct Generated {
    int32_t type, length, scale;
    std::string text;     // the field as a user writes it
    bool null;
    std::string value;    // the engine's stored form of the value
    std::string expected; // the documented key bytes
};

// A count of 0 gives an empty string, which stripZeros turns into "0".
std::string digitsOf(std::mt19937& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char('0' + r() % 10));
    return s;
}

// Keeps one digit at least: "007" becomes "7", while "000" and the empty string both become "0".
std::string stripZeros(std::string s) {
    const size_t at = s.find_first_not_of('0');
    return at == std::string::npos ? "0" : s.substr(at);
}

// Builds one value in three forms: the text a user would load, the bytes the engine stores and the
// key bytes expected of both. The null mark is drawn before the switch because each case replaces
// g as a whole and has to carry it over; a null still gets a value, which the test then ignores.
Generated generate(std::mt19937& r, int kind) {
    Generated g{};
    g.null = r() % 13 == 0;
    switch (kind) {
    case 0: {  // SMALLINT
        const int16_t v = int16_t(r());
        // The leading blank makes each SMALLINT go through the skipping of blanks as well.
        g = {0, 2, 0, " " + std::to_string(v), g.null, std::string(reinterpret_cast<const char*>(&v), 2),
             integerBytes(v)};
        break;
    }
    case 1: {  // INTEGER
        const int32_t v = int32_t(r());
        g = {1, 4, 0, (v >= 0 && r() % 2 ? "+" : "") + std::to_string(v), g.null,
             std::string(reinterpret_cast<const char*>(&v), 4), integerBytes(v)};
        break;
    }
    case 2: {  // BIGINT within and beyond 32 bits
        // Half of the draws fit 32 bits and take the 4-byte key form; the rest use all 64 bits and
        // nearly always take the 8-byte one.
        const int64_t v = r() % 2 ? int64_t(int32_t(r())) : int64_t((uint64_t(r()) << 32) | r());
        g = {5, 8, 0, std::to_string(v), g.null, std::string(reinterpret_cast<const char*>(&v), 8), integerBytes(v)};
        break;
    }
    case 3: {  // FLOAT, negative zero among them
        // A 32-bit integer divided by 64 is exact in a double, and 17 significant digits bring the
        // same double back from the text, so no rounding can upset the comparison.
        double d = r() % 7 == 0 ? -0.0 : double(int32_t(r())) / 64.0;
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", d);
        g = {3, 8, 0, text, g.null, std::string(reinterpret_cast<const char*>(&d), 8), doubleBytes(d)};
        break;
    }
    case 4: {  // DECIMAL(31,5)
        const bool negative = r() % 2;
        // At most 26 digits before the point and always 5 behind it make 31, the full precision of
        // the column.
        const std::string whole = stripZeros(digitsOf(r, int(r() % 27))), fraction = digitsOf(r, 5);
        const std::string digits = whole + fraction;
        const bool zero = digits.find_first_not_of('0') == std::string::npos;
        const std::string value = packed(digits, 31, negative);
        g = {2, 31, 5, (negative ? "-" : "") + whole + "." + fraction, g.null, value, value};
        (void)zero;
        break;
    }
    case 5: {  // CHAR(12) with trailing blanks
        std::string s;
        const int n = int(r() % 8);
        for (int i = 0; i < n; ++i) s.push_back(char('a' + r() % 26));
        // The stored CHAR is filled to 12 bytes, the text gets up to two blanks of its own, and
        // both have to give the bare letters as key. With n = 0 that key is empty.
        const std::string stored = s + std::string(size_t(12 - n), ' ');
        g = {256, 12, 0, s + std::string(size_t(r() % 3), ' '), g.null, stored, s};
        break;
    }
    case 6: {  // GRAPHIC(4) in UCS-2
        std::string s;
        const int n = int(r() % 4);
        // The high byte lies between 0x30 and 0x3F, so no character equals the blank 00 20 and
        // trimming removes only the padding.
        for (int i = 0; i < n; ++i) s += b({0x30 + int(r() % 16), int(0x41 + r() % 26)});
        std::string stored = s;
        while (stored.size() < 8) stored += b({0x00, 0x20});
        g = {512, 4, 0, s, g.null, stored, s};
        break;
    }
    case 7: {  // DATE
        char text[16], digits[16];
        // Days stop at 28, so each drawn date exists in any month and year.
        const int y = 1 + int(r() % 9999), m = 1 + int(r() % 12), d = 1 + int(r() % 28);
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", y, m, d);
        g = {261, 4, 0, text, g.null, bcd(digits), bcd(digits)};
        break;
    }
    default: {  // TIMESTAMP
        char text[40], digits[32];
        const int y = 1 + int(r() % 9999), mo = 1 + int(r() % 12), d = 1 + int(r() % 28), h = int(r() % 24),
                  mi = int(r() % 60), s = int(r() % 60), us = int(r() % 1000000);
        std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d.%02d.%02d.%06d", y, mo, d, h, mi, s, us);
        // Fourteen digits of date and time and six of microseconds give 20, which is 10 bytes at
        // two digits a byte.
        std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d%06d", y, mo, d, h, mi, s, us);
        g = {263, 10, 0, text, g.null, bcd(digits), bcd(digits)};
        break;
    }
    }
    return g;
}

std::string nullBytesOf(int32_t type) {
    uint8_t out[16];
    // The call that fills out is itself the length argument, so it has run before the string
    // copies the bytes.
    return std::string(reinterpret_cast<char*>(out), sqlusNullKeyBytes(type, out));
}

TEST(PartKeyCanonical, GeneratedKeysOfEveryTypeHashAsTheEnginesValues) {
    // The seed is fixed, so each run draws the same values and a failure can be repeated.
    std::mt19937 r(20260247);
    for (int round = 0; round < 4000; ++round) {
        // Going round the nine kinds gives each of them at least 444 of the 4000 rounds.
        const int kind = round % 9;
        const Generated g = generate(r, kind);
        const Out text = convert(g.type, g.length, g.scale, g.null ? nullptr : &g.text);
        ASSERT_EQ(text.rc, 0) << g.type << " '" << g.text << "'";
        // The value path: the engine's own bytes of the stored value.
        uint16_t ct = 0, cl = 0;
        // A DECIMAL packs precision and scale into one word, 31 + 5 x 256 = 1311; other types have
        // the plain length.
        const uint16_t word = g.type == 2 ? uint16_t(g.length | (g.scale << 8)) : uint16_t(g.length);
        ASSERT_EQ(sqlkbcan(uint16_t(g.type), word, &ct, &cl), 0);
        // The value points into g, which lives to the end of the round; its length is the number
        // of stored bytes, except for a DECIMAL, where it is the packed word.
        sqlz_value v{uint16_t(g.type), int16_t(g.type == 2 ? word : g.value.size()),
                     uint16_t(g.null ? SQLZ_VALUE_NULL : 0), 0, const_cast<char*>(g.value.data())};
        const SQLK_KEY_COLUMN column{&v, ct, cl};
        uint8_t work[64];
        uint32_t n = 0, bucket = 0;
        // Called twice over the same column: with 1 it reports the length of the key bytes, with 0
        // the bucket. Both use work, whose bytes are compared after the second call with the
        // length from the first.
        ASSERT_EQ(sqlkbptn(nullptr, 1, &column, work, 1, nullptr, &n), 0) << g.type;
        ASSERT_EQ(sqlkbptn(nullptr, 1, &column, work, 0, &bucket, nullptr), 0);
        // Text path and engine path are each compared with the documented bytes and not just with
        // each other, so an error common to both would still be found. The buckets are checked
        // against bucketOf in the same way.
        const std::string documented = g.null ? nullBytesOf(g.type) : g.expected;
        EXPECT_EQ(hex(text.bytes), hex(documented)) << g.type << " '" << g.text << "'";
        EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(work), n)), hex(documented)) << g.type;
        EXPECT_EQ(sqlkbhsh(reinterpret_cast<const uint8_t*>(text.bytes.data()), uint32_t(text.bytes.size())),
                  bucketOf(documented));
        EXPECT_EQ(bucket, bucketOf(documented));
    }
}

}  // namespace
