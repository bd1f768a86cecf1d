// The natives of kvt_zq_qmd.QMDBVAlias and QMDBVSecurity: a step's views on
// its target table, and the read, write and delete rights that a security
// group holds on a step (changed in the object; create or update stores them).
#include "BVAlias.h"
#include "BVSecurity.h"
#include "BusinessView.h"
#include "SecurityGroup.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBVAlias.h"
#include "kvt_zq_qmd_QMDBVSecurity.h"

extern "C" {

// QMDBVAlias.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_peerInitialize(JNIEnv* env, jobject self) {
    // Sets up the BVAlias side of the Java object. The other instance natives of QMDBVAlias name
    // the same class, and a change of the native type has to be made in all of them together.
    qmdjni::peerInitialize<BVAlias>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<BVAlias>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<BVAlias, &BVAlias::create>(env, self, isNew);
}
// The receiver slot holds the class, since the Java method is static: the row is chosen by id, and
// a QMDBVAlias object that was loaded from the same row takes no part in the call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                               jboolean destroyRel) {
    return qmdjni::zqrc<BVAlias, &BVAlias::destroyId>(env, cls, id, destroyRel);
}
// Lookup by name, with the text passed on as a jstring. QMDBVSecurity has no such native and can
// be loaded only through retrieveId.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<BVAlias, &BVAlias::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<BVAlias, &BVAlias::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<BVAlias, &BVAlias::update>(env, self);
}
// The step comes back as a borrowed wrapper, so it is not the caller's to free. Its ZQRC is
// reported through rc, because the return value is the object itself.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_getBusinessView(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<BVAlias, &BVAlias::getBusinessView>(env, self, rc);
}
// The same text template serves getters with and without a status; passing rc selects the form
// that reports one. Check rc before using the statement.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_getCreateStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<BVAlias, &BVAlias::getCreateStmt>(env, self, rc);
}
// Companion of getCreateStmt with the same contract: the statement is the return value, and the
// status is in rc.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_getDropStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<BVAlias, &BVAlias::getDropStmt>(env, self, rc);
}
// Java's isValid is answered by the member isStored, so the question put to the library is a
// different one from the isValid members bound for the other classes. Keep the exported name as it
// is, for JNI finds the native by it.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBVAlias_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<BVAlias, &BVAlias::isStored>(env, self);
}

// QMDBVSecurity.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<BVSecurity>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<BVSecurity>(env, self);
}
// The rights, step and group set on the object beforehand are the state that create works from, so
// call the setters and the add natives first.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<BVSecurity, &BVSecurity::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                  jboolean destroyRel) {
    return qmdjni::zqrc<BVSecurity, &BVSecurity::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<BVSecurity, &BVSecurity::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<BVSecurity, &BVSecurity::update>(env, self);
}
// The receiver's copy member runs with other as its argument. The argument is wrapped in nullable,
// so a null is passed on to the member and not settled in this body.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_copy(JNIEnv* env, jobject self, jobject other) {
    return qmdjni::zqrc<BVSecurity, &BVSecurity::copy>(env, self, qmdjni::nullable(other));
}
// Reads back the step as a borrowed object; the security row does not give up ownership. It pairs
// with setBusinessView, which takes the same kind of wrapper.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_getBusinessView(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<BVSecurity, &BVSecurity::getBusinessView>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_getSecurityGroup(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<BVSecurity, &BVSecurity::getSecurityGroup>(env, self, rc);
}
// null: the member gets a null pointer.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_setBusinessView(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<BVSecurity, &BVSecurity::setBusinessView>(env, self, qmdjni::nullable(step));
}
// Follows the null rule of setBusinessView. The returned object carries the ZQRC, so a group that
// the library refuses is noticed only by looking at it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_setSecurityGroup(JNIEnv* env, jobject self,
                                                                         jobject group) {
    return qmdjni::zqrc<BVSecurity, &BVSecurity::setSecurityGroup>(env, self, qmdjni::nullable(group));
}
// The add and remove natives go through call, which hands nothing back, so there is no status to
// check at this point; an error can show up only in the later create or update. To grant a right
// on an existing row, the order is retrieveId, the add native, then update.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_addAESviewAuthority(JNIEnv* env, jobject self) {
    qmdjni::call<BVSecurity, &BVSecurity::addAESviewAuthority>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_addReadAuthority(JNIEnv* env, jobject self) {
    qmdjni::call<BVSecurity, &BVSecurity::addReadAuthority>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_addUpdateAuthority(JNIEnv* env, jobject self) {
    qmdjni::call<BVSecurity, &BVSecurity::addUpdateAuthority>(env, self);
}
// Takes back in the object what the matching add native gave. Without a following update, the
// stored row keeps the right.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_removeAESviewAuthority(JNIEnv* env, jobject self) {
    qmdjni::call<BVSecurity, &BVSecurity::removeAESviewAuthority>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_removeReadAuthority(JNIEnv* env, jobject self) {
    qmdjni::call<BVSecurity, &BVSecurity::removeReadAuthority>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_removeUpdateAuthority(JNIEnv* env, jobject self) {
    qmdjni::call<BVSecurity, &BVSecurity::removeUpdateAuthority>(env, self);
}
// The has natives ask the object, not the stored row, so after an add without an update they can
// differ from what is stored. A further right would need its own add, remove and has native.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_hasAESviewAuthority(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSecurity, &BVSecurity::hasAESviewAuthority>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_hasReadAuthority(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSecurity, &BVSecurity::hasReadAuthority>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBVSecurity_hasUpdateAuthority(JNIEnv* env, jobject self) {
    return qmdjni::value<BVSecurity, &BVSecurity::hasUpdateAuthority>(env, self);
}

}  // extern "C"
