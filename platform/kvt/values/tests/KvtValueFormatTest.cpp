// The engine's value formats and the conversions between them: packed
// decimals, dates, times and timestamps, numbers between types, and
// sqlrxciu between every family, each as a table of cases. A conversion
// never writes past its target's declared length, and a refusal answers
// the code whose SQL code the callers report.
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "valuetesting.h"

namespace {

using namespace kvtvaluetest;

// The room for whole digits is precision minus scale. "42" fits DECIMAL(31,29), which leaves two
// whole digits, and overflows DECIMAL(31,30), which leaves one. Lost fraction digits are no error,
// so 1.239 becomes 001.23 at scale 2, but a lost whole digit is, so 999.99 is refused by
// DECIMAL(4,2) with its two whole digits.
TEST(KvtValueFormatDecimal, ShapesConvertByTruncationTowardZero) {
    const struct {
        std::string text;
        int precision, scale;  // the shape the text is read into first
        int toPrecision, toScale;
        int rc;
        // Carries the sign, every digit of the precision with leading zeros, and the point even at
        // scale 0, so the text shows the shape as well as the value. It stays empty for a refusal.
        std::string expected;
    } cases[] = {
        {"9999999999999999999999999999999", 31, 0, 31, 0, 0, "+9999999999999999999999999999999."},
        {"-9999999999999999999999999999999", 31, 0, 31, 0, 0, "-9999999999999999999999999999999."},
        {".9999999999999999999999999999999", 31, 31, 31, 31, 0, "+.9999999999999999999999999999999"},
        {".9999999999999999999999999999999", 31, 31, 5, 2, 0, "+000.99"},
        {"1.239", 4, 3, 5, 2, 0, "+001.23"},
        {"-1.239", 4, 3, 5, 2, 0, "-001.23"},
        {"-0.001", 4, 3, 5, 2, 0, "+000.00"},  // cut down to zero: zero, not minus zero
        {"12.5", 3, 1, 6, 3, 0, "+012.500"},
        {"123456", 6, 0, 5, 2, SQLR_NUMBER_OVERFLOW, ""},
        {"999.99", 5, 2, 4, 2, SQLR_NUMBER_OVERFLOW, ""},
        {"0.5", 1, 1, 2, 2, 0, "+.50"},
        {"42", 2, 0, 31, 29, 0, "+42.00000000000000000000000000000"},
        {"42", 2, 0, 31, 30, SQLR_NUMBER_OVERFLOW, ""},
    };
    for (const auto& c : cases) {
        // The text is packed at a shape that holds it in full, so an overflow in a row comes from
        // the step to the second shape.
        Value from = decimal(c.text, c.precision, c.scale);
        // One byte more than the longest packed decimal, filled with the guard value so that a
        // write past a shorter target shows up below.
        std::vector<uint8_t> out(SQLR_MAX_DECIMAL_BYTES + 1, kGuard);
        const int rc = sqlvpdc2dec(static_cast<const uint8_t*>(from->data), c.precision, c.scale, out.data(),
                                   c.toPrecision, c.toScale);
        ASSERT_EQ(rc, c.rc) << c.text;
        if (rc != 0) continue;
        // Two digits share a byte and the sign takes the last half byte, so precision 5 needs 3
        // bytes. The guard is then looked for at index 3, directly behind the target.
        EXPECT_EQ(out[static_cast<size_t>(sqlzPackedLength(c.toPrecision))], kGuard) << c.text;
        // Packed bytes carry no precision or scale of their own, so the target's shape has to be
        // given again to read them.
        Value to = packedBytes(out, c.toPrecision, c.toScale);
        EXPECT_EQ(decimalText(to.get()), c.expected) << c.text;
    }
}

// The last half byte is the sign: A, C, E and F read as plus, B and D as minus, and a digit there
// is refused. An even precision leaves an unused first half byte that must be 0, so 0x12 0x3C is
// refused at precision 2 while 0x02 0x3C reads as 23.
TEST(KvtValueFormatDecimal, SignNibblesAndBadNibbles) {
    const struct {
        std::vector<uint8_t> bytes;
        int precision;
        int rc;
        std::string text;
    } cases[] = {
        {{0x12, 0x3C}, 3, 0, "+123."},  {{0x12, 0x3D}, 3, 0, "-123."}, {{0x12, 0x3A}, 3, 0, "+123."},
        {{0x12, 0x3E}, 3, 0, "+123."},  {{0x12, 0x3F}, 3, 0, "+123."}, {{0x12, 0x3B}, 3, 0, "-123."},
        {{0x1A, 0x3C}, 3, SQLR_NOT_A_NUMBER, ""},  // a digit nibble above 9 is never read as a digit
        {{0x12, 0xFC}, 3, SQLR_NOT_A_NUMBER, ""},
        {{0x12, 0x33}, 3, SQLR_NOT_A_NUMBER, ""},  // a digit where the sign belongs
        {{0x12, 0x3C}, 2, SQLR_NOT_A_NUMBER, ""},  // an even precision's first nibble is not 0
        {{0x02, 0x3C}, 2, 0, "+23."},
    };
    for (const auto& c : cases) {
        // The text is set anew for each case, so a refusal that had already written part of its
        // answer would be noticed.
        char text[40] = "untouched";
        EXPECT_EQ(sqlrxDecToCharWithDelimiter(c.bytes.data(), text, c.precision, 0, '.'), c.rc);
        EXPECT_EQ(std::string(text), c.rc == 0 ? c.text : "untouched");
    }
    char text[40];
    // The bytes are the good +123 of the first case, so the shape alone causes the refusal:
    // precision 0 and 32 lie outside 1 to 31, and a scale may be neither negative nor above the
    // precision. These answer the call failure code, not the one for bad digits.
    for (auto [precision, scale] : {std::pair{0, 0}, {32, 0}, {5, 6}, {5, -1}})
        EXPECT_EQ(sqlrxDecToCharWithDelimiter(cases[0].bytes.data(), text, precision, scale, '.'), SQLO_CALL_FAILED)
            << precision << "," << scale;
}

// The delimiter is the caller's character and is put in at the scale. At DECIMAL(5,2), -12.5 has
// the digits 01250 and so gives -012,50, which takes 7 characters and a terminating zero.
TEST(KvtValueFormatDecimal, TextWithAChosenDelimiter) {
    Value v = decimal("-12.5", 5, 2);
    char text[40];
    ASSERT_EQ(sqlrxDecToCharWithDelimiter(static_cast<const uint8_t*>(v->data), text, 5, 2, ','), 0);
    EXPECT_STREQ(text, "-012,50");  // precision + 2 characters: sign, digits, delimiter
    // With scale 0 the delimiter is still written, behind the last digit.
    Value whole = decimal("123", 5, 0);
    ASSERT_EQ(sqlrxDecToCharWithDelimiter(static_cast<const uint8_t*>(whole->data), text, 5, 0, '.'), 0);
    EXPECT_STREQ(text, "+00123.");
}

// A zero that comes in with a minus sign keeps it through DECIMAL and DOUBLE alike. This differs
// from a negative number whose digits are all cut away, which becomes plus zero in the shape test
// above.
TEST(KvtValueFormatDecimal, MinusZeroStaysMinusZero) {
    // Three zero digits and the sign nibble D, which fill two bytes.
    Value minusZero = packedBytes({0x00, 0x0D}, 3, 2);
    Value wider = target(SQLV_TYPE_DECIMAL, decimalLength(7, 3));
    ASSERT_EQ(sqlvcnum(minusZero.get(), wider.get()), 0);
    // Seven digits take four bytes. The sign nibble has to move to the new last byte with its
    // minus intact.
    EXPECT_EQ(wider.bytes(4), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x0D}));
    Value asDouble = target(SQLV_TYPE_DOUBLE, 8);
    ASSERT_EQ(sqlvcnum(minusZero.get(), asDouble.get()), 0);
    double d = 1;
    std::memcpy(&d, asDouble->data, 8);
    // Minus zero compares equal to zero, so the sign bit has to be asked for separately.
    EXPECT_TRUE(d == 0 && std::signbit(d));
    Value back = target(SQLV_TYPE_DECIMAL, decimalLength(3, 2));
    ASSERT_EQ(sqlvcnum(asDouble.get(), back.get()), 0);
    EXPECT_EQ(back.bytes(2), minusZero.bytes(2));
}

