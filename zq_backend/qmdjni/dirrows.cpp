// The natives of kvt_zq_qmd.QMDDIRInsert and QMDDIRSelect: the column lists
// of the statements that QMDDIRBase's SQL natives run (boundrows.h).
#include "boundrows.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDIRInsert.h"
#include "kvt_zq_qmd_QMDDIRSelect.h"

namespace {

using qmdjni::BoundInsert;
using qmdjni::BoundSelect;

// Passed to peerInitialize as a template argument, which works because the lambda captures
// nothing. The table name arrives already converted to ZQSTRING, so no JNI type reaches
// BoundInsert.
constexpr auto insertOf = [](const ZQSTRING& table) { return BoundInsert(table); };
// Table and where text have the same type, so swapping them here or in the native below would
// still compile and would build a wrong statement.
constexpr auto selectOf = [](const ZQSTRING& table, const ZQSTRING& where) { return BoundSelect(table, where); };

}  // namespace

extern "C" {

// The plain JNI name is enough while the Java class declares a single native peerInitialize. A
// second native overload would need the long form with the signature appended, as QMDDIRId's two
// peerInitialize functions have.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRInsert_peerInitialize(JNIEnv* env, jobject self, jstring table) {
    qmdjni::peerInitialize<BoundInsert, insertOf>(env, self, table);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRInsert_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<BoundInsert>(env, self);
}
// Arguments reach BoundInsert::add by position: after the name come six jints in a row, then two
// jlongs. Exchanging two of the jints gives no compile error, so keep this order, the Java
// declaration and the member in step.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRInsert_add(JNIEnv* env, jobject self, jstring colName,
                                                           jint fParamType, jint fCType, jint fSqlType,
                                                           jint cbColDef, jint ibScale, jint rgbValue,
                                                           jlong cbValueMax, jlong pcbValue) {
    return qmdjni::zqrc<BoundInsert, &BoundInsert::add>(env, self, colName, fParamType, fCType, fSqlType, cbColDef,
                                                        ibScale, rgbValue, cbValueMax, pcbValue);
}

// The where text is the GUI's own statement text, placed after the table
// as it is: the one native that takes statement text. Its values are bound
// through addParm.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRSelect_peerInitialize(JNIEnv* env, jobject self, jstring table,
                                                                    jstring whereClause) {
    qmdjni::peerInitialize<BoundSelect, selectOf>(env, self, table, whereClause);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<BoundSelect>(env, self);
}
// A result column is described by less than a parameter: there is no fParamType, fSqlType,
// cbColDef or ibScale, only the C type and the three value arguments.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRSelect_addCol(JNIEnv* env, jobject self, jstring colName,
                                                              jint fCType, jint rgbValue, jlong cbValueMax,
                                                              jlong pcbValue) {
    return qmdjni::zqrc<BoundSelect, &BoundSelect::addCol>(env, self, colName, fCType, rgbValue, cbValueMax,
                                                           pcbValue);
}
// Unlike QMDDIRInsert.add, the caller states the position itself, in ipar, because the parameters
// belong to the where text and not to a column list built one add at a time.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRSelect_addParm(JNIEnv* env, jobject self, jint ipar,
                                                               jint fParamType, jint fCType, jint fSqlType,
                                                               jint cbColDef, jint ibScale, jint rgbValue,
                                                               jlong cbValueMax, jlong pcbValue) {
    return qmdjni::zqrc<BoundSelect, &BoundSelect::addParm>(env, self, ipar, fParamType, fCType, fSqlType,
                                                            cbColDef, ibScale, rgbValue, cbValueMax, pcbValue);
}
// Returns a jint, the width of the rgbValue given to addCol, while getColIndicator returns a
// jlong, the width of pcbValue. Both choose the column by position, and no range check is made
// here.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDIRSelect_getColValue(JNIEnv* env, jobject self, jint position) {
    return qmdjni::value<BoundSelect, &BoundSelect::columnValue>(env, self, position);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDDIRSelect_getColIndicator(JNIEnv* env, jobject self,
                                                                     jint position) {
    return qmdjni::value<BoundSelect, &BoundSelect::columnIndicator>(env, self, position);
}

}  // extern "C"
