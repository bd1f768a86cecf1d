// The natives of kvt_zq_qmd.QMDenumTable: the texts of the enumerated
// values. getInstance hands out the library's table borrowed ("flags" 0,
// the same handle on every call; null when it cannot be built, and the next
// call builds again); a table the GUI constructs is its own. The lookups and
// listings are class-level and answer from the library's table; load, store
// and createKVTTable work on the receiver's table.
#include "kinds.h"
#include "kvt_zq_qmd_QMDenumTable.h"
#include "valueclasses.h"

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumTable_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<enumTable>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumTable_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<enumTable>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDenumTable_getInstance(JNIEnv* env, jclass cls) {
    return qmdjni::borrowed<enumTable, &enumTable::getInstance>(env, cls);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDenumTable_createKVTTable(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<enumTable, &enumTable::createKVTTable>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDenumTable_load(JNIEnv* env, jobject self, jstring prefix) {
    return qmdjni::zqrc<enumTable, &enumTable::load>(env, self, prefix);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDenumTable_store(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<enumTable, &enumTable::store>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDenumTable_enumToString(
    JNIEnv* env, jclass cls, jint domain, jlong value, jlong nls) {
    return qmdjni::text<enumTable, &enumTable::enumToString>(env, cls, domain, value, nls);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDenumTable_enumFromString(
    JNIEnv* env, jclass cls, jint domain, jstring text, jboolean nls) {
    return qmdjni::value<enumTable, &enumTable::enumFromString>(env, cls, domain, text, nls);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDenumTable_listFirst(
    JNIEnv* env, jclass cls, jint domain, jobject it) {
    return qmdjni::text<enumTable, &enumTable::listFirst>(env, cls, domain, it);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDenumTable_listNext(
    JNIEnv* env, jclass cls, jint domain, jobject it) {
    return qmdjni::text<enumTable, &enumTable::listNext>(env, cls, domain, it);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDenumTable_NLSLoadResString(
    JNIEnv* env, jclass cls, jlong messageId) {
    return qmdjni::text<enumTable, &enumTable::NLSLoadResString>(env, cls, messageId);
}

}  // extern "C"
