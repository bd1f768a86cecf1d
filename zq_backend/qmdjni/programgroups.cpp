// The natives of kvt_zq_qmd.QMDUDPGrouping and QMDUDPBaseFunc: program groups,
// and the program row that definitions (QMDProgFunc) and the programs on
// steps (QMDUDPInstance and its classes) share, whose natives take any of
// them. getDelimiter calls the object's own class's delimiter.
#include "ProgParm.h"
#include "UDPBaseFunc.h"
#include "UDPGrouping.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDUDPBaseFunc.h"
#include "kvt_zq_qmd_QMDUDPGrouping.h"
#include "pointerlists.h"
#include "wipedtext.h"

namespace {

// The parameter relation's collection; none for an object of no kind, whose
// collection names no relation and so can hold no parameter.
constexpr auto parameterRelation = [](UDPBaseFunc& program) -> RelationCollection<ProgParm>* {
    RelationCollection<ProgParm>* parms = program.getProgParmsList();
    return parms && !parms->relationNameUtf8().empty() ? parms : nullptr;
};

// The parameter strings hold password values in clear: the binding's copy is wiped.
constexpr auto parmString = [](UDPBaseFunc& program, ZQRC& rc) { return qmdjni::WipedText{program.getProgParms(rc)}; };
constexpr auto parmStringHUVEK = [](UDPBaseFunc& program, ZQRC& rc) {
    return qmdjni::WipedText{program.getProgParmsHUVEK(rc)};
};

}  // namespace

extern "C" {

// QMDUDPGrouping.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<UDPGrouping>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<UDPGrouping>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                    jboolean withRelations) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::destroyId>(env, cls, id, withRelations);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::isInUse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::listFirst>(env, self);
}
// true: the built-in groups, false: the users'; by ordering number, then name.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_listFirstByType(JNIEnv* env, jobject self,
                                                                          jboolean jqzDefined) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::listFirstByType>(env, self, jqzDefined);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_setContact(JNIEnv* env, jobject self, jstring contact) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::setContact>(env, self, contact);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_setIcon(JNIEnv* env, jobject self, jstring icon) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::setIcon>(env, self, icon);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_setOrdering(JNIEnv* env, jobject self, jint ordering) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::setOrdering>(env, self, ordering);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_setGroupType(JNIEnv* env, jobject self, jint groupType) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::setGroupType>(env, self, groupType);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_setZQdefaultGroup(JNIEnv* env, jobject self,
                                                                            jboolean flag) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::setZQdefaultGroup>(env, self, flag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_setJQZDefined(JNIEnv* env, jobject self, jboolean flag) {
    return qmdjni::zqrc<UDPGrouping, &UDPGrouping::setJQZDefined>(env, self, flag);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPGrouping, &UDPGrouping::getContact>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_getIcon(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPGrouping, &UDPGrouping::getIcon>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_getOrdering(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPGrouping, &UDPGrouping::getOrdering>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_getGroupType(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPGrouping, &UDPGrouping::getGroupType>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_getJQZDefined(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPGrouping, &UDPGrouping::getJQZDefined>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_isDefaultUDPGroup(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPGrouping, &UDPGrouping::isDefaultUDPGroup>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPGrouping, &UDPGrouping::isValid>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_canHaveProgFuncs(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPGrouping, &UDPGrouping::canHaveProgFuncs>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUDPGrouping_isKVTProgramGroup(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPGrouping, &UDPGrouping::isKVTProgramGroup>(env, self);
}

// QMDUDPBaseFunc.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<UDPBaseFunc>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<UDPBaseFunc>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<UDPBaseFunc, &UDPBaseFunc::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<UDPBaseFunc, &UDPBaseFunc::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<UDPBaseFunc, &UDPBaseFunc::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_insertProgParm(JNIEnv* env, jobject self, jobject parm) {
    return qmdjni::zqrc<UDPBaseFunc, &UDPBaseFunc::insertProgParm>(env, self, parm);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_setUserid(JNIEnv* env, jobject self, jstring userid) {
    return qmdjni::zqrc<UDPBaseFunc, &UDPBaseFunc::setUserid>(env, self, userid);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_setBeanClassName(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<UDPBaseFunc, &UDPBaseFunc::setBeanClassName>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_setJQZDefined(JNIEnv* env, jobject self, jboolean flag) {
    return qmdjni::zqrc<UDPBaseFunc, &UDPBaseFunc::setJQZDefined>(env, self, flag);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getContact>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgramName(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getProgramName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getFuncName(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getFuncName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getUniqueKey(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getUniqueKey>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getUserid(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getUserid>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getVBForm(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getVBForm>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getBeanClassName(JNIEnv* env, jobject self) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getBeanClassName>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getJQZDefined(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPBaseFunc, &UDPBaseFunc::getJQZDefined>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<UDPBaseFunc, &UDPBaseFunc::isValid>(env, self);
}
// A new owning id per call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgFuncId(JNIEnv* env, jobject self) {
    return qmdjni::copy<UDPBaseFunc, &UDPBaseFunc::getProgFuncId>(env, self);
}
// The virtual member: a program instance answers its definition's delimiter.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getDelimiter(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<UDPBaseFunc, &UDPBaseFunc::getDelimiter>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParms(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<UDPBaseFunc, parmString>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsHUVEK(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<UDPBaseFunc, parmStringHUVEK>(env, self, rc);
}
// The list the program reloads: the wrappers of an earlier call answer
// neutrally once the program lets their objects go.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::pointers<UDPBaseFunc, &UDPBaseFunc::getProgParmList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsList(JNIEnv* env, jobject self) {
    return qmdjni::relations<UDPBaseFunc, parameterRelation>(env, self);
}

}  // extern "C"
