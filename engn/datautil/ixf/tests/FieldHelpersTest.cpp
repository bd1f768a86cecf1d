// The field conversion helpers: decimal text, trailing pads, conversion
// errors as messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ixftestsupport.h"
#include "kvtnumbers.h"
#include "sqluint.h"

namespace {

std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        out += two;
    }
    return out;
}

// Pins value, precision and scale for each accepted form and the return code for each refused one.
// packed is the expected result as hex text, empty where the text is refused.
TEST(DecimalFromText, Table) {
    struct Case {
        std::string text;
        int32_t rc;
        std::string packed;
        int16_t precision;
        int16_t scale;
    } cases[] = {
        {"  -12.50  ", 0, "01250D", 4, 2},
        {"-0.00", 0, "000C", 3, 2},
        {"1.5E3", 0, "01500C", 4, 0},
        {"15E-3", 0, "015C", 3, 3},
        {"1E-40", 0, "0000000000000000000000000000000C", 31, 31},
        {"1 2", SQLU_RC_DECIMAL_NOT_NUMBER, "", 0, 0},
        {"12345678901234567890123456789012", SQLU_RC_DECIMAL_TOO_LONG, "", 0, 0},
        {"1234567890123456789012345678901", 0, "1234567890123456789012345678901C", 31, 0},
        {"1.2345678901234567890123456E-9", 0, "0000000012345678901234567890123C", 31, 31},
        {"+ 7", 0, "7C", 1, 0},
        {"1.2.3", SQLU_RC_DECIMAL_NOT_NUMBER, "", 0, 0},
        {"", SQLU_RC_DECIMAL_NOT_NUMBER, "", 0, 0},
        {"-", SQLU_RC_DECIMAL_NOT_NUMBER, "", 0, 0},
        {".", SQLU_RC_DECIMAL_NOT_NUMBER, "", 0, 0},
        {"12a", SQLU_RC_DECIMAL_NOT_NUMBER, "", 0, 0},
        {"1E", SQLU_RC_DECIMAL_NOT_NUMBER, "", 0, 0},
        {"1E40", SQLU_RC_DECIMAL_TOO_LONG, "", 0, 0},
        {"1.000000000000000000000000000001E5", SQLU_RC_DECIMAL_EXPONENT_TEXT, "", 0, 0},
        {std::string(65, '1'), SQLU_RC_DECIMAL_TOO_LONG, "", 0, 0},
        {"111E9961111111111", SQLU_RC_DECIMAL_TOO_LONG, "", 0, 0},
        {"-04E-88888888888888888", 0, "0000000000000000000000000000000C", 31, 31},
    };
    for (const Case& c : cases) {
        uint8_t packed[16];
        // The fill and the -1 below are values no row expects, so an output that was never written
        // shows as a mismatch.
        std::memset(packed, 0xEE, sizeof packed);
        int16_t p = -1, s = -1;
        EXPECT_EQ(sqluDecimalFromText(c.text.data(), int32_t(c.text.size()), packed, &p, &s), c.rc) << c.text;
        // Nothing is compared after a refusal but the return code.
        if (c.rc != 0) continue;
        // Two hex characters stand for one byte, so "01250D" compares three bytes and leaves the
        // rest of the buffer unexamined.
        EXPECT_EQ(hex(packed, c.packed.size() / 2), c.packed) << c.text;
        EXPECT_EQ(p, c.precision) << c.text;
        EXPECT_EQ(s, c.scale) << c.text;
    }
    // With a null text the function returns before it touches the other pointers, so they may be
    // null as well.
    EXPECT_EQ(sqluDecimalFromText(nullptr, 3, nullptr, nullptr, nullptr), 0);
}

