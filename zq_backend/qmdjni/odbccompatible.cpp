// The natives of kvt_zq_qmd.QMDODBCCompatible: which ODBC types may feed
// which. getInstance hands out the library's singleton, borrowed ("flags"
// 0), which no peerFinalize frees; a list the GUI constructs is its own.
// The questions are class-level and answered from the singleton.
#include "kinds.h"
#include "kvt_zq_qmd_QMDODBCCompatible.h"
#include "valueclasses.h"

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDODBCCompatible_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<ODBCCompatible>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDODBCCompatible_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<ODBCCompatible>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDODBCCompatible_getInstance(JNIEnv* env, jclass cls) {
    return qmdjni::borrowed<ODBCCompatible, &ODBCCompatible::getInstance>(env, cls);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDODBCCompatible_initialization(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ODBCCompatible, &ODBCCompatible::initialization>(env, self);
}
// The pair (a, b) asked as given: the relation is not symmetric.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDODBCCompatible_isCompatible(JNIEnv* env, jclass cls, jstring a,
                                                                           jstring b) {
    return qmdjni::value<ODBCCompatible, &ODBCCompatible::isCompatible>(env, cls, a, b);
}
// The iterator's native position passes by reference and keeps the place
// between the calls; "" ends the listing.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDODBCCompatible_listFirstCompType(JNIEnv* env, jclass cls,
                                                                               jstring source, jobject index) {
    return qmdjni::text<ODBCCompatible, &ODBCCompatible::listFirstCompType>(env, cls, source, index);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDODBCCompatible_listNextCompType(JNIEnv* env, jclass cls,
                                                                              jstring source, jobject index) {
    return qmdjni::text<ODBCCompatible, &ODBCCompatible::listNextCompType>(env, cls, source, index);
}

}  // extern "C"
