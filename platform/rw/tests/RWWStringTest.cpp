#include <gtest/gtest.h>

#include "RWWString.h"

namespace {

TEST(RWWString, MultiByteConstructionIsUtf8WhateverTheLocale) {
    const RWWString s("Stra\xC3\x9F" "e \xE2\x82\xAC", RWWString::multiByte);
    EXPECT_EQ(s, u"Stra\u00DFe \u20AC");
    EXPECT_EQ(s.toMultiByte(), "Stra\xC3\x9F" "e \xE2\x82\xAC");
}

TEST(RWWString, CaseMapping) {
    RWWString s(u"abc\u00E4\u00FF\u0101\u013A\u03B1\u0430\u0451 xyz\u00DF");
    s.toUpper();
    EXPECT_EQ(s, u"ABC\u00C4\u0178\u0100\u0139\u0391\u0410\u0401 XYZ\u00DF");
    s.toLower();
    EXPECT_EQ(s, u"abc\u00E4\u00FF\u0101\u013A\u03B1\u0430\u0451 xyz\u00DF");
}

TEST(RWWString, SearchAndSubStrings) {
    const RWWString s(u"Password=Secret;pwd=x");
    EXPECT_EQ(s.index(u"pwd"), 16u);
    EXPECT_EQ(s.index(u"PWD", 0, RWWString::ignoreCase), 16u);
    EXPECT_EQ(s.index(u"PASSWORD", 1, RWWString::ignoreCase), RW_NPOS);
    EXPECT_TRUE(s.contains(u"SECRET", RWWString::ignoreCase));
    EXPECT_FALSE(s.contains(u"SECRET"));
    EXPECT_EQ(s(9, 6), u"Secret");
    EXPECT_EQ(s.subString(16), u"pwd=x");
    EXPECT_EQ(s.subString(99), u"");
    EXPECT_EQ(s.first(u'='), 8u);
    EXPECT_EQ(s.last(u'='), 19u);
}

TEST(RWWString, CompareTo) {
    const RWWString a(u"abc");
    EXPECT_EQ(a.compareTo(u"abc"), 0);
    EXPECT_LT(a.compareTo(u"abd"), 0);
    EXPECT_GT(a.compareTo(u"ab"), 0);
    EXPECT_NE(a.compareTo(u"ABC"), 0);
    EXPECT_EQ(a.compareTo(u"ABC", RWWString::ignoreCase), 0);
}

}  // namespace
