// The natives of kvt_zq_qmd.QMDBusinessView that change and read a step's
// settings, its long texts and its binary data, and convert its status. A
// change stays in the step until its create or update stores it (but
// setLastColSeqNm..., which write the target table's definition at once).
// Booleans reach the library as 1 and 0, longs as their low 32 bits.
#include "BusinessView.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"

namespace {

using View = BusinessView;

// The length first, then the bytes, both with the rc; none when either
// failed. No data is an empty array, never null. The bytes stay the step's.
constexpr auto blobData = [](View& v, ZQRC& rc) -> qmdjni::ByteView {
    static constexpr unsigned char kNoBytes = 0;
    const long length = v.getBLOBDATALength(rc);
    if (rc != 0) return {};
    const unsigned char* data = v.getBLOBDATA(rc);
    if (rc != 0) return {};
    return {data && length > 0 ? data : &kNoBytes, data ? length : 0};
};
// The step keeps its own copy of the bytes.
constexpr auto setBlobData = [](View& v, qmdjni::ByteSpan bytes) {
    return v.setBLOBDATA(static_cast<long>(bytes.size()), bytes.data());
};

}  // namespace

extern "C" {

// Any code reaches the library as it is.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setStatus(JNIEnv* env, jobject self, jint status) {
    return qmdjni::zqrc<View, &View::setStatus>(env, self, status);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setAutoGenCreateStmt(JNIEnv* env, jobject self,
                                                                                 jboolean value) {
    return qmdjni::zqrc<View, &View::setAutoGenCreateStmt>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setAutoGenSelectStmt(JNIEnv* env, jobject self,
                                                                                 jboolean value) {
    return qmdjni::zqrc<View, &View::setAutoGenSelectStmt>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setByRequestSchedule(JNIEnv* env, jobject self,
                                                                                 jboolean value) {
    return qmdjni::zqrc<View, &View::setByRequestSchedule>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setCommitDelete(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<View, &View::setCommitDelete>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setCreateTarTab(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<View, &View::setCreateTarTab>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setDependencyFlag(JNIEnv* env, jobject self,
                                                                              jboolean value) {
    return qmdjni::zqrc<View, &View::setDependencyFlag>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setEnableTrace(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<View, &View::setEnableTrace>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setForeignKeyNew(JNIEnv* env, jobject self,
                                                                             jboolean value) {
    return qmdjni::zqrc<View, &View::setForeignKeyNew>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setGrantToPublic(JNIEnv* env, jobject self,
                                                                             jboolean value) {
    return qmdjni::zqrc<View, &View::setGrantToPublic>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setGroupBy(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<View, &View::setGroupBy>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setHaving(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<View, &View::setHaving>(env, self, value);
}
// Code 0 and no change: the column holds the data-not-present behaviour.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setMustHaveData(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<View, &View::setMustHaveData>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setPrimaryKeyNew(JNIEnv* env, jobject self,
                                                                             jboolean value) {
    return qmdjni::zqrc<View, &View::setPrimaryKeyNew>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setSelectDistinct(JNIEnv* env, jobject self,
                                                                              jboolean value) {
    return qmdjni::zqrc<View, &View::setSelectDistinct>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setUserGenUpdateStmt(JNIEnv* env, jobject self,
                                                                                 jboolean value) {
    return qmdjni::zqrc<View, &View::setUserGenUpdateStmt>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setDataNotPresentBehavior(JNIEnv* env, jobject self,
                                                                                      jint value) {
    return qmdjni::zqrc<View, &View::setDataNotPresentBehavior>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setSQLWarningBehavior(JNIEnv* env, jobject self,
                                                                                  jint value) {
    return qmdjni::zqrc<View, &View::setSQLWarningBehavior>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setTraceLevel(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<View, &View::setTraceLevel>(env, self, value);
}
// Code 0 and no change: the maximum of editions is the target table's.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setMaxEditions(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<View, &View::setMaxEditions>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setVersion(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<View, &View::setVersion>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setCommitRowCount(JNIEnv* env, jobject self, jlong value) {
    return qmdjni::zqrc<View, &View::setCommitRowCount>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setRetryCount(JNIEnv* env, jobject self, jlong value) {
    return qmdjni::zqrc<View, &View::setRetryCount>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setRetryInterval(JNIEnv* env, jobject self, jlong value) {
    return qmdjni::zqrc<View, &View::setRetryInterval>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setLastColSeqNmAlter(JNIEnv* env, jobject self,
                                                                                 jlong value) {
    return qmdjni::zqrc<View, &View::setLastColSeqNmAlter>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setLastColSeqNmCreate(JNIEnv* env, jobject self,
                                                                                  jlong value) {
    return qmdjni::zqrc<View, &View::setLastColSeqNmCreate>(env, self, value);
}
// Over 80 characters: 3110, the old name kept (64 for the contact).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setName(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<View, &View::setName>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setContact(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<View, &View::setContact>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setEUIJoinXY(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<View, &View::setEUIJoinXY>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setProgFuncId(JNIEnv* env, jobject self, jobject value) {
    return qmdjni::zqrc<View, &View::setProgFuncId>(env, self, value);
}
// The long texts: an empty text leaves the held one, at most 128000
// characters are kept.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setAlterStmt(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setAlterStmt>(env, self, text);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setCreateStmt(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setCreateStmt>(env, self, text);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setDeleteStmt(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setDeleteStmt>(env, self, text);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setInsertStmt(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setInsertStmt>(env, self, text);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setSelectStmt(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setSelectStmt>(env, self, text);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setFromPartOfSelect(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setFromPartOfSelect>(env, self, text);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setUpdateStmt(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setUpdateStmt>(env, self, text);
}
// 0 is kept as 2.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setBVType(JNIEnv* env, jobject self, jlong value) {
    qmdjni::call<View, &View::setBVType>(env, self, value);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setExternallyPopulated(JNIEnv* env, jobject self,
                                                                                jboolean value) {
    qmdjni::call<View, &View::setExternallyPopulated>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getByRequestSchedule(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getByRequestSchedule>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getDependencyFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getDependencyFlag>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getEnableTrace(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getEnableTrace>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getExternallyPopulated(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getExternallyPopulated>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getUserGenUpdateStmt(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getUserGenUpdateStmt>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_hasMultiDRLink(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::hasMultiDRLink>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_hasSchedules(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::hasSchedules>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getSQLWarningBehavior(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getSQLWarningBehavior>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getStepType(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getStepType>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTraceLevel(JNIEnv* env, jobject self) {
    return qmdjni::value<View, &View::getTraceLevel>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getContact>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getStepSubType(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getStepSubType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getStepTypeStr(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::getStepTypeStr>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getFromPartOfSelect(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getFromPartOfSelect>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_generateFromPartOfSelect(JNIEnv* env, jobject self,
                                                                                     jobject rc) {
    return qmdjni::text<View, &View::generateFromPartOfSelect>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getUpdateStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getUpdateStmt>(env, self, rc);
}
// A new owning id per call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getProgFuncId(JNIEnv* env, jobject self) {
    return qmdjni::copy<View, &View::getProgFuncId>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBLOBDATALength(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<View, &View::getBLOBDATALength>(env, self, rc);
}
JNIEXPORT jbyteArray JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getBLOBDATA(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::byteArray<View, blobData>(env, self, rc);
}
// Nothing is stored for a length outside 0 .. the array's length.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setBLOBDATA(JNIEnv* env, jobject self, jint length,
                                                                        jbyteArray data) {
    return qmdjni::zqrc<View, setBlobData>(env, self, qmdjni::bytes(data, length));
}
// 0 for a text that names no status; the receiver is not read.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_statusEnumFromString(JNIEnv* env, jobject self, jstring str,
                                                                              jboolean NLS) {
    return qmdjni::value<View, &View::statusEnumFromString>(env, self, str, NLS);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_statusEnumToString(JNIEnv* env, jclass self, jint status,
                                                                               jboolean NLS) {
    return qmdjni::text<View, &View::statusEnumToString>(env, self, status, NLS);
}
// The text whatever the code in rc (empty on failure).
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_tokenize(JNIEnv* env, jobject self, jobject tokenTS,
                                                                     jlong bvEdtn, jstring inStr, jobject rc,
                                                                     jboolean viewing, jboolean Quotes) {
    return qmdjni::text<View, &View::tokenize>(env, self, tokenTS, bvEdtn, inStr, rc, viewing, Quotes);
}

}  // extern "C"