// Numbers between the numeric types: the value, or the refusal.
TEST(KvtValueFormatNumber, BetweenTheNumericTypes) {
    // Fractions are cut before the range is checked, so 32767.9 still fits a SMALLINT. The BIGINT
    // range is lopsided: -2^63 fits and 2^63 does not. The double 0.3 lies slightly below three
    // tenths, so cutting its binary value would give 0.29; the expected 0.30 shows that its
    // decimal text counts. NaN is no number, while infinity is an overflow.
    const struct {
        const char* what;
        Value from;
        Value to;
        int rc;
        std::vector<uint8_t> expected;  // the target's bytes
    } cases[] = {
        {"BIGINT max to DECIMAL(19,0)", bigint(INT64_MAX), target(SQLV_TYPE_DECIMAL, decimalLength(19, 0)), 0,
         decimal("9223372036854775807", 19, 0).bytes(10)},
        {"BIGINT min to DECIMAL(19,0)", bigint(INT64_MIN), target(SQLV_TYPE_DECIMAL, decimalLength(19, 0)), 0,
         decimal("-9223372036854775808", 19, 0).bytes(10)},
        {"BIGINT max to DECIMAL(18,0)", bigint(INT64_MAX), target(SQLV_TYPE_DECIMAL, decimalLength(18, 0)),
         SQLR_NUMBER_OVERFLOW, {}},
        {"DECIMAL(19,0) to BIGINT max", decimal("9223372036854775807", 19, 0), target(SQLV_TYPE_BIGINT, 8), 0,
         nativeBytes(INT64_MAX)},
        {"DECIMAL(19,0) to BIGINT min", decimal("-9223372036854775808", 19, 0), target(SQLV_TYPE_BIGINT, 8), 0,
         nativeBytes(INT64_MIN)},
        {"DECIMAL(19,0) above BIGINT", decimal("9223372036854775808", 19, 0), target(SQLV_TYPE_BIGINT, 8),
         SQLR_NUMBER_OVERFLOW, {}},
        {"DECIMAL(31,0) to BIGINT", decimal("-9999999999999999999999999999999", 31, 0), target(SQLV_TYPE_BIGINT, 8),
         SQLR_NUMBER_OVERFLOW, {}},
        {"INTEGER to SMALLINT", integer(70000), target(SQLV_TYPE_SMALLINT, 2), SQLR_NUMBER_OVERFLOW, {}},
        {"INTEGER to SMALLINT min", integer(-32768), target(SQLV_TYPE_SMALLINT, 2), 0, nativeBytes<int16_t>(-32768)},
        {"DECIMAL -1.99 to INTEGER", decimal("-1.99", 5, 2), target(SQLV_TYPE_INTEGER, 4), 0, nativeBytes<int32_t>(-1)},
        {"DECIMAL 32767.9 to SMALLINT", decimal("32767.9", 6, 1), target(SQLV_TYPE_SMALLINT, 2), 0,
         nativeBytes<int16_t>(32767)},
        {"DOUBLE 0.3 to DECIMAL(5,2)", dbl(0.3), target(SQLV_TYPE_DECIMAL, decimalLength(5, 2)), 0,
         decimal("0.30", 5, 2).bytes(3)},
        {"DOUBLE -2.5 to INTEGER", dbl(-2.5), target(SQLV_TYPE_INTEGER, 4), 0, nativeBytes<int32_t>(-2)},
        {"DOUBLE 1e10 to INTEGER", dbl(1e10), target(SQLV_TYPE_INTEGER, 4), SQLR_NUMBER_OVERFLOW, {}},
        {"DOUBLE 2^63 to BIGINT", dbl(9223372036854775808.0), target(SQLV_TYPE_BIGINT, 8), SQLR_NUMBER_OVERFLOW, {}},
        {"DOUBLE -2^63 to BIGINT", dbl(-9223372036854775808.0), target(SQLV_TYPE_BIGINT, 8), 0,
         nativeBytes(INT64_MIN)},
        {"DOUBLE NaN to INTEGER", dbl(std::nan("")), target(SQLV_TYPE_INTEGER, 4), SQLR_NOT_A_NUMBER, {}},
        {"DOUBLE infinity to DECIMAL", dbl(INFINITY), target(SQLV_TYPE_DECIMAL, decimalLength(5, 0)),
         SQLR_NUMBER_OVERFLOW, {}},
        {"DOUBLE 1e39 to REAL", dbl(1e39), Value(SQLV_TYPE_REAL, 4), SQLR_NUMBER_OVERFLOW, {}},
        {"DOUBLE 1e-300 to DECIMAL(5,2)", dbl(1e-300), target(SQLV_TYPE_DECIMAL, decimalLength(5, 2)), 0,
         decimal("0", 5, 2).bytes(3)},
        {"DOUBLE 1e38 to DECIMAL(31,0)", dbl(1e38), target(SQLV_TYPE_DECIMAL, decimalLength(31, 0)),
         SQLR_NUMBER_OVERFLOW, {}},
        {"REAL 1.5 to DECIMAL(3,1)", real(1.5f), target(SQLV_TYPE_DECIMAL, decimalLength(3, 1)), 0,
         decimal("1.5", 3, 1).bytes(2)},
        {"DECIMAL 12.5 to DOUBLE", decimal("12.5", 3, 1), target(SQLV_TYPE_DOUBLE, 8), 0, nativeBytes(12.5)},
        {"DECIMAL 0.1 to REAL", decimal("0.1", 1, 1), target(SQLV_TYPE_REAL, 4), 0, nativeBytes(0.1f)},
        {"type 3 of length 4 is a REAL", decimal("0.5", 1, 1), target(SQLV_TYPE_DOUBLE, 4), 0, nativeBytes(0.5f)},
        {"bad nibble", packedBytes({0x1A, 0x3C}, 3, 0), target(SQLV_TYPE_INTEGER, 4), SQLR_NOT_A_NUMBER, {}},
        {"bad target shape", integer(1), target(SQLV_TYPE_DECIMAL, decimalLength(0, 0)), SQLO_CALL_FAILED, {}},
        {"CHAR is no number", chars(SQLV_TYPE_CHAR, "1"), target(SQLV_TYPE_INTEGER, 4), SQLR_NOT_CONVERTIBLE, {}},
    };
    // The table is const and a conversion writes into its target, so each case is taken by value.
    for (auto c : cases) {
        // A refused row lists no bytes, so four bytes of the target are remembered instead and
        // have to be the same after the call.
        const std::vector<uint8_t> before = c.to.bytes(c.expected.empty() ? 4 : c.expected.size());
        EXPECT_EQ(sqlvcnum(c.from.get(), c.to.get()), c.rc) << c.what;
        EXPECT_EQ(c.to.bytes(before.size()), c.rc == 0 ? c.expected : before) << c.what;
        // Checked for refusals too, since a conversion could run past the target before it finds
        // out that the value does not fit.
        EXPECT_TRUE(c.to.guarded()) << c.what;
    }
}