// The rows cover the single-byte, mixed, double-byte and shifted walks, and class 9 as one with no
// walk. "A ", 81 40 and a blank in class 1 keep 1 byte: both kinds of blank belong to the same
// run.
TEST(TrailingPad, Table) {
    struct Case {
        // A std::string carries its size, so the row padded with NULs keeps them; it needs the
        // constructor with a length, as a plain literal would end at the first NUL.
        std::string data;
        uint32_t codepage;
        int32_t padIsNul;
        int32_t kind;
        int32_t cpClass;
        int32_t length;
    } cases[] = {
        {"AB  ", 1208, 0, 0, 0, 2},
        {std::string("AB\0\0", 4), 1208, 1, 0, 7, 2},
        {"AB\x40\x40", 37, 0, 0, 6, 2},
        {"AB\x40\x40", 930, 0, 0, 7, 2},
        {"AB\x0E\x40\x40\x0F", 930, 0, 0, 7, 3},
        {"\x0E\x41\x42\x40\x40\x0F\x40", 930, 0, 0, 7, 3},
        {"\x0E\x41\x42\x0F\x41", 930, 0, 0, 7, 5},
        {"\x82\xA0\x81\x40", 301, 0, 0, 2, 2},
        {"\x82\xA0\x81\x40X", 301, 0, 0, 2, 2},
        {"A \x81\x40 ", 943, 0, 1, 1, 1},
        {"\x81\x40\x81\x40", 943, 0, 1, 1, 0},
        {"ABC", 1208, 0, 0, 9, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqluTrailingPadLength(c.data.data(), int32_t(c.data.size()), c.codepage, c.padIsNul, c.kind, c.cpClass),
                  c.length)
            << c.cpClass << " " << c.data.size();
}

// The partner code page can change the blank: 1200 alone gives 00 20, and with 1208 as partner 30
// 00. Code page 1252 has no double-byte blank and gives two zero bytes.
TEST(TrailingPad, DoubleByteBlanks) {
    struct Case {
        uint32_t codepage;
        uint32_t partner;
        const char* blank;
    } cases[] = {{300, 0, "\x40\x40"}, {943, 0, "\x81\x40"}, {950, 0, "\xA1\x40"}, {954, 0, "\xA1\xA1"},
                 {1200, 0, "\x00\x20"}, {1200, 1208, "\x30\x00"}, {13488, 0, "\x30\x00"}, {1252, 0, "\x00\x00"}};
    for (const Case& c : cases) {
        // Filled with EE so that the zeros expected for 1252 must really have been written.
        unsigned char blank[2] = {0xEE, 0xEE};
        sqluGetDbcsBlank(blank, c.codepage, c.partner);
        // Compared as two raw bytes, since several of these blanks contain a zero byte.
        EXPECT_EQ(std::memcmp(blank, c.blank, 2), 0) << c.codepage;
    }
}

// The calls share one sqlca and one message list, so their order matters: the two harmless results
// come first, while sqlcode must still be 0.
TEST(CpcvError, ResultsAndMessages) {
    ixftest::Front f;
    sqlucacb* cb = &f.feed.cb;
    sqlca ca;
    sqloinca(&ca);
    EXPECT_EQ(sqluCpcvError(850, 1208, 10, "ab", 2, cb, "SQLUTEST", SQLO_CP_PARTIAL_CHAR, &ca), 0);
    EXPECT_EQ(sqluCpcvError(850, 1208, 10, "ab", 2, cb, "SQLUTEST", SQLO_CP_SUBSTITUTED, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(sqluCpcvError(850, 1208, 10, "ab", 2, cb, "SQLUTEST", SQLO_CP_NO_CONVERSION, &ca), -332);
    EXPECT_EQ(ca.sqlcode, -332);
    // sqlerrp has eight characters and no terminator, hence the explicit length.
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUTEST");
    EXPECT_EQ(f.tokens(-332), (std::vector<std::string>{"850", "1208", "1"}));
    EXPECT_EQ(sqluCpcvError(850, 1208, 10, "ab", 2, cb, "SQLUTEST", SQLO_CP_TRUNCATED, &ca), -334);
    EXPECT_EQ(f.tokens(-334).size(), 5u);
    // Only the two failures wrote a message; the partial and substituted results left none.
    EXPECT_EQ(f.codes(), (std::vector<int32_t>{-332, -334}));
}

}  // namespace
