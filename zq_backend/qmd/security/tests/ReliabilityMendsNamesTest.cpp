// Names, user ids and other stored texts that could alias: a zero unit (a
// driver cuts the text there) or a UTF-16 surrogate without its partner
// (each back end stores it differently) is refused with 3110 before any SQL.
#include <gtest/gtest.h>

#include <string>

#include "AgentSite.h"
#include "ZQUser.h"
#include "qmdfailure.h"

namespace {

const std::u16string kAliasing[] = {
    std::u16string(u"anna\0evil", 9),  // a zero unit inside
    u"x\xD800y",                       // a leading surrogate before a plain unit
    u"x\xD800",                        // a leading surrogate at the end
    u"\xDC00x",                        // a trailing surrogate alone
};

TEST(ReliabilityMendsNames, UserIdsPasswordsAndNamesThatCouldAliasAreRefused) {
    for (const std::u16string& text : kAliasing) {
        ZQUser user;
        ASSERT_EQ(user.setUserid(u"anna"), 0);
        EXPECT_EQ(user.setUserid(text), qmd::kTooLong);
        EXPECT_EQ(user.getUserid(), ZQSTRING(u"anna")) << "the field keeps its value";
        EXPECT_EQ(user.setContact(text), qmd::kTooLong);
        EXPECT_EQ(user.setPassword(text), qmd::kTooLong);
        EXPECT_EQ(user.setName(text), qmd::kTooLong);
        EXPECT_EQ(user.setShortDescription(text), qmd::kTooLong);
        AgentSite site;
        EXPECT_EQ(site.setSiteUserId(text), qmd::kTooLong);
        EXPECT_EQ(site.setName(text), qmd::kTooLong);
    }
    // A whole pair is one character, taken as it is.
    ZQUser user;
    EXPECT_EQ(user.setUserid(u"anna\xD83D\xDE00"), 0);
    EXPECT_EQ(user.setName(u"\xD83D\xDE00"), 0);
}

TEST(ReliabilityMendsNames, ALookUpByAUserIdThatCouldAliasIsRefusedBeforeAnySql) {
    // No control database here: a look-up that reached SQL would fail otherwise.
    ZQUser user;
    EXPECT_EQ(user.retrieveByUserID(std::u16string(u"anna\0evil", 9)), qmd::kTooLong);
    EXPECT_EQ(user.retrieveByUserID(u"anna\xDBFF"), qmd::kTooLong);
}

}  // namespace