// A DECIMAL becomes the double nearest to it, as its text reads: digits
// about 2^53 (where one division stops being exact), about 2^64 (where the
// digits stop fitting a machine word), 31 digits, and scales about 22 (the
// last power of ten a double holds exactly); read back, its digits are the
// same wherever they fit a double's 15.
TEST(KvtValueFormatNumber, DecimalsBecomeTheirNearestDoubleAndComeBack) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so it has to
    // round to a neighbour. The one with 15 digits is the longest that also makes the trip back.
    const char* digitSets[] = {"0", "1", "12345", "9007199254740991", "9007199254740992", "9007199254740993",
                               "18446744073709551615", "18446744073709551616", "1844674407370955161",
                               "9999999999999999999999999999999", "123456789012345"};
    for (const char* digits : digitSets) {
        const std::string d = digits;
        for (int scale : {0, 1, 2, 15, 21, 22, 23, 30}) {
            // The sum is the larger of the digit count and the scale, which is the number of
            // digits the finished text has. A DECIMAL holds 31 at most.
            if (d.size() + size_t(scale > int(d.size()) ? scale - int(d.size()) : 0) > 31 || scale > 31) continue;
            // Zeros are put in front until there are at least as many digits as the scale, so that
            // the point can be inserted by counting from the end. 12345 at scale 15 gets ten zeros
            // and starts with the point; at scale 2 it needs none and becomes 123.45.
            std::string text = std::string(scale > int(d.size()) ? size_t(scale) - d.size() : 0, '0') + d;
            text.insert(text.size() - size_t(scale), ".");
            for (const std::string& signedText : {text, "-" + text}) {
                SCOPED_TRACE(signedText);
                const Value value = decimal(signedText, 31, scale);
                Value asDouble = target(SQLV_TYPE_DOUBLE, 8);
                ASSERT_EQ(sqlvcnum(value.get(), asDouble.get()), 0);
                double got = 0;
                std::memcpy(&got, asDouble->data, sizeof got);
                // The text "-0" packs as plain zero, so the digit set "0" must give a double
                // without a sign even in its negative form.
                EXPECT_EQ(std::signbit(got), signedText[0] == '-' && d != "0") << got;
                // The library's own reading of the same text is the reference. The match is exact,
                // with no tolerance, because a result off by one last bit is already not the
                // nearest double.
                EXPECT_EQ(got, std::strtod(signedText.c_str(), nullptr));
                // Up to 15 significant digits survive the way into a double and back. The padding
                // zeros do not count, so the length of the bare digits decides.
                if (d.size() <= 15) {
                    Value back = target(SQLV_TYPE_DECIMAL, decimalLength(31, scale));
                    ASSERT_EQ(sqlvcnum(asDouble.get(), back.get()), 0);
                    // 31 digits and the sign fill 16 bytes, so the comparison covers the whole
                    // value with its sign nibble.
                    EXPECT_EQ(back.bytes(16), value.bytes(16));
                }
            }
        }
    }
}

