// On a control database of either back end: a user id that could alias a
// stored one (a zero unit, a surrogate without its partner) finds nobody;
// the look-up is refused with 3110 before any SQL.
#include <gtest/gtest.h>

#include <string>

#include "usertesting.h"

namespace {

using ReliabilityMendsUserIds = usertest::UserDatabase;

TEST_F(ReliabilityMendsUserIds, ALookUpThatCouldAliasAStoredUserIdIsRefused) {
    auto anna = user("anna");
    ZQUser found;
    ASSERT_EQ(found.retrieveByUserID(u"anna"), 0);
    for (const std::u16string& wanted : {std::u16string(u"anna\0evil", 9), std::u16string(u"anna\xD800"),
                                         std::u16string(u"anna\xD800x")}) {
        ZQUser other;
        EXPECT_EQ(other.retrieveByUserID(wanted), qmd::kTooLong);
        EXPECT_EQ(other.getUserid(), ZQSTRING()) << "no user was read";
    }
}

// An unknown user id is 3142 with its tokens: the class and the id asked for.
TEST_F(ReliabilityMendsUserIds, AnUnknownUserIdIsNotFoundWithTheIdInItsTokens) {
    auto anna = user("anna");
    ZQUser other;
    const ZQRC rc = other.retrieveByUserID(u"nobody");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.token(0), ZQSTRING("ZQUser"));
    EXPECT_EQ(rc.token(1), ZQSTRING("nobody"));
}

}  // namespace
