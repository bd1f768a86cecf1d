// The natives of kvt_zq_qmd.QMDSecurityGroup: a group's life cycle, its
// listings (the receiver is the cursor), its members (relation rows written
// at once), the two usage checks with their answer in a boolean array, and
// borrowed wrappers of its five collections.
#include "BVSecurity.h"
#include "BusinessView.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDSecurityGroup.h"

namespace {

using SG = SecurityGroup;

// listFirstAccess is overloaded, so its bare address is ambiguous as a template argument. The cast
// picks the version with one resource, and the constant gives that choice a name; accessOfPair
// does the same for the version with two.
constexpr auto accessOfTarget = static_cast<ZQRC (SG::*)(InformationResource*)>(&SG::listFirstAccess);
constexpr auto accessOfPair =
    static_cast<ZQRC (SG::*)(InformationResource*, InformationResource*)>(&SG::listFirstAccess);
// The library reads only the id of its DIRBase: the argument must be a subject.
constexpr auto accessInSubject = [](SG& group, Subject* subject, InformationResource* target) {
    // The lambda declares its first parameter as Subject*, which narrows what the Java argument is
    // treated as, and the conversion to the base type happens in this call. Naming the member
    // directly would lose that narrowing.
    return group.listFirstAccess2(subject, target);
};

}  // namespace

extern "C" {

// Sets up the native group that the instance methods below work on. It must name the same type as
// peerFinalize.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<SG>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<SG>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<SG, &SG::create>(env, self, isNew);
}
// Writes the state the native group holds when it is called. The add and remove calls for members
// do not wait for it, since they write their relation rows themselves.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<SG, &SG::update>(env, self);
}
// The group is read into the receiver and only a return code is handed back. Because the receiver
// is also the cursor of the listings, use a separate object to look up a group while a listing is
// still running.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<SG, &SG::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<SG, &SG::retrieveId>(env, self, id);
}
// Needs no name or id from the caller; the library finds the group by itself and fills the
// receiver.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_retrieveDefault(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<SG, &SG::retrieveDefault>(env, self);
}
// The only static native of this class: it works from the id alone and leaves Java objects that
// still describe the group unchanged. The flag is passed on unaltered.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                      jboolean withRelations) {
    return qmdjni::zqrc<SG, &SG::destroyId>(env, cls, id, withRelations);
}
// Despite the question in its name it returns a return code object, not a boolean, so the caller
// must read the answer from that code. isValid, by contrast, gives a plain jboolean.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<SG, &SG::isInUse>(env, self);
}

// Listings. A null object reaches the library, which answers 3106.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<SG, &SG::listFirst>(env, self);
}
// Moves the receiver on to the next group, overwriting the one it held. A caller who wants to keep
// a group has to take its values before this call. Starting another listFirst on the same object
// gives up the current listing, so nested listings need one object each.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<SG, &SG::listNext>(env, self);
}
// Takes no user at all, while listFirstByUserId is told which user by id.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstByUser(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<SG, &SG::listFirstByUser>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstByUserId(JNIEnv* env, jobject self,
                                                                              jobject userId) {
    return qmdjni::zqrc<SG, &SG::listFirstByUserId>(env, self, userId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstBySubject(JNIEnv* env, jobject self,
                                                                               jobject subjectId) {
    return qmdjni::zqrc<SG, &SG::listFirstBySubject>(env, self, subjectId);
}
// An id is expected here, not a process object, and the same holds for the user, subject and
// target id listings around it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstByProcess(JNIEnv* env, jobject self,
                                                                               jobject processId) {
    return qmdjni::zqrc<SG, &SG::listFirstByProcess>(env, self, processId);
}
// This one takes the step object instead of an id, hence the nullable wrapper that the id listings
// do not use.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstByNotificationBV(JNIEnv* env, jobject self,
                                                                                      jobject step) {
    return qmdjni::zqrc<SG, &SG::listFirstByNotificationBV>(env, self, qmdjni::nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstTargetIRAlpha(JNIEnv* env, jobject self,
                                                                                   jobject targetId) {
    return qmdjni::zqrc<SG, &SG::listFirstTargetIRAlpha>(env, self, targetId);
}
// The Java method is overloaded, so JNI requires the long symbol: two underscores, then the
// argument types, with _2 standing for the semicolon that ends a class name. The short form would
// not tell the two overloads apart.
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstAccess__Lkvt_1zq_1qmd_QMDInformationResource_2(JNIEnv* env,
                                                                                          jobject self,
                                                                                          jobject target) {
    return qmdjni::zqrc<SG, accessOfTarget>(env, self, qmdjni::nullable(target));
}
// The resource type appears twice in the symbol, once for each argument. The order is target first
// and then source; both have the same type, so swapping them would compile and quietly ask a
// different question.
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstAccess__Lkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject target, jobject source) {
    return qmdjni::zqrc<SG, accessOfPair>(env, self, qmdjni::nullable(target), qmdjni::nullable(source));
}
// The subject comes first and the target second, matching the parameter order of accessInSubject.
// The Java name is not overloaded, so the short symbol is enough.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstAccess2(JNIEnv* env, jobject self,
                                                                             jobject subject, jobject target) {
    return qmdjni::zqrc<SG, accessInSubject>(env, self, qmdjni::nullable(subject), qmdjni::nullable(target));
}
// Asks by source alone, the counterpart of the listFirstAccess version that asks by target alone.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_listFirstAccessSrc(JNIEnv* env, jobject self,
                                                                               jobject source) {
    return qmdjni::zqrc<SG, &SG::listFirstAccessSrc>(env, self, qmdjni::nullable(source));
}

