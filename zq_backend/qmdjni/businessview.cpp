// The natives of kvt_zq_qmd.QMDBusinessView, a warehouse step: its life
// cycle, copies of a step, the SQL statements and clauses that it keeps or
// generates, and its substitution tokens. Its properties, checks and rights
// are in businessviewchecks.cpp, its related objects and relation edits in
// businessviewrelations.cpp, its storage in businessviewstorage.cpp.
#include "BusinessView.h"
#include "InformationResource.h"
#include "Subject.h"
#include "TimeStamp.h"
#include "boundrows.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBVBuffer.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "steprow.h"

namespace {

using View = BusinessView;

// The library's flag setters return nothing; the Java methods a record.
template <void (View::*set)()>
constexpr auto flagSet = [](View& v) {
    (v.*set)();
    return ZQRC();
};

// The Java order puts the subject before the new name.
constexpr auto deepCopyNoTarget = [](View& v, View* src, Subject* newSubject, const ZQSTRING& newBVName) {
    return v.deepCopyNoTarget(src, newBVName, newSubject);
};
// The Java method has no flag: the target's maps are always copied.
constexpr auto copyMaps = [](View& v, const ZQSTRING& newbvname, const ZQSTRING& oldbvname,
                             const ZQSTRING& newirname, const ZQSTRING& newdrname, DIRId& srcbvid, DIRId& newbvid) {
    return v.CopyMaps(newbvname, oldbvname, newirname, newdrname, srcbvid, newbvid, true);
};

// The step's columns bound to the row's buffer, which the select keeps.
constexpr auto buildSelect = [](View& v, qmdjni::BoundSelect& select, qmdjni::StepRow& row) {
    return select.addBoundColumns([&](DIRSelect& s) { return v.buildSelect(s, *row.buffer); }, row.buffer);
};

constexpr auto nameSingleQ = static_cast<ZQSTRING (*)(const ZQSTRING&)>(&View::getNameSingleQ);
constexpr auto typeLen = static_cast<ZQRC (*)(const ZQSTRING&, ZQSTRING&, long&)>(&View::getTOKENDataTypeLen);
constexpr auto typeLenText =
    static_cast<ZQRC (*)(const ZQSTRING&, ZQSTRING&, long&, int&)>(&View::getTOKENDataTypeLen);

}  // namespace

