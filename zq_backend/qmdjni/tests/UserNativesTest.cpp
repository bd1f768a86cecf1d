// The natives of kvt_zq_qmd.QMDUser in the real virtual machine beside a
// control database, on two users, a group and two sources: the password
// check, the lock-out held in the object until update, the process's
// logged-on user (refused for a user never stored, borrowed, gone with its
// owner), the texts cut at a zero unit, the lists of groups, sources,
// targets and mail servers, the right to a user function, passwords in no
// trace line at level 5, and the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NativeSweep.h"
#include "ZQUser.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDInformationResource.h"
#include "kvt_zq_qmd_QMDSecurityGroup.h"
#include "kvt_zq_qmd_QMDUser.h"
#include "kvt_zq_qmd_QMDUserFunction.h"
#include "qmdfailure.h"
#include "qmdjni.h"
#include "qmdtrace.h"

#define USER(name) Java_kvt_1zq_1qmd_QMDUser_##name
#define GROUP(name) Java_kvt_1zq_1qmd_QMDSecurityGroup_##name

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr const char* kPassword = "Pw7qSecret";

class QmdjniUser : public qmdjnitest::StepNativesTest {
protected:
    void TearDown() override {
        (void)ZQUser::setLoggedOnUser(nullptr);
        for (jobject o : made_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        StepNativesTest::TearDown();
    }
    jobject kept(jobject o) {
        made_.push_back(o);
        return o;
    }
    jclass userClass() { return findClass("kvt_zq_qmd/QMDUser"); }
    jobject newUser() { return kept(owner("kvt_zq_qmd/QMDUser", &USER(peerInitialize))); }
    // A user stored through the natives, with its log-on id, password and mail server.
    jobject storedUser(const char* name, const char* userid, const char* mailServer = "") {
        jobject u = newUser();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, u, jstr(name))), 0);
        EXPECT_EQ(resultCode(USER(setUserid)(jenv, u, jstr(userid))), 0);
        EXPECT_EQ(resultCode(USER(setPassword)(jenv, u, jstr(kPassword))), 0);
        EXPECT_EQ(resultCode(USER(setMailServer)(jenv, u, jstr(mailServer))), 0);
        EXPECT_EQ(resultCode(USER(create)(jenv, u, JNI_TRUE)), 0) << name;
        return u;
    }
    // A new wrapper that read the user of the log-on id from the control database.
    jobject readUser(const char* userid) {
        jobject u = newUser();
        EXPECT_EQ(resultCode(USER(retrieveByUserID)(jenv, u, jstr(userid))), 0) << userid;
        return u;
    }
    jobject storedSource(const char* name, bool target) {
        jobject s = kept(
            owner("kvt_zq_qmd/QMDInformationResource", &Java_kvt_1zq_1qmd_QMDInformationResource_peerInitialize));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setName(jenv, s, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setDbType(jenv, s, IR_DBTYPE_KVT_FAMILY)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setSubdbType(jenv, s, IR_SDBTYPE_NQW)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setisWarehouse(jenv, s, target)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_create(jenv, s, JNI_TRUE)), 0) << name;
        return s;
    }
    // Two users, of whom only the first is in the group; the group reads
    // the source S1, writes the target T1 and holds the right "UFOperations".
    void makeFixture() {
        one = storedUser("ZQJNI one", "zqjni_one", "mail.one");
        two = storedUser("ZQJNI two", "zqjni_two", "mail.two");
        s1 = storedSource("ZQJNI S1", false);
        t1 = storedSource("ZQJNI T1", true);
        group = kept(owner("kvt_zq_qmd/QMDSecurityGroup", &GROUP(peerInitialize)));
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, group, jstr("ZQJNI group"))), 0);
        ASSERT_EQ(resultCode(GROUP(create)(jenv, group, JNI_TRUE)), 0);
        jobject right = kept(owner("kvt_zq_qmd/QMDUserFunction", &Java_kvt_1zq_1qmd_QMDUserFunction_peerInitialize));
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, right, jstr("UFOperations"))), 0);
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUserFunction_create(jenv, right, JNI_TRUE)), 0);
        ASSERT_EQ(resultCode(GROUP(addUser)(jenv, group, one)), 0);
        ASSERT_EQ(resultCode(GROUP(addSourceIR)(jenv, group, s1)), 0);
        ASSERT_EQ(resultCode(GROUP(addTargetIR)(jenv, group, t1, JNI_FALSE)), 0);
        ASSERT_EQ(resultCode(GROUP(addUserFunction)(jenv, group, right)), 0);
    }
    std::vector<jint> peersIn(jobject vector) {
        std::vector<jint> out;
        for (jobject e : elements(vector)) {
            EXPECT_EQ(flagsOf(e), 0) << "borrowed";
            out.push_back(peerOf(e));
        }
        return out;
    }

    jobject one = nullptr, two = nullptr, s1 = nullptr, t1 = nullptr, group = nullptr;

