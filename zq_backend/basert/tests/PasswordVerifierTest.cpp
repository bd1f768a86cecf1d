// The one-way verifiers: the stored text form, what matches and what does
// not (case, length, trailing blank, empty text, units that an 8-bit form
// would merge), the longest passwords, fresh salts, and damaged verifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "passwordverifier.h"

namespace {

std::string verifierOf(std::u16string_view password) {
    std::string verifier, reason;
    EXPECT_EQ(makePasswordVerifier(password, verifier, reason), 0) << reason;
    return verifier;
}

TEST(PasswordVerifier, TextFormRecordsAlgorithmCostAndSaltAndHidesThePassword) {
    const std::string v = verifierOf(u"Geheim1");
    EXPECT_EQ(v.rfind(kVerifierPrefix, 0), 0u) << v;
    // "$y$" cost "$" salt "$" hash: four separators.
    EXPECT_EQ(std::count(v.begin(), v.end(), '$'), 4) << v;
    EXPECT_EQ(v.find("Geheim1"), std::string::npos);
    EXPECT_NE(verifierOf(u"Geheim1"), v) << "each verifier has a salt of its own";
}

TEST(PasswordVerifier, OnlyTheSameUnitsMatch) {
    const std::string v = verifierOf(u"Geheim1");
    EXPECT_TRUE(passwordMatchesVerifier(u"Geheim1", v));
    const std::u16string_view withZero(u"Geheim1\0", 8);
    for (std::u16string_view wrong : {std::u16string_view(u"geheim1"), std::u16string_view(u"Geheim"),
                                      std::u16string_view(u"Geheim1 "), std::u16string_view(), withZero})
        EXPECT_FALSE(passwordMatchesVerifier(wrong, v)) << std::string(wrong.begin(), wrong.end());
    // Lone surrogates that an 8-bit form would both turn into U+FFFD.
    const std::u16string a{u'p', char16_t(0xD800)}, b{u'p', char16_t(0xD801)};
    EXPECT_FALSE(passwordMatchesVerifier(b, verifierOf(a)));
}

TEST(PasswordVerifier, EveryLengthUpToTheLongestPasswordKeepsItsSize) {
    const std::string shortOne = verifierOf(u"x");
    // 512 units of three UTF-8 bytes each: far over what crypt takes.
    const std::u16string longest(512, u'\u20AC');
    const std::string longOne = verifierOf(longest);
    EXPECT_EQ(longOne.size(), shortOne.size());
    EXPECT_TRUE(passwordMatchesVerifier(longest, longOne));
    EXPECT_FALSE(passwordMatchesVerifier(longest.substr(1), longOne));
}

TEST(PasswordVerifier, DamagedOrForeignVerifiersMatchNothing) {
    const std::string v = verifierOf(u"Geheim1");
    for (const std::string& bad : {std::string(), std::string("Geheim1"), v.substr(0, v.size() - 1),
                                   std::string("*0"), std::string("$y$")})
        EXPECT_FALSE(passwordMatchesVerifier(u"Geheim1", bad)) << bad;
}

TEST(PasswordVerifier, ConstantTimeEqualComparesWholeValues) {
    EXPECT_TRUE(constantTimeEqual("", ""));
    EXPECT_TRUE(constantTimeEqual("abc", "abc"));
    EXPECT_FALSE(constantTimeEqual("abc", "abd"));
    EXPECT_FALSE(constantTimeEqual("abc", "ab"));
    EXPECT_FALSE(constantTimeEqual("", std::string_view("\0", 1)));
}

}  // namespace
