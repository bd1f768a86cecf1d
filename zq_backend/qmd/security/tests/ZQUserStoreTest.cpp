// Storing and loading users: the round trip of every field, the user-id
// rules of create and update, the optimistic update, the loads by name, by
// default and by id, and destroyId's rules.
#include <gtest/gtest.h>

#include "usertesting.h"

namespace {

using sectest::idOf;
using sectest::text;

class ZQUserStore : public usertest::UserDatabase {};

TEST_F(ZQUserStore, EveryFieldSurvivesTheRoundTrip) {
    ZQUser u;
    ASSERT_EQ(u.setName("Anna"), 0);
    ASSERT_EQ(u.setUserid("anna"), 0);
    ASSERT_EQ(u.setEmailAddress("anna@example.org"), 0);
    ASSERT_EQ(u.setMailServer("mail.example.org"), 0);
    ASSERT_EQ(u.setContact("room 7"), 0);
    ASSERT_EQ(u.setZQdefault(1), 0);
    ASSERT_EQ(u.lockOut(), 0);
    ASSERT_EQ(u.create(1), 0);
    EXPECT_EQ(u.isValid(), 1);
    ZQUser byName, byDefault, byId;
    ASSERT_EQ(byName.retrieve("Anna"), 0);
    ASSERT_EQ(byDefault.retrieveDefault(), 0);
    DIRId id = u.getDIRId();
    ASSERT_EQ(byId.retrieveId(id), 0);
    for (ZQUser* loaded : {&byName, &byDefault, &byId}) {
        EXPECT_EQ(idOf(*loaded), idOf(u));
        EXPECT_EQ(text(loaded->getUserid()), "anna");
        EXPECT_EQ(text(loaded->getEmailAddress()), "anna@example.org");
        EXPECT_EQ(text(loaded->getMailServer()), "mail.example.org");
        EXPECT_EQ(text(loaded->getContact()), "room 7");
        EXPECT_EQ(loaded->getZQdefault(), 1);
        EXPECT_EQ(loaded->getLockOutInd(), 1);
        EXPECT_EQ(loaded->isValid(), 1);
    }
}

TEST_F(ZQUserStore, AUserIdBelongsToOneUser) {
    auto anna = user("anna");
    ZQUser second;
    ASSERT_EQ(second.setName("second"), 0);
    ASSERT_EQ(second.setUserid("anna"), 0);
    const ZQRC taken = second.create(1);
    EXPECT_EQ(taken, qmd::kUseridTaken);
    EXPECT_EQ(taken.GetMethodName(), ZQSTRING("ZQUser::create"));
    EXPECT_EQ(taken.token(1), ZQSTRING("second"));
    EXPECT_EQ(second.isValid(), 0);
    EXPECT_EQ(userRows(), 1);
    // The same id in another case is another id.
    ASSERT_EQ(second.setUserid("Anna"), 0);
    ASSERT_EQ(second.create(1), 0);
    EXPECT_EQ(anna->update(), 0) << "its own id";
    ASSERT_EQ(second.setUserid("anna"), 0);
    const ZQRC other = second.update();
    EXPECT_EQ(other, qmd::kDuplicateName);
    EXPECT_EQ(other.GetMethodName(), ZQSTRING("ZQUser::update"));
}

TEST_F(ZQUserStore, AFailedInsertLeavesTheUserUnstored) {
    // Both keep the object's id (isnew 0): the second insert meets the first row's id.
    ZQUser first, second;
    ASSERT_EQ(first.setUserid("first"), 0);
    ASSERT_EQ(first.create(0), 0);
    ASSERT_EQ(second.setName("second"), 0);
    ASSERT_EQ(second.setUserid("second"), 0);
    const ZQRC duplicate = second.create(0);
    EXPECT_EQ(duplicate, qmd::kDuplicateName);
    EXPECT_EQ(duplicate.GetMethodName(), ZQSTRING("ZQUser::create"));
    EXPECT_EQ(second.isValid(), 0);
    const ZQRC notStored = second.update();
    EXPECT_EQ(notStored, qmd::kNotStored);
    EXPECT_EQ(notStored.GetMethodName(), ZQSTRING("ZQUSER::update"));
    EXPECT_EQ(notStored.token(1), ZQSTRING("second"));
}

TEST_F(ZQUserStore, AnUpdateAfterAnotherWriterFails) {
    auto anna = user("anna");
    ZQUser loaded;
    ASSERT_EQ(loaded.retrieveByUserID("anna"), 0);
    ASSERT_EQ(anna->setContact("first"), 0);
    ASSERT_EQ(db.exec("UPDATE " + db.table("ZQUser") + " SET update_ts = '2001-01-01 00:00:00'"), 0);
    EXPECT_EQ(loaded.update(), qmd::kChangedSinceRead);
}

TEST_F(ZQUserStore, LoadsThatFindNothing) {
    ZQUser u;
    const ZQRC byName = u.retrieve("nobody");
    EXPECT_EQ(byName, qmd::kNotFound);
    EXPECT_EQ(byName.token(0), ZQSTRING("ZQUser"));
    EXPECT_EQ(byName.token(1), ZQSTRING("nobody"));
    const ZQRC byDefault = u.retrieveDefault();
    EXPECT_EQ(byDefault, qmd::kNotFound);
    EXPECT_EQ(byDefault.token(0), ZQSTRING());
    DIRId missing{ZQSTRING("0000000099")};
    EXPECT_EQ(u.retrieveId(missing), qmd::kNotFound);
    EXPECT_EQ(u.isValid(), 0);
}

TEST_F(ZQUserStore, DestroyIdNeedsALoggedOnUserOtherThanTheOneDeleted) {
    auto admin = user("admin");
    auto anna = user("anna");
    auto g = group("readers");
    relate("User_TO_SecGr_Rel", idOf(*anna), idOf(*g));
    DIRId annaId = anna->getDIRId();
    EXPECT_EQ(ZQUser::destroyId(annaId, 1), qmd::kNoLoggedOnUser);
    logOn(*admin);
    DIRId adminId = admin->getDIRId();
    EXPECT_EQ(ZQUser::destroyId(adminId, 1), qmd::kDestroyLoggedOnUser);
    DIRId unknown{ZQSTRING("0000000099")};
    const ZQRC missing = ZQUser::destroyId(unknown, 1);
    EXPECT_EQ(missing, qmd::kNotFound);
    EXPECT_NE(text(missing.GetComment()).find("ZQUser::destroyId"), std::string::npos);
    ASSERT_EQ(ZQUser::destroyId(annaId, 1), 0);
    EXPECT_EQ(rowsWithId("ZQUser", idOf(*anna)), 0);
    EXPECT_EQ(rows("User_TO_SecGr_Rel"), 0);
}

TEST_F(ZQUserStore, DestroyIdWithoutRelationsKeepsThem) {
    auto admin = user("admin");
    auto anna = user("anna");
    auto g = group("readers");
    relate("User_TO_SecGr_Rel", idOf(*anna), idOf(*g));
    logOn(*admin);
    DIRId annaId = anna->getDIRId();
    ASSERT_EQ(ZQUser::destroyId(annaId, 0), 0);
    EXPECT_EQ(rowsWithId("ZQUser", idOf(*anna)), 0);
    EXPECT_EQ(rows("User_TO_SecGr_Rel"), 1);
}

}  // namespace