private:
    std::vector<jobject> made_;
};

// Exactly the stored password's length and units, on the object that set it
// (the text in clear) and on a copy read back (the stored verifier).
TEST_F(QmdjniUser, VerifyPasswordTakesExactlyThePassword) {
    jobject set = storedUser("ZQJNI verified", "zqjni_verified");
    jobject read = readUser("zqjni_verified");
    const std::string right = kPassword;
    const struct {
        std::string given;
        bool matches;
    } cases[] = {
        {right, true},
        {right + "x", false},
        {right.substr(0, right.size() - 1), false},
        {"", false},
    };
    for (jobject u : {set, read}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.given);
            EXPECT_EQ(USER(verifyPassword)(jenv, u, jstr(c.given)), c.matches ? JNI_TRUE : JNI_FALSE);
        }
    }
    EXPECT_FALSE(USER(verifyPassword)(jenv, read, nullptr)) << "null is the empty text";
    EXPECT_EQ(text(USER(getOldPassword)(jenv, read)), "") << "the library hands no stored password back";
}

TEST_F(QmdjniUser, LockOutStaysInTheObjectUntilUpdate) {
    jobject u = storedUser("ZQJNI locked", "zqjni_locked");
    EXPECT_FALSE(USER(isLocked)(jenv, u));
    ASSERT_EQ(resultCode(USER(lockOut)(jenv, u)), 0);
    EXPECT_TRUE(USER(isLocked)(jenv, u));
    EXPECT_FALSE(USER(isLocked)(jenv, readUser("zqjni_locked"))) << "the stored indicator";
    ASSERT_EQ(resultCode(USER(update)(jenv, u)), 0);
    EXPECT_TRUE(USER(isLocked)(jenv, readUser("zqjni_locked")));
    ASSERT_EQ(resultCode(USER(unLock)(jenv, u)), 0);
    EXPECT_FALSE(USER(isLocked)(jenv, u));
    EXPECT_TRUE(USER(isLocked)(jenv, readUser("zqjni_locked")));
}

// Null before any set; a user never stored is refused and changes nothing;
// the wrapper of the logged-on user is borrowed, and the user goes with the
// wrapper that owns it.
TEST_F(QmdjniUser, LoggedOnUserIsBorrowedAndEndsWithItsOwner) {
    ASSERT_EQ(USER(getLoggedOnUser)(jenv, userClass()), nullptr);
    jobject fresh = newUser();
    EXPECT_EQ(resultCode(USER(setLoggedOnUser)(jenv, userClass(), fresh)), qmd::kNotStored);
    EXPECT_EQ(USER(getLoggedOnUser)(jenv, userClass()), nullptr);

    jobject u = storedUser("ZQJNI logged on", "zqjni_on");
    ASSERT_EQ(resultCode(USER(setLoggedOnUser)(jenv, userClass(), u)), 0);
    EXPECT_EQ(resultCode(USER(setLoggedOnUser)(jenv, userClass(), fresh)), qmd::kNotStored);
    EXPECT_TRUE(USER(isLoggedOnUser)(jenv, u));
    EXPECT_FALSE(USER(isLoggedOnUser)(jenv, fresh));
    jobject borrowed = USER(getLoggedOnUser)(jenv, userClass());
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(flagsOf(borrowed), 0);
    EXPECT_EQ(peerOf(borrowed), peerOf(u));
    EXPECT_EQ(text(USER(getUserid)(jenv, borrowed)), "zqjni_on");
    USER(peerFinalize)(jenv, borrowed);
    EXPECT_EQ(peerOf(borrowed), 0);
    EXPECT_TRUE(USER(isValid)(jenv, u)) << "a borrowed wrapper frees nothing";
    jobject again = USER(getLoggedOnUser)(jenv, userClass());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(peerOf(again), peerOf(u));

    USER(peerFinalize)(jenv, u);  // the GUI finalises the owner
    EXPECT_EQ(USER(getLoggedOnUser)(jenv, userClass()), nullptr);
    EXPECT_EQ(ZQUser::getLoggedOnUser(), nullptr);
    EXPECT_EQ(text(USER(getUserid)(jenv, again)), "") << "its handle went with the user";
    // A wrapper whose user is gone refuses the call before the library runs.
    jobject refused = USER(setLoggedOnUser)(jenv, userClass(), again);
    EXPECT_EQ(codeOf(refused), qmd::kNullObject);
    EXPECT_EQ(commentOf(refused), "invalid native handle");
    EXPECT_FALSE(USER(verifyPassword)(jenv, again, jstr(kPassword)));
    EXPECT_EQ(USER(getLoggedOnUser)(jenv, userClass()), nullptr);
}

