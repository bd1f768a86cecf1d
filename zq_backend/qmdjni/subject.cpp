// The natives of kvt_zq_qmd.QMDSubject: a subject area's life cycle and
// listings (the receiver is the cursor), its steps, processes and security
// groups (relation rows written at once), and the logged-on user's access.
#include "BusinessView.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDSubject.h"

namespace {

// answer[0] is true for any non-zero answer of the library (the boolean
// array takes only 1 for true), and written also when the call fails.
constexpr auto checkUserAccess = [](Subject& subject, int& answer) {
    // The status is held in a local so that answer can still be adjusted before returning. An
    // answer of 5 or -1 becomes 1, and 0 stays 0; rc is passed on untouched, so a failed call is
    // still reported as failed.
    ZQRC rc = subject.checkUserAccess(answer);
    if (answer != 0) answer = 1;
    return rc;
};

}  // namespace

extern "C" {

// Must run before the other instance natives, which work on the Subject that it ties to the Java
// object.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDSubject_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<Subject>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDSubject_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<Subject>(env, self);
}
// isNew goes to the library unchanged. The outcome is in the returned object only, so Java code
// that drops the result cannot tell a created subject area from a refused one.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<Subject, &Subject::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Subject, &Subject::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<Subject, &Subject::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Subject, &Subject::retrieveId>(env, self, id);
}
// Works on the id alone, as a static Java method: the second parameter is the class. A QMDSubject
// that still holds the destroyed subject area is not touched by this body.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                jboolean withRelations) {
    return qmdjni::zqrc<Subject, &Subject::destroyId>(env, cls, id, withRelations);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Subject, &Subject::isInUse>(env, self);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Subject, &Subject::listFirst>(env, self);
}
// No user is passed, so the Java caller cannot choose here whose access counts.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_listFirstAccess(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Subject, &Subject::listFirstAccess>(env, self);
}
// The filtered listings differ from listFirst only in the id they hand on. The id is an object,
// and the C++ side cannot tell one kind of id from another by its jobject type, so a step id and a
// process id are easily mixed up when these natives are edited.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_listFirstByBV(JNIEnv* env, jobject self, jobject stepId) {
    return qmdjni::zqrc<Subject, &Subject::listFirstByBV>(env, self, stepId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_listFirstByProcess(JNIEnv* env, jobject self,
                                                                         jobject processId) {
    return qmdjni::zqrc<Subject, &Subject::listFirstByProcess>(env, self, processId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_listFirstBySG(JNIEnv* env, jobject self, jobject groupId) {
    return qmdjni::zqrc<Subject, &Subject::listFirstBySG>(env, self, groupId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_listFirstByIR(JNIEnv* env, jobject self,
                                                                    jobject definitionId) {
    return qmdjni::zqrc<Subject, &Subject::listFirstByIR>(env, self, definitionId);
}
// One continuation serves all six listFirst natives above. It takes no id again, because the
// object it is called on remembers the listing; starting another listing on that object in the
// middle of a loop would disturb it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Subject, &Subject::listNext>(env, self);
}

// Relation rows. A null object reaches the library, which answers 3104.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_addBusinessView(JNIEnv* env, jobject self, jobject step) {
    // nullable is what makes the 3104 answer possible, as the decision about a null is left to the
    // library. The six add and remove natives all wrap their argument this way.
    return qmdjni::zqrc<Subject, &Subject::addBusinessView>(env, self, qmdjni::nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_removeBusinessView(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<Subject, &Subject::removeBusinessView>(env, self, qmdjni::nullable(step));
}
// Writes only the link, for a process that exists already. For one that does not, createProcess
// does both steps in one call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_addProcess(JNIEnv* env, jobject self, jobject process) {
    return qmdjni::zqrc<Subject, &Subject::addProcess>(env, self, qmdjni::nullable(process));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_removeProcess(JNIEnv* env, jobject self, jobject process) {
    return qmdjni::zqrc<Subject, &Subject::removeProcess>(env, self, qmdjni::nullable(process));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_addSecurityGroup(JNIEnv* env, jobject self, jobject group) {
    return qmdjni::zqrc<Subject, &Subject::addSecurityGroup>(env, self, qmdjni::nullable(group));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_removeSecurityGroup(JNIEnv* env, jobject self,
                                                                          jobject group) {
    return qmdjni::zqrc<Subject, &Subject::removeSecurityGroup>(env, self, qmdjni::nullable(group));
}
// Creates the process in this subject area under a new id and links it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_createProcess(JNIEnv* env, jobject self, jobject process) {
    // Since the link is part of this call, a later addProcess for the same pair would ask for it a
    // second time.
    return qmdjni::zqrc<Subject, &Subject::createProcess>(env, self, qmdjni::nullable(process));
}
// Loads the named process into the given process object.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_retrieveProcess(JNIEnv* env, jobject self, jstring name,
                                                                      jobject process) {
    // name is the input and process the output: what the process object held before is replaced on
    // success, so pass one whose contents are no longer needed. Only process is wrapped in
    // nullable.
    return qmdjni::zqrc<Subject, &Subject::retrieveProcess>(env, self, name, qmdjni::nullable(process));
}
// Without a logged-on user: false and the library's 3834.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_checkUserAccess(JNIEnv* env, jobject self,
                                                                      jbooleanArray answer) {
    // Two results come back, the ZQRC as return value and the access flag in the caller's array. A
    // false can mean no access or a failed check, so read the ZQRC first. The lambda can stand as
    // a template argument because it captures nothing.
    return qmdjni::zqrc<Subject, checkUserAccess>(env, self, answer);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDSubject_setContact(JNIEnv* env, jobject self, jstring contact) {
    return qmdjni::zqrc<Subject, &Subject::setContact>(env, self, contact);
}
// Returns plain text without a status, unlike setContact, whose result has to be checked.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDSubject_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<Subject, &Subject::getContact>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDSubject_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<Subject, &Subject::isValid>(env, self);
}

}  // extern "C"
