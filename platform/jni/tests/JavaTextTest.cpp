// The texts between Java strings and UTF-8 without a virtual machine
// (`ctest -R JniJavaText`): both directions, invalid input as U+FFFD, cuts
// on a character boundary.
#include <gtest/gtest.h>

#include <string>

#include "JavaText.h"

namespace {

TEST(JniJavaText, Utf8ToUnitsReplacesEveryInvalidSequence) {
    struct Case {
        std::string utf8;
        std::u16string units;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9\xE0\xA0\x80\xEF\xBF\xBF", u"\u00E9\u0800\uFFFF"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},           // a supplementary character: a surrogate pair
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                 // an overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"a\xE0\xA0", u"a\uFFFD\uFFFD"},               // cut inside a character
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(jni::unitsFromUtf8(c.utf8), c.units) << c.utf8;
}

TEST(JniJavaText, UnitsToUtf8PairsSurrogatesAndReplacesLoneOnes) {
    EXPECT_EQ(jni::utf8FromUnits(u"\U0001F600x"), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(jni::utf8FromUnits(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(jni::utf8FromUnits(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    EXPECT_EQ(jni::utf8FromUnits(std::u16string(10, u'\u4E2D')).size(), 30u);
}

TEST(JniJavaText, CutEndsOnACharacterBoundary) {
    const std::string text = "ab\xE4\xB8\xAD\xF0\x9F\x98\x80";  // 2 + 3 + 4 bytes
    EXPECT_EQ(jni::utf8CutLength(text, 100), text.size());
    EXPECT_EQ(jni::utf8CutLength(text, 2), 2u);
    EXPECT_EQ(jni::utf8CutLength(text, 3), 2u);
    EXPECT_EQ(jni::utf8CutLength(text, 4), 2u);
    EXPECT_EQ(jni::utf8CutLength(text, 5), 5u);
    EXPECT_EQ(jni::utf8CutLength(text, 8), 5u);
    EXPECT_EQ(jni::utf8CutLength(text, 0), 0u);
}

}  // namespace
