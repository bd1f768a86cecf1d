// The parameter-token grammar: where a token text stops, which names are
// notification keywords, and the escaping of double quotes.
#include <gtest/gtest.h>

#include <string>

#include "parmtokens.h"

namespace {

// Checks how parmtokens measures a token text, recognises keywords and the parent form, and
// escapes double quotes. Lengths and escapes come from tables in which each row runs as a test of
// its own; the other checks call the functions directly. No database and no shared state are
// involved, so the order of the tests does not matter.
struct LengthCase {
    std::u16string text;
    std::u16string delimiter;
    // Characters before the stop: 0 when the text is empty or begins with a stop character, the
    // whole length when nothing stops it.
    std::size_t length;
};

class ParmTokenGrammarLength : public testing::TestWithParam<LengthCase> {};

TEST_P(ParmTokenGrammarLength, StopsAtTheFirstStopCharacter) {
    EXPECT_EQ(parmtokens::tokenLength(GetParam().text, GetParam().delimiter), GetParam().length);
}

// "TDB rest" under a blank stops at index 3, while "TDB rest,x" under "," runs on to the comma at
// index 8. The comma also stops a text whose delimiter is a blank, which is why "PARENT.TDB,x"
// gives 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParmTokenGrammarLength,
    testing::Values(LengthCase{u"TDB rest", u" ", 3}, LengthCase{u"PARENT.TDB,x", u" ", 10},
                    LengthCase{u" TDB", u" ", 0}, LengthCase{u"", u" ", 0},
                    // a blank is an ordinary character under another delimiter
                    LengthCase{u"TDB rest,x", u",", 8},
                    // each stop character of the grammar
                    LengthCase{u"A=1", u" ", 1}, LengthCase{u"A;1", u" ", 1}, LengthCase{u"A\"1", u" ", 1},
                    LengthCase{u"A'1", u" ", 1}, LengthCase{u"A\n1", u" ", 1}, LengthCase{u"A)1", u" ", 1},
                    // ordinary characters: carriage return, tab, "(", ".", "&"
                    LengthCase{u"A\r\t(.&B", u" ", 7},
                    // a delimiter of two characters stops nothing
                    LengthCase{u"A B|C", u"||", 5}, LengthCase{u"A|B", u"|", 1}));

TEST(ParmTokenGrammar, TheNotificationKeywordsAreExactlyTheTwentyNine) {
    const char16_t* keywords[] = {u"TARGETS",    u"TDB",         u"PROCESSNAME", u"TUID",     u"TPWD",
                                  u"TTBN",       u"NSIR",        u"SOURCES",     u"SDB",      u"SUID",
                                  u"SPWD",       u"NSTB",        u"STBNS",       u"BE",       u"NSBE",
                                  u"SBES",       u"STMT",        u"SCONNECT",    u"TCONNECT", u"ROWCNT",
                                  u"ROWCNTLAST", u"SCHEDULETS",  u"COMPLETEDTS", u"AGENTSITE", u"NUMRETRIES",
                                  u"STEPNAME",   u"TARGETTABLESPACE", u"TARGETTABLEINDEX", u"UDPMPUTS"};
    for (const char16_t* keyword : keywords) EXPECT_TRUE(parmtokens::isNotificationKeyword(keyword));
    // The match is exact, so a parent form, lower case or a trailing blank is refused. Being a
    // token is not enough either: BVNAME is replaced in a program's parameters, yet it is no
    // notification keyword.
    for (const char16_t* other : {u"BVNAME", u"NP", u"RC", u"RCMESSAGE", u"HIDDENDRS", u"SAPCONNECT",
                                  u"WEBCONNECT", u"PARENT.TDB", u"PARENT.STEPNAME", u"tdb", u"TDB ", u""})
        EXPECT_FALSE(parmtokens::isNotificationKeyword(other)) << std::u16string(other).size();
}

// The prefix is compared with its case, so "parent." does not count.
TEST(ParmTokenGrammar, TheParentFormIsTheTokenTextThatBeginsWithParent) {
    EXPECT_TRUE(parmtokens::isParentForm(u"PARENT.TDB"));
    EXPECT_FALSE(parmtokens::isParentForm(u"TDB"));
    EXPECT_FALSE(parmtokens::isParentForm(u"parent.TDB"));
}

struct EscapeCase {
    std::u16string text;
    std::u16string escaped;
};

class ParmTokenGrammarEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(ParmTokenGrammarEscape, PutsABackslashBeforeEveryUnescapedDoubleQuote) {
    EXPECT_EQ(std::u16string(parmtokens::escapeDoubleQuotes(GetParam().text)), GetParam().escaped);
}

// A quote that already has a backslash keeps just that one. In "x\"y" with its outer quotes, the
// first and the last quote gain a backslash and the inner one stays as it is.
INSTANTIATE_TEST_SUITE_P(Cases, ParmTokenGrammarEscape,
                         testing::Values(EscapeCase{u"no quote", u"no quote"}, EscapeCase{u"a\"b", u"a\\\"b"},
                                         EscapeCase{u"a\\\"b", u"a\\\"b"},
                                         EscapeCase{u"\"ab\"", u"\\\"ab\\\""},
                                         EscapeCase{u"\"x\\\"y\"", u"\\\"x\\\"y\\\""},
                                         // two backslashes count as escaped: only one is looked at
                                         EscapeCase{u"a\\\\\"b", u"a\\\\\"b"}));

}  // namespace
