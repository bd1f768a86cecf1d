// The natives of kvt_zq_qmd.QMDUser: a warehouse user's life cycle, its
// listings, the pieces of a log-on (the read by user id, the password check,
// the lock-out, the process's logged-on user, the right to a user function)
// and the lists of its groups and of the sources and targets they give.
// Passwords pass through SecretText (every copy wiped) and into no trace
// line or record; the library keeps only a one-way verifier of a stored
// password, so no native hands a stored password back.
#include "BusinessView.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDUser.h"
#include "pointerlists.h"

namespace {

constexpr auto setPassword = [](ZQUser& user, const qmdjni::SecretText& password) {
    return user.setPassword(password.text());
};
constexpr auto verifyPassword = [](ZQUser& user, const qmdjni::SecretText& password) {
    return user.verifyPassword(password.text());
};

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUser_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<ZQUser>(env, self);
}
// A user that is the logged-on user logs off as it goes (~ZQUser).
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUser_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<ZQUser>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<ZQUser, &ZQUser::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<ZQUser, &ZQUser::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_retrieveByUserID(JNIEnv* env, jobject self, jstring userId) {
    return qmdjni::zqrc<ZQUser, &ZQUser::retrieveByUserID>(env, self, userId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<ZQUser, &ZQUser::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_retrieveDefault(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::retrieveDefault>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                             jboolean withRelations) {
    return qmdjni::zqrc<ZQUser, &ZQUser::destroyId>(env, cls, id, withRelations);
}

// Listings: the receiver is the cursor.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::listNext>(env, self);
}
// A null group or step reaches the library, which answers 3106.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_listFirstBySecurityGroup(JNIEnv* env, jobject self,
                                                                            jobject group) {
    return qmdjni::zqrc<ZQUser, &ZQUser::listFirstBySecurityGroup>(env, self, qmdjni::nullable(group));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_listFirstByNotificationBV(JNIEnv* env, jobject self,
                                                                             jobject step) {
    return qmdjni::zqrc<ZQUser, &ZQUser::listFirstByNotificationBV>(env, self, qmdjni::nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_listFirstUnEncrypted(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::listFirstUnEncrypted>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_listNextUnEncrypted(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::listNextUnEncrypted>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_listFirstEncryptedNonBinary(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::listFirstEncryptedNonBinary>(env, self);
}

// The lock-out indicator of the native object; update stores it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_lockOut(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::lockOut>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_unLock(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ZQUser, &ZQUser::unLock>(env, self);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_setUserid(JNIEnv* env, jobject self, jstring userid) {
    return qmdjni::zqrc<ZQUser, &ZQUser::setUserid>(env, self, userid);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_setPassword(JNIEnv* env, jobject self, jstring password) {
    return qmdjni::zqrc<ZQUser, setPassword>(env, self, password);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_setEmailAddress(JNIEnv* env, jobject self, jstring address) {
    return qmdjni::zqrc<ZQUser, &ZQUser::setEmailAddress>(env, self, address);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_setMailServer(JNIEnv* env, jobject self, jstring server) {
    return qmdjni::zqrc<ZQUser, &ZQUser::setMailServer>(env, self, server);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_setContact(JNIEnv* env, jobject self, jstring contact) {
    return qmdjni::zqrc<ZQUser, &ZQUser::setContact>(env, self, contact);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_setZQdefault(JNIEnv* env, jobject self, jboolean isDefault) {
    return qmdjni::zqrc<ZQUser, &ZQUser::setZQdefault>(env, self, isDefault);
}

// The process's logged-on user: 3104 for a user never stored or read, the
// one before then stays. The argument's wrapper stays the owner: the GUI
// keeps it alive while the user is logged on, and its peerFinalize logs the
// user off, so getLoggedOnUser never answers with a freed object.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_setLoggedOnUser(JNIEnv* env, jclass cls, jobject user) {
    return qmdjni::zqrc<ZQUser, &ZQUser::setLoggedOnUser>(env, cls, user);
}
// A borrowed wrapper ("flags" 0): its peerFinalize frees nothing.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_getLoggedOnUser(JNIEnv* env, jclass cls) {
    return qmdjni::borrowed<ZQUser, &ZQUser::getLoggedOnUser>(env, cls);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUser_isLoggedOnUser(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQUser, &ZQUser::isLoggedOnUser>(env, self);
}
// The library's comparison: exactly the length and the units of the
// password, in constant time against a stored verifier.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUser_verifyPassword(JNIEnv* env, jobject self, jstring password) {
    return qmdjni::value<ZQUser, verifyPassword>(env, self, password);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUser_canUserAccessFunction(JNIEnv* env, jobject self,
                                                                          jstring functionName, jobject rc) {
    return qmdjni::value<ZQUser, &ZQUser::canUserAccessFunction>(env, self, functionName, rc);
}

// The three texts end at their first zero unit; the contact is whole.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUser_getUserid(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQUser, &ZQUser::getUserid, qmdjni::Cut::AtZero>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUser_getEmailAddress(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQUser, &ZQUser::getEmailAddress, qmdjni::Cut::AtZero>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUser_getMailServer(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQUser, &ZQUser::getMailServer, qmdjni::Cut::AtZero>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUser_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQUser, &ZQUser::getContact>(env, self);
}
// What the object holds of the older password column: only the password
// migration's listings load one.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUser_getOldPassword(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQUser, &ZQUser::getOldPassword>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUser_getZQdefault(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQUser, &ZQUser::getZQdefault>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUser_isLocked(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQUser, &ZQUser::getLockOutInd>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUser_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQUser, &ZQUser::isValid>(env, self);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_getMailServerList(JNIEnv* env, jclass cls, jobject rc) {
    return qmdjni::texts<ZQUser, &ZQUser::getMailServerList>(env, cls, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_getSecurityGroupList(JNIEnv* env, jobject self) {
    return qmdjni::relations<ZQUser, &ZQUser::getSecurityGroupList>(env, self);
}
// The user's own lists, rebuilt by each call over the objects of its groups'
// collections: a wrapper stays usable until those collections reload.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_getSourceIRLoggedOnList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::pointers<ZQUser, &ZQUser::getSourceIRLoggedOnList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUser_getTargetIRLoggedOnList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::pointers<ZQUser, &ZQUser::getTargetIRLoggedOnList>(env, self, rc);
}

}  // extern "C"