// Members: a null one reaches the library, which answers 3104.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_addUser(JNIEnv* env, jobject self, jobject user) {
    return qmdjni::zqrc<SG, &SG::addUser>(env, self, qmdjni::nullable(user));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_removeUser(JNIEnv* env, jobject self, jobject user) {
    return qmdjni::zqrc<SG, &SG::removeUser>(env, self, qmdjni::nullable(user));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_addUserFunction(JNIEnv* env, jobject self,
                                                                            jobject function) {
    return qmdjni::zqrc<SG, &SG::addUserFunction>(env, self, qmdjni::nullable(function));
}
// Undoes what addUserFunction does and also takes effect at once. The function is named by its
// object, not by an id.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_removeUserFunction(JNIEnv* env, jobject self,
                                                                               jobject function) {
    return qmdjni::zqrc<SG, &SG::removeUserFunction>(env, self, qmdjni::nullable(function));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_addSourceIR(JNIEnv* env, jobject self, jobject source) {
    return qmdjni::zqrc<SG, &SG::addSourceIR>(env, self, qmdjni::nullable(source));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_removeSourceIR(JNIEnv* env, jobject self,
                                                                           jobject source) {
    return qmdjni::zqrc<SG, &SG::removeSourceIR>(env, self, qmdjni::nullable(source));
}
// Unlike addSourceIR, this takes a flag besides the resource. It reaches the library as given, so
// the choice belongs to the Java caller, who has to make it on every call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_addTargetIR(JNIEnv* env, jobject self, jobject target,
                                                                        jboolean bypassBVScreate) {
    return qmdjni::zqrc<SG, &SG::addTargetIR>(env, self, qmdjni::nullable(target), bypassBVScreate);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_removeTargetIR(JNIEnv* env, jobject self,
                                                                           jobject target) {
    return qmdjni::zqrc<SG, &SG::removeTargetIR>(env, self, qmdjni::nullable(target));
}

// answer[0] is written in every call, also a failed or refused one: true
// only for the library's 1.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_checkBVUpdate(JNIEnv* env, jobject self, jobject target,
                                                                          jbooleanArray answer) {
    // The return code says whether the check ran and answer[0] says what it found. A library
    // answer of 1 gives true; 0 or 2 gives false. Since a failed call also leaves false there,
    // read the code first, or a failure looks like a plain "no".
    return qmdjni::zqrc<SG, &SG::checkBVUpdate>(env, self, qmdjni::nullable(target), answer);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_checkSGSourceUse(JNIEnv* env, jobject self,
                                                                             jobject source, jbooleanArray answer) {
    // Uses the same two-part answer as checkBVUpdate, but asks about a source. If one array is
    // shared by both checks, the second call overwrites the first result.
    return qmdjni::zqrc<SG, &SG::checkSGSourceUse>(env, self, qmdjni::nullable(source), answer);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_setContact(JNIEnv* env, jobject self, jstring contact) {
    return qmdjni::zqrc<SG, &SG::setContact>(env, self, contact);
}
// Sets the flag that getZQdefault reads. The setter reports through a return code and the getter
// returns the bare boolean.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_setZQdefault(JNIEnv* env, jobject self,
                                                                         jboolean isDefault) {
    return qmdjni::zqrc<SG, &SG::setZQdefault>(env, self, isDefault);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<SG, &SG::getContact>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_getZQdefault(JNIEnv* env, jobject self) {
    return qmdjni::value<SG, &SG::getZQdefault>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<SG, &SG::isValid>(env, self);
}

// Borrowed wrappers of the group's collections: finalising one frees nothing.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_getBVSecurityList(JNIEnv* env, jobject self) {
    return qmdjni::relations<SG, &SG::getBVSecurityList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_getUserList(JNIEnv* env, jobject self) {
    return qmdjni::relations<SG, &SG::getUserList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_getSourceIRList(JNIEnv* env, jobject self) {
    return qmdjni::relations<SG, &SG::getSourceIRList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_getTargetIRList(JNIEnv* env, jobject self) {
    return qmdjni::relations<SG, &SG::getTargetIRList>(env, self);
}
// Follows the same borrowing rule as the four collections above. The relations helper takes no rc
// argument, so there is no separate report of an error here.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSecurityGroup_getUserFunctionList(JNIEnv* env, jobject self) {
    return qmdjni::relations<SG, &SG::getUserFunctionList>(env, self);
}

}  // extern "C"
