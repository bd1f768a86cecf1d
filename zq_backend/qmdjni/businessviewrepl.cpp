// The natives of kvt_zq_qmd.QMDBusinessView that read a replication step's
// settings (the parameters of its program instance) and the statements and
// command built from them. A step without an instance, or a missing
// parameter, gives the library's one blank or 0; nothing here writes.
#include "BusinessView.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"

namespace {

using View = BusinessView;

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getActivateJRSubscriptionSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getActivateJRSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCheckJRApplyQualSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCheckJRApplyQualSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCheckJREventNameSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCheckJREventNameSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCheckJRSubscriptionSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCheckJRSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRControlSubscriptionSQL(JNIEnv* env,
                                                                                              jobject self) {
    return qmdjni::text<View, &View::getCreateJRControlSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRPruneControlSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCreateJRPruneControlSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRRegisterTableSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCreateJRRegisterTableSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRSourceSubscriptionSQL(JNIEnv* env,
                                                                                             jobject self) {
    return qmdjni::text<View, &View::getCreateJRSourceSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRSubsColsSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCreateJRSubsColsSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRSubsEventSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCreateJRSubsEventSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRSubsMemberSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCreateJRSubsMemberSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRSubsSetSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCreateJRSubsSetSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateJRSubscriptionSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getCreateJRSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getDeleteJRControlSubscriptionSQL(JNIEnv* env,
                                                                                              jobject self) {
    return qmdjni::text<View, &View::getDeleteJRControlSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getDeleteJRSourceSubscriptionSQL(JNIEnv* env,
                                                                                             jobject self) {
    return qmdjni::text<View, &View::getDeleteJRSourceSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getDeleteJRSubscriptionSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getDeleteJRSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getRunJRSubscriptionCommand(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getRunJRSubscriptionCommand>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getRunJRSubscriptionPWFile(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getRunJRSubscriptionPWFile>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getRunJRSubscriptionSQL(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getRunJRSubscriptionSQL>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRApplyQual(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRApplyQual>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRBlockingFactor_1Text(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRBlockingFactor_Text>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlDbName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRControlDbName>(env, self);
}
// Holds the password; the library braces each value, so that a ";" in one
// adds no attribute.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlODBCConnectString(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRControlODBCConnectString>(env, self);
}
// The control server's password, for the GUI only: no trace line holds it.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlPassword(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRControlPassword>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlServerName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRControlServerName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlUserId(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRControlUserId>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJREndOfPeriod_1Text(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJREndOfPeriod_Text>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJREventName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJREventName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRSourceServerName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRSourceServerName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRSubscriptionSetName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRSubscriptionSetName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRTargetDBMSServerName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRTargetDBMSServerName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRTargetServerName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRTargetServerName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDComplete_1Text(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxCCDComplete_Text>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDCondensed_1Text(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxCCDCondensed_Text>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxSourceTableName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxSourceTableName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxSourceTableSchema(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxSourceTableSchema>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxSourceViewQual_1Text(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxSourceViewQual_Text>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxTargetTableName(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxTargetTableName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxTargetTableSchema(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxTargetTableSchema>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxTargetTableType_1Text(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxTargetTableType_Text>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxWhereClause(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getJRxWhereClause>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRBlockingFactor(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRBlockingFactor>(env, self);
}
// Always 0.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlCodePage(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRControlCodePage>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlSubdbType(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRControlSubdbType>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxSourceViewQual(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRxSourceViewQual>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxTargetTableType(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRxTargetTableType>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDComplete(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRxCCDComplete>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDCondensed(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRxCCDCondensed>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxRegisterAsExternalSource(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRxRegisterAsExternalSource>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJRxRegisterAsInternalCCD(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getJRxRegisterAsInternalCCD>(env, self);
}
// A new owning stamp per call: the time of the call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getJREndOfPeriod(JNIEnv* env, jobject self) {
    return qmdjni::copy<View, &View::getJREndOfPeriod>(env, self);
}

}  // extern "C"