// The user id, e-mail address and mail server end at their first zero unit.
// The library refuses a zero unit in the user id, address and contact (3110:
// a driver would end the stored text there), and a Java argument ends at its
// first one; only the mail server takes one, in memory: the logged-on user here.
TEST_F(QmdjniUser, TextsEndAtTheirFirstZeroUnit) {
    ZQUser user;
    ASSERT_EQ(user.setName("ZQJNI zero"), 0);
    ASSERT_EQ(user.setUserid("zqjni_zero"), 0);
    ASSERT_EQ(user.setContact("a contact of\tthe user"), 0);
    ASSERT_EQ(user.create(1), 0);
    const std::u16string withZero(u"ab\0cd", 5);
    EXPECT_EQ(user.setUserid(withZero), qmd::kTooLong);
    EXPECT_EQ(user.setEmailAddress(withZero), qmd::kTooLong);
    EXPECT_EQ(user.setContact(withZero), qmd::kTooLong);
    ASSERT_EQ(user.setMailServer(withZero), 0);
    ASSERT_EQ(ZQUser::setLoggedOnUser(&user), 0);
    jobject u = USER(getLoggedOnUser)(jenv, userClass());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(unitsOf(USER(getMailServer)(jenv, u)), u"ab");
    EXPECT_EQ(unitsOf(USER(getContact)(jenv, u)), u"a contact of\tthe user");
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);

    jobject set = newUser();
    EXPECT_EQ(resultCode(USER(setUserid)(jenv, set, javaString(withZero))), 0);
    EXPECT_EQ(resultCode(USER(setEmailAddress)(jenv, set, javaString(withZero))), 0);
    EXPECT_EQ(unitsOf(USER(getUserid)(jenv, set)), u"ab") << "the argument ends at its zero unit";
    EXPECT_EQ(unitsOf(USER(getEmailAddress)(jenv, set)), u"ab");
}

TEST_F(QmdjniUser, GroupsSourcesTargetsAndRights) {
    makeFixture();
    jobject groups = USER(getSecurityGroupList)(jenv, one);
    EXPECT_THAT(idsIn(groups), ElementsAre(idOf(group)));
    jobject none = USER(getSecurityGroupList)(jenv, two);
    ASSERT_NE(none, nullptr) << "a collection without members is an empty Vector";
    EXPECT_THAT(elements(none), IsEmpty());

    jobject rc = newRc();
    jobject first = USER(getSourceIRLoggedOnList)(jenv, one, rc);
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    EXPECT_THAT(idsIn(first), ElementsAre(idOf(s1)));
    jobject second = USER(getSourceIRLoggedOnList)(jenv, one, rc);
    EXPECT_NE(first, second);
    EXPECT_EQ(peersIn(second), peersIn(first)) << "two Vectors over the same native objects";
    EXPECT_THAT(idsIn(USER(getTargetIRLoggedOnList)(jenv, one, rc)), ElementsAre(idOf(t1)));
    EXPECT_THAT(elements(USER(getSourceIRLoggedOnList)(jenv, two, rc)), IsEmpty());
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    EXPECT_THAT(elements(USER(getSourceIRLoggedOnList)(jenv, newUser(), rc)), IsEmpty());
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);

    for (auto [user, holds] : {std::pair{one, true}, std::pair{two, false}}) {
        jobject asked = newRc();
        EXPECT_EQ(USER(canUserAccessFunction)(jenv, user, jstr("UFOperations"), asked), holds ? JNI_TRUE : JNI_FALSE);
        EXPECT_EQ(codeOf(asked), 0) << recordTexts(asked);
    }
    EXPECT_THAT(textsOf(USER(getMailServerList)(jenv, userClass(), rc)), ElementsAre(u"mail.one", u"mail.two"));
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
}

