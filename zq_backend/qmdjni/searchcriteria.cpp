// The natives of kvt_zq_qmd.QMDSearchCriteria: one condition of the find
// dialog (a search attribute's name, an operator, a value) that the find
// queries take in a Vector.
#include "SearchCriteria.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDSearchCriteria.h"

extern "C" {

// Creates the native condition behind the Java object. The getters and setters below work on that
// peer, so it has to exist before any of them is called.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<SearchCriteria>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<SearchCriteria>(env, self);
}

// Returns the text alone, with no return code beside it.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_getAttributeName(JNIEnv* env, jobject self) {
    return qmdjni::text<SearchCriteria, &SearchCriteria::getAttributeName>(env, self);
}
// The setters do return a code, unlike the getters. Name, operator and value are set by separate
// calls, so a condition is complete only after all three have succeeded.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_setAttributeName(JNIEnv* env, jobject self,
                                                                             jstring name) {
    return qmdjni::zqrc<SearchCriteria, &SearchCriteria::setAttributeName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_getOperatorExp(JNIEnv* env, jobject self) {
    return qmdjni::text<SearchCriteria, &SearchCriteria::getOperatorExp>(env, self);
}
// The operator travels as text, just like the name and the value; this file neither parses it nor
// compares it with a list of known operators.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_setOperatorExp(JNIEnv* env, jobject self,
                                                                           jstring operatorExp) {
    return qmdjni::zqrc<SearchCriteria, &SearchCriteria::setOperatorExp>(env, self, operatorExp);
}
// The Java names are spelled "Comparision"; the library's "Comparison".
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_getComparisionValue(JNIEnv* env, jobject self) {
    return qmdjni::text<SearchCriteria, &SearchCriteria::getComparisonValue>(env, self);
}
// The exported symbol must keep the Java spelling, because the JVM looks the function up by that
// name, while the template argument must keep the library's. Correcting either one alone breaks
// the binding or the build.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSearchCriteria_setComparisionValue(JNIEnv* env, jobject self,
                                                                                jstring value) {
    return qmdjni::zqrc<SearchCriteria, &SearchCriteria::setComparisonValue>(env, self, value);
}

}  // extern "C"
