// The delimited field conversion: numbers, character, graphic and date
// fields into one column each, as tables of field text, column and
// modifiers against the value, the result and the message; empty fields,
// defaults, code-page conversion through the layer's iconv and the row ids.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deltestsupport.h"
#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqluint.h"

namespace {

using deltest::DelInput;

// One column of one table, its value's area and the field's text.
class OneField {
public:
    // Links the pieces to each other: the table points to column_ and lob_, the callback block to
    // flags_ and the value to area. All of these are members, so a copied object would still point
    // into the first one; make a new OneField for each case.
    OneField(uint16_t type, int16_t length, bool nullable) {
        column_ = {type, length, 0, 0};
        lob_ = {32700, 0, 0};
        table_.columnCount = 1;
        table_.columns = &column_;
        table_.lobColumns = &lob_;
        flags_.flags = nullable ? SQLU_COLUMN_NULLABLE : 0;
        in.feed.cb.columnFlags = &flags_;
        value.type = type;
        value.length = length;
        value.data = area;
    }
    // Adds to the flags and keeps the nullable bit. The converter sees flags_ through a pointer,
    // so this works at any time before convert.
    void setGenerated() { flags_.flags |= SQLU_COLUMN_OMITTABLE; }
    // The field's text as the scanner leaves it, converted.
    int convert(const std::string& text) {
        // Puts the text where the scanner would leave it, with both end pointers just past the
        // last character and a blank after it, then resets the target and calls the converter
        // directly. No delimiter scanning takes place, so quotes in the text reach the converter.
        sqluDelState* s = in.s;
        std::memcpy(s->fieldBuffer, text.data(), text.size());
        s->outputPos = s->fieldEnd = s->fieldBuffer + text.size();
        *s->outputPos = ' ';
        // Field 2 and row 7 are fixed numbers that the message tests look for in the tokens.
        s->fieldNumber = 2;
        s->common.rowNumber = 7;
        // Old results are overwritten with a pattern that is neither zero nor blank, so a value or
        // padding the converter failed to write cannot pass as a stored 0 or as blanks.
        std::memset(area, 0x5A, sizeof area);
        // Clears the null flag of an earlier call. The length is not set back, and a varying
        // column has it replaced by the length of its data, so use a new object for each
        // conversion into such a column.
        value.flags = 0;
        return sqluiccf(s->fieldBuffer, 0, 0, &table_, &value, s);
    }
    std::string bytes(size_t n) const { return std::string(reinterpret_cast<const char*>(area), n); }
    template <typename T>
    T as() const {
        T v;
        std::memcpy(&v, area, sizeof v);
        return v;
    }
    std::string decimalText() const {
        char text[64];
        // A decimal's length holds the precision in the low byte and the scale in the high byte:
        // 519 is 0x0207, so precision 7 and scale 2.
        const int p = value.length & 0xFF, s = (value.length >> 8) & 0xFF;
        // A decimal that cannot be turned into text becomes "?", which matches no expected value.
        if (sqlrxDecToCharWithDelimiter(area, text, p, s, '.')) return "?";
        return text;
    }
    bool isNull() const { return (value.flags & SQLZ_VALUE_NULL) != 0; }