// A double becomes the DECIMAL of its shortest text cut to the target's
// scale: decimals of up to 15 digits at the scale (read in one step),
// longer ones and doubles of any bits (read through their text), negative
// zero keeping its sign.
TEST(KvtValueFormatNumber, DoublesBecomeTheDecimalOfTheirShortestText) {
    // A fixed seed makes the generator give the same numbers in each run, so a failure can be
    // repeated.
    std::mt19937_64 random(217);
    // Picked for their edges: both zeros, 0.1 + 0.2 with the long text 0.30000000000000004, values
    // on both sides of 1e15, and a literal above 2^53 that is rounded before the test even starts.
    std::vector<double> reals = {0.0, -0.0, 0.1 + 0.2, 999999999999999.0, 1e15, 1e15 - 0.5, 123456789.012345,
                                 9007199254740993.0, 0.000001, 2.5e-10, -42.125};
    // The first batch has short decimal texts by construction: up to 15 digits divided by a power
    // of ten from 0 to 22, with every second one negative.
    for (int i = 0; i < 400; ++i) {
        const int scale = int(random() % 23);
        const double digits = double(random() % 1000000000000000ull);
        reals.push_back((i % 2 ? -digits : digits) / std::pow(10.0, scale));
    }
    for (int i = 0; i < 400; ++i) {
        double real = 0;
        // Random bits are drawn again until the magnitude lies from 1e-10 up to but not including
        // 1e15. The condition is written as a negation so that NaN, for which both comparisons are
        // false, is drawn again too. The upper bound leaves at most 15 whole digits, which fit the
        // 16 that DECIMAL(31,15) has.
        do {
            const uint64_t bits = random();
            std::memcpy(&real, &bits, sizeof real);
        } while (!(std::fabs(real) >= 1e-10 && std::fabs(real) < 1e15));
        reals.push_back(real);
    }
    for (const double real : reals)
        for (int scale : {0, 2, 5, 9, 15}) {
            char text[64];
            // Without a precision, to_chars writes the shortest digits that read back as the same
            // double, and the fixed format keeps an exponent out. It adds no terminating zero, so
            // the text is taken up to the returned end.
            const auto end = std::to_chars(text, text + sizeof text, real, std::chars_format::fixed).ptr;
            SCOPED_TRACE(std::string(text, end) + " at scale " + std::to_string(scale));
            Value got = target(SQLV_TYPE_DECIMAL, decimalLength(31, scale));
            ASSERT_EQ(sqlvcnum(dbl(real).get(), got.get()), 0);
            // The expected bytes come from packing that text at the target's scale. For 0.1 + 0.2
            // at scale 2 this is 0.30, with the tail cut off.
            std::vector<uint8_t> expected = decimal(std::string(text, end), 31, scale).bytes(16);
            // Byte 15 is the last of the 16 and holds the last digit and the sign, so 0x0D is a
            // zero digit with a minus. A small negative number cut down to zero is not changed
            // here and is expected as plus zero.
            if (real == 0 && std::signbit(real)) expected[15] = 0x0D;  // the text "-0" reads as plain zero
            EXPECT_EQ(got.bytes(16), expected);
        }
}

TEST(KvtValueFormatNumber, LimitsRoundTripExactly) {
    // Through the other type and back, by sqlvcnum and by sqlrxciu (also
    // through text), the bytes come back as they were.
    const struct {
        // A value at the edge of its type or shape, which has to return bit for bit, the minus of
        // a zero included.
        Value value;
        // The stop on the way, wide enough to lose nothing. The smallest BIGINT needs exactly 20
        // characters with its minus, and a 20 digit DECIMAL passing through scale 1 needs
        // precision 21.
        Value via;
    } cases[] = {
        {decimal("9999999999999999999999999999999", 31, 0), target(SQLV_TYPE_DECIMAL, decimalLength(31, 0))},
        {decimal("-9999999999999999999999999999999", 31, 0), target(SQLV_TYPE_VARCHAR, 40)},
        {decimal(".9999999999999999999999999999999", 31, 31), target(SQLV_TYPE_DECIMAL, decimalLength(31, 31))},
        {decimal("-.0000000000000000000000000000001", 31, 31), target(SQLV_TYPE_VARCHAR, 40)},
        {decimal("-9999999999999999999999999999999", 31, 0), target(SQLV_TYPE_CHAR, 33)},
        {decimal("18446744073709551615", 20, 0), target(SQLV_TYPE_VARCHAR, 30)},
        {decimal("-18446744073709551616", 20, 0), target(SQLV_TYPE_DECIMAL, decimalLength(21, 1))},
        {decimal("1844674407370955161.6", 20, 1), target(SQLV_TYPE_VARCHAR, 30)},
        {decimal("9999999999999999999", 19, 0), target(SQLV_TYPE_DECIMAL, decimalLength(20, 0))},
        {bigint(INT64_MAX), target(SQLV_TYPE_DECIMAL, decimalLength(19, 0))},
        {bigint(INT64_MIN), target(SQLV_TYPE_DECIMAL, decimalLength(19, 0))},
        {bigint(INT64_MIN), target(SQLV_TYPE_VARCHAR, 20)},
        {packedBytes({0x00, 0x0D}, 3, 0), target(SQLV_TYPE_DECIMAL, decimalLength(5, 1))},
        {dbl(-0.0), target(SQLV_TYPE_DECIMAL, decimalLength(3, 0))},
        {dbl(0.1), target(SQLV_TYPE_VARCHAR, 30)},
        {dbl(-1.7976931348623157e308), target(SQLV_TYPE_VARCHAR, 30)},
        {real(3.4028235e38f), target(SQLV_TYPE_VARCHAR, 30)},
    };
    for (auto c : cases) {
        const sqlz_value& v = *c.value.get();
        // For a DECIMAL the length word holds the shape, with the precision in its low byte, so
        // the byte count has to be worked out from it. For the other types in the table the length
        // word is the byte count itself.
        const size_t size = v.type == SQLV_TYPE_DECIMAL ? static_cast<size_t>(sqlzPackedLength(v.length & 0xFF))
                                                        : static_cast<size_t>(v.length);
        Value back = Value(v.type, v.length);
        // sqlvcnum refuses character types, so the rows that go through text are tried with
        // sqlrxciu alone.
        const bool numeric = c.via->type != SQLV_TYPE_VARCHAR && c.via->type != SQLV_TYPE_CHAR;
        if (numeric) {
            ASSERT_EQ(sqlvcnum(c.value.get(), c.via.get()), 0) << decimalText(c.value.get());
            ASSERT_EQ(sqlvcnum(c.via.get(), back.get()), 0);
            EXPECT_EQ(back.bytes(size), c.value.bytes(size)) << "sqlvcnum";
        }
        // A copy of the stop, and below it a new target for the way back, so that the sqlrxciu
        // trip has its own pair of values.
        Value via = c.via;
        Value back2 = Value(v.type, v.length);
        // For a VARCHAR stop this call also sets the length word to the characters written, and
        // the call back relies on that to know where the text ends.
        ASSERT_EQ(sqlrxciu(nullptr, c.value.get(), via.get()), 0);
        ASSERT_EQ(sqlrxciu(nullptr, via.get(), back2.get()), 0) << via.text(static_cast<size_t>(via->length));
        EXPECT_EQ(back2.bytes(size), c.value.bytes(size)) << "sqlrxciu through " << via->type;
    }
}

