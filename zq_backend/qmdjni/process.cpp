// The natives of kvt_zq_qmd.QMDProcess: a process of steps and tables, its
// life cycle, lists, members, cascades, graphics data and the modeller's
// positions, and the user's access. The wrapper's process is the cursor of
// its lists; the members and cascade targets are the GUI's own wrappers.
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "graphicsdata.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDProcess.h"

namespace {

using qmdjni::nullable;

constexpr auto retrieveByName = static_cast<ZQRC (Process::*)(const ZQSTRING&)>(&Process::retrieve);
constexpr auto retrieveBySubject =
    static_cast<ZQRC (Process::*)(const ZQSTRING&, const ZQSTRING&)>(&Process::retrieve);
// A process never goes without its relation rows: the GUI's flag is not read.
constexpr auto destroyWithRelations = [](DIRId& id, int /*destroyRel*/) { return Process::destroyId(id, 1); };

}  // namespace

extern "C" {

// --- life cycle and storage ---
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProcess_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<Process>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProcess_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<Process>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<Process, &Process::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Process, &Process::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Process, &Process::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_retrieve__Ljava_lang_String_2(JNIEnv* env, jobject self,
                                                                                    jstring name) {
    return qmdjni::zqrc<Process, retrieveByName>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_retrieve__Ljava_lang_String_2Ljava_lang_String_2(
    JNIEnv* env, jobject self, jstring subjectName, jstring name) {
    return qmdjni::zqrc<Process, retrieveBySubject>(env, self, subjectName, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                jboolean destroyRel) {
    return qmdjni::zqrc<Process, destroyWithRelations>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Process, &Process::isInUse>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProcess_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<Process, &Process::isValid>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProcess_validateTimeStamp(JNIEnv* env, jobject self) {
    return qmdjni::value<Process, &Process::validateTimeStamp>(env, self);
}

// --- lists: each loads the first process into the receiver, listNext the next ---
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Process, &Process::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstBySubject(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Process, &Process::listFirstBySubject>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByBV(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Process, &Process::listFirstByBV>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByIR(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Process, &Process::listFirstByIR>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstBySG(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Process, &Process::listFirstBySG>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Process, &Process::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_retrieveByProcessType(JNIEnv* env, jobject self,
                                                                            jint processType) {
    return qmdjni::zqrc<Process, &Process::retrieveByProcessType>(env, self, processType);
}

// --- members: a null wrapper passes no object, which the library answers ---
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_addBusinessView(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<Process, &Process::addBusinessView>(env, self, nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removeBusinessView(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<Process, &Process::removeBusinessView>(env, self, nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_addDataResource(JNIEnv* env, jobject self, jobject table) {
    return qmdjni::zqrc<Process, &Process::addDataResource>(env, self, nullable(table));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removeDataResource(JNIEnv* env, jobject self,
                                                                         jobject table) {
    return qmdjni::zqrc<Process, &Process::removeDataResource>(env, self, nullable(table));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_addSecurityGroup(JNIEnv* env, jobject self, jobject group) {
    return qmdjni::zqrc<Process, &Process::addSecurityGroup>(env, self, nullable(group));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removeSecurityGroup(JNIEnv* env, jobject self,
                                                                          jobject group) {
    return qmdjni::zqrc<Process, &Process::removeSecurityGroup>(env, self, nullable(group));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_createBVSchedule(JNIEnv* env, jobject self,
                                                                       jobject schedule) {
    return qmdjni::zqrc<Process, &Process::createBVSchedule>(env, self, nullable(schedule));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_deleteBVSchedule(JNIEnv* env, jobject self,
                                                                       jobject schedule) {
    return qmdjni::zqrc<Process, &Process::deleteBVSchedule>(env, self, nullable(schedule));
}
// Element 0 is true only for the library's flag 1, written also when the call is refused.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_checkUserAccess(JNIEnv* env, jobject self,
                                                                      jbooleanArray accessFlag) {
    return qmdjni::zqrc<Process, &Process::checkUserAccess>(env, self, accessFlag);
}
// The count's outcome goes into the GUI's own rc, so that a failed count is seen.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDProcess_getDRCount(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<Process, &Process::getDRCount>(env, self, rc);
}

// --- cascades ---
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_insertPostCascadeToBV(JNIEnv* env, jobject self, jobject s) {
    return qmdjni::zqrc<Process, &Process::insertPostCascadeToBV>(env, self, nullable(s));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_insertPostCascadeToBVFail(JNIEnv* env, jobject self,
                                                                                jobject s) {
    return qmdjni::zqrc<Process, &Process::insertPostCascadeToBVFail>(env, self, nullable(s));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_insertPostCascadeToBVUnconditional(JNIEnv* env, jobject self,
                                                                                         jobject s) {
    return qmdjni::zqrc<Process, &Process::insertPostCascadeToBVUnconditional>(env, self, nullable(s));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removePostCascadeToBV(JNIEnv* env, jobject self, jobject s) {
    return qmdjni::zqrc<Process, &Process::removePostCascadeToBV>(env, self, nullable(s));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removePostCascadeToBVFail(JNIEnv* env, jobject self,
                                                                                jobject s) {
    return qmdjni::zqrc<Process, &Process::removePostCascadeToBVFail>(env, self, nullable(s));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removePostCascadeToBVUnconditional(JNIEnv* env, jobject self,
                                                                                         jobject s) {
    return qmdjni::zqrc<Process, &Process::removePostCascadeToBVUnconditional>(env, self, nullable(s));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_insertPostCascadeToPR(JNIEnv* env, jobject self, jobject p) {
    return qmdjni::zqrc<Process, &Process::insertPostCascadeToPR>(env, self, nullable(p));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_insertPostCascadeToPRFail(JNIEnv* env, jobject self,
                                                                                jobject p) {
    return qmdjni::zqrc<Process, &Process::insertPostCascadeToPRFail>(env, self, nullable(p));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_insertPostCascadeToPRUnconditional(JNIEnv* env, jobject self,
                                                                                         jobject p) {
    return qmdjni::zqrc<Process, &Process::insertPostCascadeToPRUnconditional>(env, self, nullable(p));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removePostCascadeToPR(JNIEnv* env, jobject self, jobject p) {
    return qmdjni::zqrc<Process, &Process::removePostCascadeToPR>(env, self, nullable(p));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removePostCascadeToPRFail(JNIEnv* env, jobject self,
                                                                                jobject p) {
    return qmdjni::zqrc<Process, &Process::removePostCascadeToPRFail>(env, self, nullable(p));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_removePostCascadeToPRUnconditional(JNIEnv* env, jobject self,
                                                                                         jobject p) {
    return qmdjni::zqrc<Process, &Process::removePostCascadeToPRUnconditional>(env, self, nullable(p));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByPostCascadeGUI(JNIEnv* env, jobject self,
                                                                                jobject parent) {
    return qmdjni::zqrc<Process, &Process::listFirstByPostCascadeGUI>(env, self, nullable(parent));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByPostCascadeFailGUI(JNIEnv* env, jobject self,
                                                                                    jobject parent) {
    return qmdjni::zqrc<Process, &Process::listFirstByPostCascadeFailGUI>(env, self, nullable(parent));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByPostCascadeUnconditionalGUI(JNIEnv* env,
                                                                                             jobject self,
                                                                                             jobject parent) {
    return qmdjni::zqrc<Process, &Process::listFirstByPostCascadeUnconditionalGUI>(env, self, nullable(parent));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByPostCascadeFromGUI(JNIEnv* env, jobject self,
                                                                                    jobject parent) {
    return qmdjni::zqrc<Process, &Process::listFirstByPostCascadeFromGUI>(env, self, nullable(parent));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByPostCascadeFromFailGUI(JNIEnv* env, jobject self,
                                                                                        jobject parent) {
    return qmdjni::zqrc<Process, &Process::listFirstByPostCascadeFromFailGUI>(env, self, nullable(parent));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_listFirstByPostCascadeFromUnconditionalGUI(JNIEnv* env,
                                                                                                 jobject self,
                                                                                                 jobject parent) {
    return qmdjni::zqrc<Process, &Process::listFirstByPostCascadeFromUnconditionalGUI>(env, self,
                                                                                        nullable(parent));
}

// --- properties ---
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProcess_getSubjectName(JNIEnv* env, jobject self) {
    return qmdjni::text<Process, &Process::getSubjectName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_setSubjectName(JNIEnv* env, jobject self, jstring input) {
    return qmdjni::zqrc<Process, &Process::setSubjectName>(env, self, input);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProcess_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<Process, &Process::getContact>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_setContact(JNIEnv* env, jobject self, jstring input) {
    return qmdjni::zqrc<Process, &Process::setContact>(env, self, input);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDProcess_getProcessType(JNIEnv* env, jobject self) {
    return qmdjni::value<Process, &Process::getProcessType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_setProcessType(JNIEnv* env, jobject self, jint input) {
    return qmdjni::zqrc<Process, &Process::setProcessType>(env, self, input);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDProcess_getScheduleActivated(JNIEnv* env, jobject self) {
    return qmdjni::value<Process, &Process::getScheduleActivated>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_setScheduleActivated(JNIEnv* env, jobject self,
                                                                           jboolean input) {
    return qmdjni::zqrc<Process, &Process::setScheduleActivated>(env, self, input);
}

// --- graphics data and the modeller's positions ---
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDProcess_getGraphicsDataLength(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<Process, &Process::getGraphicsDataLength>(env, self, rc);
}
JNIEXPORT jbyteArray JNICALL Java_kvt_1zq_1qmd_QMDProcess_getGraphicsData(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::byteArray<Process, qmdjni::graphicsBytes<Process>>(env, self, rc);
}
// A length outside 0 .. the array's length is refused before anything is
// allocated, and nothing is stored.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDProcess_setGraphicsData(JNIEnv* env, jobject self, jint length,
                                                                      jbyteArray data) {
    return qmdjni::zqrc<Process, qmdjni::setGraphicsBytes<Process>>(env, self, qmdjni::bytes(data, length));
}
// The object's text only, stored by the next update: no statement runs.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDProcess_setGUIPositions(JNIEnv* env, jobject self, jstring positions) {
    qmdjni::call<Process, &Process::setGUIPositions>(env, self, positions);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDProcess_getGUIPositions(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<Process, &Process::getGUIPositions>(env, self, rc);
}

}  // extern "C"