    DelInput in;
    sqlz_value value{};
    alignas(16) uint8_t area[4096] = {};

private:
    SQLD_COLUMN column_{};
    SQLD_LOB_COLUMN lob_{};
    SQLD_TCB table_{};
    sqluColumnFlags flags_{};
};

struct NumberCase {
    const char* name;
    uint16_t type;
    int16_t length;
    // Decides how a bad field ends. In a nullable column the value becomes null and the message
    // code is also the result; in a NOT NULL column the result is 3108 and the message has a code
    // of its own, such as 3118 in place of 3117.
    bool nullable;
    std::string text;
    bool fastParse, impliedDecimal;
    int rc;
    std::string value;    // the stored value as text ("" for a failed one)
    int32_t message;      // 0: none
};

// Makes the stored bytes comparable with the text in the table. Floating types are told apart by
// length, 4 or 8 bytes, and std::to_string writes six decimals, so 25 has to be expected as
// "25.000000".
std::string stored(const OneField& f, uint16_t type, int16_t length) {
    switch (type) {
        case SQLV_TYPE_SMALLINT: return std::to_string(f.as<int16_t>());
        case SQLV_TYPE_INTEGER: return std::to_string(f.as<int32_t>());
        case SQLV_TYPE_BIGINT: return std::to_string(f.as<int64_t>());
        case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL:
            return length == 4 ? std::to_string(f.as<float>()) : std::to_string(f.as<double>());
        case SQLV_TYPE_DECIMAL: return f.decimalText();
        default: return "?";
    }
}

// Precision in the low byte, scale in the high one: DECIMAL(7,2), DECIMAL(5,3) and DECIMAL(7,0).
constexpr int16_t kDec72 = 7 | (2 << 8), kDec53 = 5 | (3 << 8), kDec70 = 7;

TEST(DelConvert, NumbersByClassColumnAndModifiers) {
    // Implied decimals put the point in by scale: "12345" becomes 123.45 at scale 2 and "-5"
    // becomes -.005 at scale 3. 3.27675E4 is 32767.5 and fails for a SMALLINT although its integer
    // part fits, while the decimal 9223372036854775807.9 is cut to the largest BIGINT. Fifty-one
    // ones are about 1.1E50, well within a DOUBLE, so that field fails for its length and not for
    // its size.
    const std::vector<NumberCase> cases = {
        {"DecimalIntoSmallintCut", SQLV_TYPE_SMALLINT, 2, false, "12.7", false, false, 0, "12", 0},
        {"NegativeDecimalIntoSmallint", SQLV_TYPE_SMALLINT, 2, false, "-12.7", false, false, 0, "-12", 0},
        {"FloatingIntoSmallint", SQLV_TYPE_SMALLINT, 2, false, "3.2767E4", false, false, 0, "32767", 0},
        {"FloatingPastSmallintNullable", SQLV_TYPE_SMALLINT, 2, true, "3.27675E4", false, false, 3117, "", 3117},
        {"FloatingPastSmallintRejected", SQLV_TYPE_SMALLINT, 2, false, "3.27675E4", false, false, 3108, "", 3118},
        {"SmallintRange", SQLV_TYPE_SMALLINT, 2, true, "32768", false, false, 3117, "", 3117},
        {"IntegerText", SQLV_TYPE_INTEGER, 4, false, "-2147483648", false, false, 0, "-2147483648", 0},
        {"IntegerPastRange", SQLV_TYPE_INTEGER, 4, false, "2147483648", false, false, 3108, "", 3120},
        {"FastParseIntegerPast32Bits", SQLV_TYPE_INTEGER, 4, true, "2147483648", true, false, 3119, "", 3119},
        {"FastParseInteger", SQLV_TYPE_INTEGER, 4, false, "+42", true, false, 0, "42", 0},
        {"FastParseSmallintPast", SQLV_TYPE_SMALLINT, 2, false, "99999", true, false, 3108, "", 3118},
        {"BigintFromDecimal", SQLV_TYPE_BIGINT, 8, false, "9223372036854775807.9", false, false, 0,
         "9223372036854775807", 0},
        {"BigintFastParse", SQLV_TYPE_BIGINT, 8, false, "-9223372036854775808", true, false, 0,
         "-9223372036854775808", 0},
        {"ImpliedDecimal", SQLV_TYPE_DECIMAL, kDec72, false, "12345", false, true, 0, "+123.45", 0},
        {"ImpliedDecimalShort", SQLV_TYPE_DECIMAL, kDec53, false, "-5", false, true, 0, "-.005", 0},
        {"NoImpliedDecimal", SQLV_TYPE_DECIMAL, kDec72, false, "12345", false, false, 0, "+12345.", 0},
        {"DecimalInvalidNullable", SQLV_TYPE_DECIMAL, kDec70, true, "12a", false, false, 3123, "", 3123},
        {"DecimalFastParse", SQLV_TYPE_DECIMAL, kDec72, false, "-1.50", true, false, 0, "-1.50", 0},
        {"FastParseHugeIntoReal", SQLV_TYPE_REAL, 4, true, "1E400", true, false, 3121, "", 3121},
        {"FastParseHugeIntoRealRejected", SQLV_TYPE_REAL, 4, false, "1E300", true, false, 3108, "", 3122},
        {"FastParseTinyIntoDouble", SQLV_TYPE_DOUBLE, 8, false, "1E-400", true, false, 3108, "", 3122},
        {"FastParseZero", SQLV_TYPE_DOUBLE, 8, false, "0.0E0", true, false, 0, "0.000000", 0},
        {"IntegerIntoDouble", SQLV_TYPE_DOUBLE, 8, false, "25", false, false, 0, "25.000000", 0},
        {"DecimalIntoReal", SQLV_TYPE_REAL, 4, false, "-1.5", false, false, 0, "-1.500000", 0},
        {"FiftyOneCharacters", SQLV_TYPE_DOUBLE, 8, true, std::string(51, '1'), false, false, 3121, "", 3121},
        {"SignInside", SQLV_TYPE_INTEGER, 4, true, "1-2", false, false, 3119, "", 3119},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        OneField f(c.type, c.length, c.nullable);
        f.in.feed.options->fastParse = c.fastParse;
        f.in.feed.options->impliedDecimal = c.impliedDecimal;
        EXPECT_EQ(f.convert(c.text), c.rc);
        // An empty expected value stands for a failed conversion, after which the area holds
        // nothing to compare.
        if (!c.value.empty()) {
            EXPECT_EQ(stored(f, c.type, c.length), c.value);
        }
        // A failed NOT NULL field must not be flagged null: its row is rejected instead.
        EXPECT_EQ(f.isNull(), c.nullable && c.value.empty());
        // The whole list is compared, so an extra message fails the case as much as a missing one.
        EXPECT_EQ(f.in.codes(), c.message ? std::vector<int32_t>{c.message} : std::vector<int32_t>{});
    }
}

TEST(DelConvert, MessageCarriesRowFieldAndText) {
    OneField f(SQLV_TYPE_INTEGER, 4, false);
    // With more than one input file the row token names the file too: file 1 and row 7 become
    // "F1-7". The data link test, which leaves the count alone, gets a plain "7".
    f.in.feed.agent.inputFileCount = 2;
    f.in.feed.formatter.inputFileNumber = 1;
    EXPECT_EQ(f.convert("x" + std::string(40, '9')), 3108);
    // The field text in the message is cut to 30 characters: of the "x" and 40 nines, "x" and 29
    // nines remain.
    EXPECT_EQ(f.in.tokens(3120), (std::vector<std::string>{"F1-7", "2", "x" + std::string(29, '9')}));
}

struct TextCase {
    const char* name;
    uint16_t type;
    int16_t length;
    std::string text;
    bool noCharDel;
    int rc;
    // Compared over its own length only, so padding is checked just as far as it is written out
    // here.
    std::string value;
    int16_t valueLength;  // VARCHAR's length, else -1
};

TEST(DelConvert, CharacterAndDateFields) {
    // A date of eight digits gets its hyphens only if it is a real date: 20040212 becomes
    // 2004-02-12, but 20042312 would have month 23 and is copied as it stands, with two blanks up
    // to length 10. Such text still gives 0 here. CharCut returns 3125, yet keeps its five
    // characters.
    const std::vector<TextCase> cases = {
        {"CharCut", SQLV_TYPE_CHAR, 5, "\"abcdefg\"", false, 3125, "abcde", -1},
        {"CharPadded", SQLV_TYPE_CHAR, 5, "\"ab\"", false, 0, "ab   ", -1},
        {"CharUnquoted", SQLV_TYPE_CHAR, 3, "ab", false, 0, "ab ", -1},
        {"NoCharDelKeepsDelimiters", SQLV_TYPE_CHAR, 4, "\"ab\"", true, 0, "\"ab\"", -1},
        {"VarcharLength", SQLV_TYPE_VARCHAR, 10, "\"a,b\"", false, 0, "a,b", 3},
        {"VarcharEmptyString", SQLV_TYPE_VARCHAR, 10, "\"\"", false, 0, "", 0},
        {"EightDigitDate", SQLV_TYPE_DATE, 10, "20040212", false, 0, "2004-02-12", -1},
        {"ShortDateCopied", SQLV_TYPE_DATE, 10, "2004-2-12", false, 0, "2004-2-12 ", -1},
        {"EightDigitsNotADate", SQLV_TYPE_DATE, 10, "20042312", false, 0, "20042312  ", -1},
        {"TimeCopied", SQLV_TYPE_TIME, 8, "12.30.00", false, 0, "12.30.00", -1},
        {"TimestampCopied", SQLV_TYPE_TIMESTAMP, 26, "\"2004-02-12-12.30.00.000001\"", false, 0,
         "2004-02-12-12.30.00.000001", -1},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        OneField f(c.type, c.length, true);
        f.in.feed.options->noCharDel = c.noCharDel;
        EXPECT_EQ(f.convert(c.text), c.rc);
        EXPECT_EQ(f.bytes(c.value.size()), c.value);
        if (c.valueLength >= 0) {
            EXPECT_EQ(f.value.length, c.valueLength);
        }
        // The columns are nullable, so this shows that a cut value or an empty quoted string is
        // not turned into null.
        EXPECT_FALSE(f.isNull());
    }
}

TEST(DelConvert, DateFormatConvertsOrRejects) {
    OneField f(SQLV_TYPE_DATE, 10, true);
    std::string text = "DATEFORMAT=\"DD.MM.YYYY\"";
    // The modifier text is passed as a two-byte length followed by the characters without a
    // terminator: 23 characters make 25 bytes.
    std::vector<char> mod(sizeof(int16_t) + text.size());
    const int16_t n = int16_t(text.size());
    std::memcpy(mod.data(), &n, sizeof n);
    std::memcpy(mod.data() + sizeof n, text.data(), text.size());
    sqlca ca{};
    ASSERT_EQ(sqluParseFileTypeMod(reinterpret_cast<sqluModText*>(mod.data()), f.in.feed.options, '1', 0, &ca, 4096, 0), 0);
    f.in.feed.options->rowWarnings = 1;
    f.in.feed.codePages.inputCodePage = 1208;
    EXPECT_EQ(f.convert("12.02.2004"), 0);
    EXPECT_EQ(f.bytes(10), "2004-02-12");
    // A date the format does not take rejects the row, nullable or not.
    EXPECT_EQ(f.convert("2004-02-12"), 3108);
    // The messages of both conversions are collected, so this also shows that the first one gave
    // none.
    EXPECT_EQ(f.in.codes(), (std::vector<int32_t>{3191}));
}

// An empty field in a NOT NULL column has three possible ends: rejected with 3116, replaced by the
// default if the formatter has a list of supplied values, or null if the column may be omitted. In
// a nullable column it is simply null.
TEST(DelConvert, EmptyFieldDefaultNullOrRejected) {
    {
        OneField f(SQLV_TYPE_INTEGER, 4, false);
        EXPECT_EQ(f.convert(""), 3108);
        EXPECT_EQ(f.in.codes(), (std::vector<int32_t>{3116}));
    }
    {
        OneField f(SQLV_TYPE_INTEGER, 4, true);
        EXPECT_EQ(f.convert(""), 0);
        EXPECT_TRUE(f.isNull());
    }
    {
        OneField f(SQLV_TYPE_INTEGER, 4, false);
        // One byte per column, 1 while the column counts as supplied. The converter sets it to 0
        // to ask for the default, so the value is neither null nor rejected.
        uint8_t supplied[1] = {1};
        f.in.feed.formatter.suppliedValues = supplied;
        EXPECT_EQ(f.convert(""), 0);
        EXPECT_EQ(supplied[0], 0) << "the column takes its default";
        EXPECT_FALSE(f.isNull());
    }
    {
        OneField f(SQLV_TYPE_INTEGER, 4, false);
        // The column is still NOT NULL, but the omittable flag lets the empty field through as
        // null.
        f.setGenerated();
        EXPECT_EQ(f.convert(""), 0);
        EXPECT_TRUE(f.isNull());
    }
}

TEST(DelConvert, CharacterConversionThroughTheCodePages) {
    OneField f(SQLV_TYPE_CHAR, 6, true);
    f.in.feed.setTarget(1208, 1208, 1200);
    // "ä" in 850 is 0x84; in UTF-8 two bytes.
    f.value.codepage = 850;
    // Padding follows the conversion: two bytes in code page 850 become three in UTF-8, so three
    // blanks fill the six.
    EXPECT_EQ(f.convert("\"a\x84\""), 0);
    EXPECT_EQ(f.bytes(6), "a\xC3\xA4   ");
    // Cut by the conversion: 3125 and what fits.
    OneField g(SQLV_TYPE_CHAR, 2, true);
    g.value.codepage = 850;
    EXPECT_EQ(g.convert("\"a\x84\""), 3125);
    EXPECT_EQ(g.bytes(1), "a");
    // A code page without a conversion: the reporter's message, then 3415 (null).
    OneField h(SQLV_TYPE_CHAR, 4, true);
    h.value.codepage = 65000;
    EXPECT_EQ(h.convert("abc"), 3415);
    EXPECT_TRUE(h.isNull());
    // The order matters: the conversion's own message -332 comes before 3415, which reports the
    // field.
    EXPECT_EQ(h.in.codes(), (std::vector<int32_t>{-332, 3415}));
}

TEST(DelConvert, GraphicFieldsOddLengthPaddingAndConversion) {
    {
        // Lengths of graphic columns are in bytes here: 6 bytes are three UTF-16 characters, so
        // one character is followed by two blanks of two bytes each. "abc" has an odd number of
        // bytes, cannot be whole characters and becomes null with 3411.
        OneField f(SQLV_TYPE_GRAPHIC, 6, true);
        f.in.feed.setTarget(1208, 1208, 1200);
        f.value.codepage = 0;
        EXPECT_EQ(f.convert(std::string("\0a", 2)), 0);
        EXPECT_EQ(f.bytes(6), std::string("\0a\0 \0 ", 6));
        EXPECT_EQ(f.convert("abc"), 3411);
        EXPECT_TRUE(f.isNull());
    }
    {
        // UTF-8 input into a 1200 graphic column.
        OneField f(SQLV_TYPE_VARGRAPHIC, 8, false);
        f.in.feed.setTarget(1208, 1208, 1200);
        f.in.feed.codePages.inputCodePage = 1208;
        f.value.codepage = 1208;
        EXPECT_EQ(f.convert("\"ab\""), 0);
        // The length set for a varying graphic column is also in bytes: two characters give 4.
        EXPECT_EQ(f.value.length, 4);
        EXPECT_EQ(f.bytes(4), std::string("\0a\0b", 4));
    }
}

// A data link follows the rule for bad numbers: null with 3133 in a nullable column, result 3108
// with message 3134 in a NOT NULL one.
TEST(DelConvert, DataLinkRefusedWithLinkedFilesOff) {
    OneField nullable(SQLV_TYPE_DATALINK, 200, true);
    EXPECT_EQ(nullable.convert("\"http://host/a\""), 3133);
    EXPECT_TRUE(nullable.isNull());
    EXPECT_EQ(nullable.in.tokens(3133), (std::vector<std::string>{"7", "2"}));
    OneField notNull(SQLV_TYPE_DATALINK, 200, false);
    EXPECT_EQ(notNull.convert("\"http://host/a\""), 3108);
    EXPECT_EQ(notNull.in.codes(), (std::vector<int32_t>{3134}));
}

// A column type the converter does not know returns the negative code itself and not the row
// rejection 3108, since no later row could be converted either.
TEST(DelConvert, UnknownTypeStopsTheLoad) {
    OneField f(uint16_t(299), 4, false);
    EXPECT_EQ(f.convert("1"), -2003);
    EXPECT_EQ(f.in.codes(), (std::vector<int32_t>{-2003}));
}

}  // namespace
