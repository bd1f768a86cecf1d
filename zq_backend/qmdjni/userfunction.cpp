// The natives of kvt_zq_qmd.QMDUserFunction: a named right, its life cycle,
// the list of all rights and the groups that hold one (borrowed wrappers).
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDUserFunction.h"

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<UserFunction>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<UserFunction>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<UserFunction, &UserFunction::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UserFunction, &UserFunction::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<UserFunction, &UserFunction::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<UserFunction, &UserFunction::retrieveId>(env, self, id);
}
// With withRelations the relation rows go first; the first failure stops it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                     jboolean withRelations) {
    return qmdjni::zqrc<UserFunction, &UserFunction::destroyId>(env, cls, id, withRelations);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UserFunction, &UserFunction::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UserFunction, &UserFunction::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUserFunction_getSecurityGroupList(JNIEnv* env, jobject self) {
    return qmdjni::relations<UserFunction, &UserFunction::getSecurityGroupList>(env, self);
}

}  // extern "C"
