// The natives of kvt_zq_qmd.QMDTrigFunc and QMDUDPInstance: the program run
// after a step, with the steps it starts on success and on failure, and a
// step's program with its parameters and the texts a run uses. The texts of
// a run hold password values in clear, as the agent needs them: none is
// traced. The related objects of an instance are borrowed wrappers with
// "peer" 0 for none, as the GUI tests "peer".
#include "BusinessView.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "TimeStamp.h"
#include "TrigFunc.h"
#include "UDPGrouping.h"
#include "UDPInstance.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDTrigFunc.h"
#include "kvt_zq_qmd_QMDUDPInstance.h"
#include "wipedtext.h"

namespace {

using Instance = UDPInstance;

constexpr auto storedCall = static_cast<ZQSTRING (Instance::*)(ZQRC&)>(&Instance::getCallStmt);
constexpr auto runCall = static_cast<ZQSTRING (Instance::*)(BusinessView*, TimeStamp&, long, ZQRC&)>(
    &Instance::getCallStmt);
// The texts of a run hold password values in clear: the binding's copy is wiped.
constexpr auto runParms = [](Instance& instance, BusinessView* step, TimeStamp& ts, long edition, ZQRC& rc) {
    return qmdjni::WipedText{instance.getTokenizedParms(step, ts, edition, rc)};
};
constexpr auto childRunParms = [](Instance& instance, BusinessView* step, TimeStamp& ts, long edition,
                                  DIRId parentStepId, long parentEdition, ZQRC& rc) {
    return qmdjni::WipedText{
        instance.getTokenizedParms(step, ts, edition, std::move(parentStepId), parentEdition, rc)};
};
constexpr auto runParm = [](Instance& instance, ZQSTRING& parm, BusinessView* step, TimeStamp& ts, long edition,
                            DIRId parentStepId, long parentEdition, ZQRC& rc) {
    return qmdjni::WipedText{
        instance.getTokenizedParm(parm, step, ts, edition, std::move(parentStepId), parentEdition, rc)};
};

}  // namespace

extern "C" {

// QMDTrigFunc.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<TrigFunc>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<TrigFunc>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<TrigFunc, &TrigFunc::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                 jboolean withRelations) {
    return qmdjni::zqrc<TrigFunc, &TrigFunc::destroyId>(env, cls, id, withRelations);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_listFirstByProgFunc(JNIEnv* env, jobject self,
                                                                           jobject progFuncId) {
    return qmdjni::zqrc<TrigFunc, static_cast<ZQRC (TrigFunc::*)(DIRId&)>(&TrigFunc::listFirstByProgFunc)>(
        env, self, progFuncId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<TrigFunc, &TrigFunc::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_addTriggeredBV(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<TrigFunc, &TrigFunc::addTriggeredBV>(env, self, step);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_removeTriggeredBV(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<TrigFunc, &TrigFunc::removeTriggeredBV>(env, self, step);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_addTriggeredBVFail(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<TrigFunc, &TrigFunc::addTriggeredBVFail>(env, self, step);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_removeTriggeredBVFail(JNIEnv* env, jobject self,
                                                                             jobject step) {
    return qmdjni::zqrc<TrigFunc, &TrigFunc::removeTriggeredBVFail>(env, self, step);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_getTriggeredBVList(JNIEnv* env, jobject self) {
    return qmdjni::relations<TrigFunc, &TrigFunc::getTriggeredBVList>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDTrigFunc_getTriggeredBVListFail(JNIEnv* env, jobject self) {
    return qmdjni::relations<TrigFunc, &TrigFunc::getTriggeredBVFailList>(env, self);
}

// QMDUDPInstance.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<Instance>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<Instance>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_create(JNIEnv* env, jobject self, jobject definition,
                                                                 jobject stepId, jboolean isNew) {
    return qmdjni::zqrc<Instance, &Instance::create>(env, self, definition, stepId, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_copy(JNIEnv* env, jobject self, jobject from) {
    return qmdjni::zqrc<Instance, &Instance::copy>(env, self, from);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_validate(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Instance, &Instance::validate>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_validateRelationships(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Instance, &Instance::validateRelationships>(env, self);
}
// The Vector's parameters in its order; an empty one leaves none stored.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_setProgParmList(JNIEnv* env, jobject self, jobject parms) {
    return qmdjni::zqrc<Instance, &Instance::setProgParmList>(env, self, parms);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getProgramName(JNIEnv* env, jobject self) {
    return qmdjni::text<Instance, &Instance::getProgramName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getShowCommand(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<Instance, &Instance::getShowCommand>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getCallStmt__Lkvt_1zq_1com_ZQRC_2(JNIEnv* env,
                                                                                            jobject self,
                                                                                            jobject rc) {
    return qmdjni::text<Instance, storedCall>(env, self, rc);
}
// A null step, as for the token natives below, passes none (the library's 3104).
JNIEXPORT jstring JNICALL
Java_kvt_1zq_1qmd_QMDUDPInstance_getCallStmt__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDTimeStamp_2JLkvt_1zq_1com_ZQRC_2(
    JNIEnv* env, jobject self, jobject step, jobject ts, jlong edition, jobject rc) {
    return qmdjni::text<Instance, runCall>(env, self, qmdjni::nullable(step), ts, edition, rc);
}
// The editions are their low 32 bits (2^32 + 5 is 5).
JNIEXPORT jstring JNICALL
Java_kvt_1zq_1qmd_QMDUDPInstance_getTokenizedParms__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDTimeStamp_2JLkvt_1zq_1com_ZQRC_2(
    JNIEnv* env, jobject self, jobject step, jobject ts, jlong edition, jobject rc) {
    return qmdjni::text<Instance, runParms>(env, self, qmdjni::nullable(step), ts, edition, rc);
}
JNIEXPORT jstring JNICALL
Java_kvt_1zq_1qmd_QMDUDPInstance_getTokenizedParms__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDTimeStamp_2JLkvt_1zq_1qmd_QMDDIRId_2JLkvt_1zq_1com_ZQRC_2(
    JNIEnv* env, jobject self, jobject step, jobject ts, jlong edition, jobject parentStepId, jlong parentEdition,
    jobject rc) {
    return qmdjni::text<Instance, childRunParms>(env, self, qmdjni::nullable(step), ts, edition, parentStepId,
                                                 parentEdition, rc);
}
// The member replaces the tokens in a copy of the text: the Java string stays.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getTokenizedParm(JNIEnv* env, jobject self, jstring parm,
                                                                           jobject step, jobject ts, jlong edition,
                                                                           jobject parentStepId, jlong parentEdition,
                                                                           jobject rc) {
    return qmdjni::text<Instance, runParm>(env, self, parm, qmdjni::nullable(step), ts, edition, parentStepId,
                                           parentEdition, rc);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getProgType(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<Instance, &Instance::getProgType>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getBusinessView(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::orPeerZero<BusinessView>(env, qmdjni::borrowed<Instance, &Instance::getBusinessView>(env, self, rc));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getProgFunc(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::orPeerZero<ProgFunc>(env, qmdjni::borrowed<Instance, &Instance::getProgFunc>(env, self, rc));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getProgTypeObj(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::orPeerZero<ProgType>(env, qmdjni::borrowed<Instance, &Instance::getProgTypeObj>(env, self, rc));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDUDPInstance_getUDPGrouping(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::orPeerZero<UDPGrouping>(env, qmdjni::borrowed<Instance, &Instance::getUDPGrouping>(env, self, rc));
}

}  // extern "C"