TEST(KvtValueFormatNumber, RandomBigintsRoundTripThroughDecimal) {
    std::mt19937_64 random(184);
    for (int i = 0; i < 2000; ++i) {
        // The shift by 0 to 63 bits spreads the numbers over all magnitudes, down to 0 and -1.
        // Without it nearly all of them would have 18 or 19 digits.
        const auto n = static_cast<int64_t>(random()) >> (random() % 64);
        // The largest magnitude, 9223372036854775808, has 19 digits, so DECIMAL(19,0) takes any
        // BIGINT and neither direction may refuse.
        Value v = bigint(n), d = target(SQLV_TYPE_DECIMAL, decimalLength(19, 0)), back = target(SQLV_TYPE_BIGINT, 8);
        ASSERT_EQ(sqlvcnum(v.get(), d.get()), 0);
        ASSERT_EQ(sqlvcnum(d.get(), back.get()), 0);
        ASSERT_EQ(back.bytes(8), v.bytes(8)) << n;
    }
}

TEST(KvtValueFormatNumber, NullMakesTheTargetNullAndWritesNothing) {
    Value from = integer(5);
    // A second bit is set beside the null flag to see whether the rest of the flag word travels
    // with it.
    from->flags = SQLZ_VALUE_NULL | 0x10;
    Value to = target(SQLV_TYPE_DECIMAL, decimalLength(5, 0));
    EXPECT_EQ(sqlvcnum(from.get(), to.get()), 0);
    EXPECT_TRUE(to->flags & SQLZ_VALUE_NULL);
    EXPECT_EQ(to.bytes(3), (std::vector<uint8_t>(3, kGuard)));
    Value text = target(SQLV_TYPE_VARCHAR, 10);
    // Set to a known value beforehand so that the check below can tell that a null leaves it
    // alone.
    text->codepage = 1208;
    EXPECT_EQ(sqlrxciu(nullptr, from.get(), text.get()), 0);
    // sqlrxciu passes on the indicator bits together with the null flag. For a value that is not
    // null the target keeps its own flags, as the table of families checks further down.
    EXPECT_EQ(text->flags, SQLZ_VALUE_NULL | 0x10) << "the null flag and the indicator bits";
    EXPECT_EQ(text->length, 10) << "nothing else changes";
    EXPECT_EQ(text->codepage, 1208);
}

// A text, the code its reader answers and the bytes it writes (none on a
// refusal: the area stays as it was).
struct ReadCase {
    std::string text;
    int rc;
    std::vector<uint8_t> bytes;
};

// Runs a table against one reader. The table's size is deduced from the array, and size is the
// number of bytes the reader writes on success, which is the same for each row of a table.
template <size_t N>
void expectReads(int (*reader)(const char*, uint32_t, uint8_t*), size_t size, const ReadCase (&cases)[N]) {
    for (const ReadCase& c : cases) {
        // One guard byte more than the value needs. It is checked first and then taken off, so
        // that what remains can be compared as a whole.
        std::vector<uint8_t> out(size + 1, kGuard);
        EXPECT_EQ(reader(c.text.data(), static_cast<uint32_t>(c.text.size()), out.data()), c.rc) << c.text;
        EXPECT_EQ(out.back(), kGuard) << c.text << ": wrote past the value";
        out.pop_back();
        // After a refusal the whole area must still be guard bytes, so a reader has to check the
        // complete text before it stores anything.
        EXPECT_EQ(out, c.rc == 0 ? c.bytes : std::vector<uint8_t>(size, kGuard)) << c.text;
    }
}

// The hour may have one digit, but minutes and seconds need two. The two separators must be the
// same, and blanks around the text are skipped. Hour 24 is taken as the end of the day, with zero
// minutes and seconds. An empty or blank text has a code of its own, apart from a wrong time.
TEST(KvtValueFormatDatetime, TimesFromText) {
    const ReadCase cases[] = {
        {"09.05.07", 0, {0x09, 0x05, 0x07}},
        {"9.05.07", 0, {0x09, 0x05, 0x07}},
        {" 23:59:59 ", 0, {0x23, 0x59, 0x59}},
        {"00.00.00", 0, {0x00, 0x00, 0x00}},
        {"24.00.00", 0, {0x24, 0x00, 0x00}},
        {"24.00.01", SQLV_TIME_NOT_VALID, {}},
        {"25:00:00", SQLV_TIME_NOT_VALID, {}},
        {"12.60.00", SQLV_TIME_NOT_VALID, {}},
        {"12.00.60", SQLV_TIME_NOT_VALID, {}},
        {"12.5.00", SQLV_TIME_NOT_VALID, {}},
        {"12:30", SQLV_TIME_NOT_VALID, {}},
        {"12.30:00", SQLV_TIME_NOT_VALID, {}},
        {"123.00.00", SQLV_TIME_NOT_VALID, {}},
        {"1a.00.00", SQLV_TIME_NOT_VALID, {}},
        {"", SQLR_EMPTY_FIELD, {}},
        {"   ", SQLR_EMPTY_FIELD, {}},
    };
    expectReads(sqlvtime, SQLV_TIME_SIZE, cases);
}

