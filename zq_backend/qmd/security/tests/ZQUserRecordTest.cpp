// A user's record without a database: the setters' limits in UTF-16
// units, the password check against a password in memory, lock-out, and
// the logged-on user's rules for objects that hold no stored row.
#include <gtest/gtest.h>

#include <string>

#include "ZQUser.h"
#include "qmdfailure.h"

namespace {

// Builds a text of n UTF-16 units from a character outside ASCII, so that units and UTF-8 bytes
// differ in number.
ZQSTRING units(std::size_t n) { return ZQSTRING(std::u16string(n, u'\u00e9')); }

// One row of the table below: a setter and its getter as member pointers, so that a single loop
// can test them all, with the setter's name for the failure message.
struct Limit {
    const char* setter;
    ZQRC (ZQUser::*set)(const ZQSTRING&);
    ZQSTRING (ZQUser::*get)() const;
    std::size_t limit;
};

TEST(ZQUserRecord, SettersTakeUpToTheirLimitAndKeepTheOldValueBeyondIt) {
    const Limit limits[] = {
        {"setUserid", &ZQUser::setUserid, &ZQUser::getUserid, 128},
        {"setEmailAddress", &ZQUser::setEmailAddress, &ZQUser::getEmailAddress, 512},
        {"setContact", &ZQUser::setContact, &ZQUser::getContact, 64},
    };
    for (const Limit& l : limits) {
        ZQUser u;
        EXPECT_EQ((u.*l.set)(units(l.limit)), 0) << l.setter;
        // One unit too many is refused as a whole and not cut to fit. For the log-on id, 128 units
        // are taken, 129 are refused, and the getter still gives the 128.
        const ZQRC refused = (u.*l.set)(units(l.limit + 1));
        EXPECT_EQ(refused, qmd::kTooLong) << l.setter;
        EXPECT_EQ(refused.GetExecutableName(), ZQSTRING("QMDPUSER"));
        EXPECT_EQ((u.*l.get)(), units(l.limit)) << l.setter;
    }
    ZQUser u;
    EXPECT_EQ(u.setMailServer(units(5000)), 0) << "no limit";
    EXPECT_EQ(u.getMailServer().size(), 5000u);
}

TEST(ZQUserRecord, APasswordOverItsLimitLeavesTheOldOne) {
    ZQUser u;
    ASSERT_EQ(u.setPassword(units(512)), 0);
    // There is no getter in use here, so the old password is shown to be kept by verifying it
    // after the refusal.
    EXPECT_EQ(u.setPassword(units(513)), qmd::kTooLong);
    EXPECT_EQ(u.verifyPassword(units(512)), 1);
}

TEST(ZQUserRecord, VerifyPasswordComparesUnitForUnit) {
    ZQUser u;
    EXPECT_EQ(u.verifyPassword(""), 1) << "an empty text matches an empty password";
    EXPECT_EQ(u.verifyPassword("x"), 0);
    ASSERT_EQ(u.setPassword("Geheim1"), 0);
    EXPECT_EQ(u.verifyPassword("Geheim1"), 1);
    EXPECT_EQ(u.sync_verifyPassword("Geheim1"), 1);
    // The last text is built with an explicit length of 8, which keeps its final zero unit. A
    // comparison that stopped at the first zero would take it for "Geheim1".
    for (const ZQSTRING& wrong : {ZQSTRING("geheim1"), ZQSTRING("Geheim"), ZQSTRING("Geheim1 "), ZQSTRING(""),
                                  ZQSTRING(std::u16string(u"Geheim1\0", 8))}) {
        EXPECT_EQ(u.verifyPassword(wrong), 0) << wrong.toAscii();
        EXPECT_EQ(u.sync_verifyPassword(wrong), 0);
    }
}

TEST(ZQUserRecord, LockOutAndUnLockChangeOnlyTheIndicator) {
    ZQUser u;
    EXPECT_EQ(u.getLockOutInd(), 0);
    EXPECT_EQ(u.lockOut(), 0);
    EXPECT_EQ(u.getLockOutInd(), 1);
    EXPECT_EQ(u.unLock(), 0);
    EXPECT_EQ(u.getLockOutInd(), 0);
}

TEST(ZQUserRecord, AnUnstoredUserIsNeitherLoggedOnNorAllowedAnything) {
    ZQUser u;
    // The refusal names the method and carries "loggedonuser" in token 1, and the registration
    // stays empty.
    const ZQRC refused = ZQUser::setLoggedOnUser(&u);
    EXPECT_EQ(refused, qmd::kNotStored);
    EXPECT_EQ(refused.GetMethodName(), ZQSTRING("ZQUser::setLoggedOnUser"));
    EXPECT_EQ(refused.token(1), ZQSTRING("loggedonuser"));
    EXPECT_EQ(ZQUser::getLoggedOnUser(), nullptr);
    EXPECT_EQ(u.isLoggedOnUser(), 0);
    ZQRC rc;
    // The answer 0 alone would look like a missing right, so the code has to say that the user
    // isn't stored.
    EXPECT_EQ(u.canUserAccessFunction("UFOperations", rc), 0);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(u.update(), qmd::kNotStored);
    // Logging off with null succeeds even when nobody is logged on.
    EXPECT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
}

TEST(ZQUserRecord, ListNextWithoutAListingChangesNothing) {
    ZQUser u;
    ASSERT_EQ(u.setUserid("kept"), 0);
    // Both forms of next are refused before they touch the object, so the log-on id set in memory
    // is still there afterwards.
    EXPECT_EQ(u.listNext(), qmd::kNoListing);
    EXPECT_EQ(u.listNextUnEncrypted(), qmd::kNoListing);
    EXPECT_EQ(u.getUserid(), ZQSTRING("kept"));
}

}  // namespace
