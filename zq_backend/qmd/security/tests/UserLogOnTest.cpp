// The log-on: the look-up by log-on id, the logged-on user and what it
// changes (updated_by, its lifetime), lock-out reaching the table only
// through update, the rights check through two groups, and the sync_
// forms answering as the plain ones and calling nothing without the lock.
#include <gtest/gtest.h>

#include "failingmutex.h"
#include "usertesting.h"

namespace {

using sectest::idOf;
using sectest::text;

class UserLogOn : public usertest::UserDatabase {
protected:
    // Runs body with DIRBase::semaphore refusing every acquire.
    template <class Body>
    void withoutLock(Body body) {
        // The factory's failing flag is raised only after the semaphore has been made.
        zqtest::FailingMutexFactory factory;
        ZQabsMutexSemaphore* failing = factory.CreateMutexSemaphore(ZQSTRING());
        factory.failing = true;
        // The swap parks the real semaphore in the local pointer. The second swap puts it back
        // before the delete, so the delete takes the failing one and DIRBase::semaphore never
        // points to a deleted object. The body has to return normally for this; a fatal assertion
        // inside the lambda would only leave the lambda, so the swap back would still run.
        std::swap(DIRBase::semaphore, failing);
        body();
        std::swap(DIRBase::semaphore, failing);
        delete failing;
    }
};

TEST_F(UserLogOn, TheLookUpByUserIdIsExact) {
    ZQUser fresh;
    EXPECT_EQ(fresh.retrieveByUserID("anna"), qmd::kNotFound) << "empty table";
    EXPECT_EQ(fresh.isValid(), 0);
    auto anna = user("anna");
    ZQUser u;
    ASSERT_EQ(u.retrieveByUserID("anna"), 0);
    EXPECT_EQ(idOf(u), idOf(*anna));
    EXPECT_EQ(u.isValid(), 1);
    // Each text is a near miss of its own kind: other case, a trailing blank that a padded
    // comparison would ignore, a prefix, and a wildcard that a LIKE would match. A miss also makes
    // the object invalid, although it was loaded before.
    for (const char* other : {"Anna", "anna ", "ann", "ann%", "ANNA"}) {
        EXPECT_EQ(u.retrieveByUserID(other), qmd::kNotFound) << other;
        EXPECT_EQ(u.isValid(), 0) << other;
    }
}

TEST_F(UserLogOn, TheFirstUserByObjectIdWinsAmongRowsSharingAnId) {
    // The row with the higher id is written first, so taking the first row inserted would give
    // 0000000007. The expected 0000000003 shows that the object id decides.
    writeUser({.id = "0000000007", .userid = "twin"});
    writeUser({.id = "0000000003", .userid = "twin"});
    ZQUser u;
    ASSERT_EQ(u.retrieveByUserID("twin"), 0);
    EXPECT_EQ(idOf(u), "0000000003");
}

TEST_F(UserLogOn, TheLoggedOnUserSignsEveryStoreAndEndsWithItsObject) {
    auto anna = user("anna");
    EXPECT_EQ(anna->isLoggedOnUser(), 0) << "nobody logged on";
    {
        // The inner block ends the life of session before the checks that follow it, so they see
        // what its destructor leaves behind.
        ZQUser session;
        ASSERT_EQ(session.retrieveByUserID("anna"), 0);
        logOn(session);
        EXPECT_EQ(ZQUser::getLoggedOnUser(), &session);
        // anna and session are two objects for one row; the comparison goes by object id and not
        // by address.
        EXPECT_EQ(anna->isLoggedOnUser(), 1) << "the same object id";
        auto g = group("signed");
        // Only the first four characters are compared, the length of "anna"; what follows them in
        // updated_by is left open.
        EXPECT_EQ(text(g->getUpdatedBy()).substr(0, 4), "anna");
        // This object was never loaded or stored, so it is refused, and the refusal must not
        // disturb the session already registered.
        ZQUser refused;
        EXPECT_EQ(ZQUser::setLoggedOnUser(&refused), qmd::kNotStored);
        EXPECT_EQ(ZQUser::getLoggedOnUser(), &session) << "stays as it was";
    }
    EXPECT_EQ(ZQUser::getLoggedOnUser(), nullptr) << "no dangling registration";
    EXPECT_EQ(anna->isLoggedOnUser(), 0);
    ZQUser again;
    ASSERT_EQ(again.retrieveByUserID("anna"), 0);
    logOn(again);
    EXPECT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    EXPECT_EQ(ZQUser::getLoggedOnUser(), nullptr) << "null logs off";
}

TEST_F(UserLogOn, LockOutReachesTheTableOnlyThroughUpdate) {
    auto anna = user("anna");
    // lockOut sets the indicator in this object only, so the load into fresh still finds 0. After
    // anna's update the same load finds 1.
    ASSERT_EQ(anna->lockOut(), 0);
    ZQUser fresh;
    ASSERT_EQ(fresh.retrieveByUserID("anna"), 0);
    EXPECT_EQ(fresh.getLockOutInd(), 0);
    ASSERT_EQ(anna->update(), 0);
    ASSERT_EQ(fresh.retrieveByUserID("anna"), 0);
    EXPECT_EQ(fresh.getLockOutInd(), 1);
    // fresh was read again after anna's update, so its own update starts from the current row.
    ASSERT_EQ(fresh.unLock(), 0);
    ASSERT_EQ(fresh.update(), 0);
    EXPECT_EQ(userNumber("lockOutInd", "anna"), 0);
}

TEST_F(UserLogOn, RightsComeThroughAnyOfTheUsersGroups) {
    auto op = user("op");
    auto plain = user("plain");
    auto loner = user("loner");
    auto viewers = group("viewers");
    auto operators = group("operators");
    auto view = function("UFView");
    auto operations = function("UFOperations");
    // op belongs to both groups, plain to viewers only and loner to none. Each function hangs on
    // one group, so op reaches UFView through viewers and UFOperations through operators; a check
    // that stopped at one group would deny one of them.
    relate("User_TO_SecGr_Rel", idOf(*op), idOf(*viewers));
    relate("User_TO_SecGr_Rel", idOf(*op), idOf(*operators));
    relate("User_TO_SecGr_Rel", idOf(*plain), idOf(*viewers));
    relate("UserFun_TO_SecGr_Rel", idOf(*view), idOf(*viewers));
    relate("UserFun_TO_SecGr_Rel", idOf(*operations), idOf(*operators));
    struct Case {
        ZQUser* user;
        const char* function;
        int answer;
    };
    const Case cases[] = {
        {op.get(), "UFOperations", 1}, {op.get(), "UFView", 1},
        {op.get(), "UFOperations ", 0}, {op.get(), "ufoperations", 0},
        {plain.get(), "UFView", 1},     {plain.get(), "UFOperations", 0},
        {loner.get(), "UFView", 0},
    };
    for (const Case& c : cases) {
        // Both codes start as a failure, so the 0 found afterwards must have been set by the call.
        // A refused right is an answer of 0 with a code of 0, not an error.
        ZQRC rc = qmd::kNotFound;
        ZQRC syncRc = qmd::kNotFound;
        EXPECT_EQ(c.user->canUserAccessFunction(c.function, rc), c.answer)
            << text(c.user->getUserid()) << " " << c.function;
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(c.user->sync_canUserAccessFunction(c.function, syncRc), c.answer);
        EXPECT_EQ(syncRc, 0);
    }
}

TEST_F(UserLogOn, TheSyncFormsAnswerAsThePlainOnes) {
    ZQUser created;
    ASSERT_EQ(created.setUserid("anna"), 0);
    ASSERT_EQ(created.setPassword("Geheim1"), 0);
    ASSERT_EQ(created.create(1), 0);
    ZQUser u;
    ASSERT_EQ(u.sync_retrieveByUserID("anna"), 0);
    EXPECT_EQ(idOf(u), idOf(created));
    EXPECT_EQ(u.sync_verifyPassword("Geheim1"), 1);
    EXPECT_EQ(u.sync_verifyPassword("geheim1"), 0);
    EXPECT_EQ(u.sync_retrieveByUserID("nobody"), qmd::kNotFound);
    EXPECT_EQ(u.isValid(), 0);
    // For a user without a row the answer is also 0, and only the code kNotStored tells this from
    // a right that was looked up and denied.
    ZQUser unstored;
    ZQRC rc;
    EXPECT_EQ(unstored.sync_canUserAccessFunction("UFOperations", rc), 0);
    EXPECT_EQ(rc, qmd::kNotStored);
}

TEST_F(UserLogOn, WithoutTheLockTheWrappersCallNothing) {
    auto anna = user("anna");
    auto operators = group("operators");
    auto operations = function("UFOperations");
    // These links give anna the right, so the 0 answered inside withoutLock can only come from the
    // refused lock. The same call after it answers 1.
    relate("User_TO_SecGr_Rel", idOf(*anna), idOf(*operators));
    relate("UserFun_TO_SecGr_Rel", idOf(*operations), idOf(*operators));
    ZQUser unread;
    ZQRC retrieved, rights;
    // The start value -1 is neither answer, so the 0 checked below shows that the wrapper did set
    // a result.
    int answer = -1;
    withoutLock([&] {
        retrieved = unread.sync_retrieveByUserID("anna");
        answer = anna->sync_canUserAccessFunction("UFOperations", rights);
    });
    EXPECT_NE(retrieved, 0);
    EXPECT_EQ(text(retrieved.GetComment()), "ZQUser::sync_retrieveByUserID - Acquire");
    EXPECT_EQ(unread.isValid(), 0) << "nothing was read";
    EXPECT_EQ(answer, 0);
    EXPECT_NE(rights, 0);
    EXPECT_EQ(text(rights.GetComment()), "ZQUser::sync_canUserAccessFunction - Acquire");
    ZQRC rc;
    EXPECT_EQ(anna->sync_canUserAccessFunction("UFOperations", rc), 1) << "with the lock";
}

}  // namespace