// Two forms are read and may not be mixed: a dash before the time with dots inside it, or a blank
// with colons. The fraction is filled with zeros on the right, so .5 is stored as 50 00 00, and a
// seventh digit is refused. Hour 24 needs the fraction to be zero as well. February 29 depends on
// the year: 2024 has it, 2023 does not.
TEST(KvtValueFormatDatetime, TimestampsFromText) {
    const ReadCase cases[] = {
        {"2024-02-29-23.59.59.999999", 0, {0x20, 0x24, 0x02, 0x29, 0x23, 0x59, 0x59, 0x99, 0x99, 0x99}},
        {"2024-02-29 23:59:59.5", 0, {0x20, 0x24, 0x02, 0x29, 0x23, 0x59, 0x59, 0x50, 0x00, 0x00}},
        {"0001-01-01-00.00.00", 0, {0x00, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0}},
        {"9999-12-31 00:00:00.", 0, {0x99, 0x99, 0x12, 0x31, 0, 0, 0, 0, 0, 0}},
        {"2024-01-01-24.00.00.000000", 0, {0x20, 0x24, 0x01, 0x01, 0x24, 0, 0, 0, 0, 0}},
        {"2024-01-01-24.00.00.000001", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2023-02-29-00.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2024-1-01-00.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2024-01-01 10.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2024-01-01-10:00:00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2024-01-01-10.00.00.1234567", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2024-01-01-10.00.00,5", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2024-01-01", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"01/02/2024-10.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"", SQLR_EMPTY_FIELD, {}},
    };
    expectReads(sqlvstmp, SQLV_TIMESTAMP_SIZE, cases);
}

TEST(KvtValueFormatDatetime, StoredBytesToTextInBothForms) {
    // Each byte holds two decimal digits, so the bytes read like the text itself. The last three
    // of the timestamp are microseconds, and their leading zeros must appear in the text as
    // 000042.
    const uint8_t date[] = {0x19, 0x99, 0x12, 0x31}, time[] = {0x09, 0x05, 0x07},
                  stamp[] = {0x20, 0x24, 0x02, 0x29, 0x23, 0x59, 0x59, 0x00, 0x00, 0x42};
    // Sized for the longest of the three texts and used again for each call, so every result has
    // to end with its own terminating zero.
    char text[SQLV_TIMESTAMP_TEXT_SIZE];
    ASSERT_EQ(sqlvdate2char(date, SQLV_FORM_ENGINE, text), 0);
    EXPECT_STREQ(text, "1999-12-31");
    ASSERT_EQ(sqlvtime2char(time, SQLV_FORM_ENGINE, text), 0);
    EXPECT_STREQ(text, "09.05.07");
    ASSERT_EQ(sqlvtime2char(time, SQLV_FORM_SQL, text), 0);
    EXPECT_STREQ(text, "09:05:07");
    ASSERT_EQ(sqlvstmp2char(stamp, SQLV_FORM_ENGINE, text), 0);
    EXPECT_STREQ(text, "2024-02-29-23.59.59.000042");
    ASSERT_EQ(sqlvstmp2char(stamp, SQLV_FORM_SQL, text), 0);
    EXPECT_STREQ(text, "2024-02-29 23:59:59.000042");
    // Text to bytes and back gives the same text.
    uint8_t bytes[SQLV_TIMESTAMP_SIZE];
    // The text is still the SQL form left by the last call above, so the order matters: the reader
    // is given the form with the blank and the colons.
    ASSERT_EQ(sqlvstmp(text, static_cast<uint32_t>(std::strlen(text)), bytes), 0);
    EXPECT_EQ(std::memcmp(bytes, stamp, sizeof stamp), 0);
}

TEST(KvtValueFormatDatetime, StoredBytesThatAreNoDateOrTimeAreRefused) {
    const struct {
        std::vector<uint8_t> bytes;
        // The three writers have the same signature, so one table can hold the cases of all of
        // them.
        int (*toText)(const uint8_t*, int32_t, char*);
        int rc;
    } cases[] = {
        {{0x20, 0x2A, 0x01, 0x01}, sqlvdate2char, SQLV_DATE_NOT_VALID},  // not BCD
        {{0x20, 0x24, 0x13, 0x01}, sqlvdate2char, SQLV_DATE_NOT_VALID},  // month 13
        {{0x20, 0x23, 0x02, 0x29}, sqlvdate2char, SQLV_DATE_NOT_VALID},
        {{0x00, 0x00, 0x01, 0x01}, sqlvdate2char, SQLV_DATE_NOT_VALID},  // year 0
        {{0x12, 0xF0, 0x00}, sqlvtime2char, SQLV_TIME_NOT_VALID},
        {{0x24, 0x00, 0x01}, sqlvtime2char, SQLV_TIME_NOT_VALID},
        {{0x20, 0x24, 0x01, 0x01, 0x10, 0x00, 0x00, 0x00, 0x0A, 0x00}, sqlvstmp2char, SQLV_TIMESTAMP_NOT_VALID},
        {{0x20, 0x24, 0x01, 0x01, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01}, sqlvstmp2char, SQLV_TIMESTAMP_NOT_VALID},
    };
    for (const auto& c : cases) {
        // Filled before each call so that a writer that stores the date part first and then finds
        // a bad time would be caught.
        char text[SQLV_TIMESTAMP_TEXT_SIZE] = "untouched";
        EXPECT_EQ(c.toText(c.bytes.data(), SQLV_FORM_ENGINE, text), c.rc);
        EXPECT_STREQ(text, "untouched");
    }
}

