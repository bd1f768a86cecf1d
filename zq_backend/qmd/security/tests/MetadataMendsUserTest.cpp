// A user's password in the older form (encrypted 1) whose cipher bytes
// include bytes of 0x80 and above: read as the column's stored bytes, so
// the user logs on with it before and after the migration stores it. A
// listing given no group or step is refused as every other listing refuses
// it.
#include <gtest/gtest.h>

#include "irtesting.h"
#include "usertesting.h"

namespace {

using MetadataMendsUserPasswords = usertest::UserDatabase;

TEST_F(MetadataMendsUserPasswords, AnOlderPasswordWithHighCipherBytesLogsOnBeforeAndAfterTheMigration) {
    std::string clear;
    const std::string older = irtest::olderFormWithHighBytes(clear);
    writeUser({.id = "0000000001", .userid = "older", .password = "x", .encrypted = 1});
    irtest::storeOldColumn(db, "ZQUser", "password", "user older", older);

    ZQUser loaded;
    ASSERT_EQ(loaded.retrieveByUserID("older"), 0);
    EXPECT_EQ(loaded.getOldPassword(), ZQSTRING(clear));
    EXPECT_EQ(loaded.verifyPassword(ZQSTRING(clear)), 1);

    // The migration's walk: the password set again from the old one, stored.
    ZQUser migrated;
    ASSERT_EQ(migrated.listFirstEncryptedNonBinary(), 0);
    ASSERT_EQ(migrated.getUserid(), ZQSTRING("older"));
    ASSERT_EQ(migrated.setPassword(migrated.getOldPassword()), 0);
    ASSERT_EQ(migrated.update(), 0);
    ZQUser after;
    ASSERT_EQ(after.retrieveByUserID("older"), 0);
    EXPECT_EQ(after.verifyPassword(ZQSTRING(clear)), 1);
    EXPECT_EQ(after.getEncrypted(), ZQUser::OneWayVerifier);
}

using MetadataMendsUserLists = usertest::UserDatabase;

TEST_F(MetadataMendsUserLists, NoGroupOrStepIsRefusedAndTheOpenListingStays) {
    auto one = user("one");
    auto two = user("two");
    ZQUser u;
    ASSERT_EQ(u.listFirst(), 0);
    const std::string first = sectest::text(u.getUserid());
    const struct {
        const char* operation;
        ZQRC rc;
    } refused[] = {{"listFirstBySecurityGroup", u.listFirstBySecurityGroup(nullptr)},
                   {"listFirstByNotificationBV", u.listFirstByNotificationBV(nullptr)}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.operation);
        EXPECT_EQ(r.rc, qmd::kNullObject);
        EXPECT_EQ(sectest::text(r.rc.GetMethodName()), std::string("ZQUser::") + r.operation);
        EXPECT_EQ(sectest::text(r.rc.token(1)), r.operation);
    }
    EXPECT_EQ(sectest::text(u.getUserid()), first);
    ASSERT_EQ(u.listNext(), 0);
    EXPECT_NE(sectest::text(u.getUserid()), first);
}

}  // namespace
