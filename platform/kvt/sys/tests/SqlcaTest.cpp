/*
 * Checks the life of an sqlca: sqloinca blanks it, sqlegsca stores an SQL code with its joined
 * tokens, and sqlofica fills in the SQLSTATE. The tests dirty fields beforehand where a call is
 * expected to overwrite them, and read the character fields by length because they are not
 * zero-terminated. The last test expands two definition tables against each other, so that an SQL
 * code used by the reason codes cannot lack a state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sqlo.h"
#include "sqlz.h"

namespace {

TEST(KvtSqlca, InitialisedSqlcaIsASuccessWithBlankState) {
    sqlca ca;
    std::memset(&ca, 0x5A, sizeof ca);  // whatever was there before
    sqloinca(&ca);
    EXPECT_EQ(std::string(ca.sqlcaid, 8), "SQLCA   ");
    EXPECT_EQ(ca.sqlcabc, 136);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(ca.sqlerrml, 0);
    EXPECT_EQ(std::string(ca.sqlerrmc, sizeof ca.sqlerrmc), std::string(sizeof ca.sqlerrmc, '\0'));
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "        ");
    for (int d : ca.sqlerrd) EXPECT_EQ(d, 0);
    EXPECT_EQ(std::string(ca.sqlwarn, 11), std::string(11, ' '));
    EXPECT_EQ(std::string(ca.sqlstate, 5), "     ");
}

// Stands between tokens and counts towards the seventy bytes.
const std::string kSep = "\xFF";

struct JoinCase {
    const char* what;
    std::vector<std::string> tokens;
    std::string joined;
};

TEST(KvtSqlca, TokensAreJoinedWithinSeventyBytes) {
    const std::string t30(30, 'a'), t39(39, 'b'), t40(40, 'c'), t80(80, 'd');
    // "é" is two bytes: 34 of them and a blank at the start make 69 bytes,
    // so a cut at 70 would split the 35th.
    const std::string accents = " " + [] { std::string s; for (int i = 0; i < 40; ++i) s += "\xC3\xA9"; return s; }();
    // The limit includes separators: 30 + 1 + 39 is exactly 70 and fits, while 30 + 1 + 40 is 71
    // and does not. The first token that does not fit ends the joining, so "x" is dropped although
    // 30 + 1 + 1 would have fitted. Only a first token is cut; later ones go in whole or not at
    // all.
    const JoinCase cases[] = {
        {"none", {}, ""},
        {"one", {"T1"}, "T1"},
        {"three in order", {"a", "bb", "ccc"}, "a" + kSep + "bb" + kSep + "ccc"},
        {"empty token keeps its place", {"a", "", "c"}, "a" + kSep + kSep + "c"},
        {"exactly seventy", {t30, t39}, t30 + kSep + t39},
        {"one byte over ends the joining", {t30, t40, "x"}, t30},
        {"third of thirty does not fit", {t30, t30, t30}, t30 + kSep + t30},
        {"a long first token is cut at seventy", {t80, "x"}, std::string(70, 'd')},
        {"the cut keeps whole characters", {accents}, accents.substr(0, 69)},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const char*> texts;
        std::vector<uint16_t> lengths;
        for (const std::string& t : c.tokens) {
            texts.push_back(t.data());
            lengths.push_back(static_cast<uint16_t>(t.size()));
        }
        sqlca ca;
        sqloinca(&ca);
        // Filled with 'z' so that the zeros expected after the tokens must have been written by
        // the call.
        std::memset(ca.sqlerrmc, 'z', sizeof ca.sqlerrmc);
        std::memcpy(ca.sqlstate, "42704", 5);
        sqlegsca(-334, static_cast<int>(texts.size()), lengths.data(), texts.data(), &ca);
        EXPECT_EQ(ca.sqlcode, -334);
        ASSERT_EQ(ca.sqlerrml, static_cast<int16_t>(c.joined.size()));
        EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), c.joined);
        EXPECT_EQ(std::string(ca.sqlerrmc + ca.sqlerrml, 70 - ca.sqlerrml), std::string(70 - ca.sqlerrml, '\0'));
        EXPECT_EQ(std::string(ca.sqlstate, 5), "     ") << "the state of an earlier code is dropped";
    }
}

TEST(KvtSqlca, ZeroTerminatedAndNullTokens) {
    // Without a length array the tokens are read up to their zero byte. The null token counts as
    // an empty one, which leaves two separators side by side.
    const char* texts[] = {"1252", nullptr, "1"};
    sqlca ca;
    sqloinca(&ca);
    sqlegsca(-332, 3, nullptr, texts, &ca);
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "1252" + kSep + kSep + "1");
}

TEST(KvtSqlca, CompletionGivesTheStateOfTheSqlcode) {
    struct Case {
        int32_t sqlcode;
        const char* state;
    };
    // A code without a row of its own falls back by sign: -99 gets the general error state and 7
    // the general warning state.
    const Case cases[] = {
        {0, "00000"}, {100, "02000"}, {-902, "58005"}, {-952, "57014"},
        {-99, "58004"},  // an error without a row
        {7, "01000"},    // a warning without a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlcode);
        sqlca ca;
        sqloinca(&ca);
        ca.sqlcode = c.sqlcode;
        sqlofica(&ca);
        EXPECT_EQ(std::string(ca.sqlstate, 5), c.state);
    }
    sqlca set;
    sqloinca(&set);
    set.sqlcode = -902;
    std::memcpy(set.sqlstate, "HY000", 5);
    sqlofica(&set);
    EXPECT_EQ(std::string(set.sqlstate, 5), "HY000") << "a state already set stays";
}

// Every SQL code that the reason codes map to has its row in sqlstates.def.
TEST(KvtSqlca, EverySqlCodeOfTheReasonTableHasItsState) {
    // Each row of the definition table shrinks to its SQL code and a comma, which makes the
    // include a plain initialiser list.
    const std::set<int32_t> stated = {
#define KVT_SQLSTATE(sqlcode, state, meaning) sqlcode,
#include "sqlstates.def"
#undef KVT_SQLSTATE
    };
    // The generic code is added by hand, as unknown reason codes map to it without having a row.
    const int32_t codes[] = {
#define KVT_REASON(name, value, error, class_, component, sqlcode, token, meaning) sqlcode,
#include "reasoncodes.def"
#undef KVT_REASON
        SQLZ_GENERIC_SQLCODE};
    // Rows that report no error map to 0, so that value is skipped.
    for (int32_t code : codes)
        if (code != 0) {
            EXPECT_TRUE(stated.count(code)) << code;
        }
}

}  // namespace