// sqlrxciu between the families; every target is guarded past its length.
TEST(KvtValueFormatConvert, BetweenEveryFamily) {
    // Characters that do not fit are refused, but trailing blanks may be dropped to make them fit.
    // A CHAR target is filled up with blanks. Text into INTEGER must be a whole number, so "1.5"
    // is refused, although a DECIMAL value would be cut. A DATE gives a TIMESTAMP at midnight,
    // while a TIME gives no DATE. A bad date has one code when read from text and another when
    // found in stored bytes.
    const struct {
        const char* what;
        Value from;
        Value to;
        int rc;
        std::string expected;  // the target's bytes, as text
        // A VARCHAR or VARGRAPHIC gets the number of bytes written, so UTF-8 text of two
        // characters can have length 3. Fixed types keep their declared length, and so does any
        // target after a refusal.
        int16_t length;        // the target's length word afterwards
    } cases[] = {
        {"VARCHAR into a longer CHAR", chars(SQLV_TYPE_VARCHAR, "AB"), target(SQLV_TYPE_CHAR, 5), 0, "AB   ", 5},
        {"CHAR into a VARCHAR of its non-blanks", chars(SQLV_TYPE_CHAR, "AB   "), target(SQLV_TYPE_VARCHAR, 2), 0,
         "AB", 2},
        {"VARCHAR keeps its blanks when they fit", chars(SQLV_TYPE_VARCHAR, "AB "), target(SQLV_TYPE_VARCHAR, 5), 0,
         "AB ", 3},
        {"VARCHAR too long for a CHAR", chars(SQLV_TYPE_VARCHAR, "ABC"), target(SQLV_TYPE_CHAR, 2),
         SQLR_STRING_TRUNCATED, "", 2},
        {"INTEGER into VARCHAR", integer(-42), target(SQLV_TYPE_VARCHAR, 10), 0, "-42", 3},
        {"DECIMAL into CHAR", decimal("-12.5", 5, 2), target(SQLV_TYPE_CHAR, 8), 0, "-12.50  ", 8},
        {"DECIMAL under one into VARCHAR", decimal("0.05", 3, 2), target(SQLV_TYPE_VARCHAR, 8), 0, "0.05", 4},
        {"DECIMAL into a short VARCHAR", decimal("-12.5", 5, 2), target(SQLV_TYPE_VARCHAR, 3), SQLR_STRING_TRUNCATED,
         "", 3},
        {"DOUBLE into VARCHAR", dbl(1.5), target(SQLV_TYPE_VARCHAR, 20), 0, "1.5E0", 5},
        {"DOUBLE into VARCHAR, small", dbl(-2.5e-7), target(SQLV_TYPE_VARCHAR, 20), 0, "-2.5E-7", 7},
        {"DATE into CHAR", Value(SQLV_TYPE_DATE, 4, {0x20, 0x24, 0x02, 0x29}), target(SQLV_TYPE_CHAR, 10), 0,
         "2024-02-29", 10},
        {"TIME into CHAR", Value(SQLV_TYPE_TIME, 3, {0x10, 0x20, 0x30}), target(SQLV_TYPE_CHAR, 8), 0, "10.20.30", 8},
        {"TIMESTAMP into VARCHAR",
         Value(SQLV_TYPE_TIMESTAMP, 10, {0x20, 0x24, 0x02, 0x29, 0x23, 0x59, 0x59, 0x12, 0x34, 0x56}),
         target(SQLV_TYPE_VARCHAR, 26), 0, "2024-02-29-23.59.59.123456", 26},
        {"DATE into TIMESTAMP", Value(SQLV_TYPE_DATE, 4, {0x20, 0x24, 0x02, 0x29}), target(SQLV_TYPE_TIMESTAMP, 10),
         0, std::string("\x20\x24\x02\x29\0\0\0\0\0\0", 10), 10},
        {"TIMESTAMP into TIME",
         Value(SQLV_TYPE_TIMESTAMP, 10, {0x20, 0x24, 0x02, 0x29, 0x23, 0x59, 0x58, 0, 0, 0}),
         target(SQLV_TYPE_TIME, 3), 0, "\x23\x59\x58", 3},
        {"TIME into DATE", Value(SQLV_TYPE_TIME, 3, {0x10, 0x20, 0x30}), target(SQLV_TYPE_DATE, 4),
         SQLR_NOT_CONVERTIBLE, "", 4},
        {"DATE bytes that are no date", Value(SQLV_TYPE_DATE, 4, {0x20, 0x24, 0x02, 0x3A}),
         target(SQLV_TYPE_TIMESTAMP, 10), SQLV_DATE_NOT_VALID, "", 10},
        {"TIMESTAMP bytes that are no time", Value(SQLV_TYPE_TIMESTAMP, 10, {0x20, 0x24, 0x02, 0x29, 0x25, 0, 0, 0, 0, 0}),
         target(SQLV_TYPE_DATE, 4), SQLV_TIMESTAMP_NOT_VALID, "", 4},
        {"TIME into TIME", Value(SQLV_TYPE_TIME, 3, {0x10, 0x20, 0x30}), target(SQLV_TYPE_TIME, 3), 0, "\x10\x20\x30",
         3},
        {"INTEGER into DATE", integer(1), target(SQLV_TYPE_DATE, 4), SQLR_NOT_CONVERTIBLE, "", 4},
        {"BLOB into CHAR", Value(SQLV_TYPE_BLOB, 4), target(SQLV_TYPE_CHAR, 4), SQLR_NOT_CONVERTIBLE, "", 4},
        {"CHAR into SMALLINT", chars(SQLV_TYPE_CHAR, "  123  "), target(SQLV_TYPE_SMALLINT, 2), 0,
         std::string("\x7B\x00", 2), 2},
        {"VARCHAR into SMALLINT, too large", chars(SQLV_TYPE_VARCHAR, "99999"), target(SQLV_TYPE_SMALLINT, 2),
         SQLR_NUMBER_OVERFLOW, "", 2},
        {"VARCHAR 1.5 into INTEGER", chars(SQLV_TYPE_VARCHAR, "1.5"), target(SQLV_TYPE_INTEGER, 4), SQLR_NOT_A_NUMBER,
         "", 4},
        {"VARCHAR into DECIMAL, cut", chars(SQLV_TYPE_VARCHAR, "1.239"), target(SQLV_TYPE_DECIMAL, decimalLength(5, 2)),
         0, "\x00\x12\x3C", decimalLength(5, 2)},
        {"VARCHAR into DOUBLE", chars(SQLV_TYPE_VARCHAR, "2.5E1"), target(SQLV_TYPE_DOUBLE, 8), 0,
         std::string(reinterpret_cast<const char*>(nativeBytes(25.0).data()), 8), 8},
        {"VARCHAR into DATE", chars(SQLV_TYPE_VARCHAR, "03/07/2024"), target(SQLV_TYPE_DATE, 4), 0,
         "\x20\x24\x03\x07", 4},
        {"VARCHAR not a date", chars(SQLV_TYPE_VARCHAR, "2024-02-30"), target(SQLV_TYPE_DATE, 4),
         SQLV_DATE_OUT_OF_RANGE, "", 4},
        {"VARCHAR into TIME", chars(SQLV_TYPE_VARCHAR, "9:05:07"), target(SQLV_TYPE_TIME, 3), 0, "\x09\x05\x07", 3},
        {"VARCHAR not a time", chars(SQLV_TYPE_VARCHAR, "25.00.00"), target(SQLV_TYPE_TIME, 3), SQLV_TIME_NOT_VALID,
         "", 3},
        {"VARCHAR UTF-8 into GRAPHIC UTF-16", chars(SQLV_TYPE_VARCHAR, "AB", 1208), target(SQLV_TYPE_GRAPHIC, 8, 1200),
         0, std::string("\0A\0B\0 \0 ", 8), 8},
        {"VARGRAPHIC into VARCHAR", chars(SQLV_TYPE_VARGRAPHIC, std::string("\0A\0\xE4", 4), 1200),
         target(SQLV_TYPE_VARCHAR, 10, 1208), 0, "A\xC3\xA4", 3},
        {"VARCHAR into a short VARGRAPHIC", chars(SQLV_TYPE_VARCHAR, "ABCDE", 1208),
         target(SQLV_TYPE_VARGRAPHIC, 4, 1200), SQLO_CP_TRUNCATED, "", 4},
        {"VARCHAR with trailing blanks into a short VARGRAPHIC", chars(SQLV_TYPE_VARCHAR, "AB   ", 1208),
         target(SQLV_TYPE_VARGRAPHIC, 4, 1200), 0, std::string("\0A\0B", 4), 4},
        {"VARCHAR of a code page without a row", chars(SQLV_TYPE_VARCHAR, "AB", 4711),
         target(SQLV_TYPE_VARGRAPHIC, 4, 1200), SQLO_CP_NO_CONVERSION, "", 4},
        {"VARCHAR Latin-1 into VARCHAR UTF-8", chars(SQLV_TYPE_VARCHAR, "\xE4", 819), target(SQLV_TYPE_VARCHAR, 4, 1208),
         0, "\xC3\xA4", 2},
        {"EBCDIC CHAR into INTEGER", chars(SQLV_TYPE_CHAR, "\xF4\xF2\x40", 37), target(SQLV_TYPE_INTEGER, 4), 0,
         std::string("\x2A\0\0\0", 4), 4},
        {"INTEGER into EBCDIC CHAR", integer(42), target(SQLV_TYPE_CHAR, 3, 37), 0, "\xF4\xF2\x20", 3},
        {"bytes as they are", chars(SQLV_TYPE_CHAR, "\x01\xFF"), target(SQLV_TYPE_VARCHAR, 4, 1208), 0, "\x01\xFF",
         2},
    };
    for (auto c : cases) {
        // The first declaration sets a flag bit in the target and remembers it in one go. The bit
        // has to be there before the call, or its survival could not be checked.
        const uint16_t flagsBefore = c.to->flags = 0x20, codepageBefore = c.to->codepage;
        EXPECT_EQ(sqlrxciu(nullptr, c.from.get(), c.to.get()), c.rc) << c.what;
        EXPECT_TRUE(c.to.guarded()) << c.what << ": wrote past the target's declared length";
        // Checked for refusals too: a failed conversion must not leave a changed length behind for
        // the next user of the target.
        EXPECT_EQ(c.to->length, c.length) << c.what;
        EXPECT_EQ(c.to->flags, flagsBefore) << c.what;
        EXPECT_EQ(c.to->codepage, codepageBefore) << c.what;
        if (c.rc == 0) {
            // Compares as many bytes as the row lists. Bytes beyond them are left to the guard
            // check and the length check above.
            EXPECT_EQ(c.to.text(c.expected.size()), c.expected) << c.what;
        }
    }
}