// The user is the cursor of its listings: the group's members, then all users.
TEST_F(QmdjniUser, ListingsLoadEachUserIntoTheReceiver) {
    makeFixture();
    jobject cursor = newUser();
    ASSERT_EQ(resultCode(USER(listFirstBySecurityGroup)(jenv, cursor, group)), 0);
    EXPECT_EQ(text(USER(getUserid)(jenv, cursor)), "zqjni_one");
    EXPECT_EQ(resultCode(USER(listNext)(jenv, cursor)), qmd::kNotFound);
    EXPECT_EQ(resultCode(USER(listFirstBySecurityGroup)(jenv, cursor, nullptr)), qmd::kNullObject);
    std::vector<std::string> all;
    for (int code = resultCode(USER(listFirst)(jenv, cursor)); code == 0 && all.size() < 5;
         code = resultCode(USER(listNext)(jenv, cursor)))
        all.push_back(text(USER(getUserid)(jenv, cursor)));
    EXPECT_THAT(all, testing::UnorderedElementsAre("zqjni_one", "zqjni_two"));
}

// A user or user function that QMDDIRBase.retrieveIdBase loads is put under
// its own class: a wrapper of its handle serves that class's natives.
TEST_F(QmdjniUser, RetrieveIdBaseGivesAUserItsOwnClass) {
    jobject u = storedUser("ZQJNI by id", "zqjni_by_id");
    jobject f = kept(owner("kvt_zq_qmd/QMDUserFunction", &Java_kvt_1zq_1qmd_QMDUserFunction_peerInitialize));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, f, jstr("ZQJNI by id right"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUserFunction_create(jenv, f, JNI_TRUE)), 0);
    jobject user = retrieve(idOf(u), DIRBase::ZQUserType);
    ASSERT_NE(user, nullptr);
    kept(user);
    EXPECT_EQ(text(USER(getUserid)(jenv, aliasAs("kvt_zq_qmd/QMDUser", user))), "zqjni_by_id");
    jobject right = retrieve(idOf(f), DIRBase::UserFunctionType);
    ASSERT_NE(right, nullptr);
    kept(right);
    jobject groups = Java_kvt_1zq_1qmd_QMDUserFunction_getSecurityGroupList(jenv, aliasAs("kvt_zq_qmd/QMDUserFunction", right));
    ASSERT_NE(groups, nullptr) << "the handle serves QMDUserFunction's natives";
    EXPECT_THAT(elements(groups), IsEmpty());
}

TEST_F(QmdjniUser, PasswordsAreInNoTraceLineAtLevelFive) {
    jclass app = findClass("kvt_zq_qmd/QMDApp");
    setenv("QMDTRACE", "1", 1);
    Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(jenv, app);
    unsetenv("QMDTRACE");
    ASSERT_EQ(getDebugQMD(), 5);
    testing::internal::CaptureStdout();
    jobject u = storedUser("ZQJNI traced", "zqjni_traced");
    jobject read = readUser("zqjni_traced");
    const bool right = USER(verifyPassword)(jenv, read, jstr(kPassword));
    const bool wrong = USER(verifyPassword)(jenv, read, jstr("Pw7qWrong"));
    std::string records = recordTexts(USER(setPassword)(jenv, u, jstr("Pw7qChanged")));
    records += recordTexts(USER(update)(jenv, u));
    (void)USER(getOldPassword)(jenv, read);
    const std::string out = testing::internal::GetCapturedStdout();
    debugQMD = 0;
    setDebugQMD(0);
    EXPECT_TRUE(right);
    EXPECT_FALSE(wrong);
    EXPECT_THAT(out, HasSubstr("qmd: ts=")) << "the trace ran";
    EXPECT_THAT(out, Not(HasSubstr("Pw7q")));
    EXPECT_THAT(records, Not(HasSubstr("Pw7q")));
}

TEST_F(QmdjniUser, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDUser"}), IsEmpty());
}

TEST_F(QmdjniUser, SweepOnAStoredUser) {
    jobject u = storedUser("ZQJNI swept", "zqjni_swept");
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDUser"}, {.copies = {}, .skipped = {}, .receiver = u}), IsEmpty());
}

}  // namespace