extern "C" {

// Life cycle.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<View>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<View>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<View, &View::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                    jboolean destroyRel) {
    return qmdjni::zqrc<View, &View::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::isInUse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_makePersistent(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, flagSet<&View::makePersistent>>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_makeTransient(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, flagSet<&View::makeTransient>>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_makeAtomic(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, flagSet<&View::makeAtomic>>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_makeComposite(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, flagSet<&View::makeComposite>>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_adjustAtomicFlag(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::adjustAtomicFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_deleteEditionTable(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<View, &View::deleteEditionTable>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_alterTableSuccessful(JNIEnv* env, jobject self) {
    qmdjni::call<View, &View::alterTableSuccessful>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_createTableSuccessful(JNIEnv* env, jobject self) {
    qmdjni::call<View, &View::createTableSuccessful>(env, self);
}

// Copying; a null step, warehouse or subject reaches the member as a null pointer.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_copy(JNIEnv* env, jobject self, jobject src) {
    return qmdjni::zqrc<View, &View::copy>(env, self, qmdjni::nullable(src));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_deepCopy(JNIEnv* env, jobject self, jobject src,
                                                                   jstring newTargetDRName, jobject newIR,
                                                                   jstring newBVName) {
    return qmdjni::zqrc<View, &View::deepCopy>(env, self, qmdjni::nullable(src), newTargetDRName,
                                               qmdjni::nullable(newIR), newBVName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_deepCopyNoTarget(JNIEnv* env, jobject self, jobject src,
                                                                           jobject newSubject, jstring newBVName) {
    return qmdjni::zqrc<View, deepCopyNoTarget>(env, self, qmdjni::nullable(src), qmdjni::nullable(newSubject),
                                                newBVName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_CopyAttributes(JNIEnv* env, jobject self, jstring irname,
                                                                         jstring drname, jobject srcdrid,
                                                                         jobject trgdrid) {
    return qmdjni::zqrc<View, &View::CopyAttributes>(env, self, irname, drname, srcdrid, trgdrid);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_CopyMaps(JNIEnv* env, jobject self, jstring newbvname,
                                                                   jstring oldbvname, jstring newirname,
                                                                   jstring newdrname, jobject srcbvid,
                                                                   jobject newbvid) {
    return qmdjni::zqrc<View, copyMaps>(env, self, newbvname, oldbvname, newirname, newdrname, srcbvid, newbvid);
}

// The row buffer of a step select.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVBuffer_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<qmdjni::StepRow>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBVBuffer_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<qmdjni::StepRow>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_buildSelect(JNIEnv* env, jobject self, jobject sparm,
                                                                      jobject buffer) {
    return qmdjni::zqrc<View, buildSelect>(env, self, sparm, buffer);
}

// Statements and clauses: the member's text, its failure in rc.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_genAutoCreateStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::genAutoCreateStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_genAutoSelectStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::genAutoSelectStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getCreateStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getCreateStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getAlterTableStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getAlterTableStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getDropStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::genDropStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getDeleteStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getDeleteStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getInsertStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getInsertStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getSelectStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getSelectStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getGroupByClause(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<View, &View::getGroupByClause>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getGeneratedGroupByClause(JNIEnv* env, jobject self,
                                                                                    jobject rc) {
    return qmdjni::text<View, &View::getGeneratedGroupByClause>(env, self, rc);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setGroupByClause(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<View, &View::setGroupByClause>(env, self, text);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTokenizedSelectViewing(JNIEnv* env, jobject self,
                                                                                    jobject rc) {
    return qmdjni::text<View, &View::getTokenizedSelectViewing>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTokenizedSelectViewingStmt(JNIEnv* env, jobject self,
                                                                                        jstring inputSelectStmt,
                                                                                        jobject rc) {
    return qmdjni::text<View, &View::getTokenizedSelectViewingStmt>(env, self, inputSelectStmt, rc);
}
// The time stamp by copy, the edition as the low 32 bits of the long.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTokenizedDeleteStmt(JNIEnv* env, jobject self,
                                                                                 jobject tokenTS, jlong bvEdtn,
                                                                                 jobject rc) {
    return qmdjni::text<View, &View::getTokenizedDeleteStmt>(env, self, tokenTS, bvEdtn, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTokenizedInsertStmt(JNIEnv* env, jobject self,
                                                                                 jobject tokenTS, jlong bvEdtn,
                                                                                 jobject rc) {
    return qmdjni::text<View, &View::getTokenizedInsertStmt>(env, self, tokenTS, bvEdtn, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTokenizedSelectStmt(JNIEnv* env, jobject self,
                                                                                 jobject tokenTS, jlong bvEdtn,
                                                                                 jobject rc) {
    return qmdjni::text<View, &View::getTokenizedSelectStmt>(env, self, tokenTS, bvEdtn, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getGrantStatementList(JNIEnv* env, jobject self,
                                                                                jobject rc) {
    return qmdjni::texts<View, &View::getGrantStatementList>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getNameSingleQ(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::text<View, nameSingleQ>(env, self, text);
}

// Tokens.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_TOKENSFromString(JNIEnv* env, jclass cls,
                                                                        jstring enumString) {
    return qmdjni::value<View, &View::TOKENSFromString>(env, cls, enumString);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_TOKENSToString(JNIEnv* env, jclass cls, jint ienum) {
    return qmdjni::text<View, &View::TOKENSToString>(env, cls, ienum);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTOKENS(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::listFirstTOKENS>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_listNextTOKENS(JNIEnv* env, jobject self) {
    return qmdjni::text<View, &View::listNextTOKENS>(env, self);
}
// Element 0 of each array is written whatever the outcome (an array of no
// element is not); the length keeps its sign, the flag is true only for 1.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_getTOKENDataTypeLen__Ljava_lang_String_2_3Ljava_lang_String_2_3J(
    JNIEnv* env, jclass cls, jstring enumStr, jobjectArray ODBCDataType, jlongArray DTypeLen) {
    return qmdjni::zqrc<View, typeLen>(env, cls, enumStr, ODBCDataType, DTypeLen);
}
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDBusinessView_getTOKENDataTypeLen__Ljava_lang_String_2_3Ljava_lang_String_2_3J_3Z(
    JNIEnv* env, jclass cls, jstring enumStr, jobjectArray ODBCDataType, jlongArray DTypeLen, jbooleanArray isTextTok) {
    return qmdjni::zqrc<View, typeLenText>(env, cls, enumStr, ODBCDataType, DTypeLen, isTextTok);
}

}  // extern "C"
