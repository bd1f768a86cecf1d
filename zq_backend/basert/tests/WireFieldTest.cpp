#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "trace.h"
#include "wirebytes.h"
#include "wirefields.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class WireField : public testing::Test {
protected:
    void TearDown() override { setDebugBasert(0); }
};

std::u16string packedText(const ZQSTRING& text) {
    Bytes out(textFieldSize(text));
    unsigned position = 0;
    putTextField(out.data(), &position, text);
    EXPECT_EQ(position, out.size());
    return unitsOf(out);
}

std::u16string packedNumber(std::int32_t value) {
    Bytes out(numberFieldSize(value));
    unsigned position = 0;
    putNumberField(out.data(), &position, value);
    EXPECT_EQ(position, out.size());
    return unitsOf(out);
}

TEST_F(WireField, NumbersAsTheCLibraryPrintsThem) {
    const struct {
        std::int32_t value;
        std::u16string units;
    } cases[] = {
        {0, u"000010"},
        {7, u"000017"},
        {-1, u"00002-1"},
        {-12, u"00003-12"},
        {1234567890, u"000101234567890"},
        {INT32_MIN, u"00011-2147483648"},
        // An unsigned 4000000000 travels through the signed form.
        {static_cast<std::int32_t>(4000000000u), u"00010-294967296"},
    };
    for (const auto& c : cases) EXPECT_EQ(packedNumber(c.value), c.units) << c.value;
}

TEST_F(WireField, TextsWithTheirLengthInUnits) {
    EXPECT_EQ(packedText(ZQSTRING()), u"00000");
    EXPECT_EQ(packedText(ZQSTRING(u"AB")), u"00002AB");
    // A character outside the basic plane takes two units.
    EXPECT_EQ(packedText(ZQSTRING(u"\U0001F600x")), u"00003\U0001F600x");
}

TEST_F(WireField, LengthTextIsFiveDigitsAndAZeroUnit) {
    char16_t out[6];
    ConvertNumberToLengthSize(42, out);
    EXPECT_EQ(std::u16string(out, 6), std::u16string(u"00042\0", 6));
    ConvertNumberToLengthSize(100000, out);
    EXPECT_EQ(std::u16string(out, 5), u"99999");
}

TEST_F(WireField, TextOfExactlyTheLimitGoesWhole) {
    const ZQSTRING text(99999, u'x');
    EXPECT_TRUE(fitsTextField(text));
    const std::u16string units = packedText(text);
    EXPECT_EQ(units.substr(0, 5), u"99999");
    EXPECT_EQ(units.size(), 5u + 99999u);
}

TEST_F(WireField, LongerTextIsCutAndItsSizeCountsWhatIsWritten) {
    ZQSTRING text(100000, u'y');
    text.back() = u'z';
    EXPECT_FALSE(fitsTextField(text));
    EXPECT_EQ(textFieldSize(text), 10u + 2u * 99999u);
    const std::u16string units = packedText(text);  // checks position == size
    EXPECT_EQ(units.substr(0, 5), u"99999");
    EXPECT_EQ(units.find(u'z'), std::u16string::npos);

    ZQSTRING back;
    const Bytes bytes = bytesOf(units);
    unsigned position = 0;
    ASSERT_TRUE(GetStringDataFromBuffer(bytes.data(), bytes.size(), &position, back));
    EXPECT_EQ(back, text.substr(0, 99999));
}

TEST_F(WireField, CutWarningsOnlyAtTraceLevelTwoOrMore) {
    const ZQSTRING text(100000, u'y');
    setDebugBasert(1);
    CaptureStdout();
    packedText(text);
    EXPECT_EQ(GetCapturedStdout(), "");

    setDebugBasert(2);
    CaptureStdout();
    packedText(text);
    EXPECT_EQ(GetCapturedStdout(),
              "\tWARNING!!!! Message field length exceeds 99999; length=100000, which will be "
              "truncated to 99999.\n"
              "\tWARNING!!!! data exceeds 99999 bytes; length=100000, which will be truncated "
              "to 99999.\n");
}

TEST_F(WireField, NumberTextConversion) {
    const struct {
        std::u16string text;
        long value;
    } cases[] = {
        {u"", 0},
        {u"12", 12},
        {u"-12", -12},
        {u"+5", 5},
        {u"  \t-7", -7},
        {u"0012", 12},
        {u"12x4", 12},
        {u"abc", 0},
        {u"-", 0},
        {u"1\u0662", 1},  // a digit of another script ends the number
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"99999999999999999999999", 2147483647},
        {u"-2147483648", -2147483647L - 1},
        {u"-99999999999999999999999", -2147483647L - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertStringToNumberLong(c.text.data(), c.text.size()), c.value)
            << printable(c.text);
        // A number field reads its text the same way, whatever its length's
        // form: zero-padded, blank-padded or signed.
        const std::string digits = std::to_string(c.text.size());
        for (const char pad : {'0', ' ', '+'}) {
            std::string length(kFieldLengthUnits - digits.size(), pad == '+' ? '0' : pad);
            if (pad == '+') length[0] = '+';
            const Bytes field = bytesOf(std::u16string(length.begin(), length.end()) +
                                        std::u16string(digits.begin(), digits.end()) + c.text);
            unsigned position = 0;
            long read = 1;
            ASSERT_TRUE(GetNumberDataFromBufferLong(field.data(), field.size(), &position, &read)) << length;
            EXPECT_EQ(read, c.value) << length << printable(c.text);
            EXPECT_EQ(position, field.size());
        }
    }
    const std::u16string minusOne = u"-1";
    EXPECT_EQ(ConvertStringToNumber(minusOne.data(), minusOne.size()), 4294967295ul);
}