// sqlrxciu and sqlrxcon2 get the same source, shape and code page data, so their bytes can be
// compared directly.
TEST(KvtValueFormatConvert, TheSortsConversionIsTheSame) {
    Value from = chars(SQLV_TYPE_VARCHAR, "12.75"), a = target(SQLV_TYPE_DECIMAL, decimalLength(4, 1)),
          b = target(SQLV_TYPE_DECIMAL, decimalLength(4, 1));
    SQLRXNLS nls;
    // The structure has to be set up before either conversion uses it. The other tests here pass a
    // null pointer in its place.
    ASSERT_EQ(sqlvInitNls(&nls, 1208, nullptr), 0);
    ASSERT_EQ(sqlrxciu(&nls, from.get(), a.get()), 0);
    ASSERT_EQ(sqlrxcon2(&nls, from.get(), b.get()), 0);
    EXPECT_EQ(a.bytes(3), b.bytes(3));
    // Equal bytes alone would also pass if both were wrong in the same way, so the value is
    // checked too. 12.75 at scale 1 is cut to 12.7, not rounded to 12.8.
    EXPECT_EQ(decimalText(a.get()), "+012.7");
}

TEST(KvtValueFormatConvert, BadDescriptorsAreRefused) {
    Value negative = chars(SQLV_TYPE_VARCHAR, "AB");
    // The text itself is good, so the negative length is the one reason to refuse.
    negative->length = -1;
    Value to = target(SQLV_TYPE_VARCHAR, 4);
    EXPECT_EQ(sqlrxciu(nullptr, negative.get(), to.get()), SQLO_CALL_FAILED);
    // One digit more than a DECIMAL may have. The source is a plain 1, so the refusal comes from
    // the shape and not from the value.
    Value wide = target(SQLV_TYPE_DECIMAL, decimalLength(32, 0));
    EXPECT_EQ(sqlrxciu(nullptr, integer(1).get(), wide.get()), SQLO_CALL_FAILED);
    EXPECT_TRUE(wide.guarded());
}

// Several codes may share one SQL code: a wrong time and a wrong timestamp both report -180, so
// the engine's code tells more than the SQL code does.
TEST(KvtValueFormatCodes, EachNewCodeHasItsSqlCode) {
    const struct {
        int32_t code;
        int32_t sqlcode;
    } cases[] = {
        {SQLR_STRING_TRUNCATED, -302}, {SQLR_NUMBER_OVERFLOW, -413},   {SQLV_TIME_NOT_VALID, -180},
        {SQLV_TIMESTAMP_NOT_VALID, -180}, {SQLR_NOT_CONVERTIBLE, -408}, {SQLO_CP_NO_CONVERSION, -332},
        {SQLO_CP_TRUNCATED, -334},
    };
    for (const auto& c : cases) {
        // Starts at 0, which no row expects, so a code without an entry cannot pass on a value
        // left from the row before.
        int32_t sqlcode = 0;
        // The pointers for the other answers are null, as the SQL code is the one thing asked for.
        sqlzGetZRCInfo(c.code, nullptr, nullptr, &sqlcode, nullptr);
        EXPECT_EQ(sqlcode, c.sqlcode) << std::hex << c.code;
    }
}

}  // namespace
