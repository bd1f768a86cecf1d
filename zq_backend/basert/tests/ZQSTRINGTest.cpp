#include <gtest/gtest.h>

#include <climits>
#include <unordered_set>

#include "ZQSTRING.h"

namespace {

TEST(ZQSTRING, EqualityIsExact) {
    EXPECT_NE(ZQSTRING("Name"), ZQSTRING("name"));
    EXPECT_EQ(ZQSTRING("Name"), ZQSTRING(u"Name"));
    EXPECT_NE(ZQSTRING("ab"), ZQSTRING(std::u16string(u"ab\0", 3)));
}

TEST(ZQSTRING, EightBitFormIsUtf8AndRoundTrips) {
    const char* texts[] = {"", "plain", "Gr\xC3\xBC\xC3\x9F\x65", "\xE2\x82\xAC 12", "\xF0\x9F\x98\x80"};
    for (const char* t : texts) {
        ZQSTRING s;
        s.fromAscii(t);
        EXPECT_EQ(s.toAscii(), t);
    }
    ZQSTRING s;
    s.fromAscii("\xC3\xBC");
    EXPECT_EQ(s.length(), 1u) << "one 16-bit unit for U+00FC";
    s.fromAscii(nullptr);
    EXPECT_TRUE(s.empty());
}

TEST(ZQSTRING, InvalidEightBitTextBecomesReplacementCharacters) {
    const ZQSTRING s("a\xFF" "b");
    EXPECT_EQ(s, ZQSTRING(u"a\uFFFDb"));
}

TEST(ZQSTRING, EmbeddedZeroUnitsSurvive) {
    const ZQSTRING s(std::u16string(u"a\0b", 3));
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.toAscii(), std::string("a\0b", 3));
}

TEST(ZQSTRING, FromLong) {
    struct Case { long n; const char* text; };
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{-42, "-42"}, Case{1234567, "1234567"},
                          Case{LONG_MIN, "-9223372036854775808"}}) {
        ZQSTRING s("previous text");
        s.fromLong(c.n);
        EXPECT_EQ(s.toAscii(), c.text);
    }
}

TEST(ZQSTRING, ConcatenationAndHashing) {
    const ZQSTRING name("Step");
    EXPECT_EQ("Object " + name + " not found", ZQSTRING("Object Step not found"));
    std::unordered_set<ZQSTRING> set{ZQSTRING("a"), ZQSTRING("A")};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
