#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "utf8.h"

namespace {

struct DecodeCase {
    const char* name;
    std::string utf8;
    std::u16string expected;
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, ToUtf16) {
    EXPECT_EQ(rw::utf8ToUtf16(GetParam().utf8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8Decode,
    testing::Values(
        DecodeCase{"ascii", "abc", u"abc"},
        DecodeCase{"empty", "", u""},
        DecodeCase{"highestAscii", "a\x7F", u"a\u007F"},
        DecodeCase{"asciiRunThenTwoByte", "abc\xC3\xA4" "d", u"abc\u00E4d"},
        DecodeCase{"asciiRunThenInvalid", "ab\xFF" "c", u"ab\uFFFDc"},
        DecodeCase{"twoByte", "\xC3\xA4", u"\u00E4"},
        DecodeCase{"threeByte", "\xE2\x82\xAC", u"\u20AC"},
        DecodeCase{"fourByteBecomesPair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        DecodeCase{"embeddedZero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        DecodeCase{"loneContinuation", "a\x80z", u"a\uFFFDz"},
        DecodeCase{"truncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
        DecodeCase{"truncatedBeforeAscii", "\xE2\x82z", u"\uFFFDz"},
        DecodeCase{"overlongTwoByte", "\xC0\x80", u"\uFFFD\uFFFD"},
        DecodeCase{"overlongThreeByte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"encodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"aboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"invalidLeadF5", "\xF5", u"\uFFFD"}),
    [](const auto& info) { return info.param.name; });

TEST(Utf8, EncodesEveryWidthAndRoundTrips) {
    const std::u16string text = u"a\u00E4\u20AC\U0001F600z";
    const std::string utf8 = rw::utf16ToUtf8(text);
    EXPECT_EQ(utf8, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(rw::utf8Length(text), utf8.size());
    EXPECT_EQ(rw::utf8ToUtf16(utf8), text);
}

// Texts that are ASCII throughout, or up to some point, take a shorter way.
TEST(Utf8, AsciiTextsAndAsciiRunsConvertUnitByUnit) {
    struct Case { std::u16string text; std::string utf8; };
    const Case cases[] = {
        {u"", ""},
        {std::u16string(u"a\0\u007F", 3), std::string("a\0\x7F", 3)},
        {u"abc\u0080", "abc\xC2\x80"},
        {u"ab\U0001F600", "ab\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rw::utf16ToUtf8(c.text), c.utf8);
        EXPECT_EQ(rw::utf8ToUtf16(c.utf8), c.text);
    }
    EXPECT_EQ(rw::utf16ToUtf8(std::u16string{u'a', char16_t(0xDC00)}), "a\xEF\xBF\xBD");
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacement) {
    const std::u16string loneHigh{u'a', char16_t(0xD800), u'b'};
    const std::u16string loneLow{char16_t(0xDC00)};
    EXPECT_EQ(rw::utf16ToUtf8(loneHigh), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(rw::utf16ToUtf8(loneLow), "\xEF\xBF\xBD");
}

TEST(Utf8, BoundedConversionCutsOnCharacterBoundary) {
    const std::u16string text = u"a\u20ACb";  // 1 + 3 + 1 bytes
    struct Case { std::size_t capacity; const char* expected; };
    for (const Case& c : {Case{0, ""}, Case{1, ""}, Case{2, "a"}, Case{4, "a"},
                          Case{5, "a\xE2\x82\xAC"}, Case{6, "a\xE2\x82\xAC" "b"},
                          Case{64, "a\xE2\x82\xAC" "b"}}) {
        char buf[64];
        std::memset(buf, 'Q', sizeof buf);
        const std::size_t n = rw::utf16ToUtf8(text, buf, c.capacity);
        if (c.capacity == 0) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(buf[0], 'Q') << "nothing may be written into an empty buffer";
            continue;
        }
        EXPECT_STREQ(buf, c.expected) << "capacity " << c.capacity;
        EXPECT_EQ(n, std::strlen(c.expected));
        EXPECT_EQ(buf[c.capacity < 64 ? c.capacity : 63], 'Q') << "wrote past the buffer";
    }
}

// A column's width in bytes keeps whole characters only.
TEST(Utf8, PrefixWithinBytesKeepsWholeCharacters) {
    struct Case { std::size_t bytes; std::u16string expected; };
    const std::u16string text = u"a\u00E4\u20AC\U0001F600z";  // 1 + 2 + 3 + 4 + 1 bytes
    const Case cases[] = {
        {0, u""}, {1, u"a"}, {2, u"a"}, {3, u"a\u00E4"}, {5, u"a\u00E4"}, {6, u"a\u00E4\u20AC"},
        {9, u"a\u00E4\u20AC"}, {10, u"a\u00E4\u20AC\U0001F600"}, {11, text}, {100, text},
    };
    for (const Case& c : cases) EXPECT_EQ(rw::prefixWithinUtf8Bytes(text, c.bytes), c.expected) << c.bytes;
}

}  // namespace