TEST_F(WireField, FieldsReadBackInSequence) {
    TimeStamp late(3000000000ul);  // above 2^31: travels negative
    TimeStamp early(1700000000ul);
    const ZQSTRING text(u"T\u00e4xt");
    Bytes buffer(textFieldSize(text) + numberFieldSize(-5) + timeStampFieldSize(late) +
                 timeStampFieldSize(early));
    unsigned position = 0;
    putTextField(buffer.data(), &position, text);
    putNumberField(buffer.data(), &position, -5);
    putTimeStampField(buffer.data(), &position, late);
    putTimeStampField(buffer.data(), &position, early);
    ASSERT_EQ(position, buffer.size());
    EXPECT_EQ(unitsOf(buffer), u"00004T\u00e4xt00002-500011-129496729600010" u"1700000000");

    ZQSTRING textBack;
    std::int32_t number = 0;
    TimeStamp lateBack(0ul), earlyBack(0ul);
    position = 0;
    ASSERT_TRUE(GetStringDataFromBuffer(buffer.data(), buffer.size(), &position, textBack));
    ASSERT_TRUE(getNumberField(buffer.data(), buffer.size(), &position, number));
    ASSERT_TRUE(getTimeStampField(buffer.data(), buffer.size(), &position, lateBack));
    ASSERT_TRUE(getTimeStampField(buffer.data(), buffer.size(), &position, earlyBack));
    EXPECT_EQ(position, buffer.size());
    EXPECT_EQ(textBack, text);
    EXPECT_EQ(number, -5);
    EXPECT_EQ(lateBack.get_Stamp(), 3000000000ul);
    EXPECT_EQ(earlyBack.get_Stamp(), 1700000000ul);
}

TEST_F(WireField, EmptyFieldsReadAsEmptyTextAndZero) {
    const Bytes bytes = bytesOf(u"0000000000");
    unsigned position = 0;
    ZQSTRING text(u"old");
    long number = 99;
    ASSERT_TRUE(GetStringDataFromBuffer(bytes.data(), bytes.size(), &position, text));
    ASSERT_TRUE(GetNumberDataFromBufferLong(bytes.data(), bytes.size(), &position, &number));
    EXPECT_EQ(text, ZQSTRING());
    EXPECT_EQ(number, 0);
    EXPECT_EQ(position, 20u);
}

TEST_F(WireField, TextEndsAtAZeroUnitButThePositionPassesTheWholeField) {
    const Bytes bytes = bytesOf(std::u16string(u"00004ab\0c00001Z", 15));
    unsigned position = 0;
    ZQSTRING text, next;
    ASSERT_TRUE(GetStringDataFromBuffer(bytes.data(), bytes.size(), &position, text));
    EXPECT_EQ(text, ZQSTRING(u"ab"));
    EXPECT_EQ(position, 18u);
    ASSERT_TRUE(GetStringDataFromBuffer(bytes.data(), bytes.size(), &position, next));
    EXPECT_EQ(next, ZQSTRING(u"Z"));
    EXPECT_EQ(GetStringData(u"ab\0c", 4), ZQSTRING(u"ab"));
}

TEST_F(WireField, FieldsAtAnOddOffset) {
    Bytes buffer(1 + numberFieldSize(-300) + textFieldSize(ZQSTRING(u"odd")));
    unsigned position = 1;
    putNumberField(buffer.data(), &position, -300);
    putTextField(buffer.data(), &position, ZQSTRING(u"odd"));
    position = 1;
    std::int32_t number = 0;
    ZQSTRING text;
    ASSERT_TRUE(getNumberField(buffer.data(), buffer.size(), &position, number));
    ASSERT_TRUE(GetStringDataFromBuffer(buffer.data(), buffer.size(), &position, text));
    EXPECT_EQ(number, -300);
    EXPECT_EQ(text, ZQSTRING(u"odd"));
    EXPECT_EQ(position, buffer.size());
}

// A refused read changes neither the position nor the output.
TEST_F(WireField, ShortOrHostileFieldsAreRefused) {
    const struct {
        const char* what;
        std::u16string units;
        unsigned cut;      // bytes taken off the end
        unsigned position;
    } cases[] = {
        {"empty buffer", u"", 0, 0},
        {"header cut", u"00001", 1, 0},
        {"text cut", u"00003ab", 0, 0},
        {"text cut by one byte", u"00002ab", 1, 0},
        {"negative length", u"-0001xx", 0, 0},
        {"length beyond any buffer", u"99999abc", 0, 0},
        {"position past the end", u"00001a", 0, 14},
        {"position at the end", u"00001a", 0, 12},
    };
    for (const auto& c : cases) {
        Bytes bytes = bytesOf(c.units);
        bytes.resize(bytes.size() - c.cut);
        unsigned position = c.position;
        ZQSTRING text(u"kept");
        long number = 42;
        EXPECT_FALSE(GetStringDataFromBuffer(bytes.data(), bytes.size(), &position, text))
            << c.what;
        EXPECT_FALSE(GetNumberDataFromBufferLong(bytes.data(), bytes.size(), &position, &number))
            << c.what;
        EXPECT_EQ(position, c.position) << c.what;
        EXPECT_EQ(text, ZQSTRING(u"kept")) << c.what;
        EXPECT_EQ(number, 42) << c.what;
    }
}

}  // namespace
