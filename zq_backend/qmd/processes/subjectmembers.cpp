// The members of a subject (security groups, steps, processes), the
// logged-on user's access to it, and its processes by name.
#include "BusinessView.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "memberlinks.h"
#include "procmodule.h"
#include "qmdfailure.h"

// The six add and remove methods below all end here. The owner's stored state and name are taken
// afresh on each call, so a failure names the subject as it is now. The caller works out
// memberStored, because the test for it differs by member type.
ZQRC Subject::change(RelationCollectionBase& rel, DIRBase* member, bool memberStored, bool add,
                     const char* method) {
    const qmd::LinkOwner owner{
        .stored = stored != 0, .module = kSubjectModule, .ownerClass = kSubjectClass, .name = name};
    return qmd::changeMemberLink(owner, rel, member, memberStored, add, method);
}

ZQRC Subject::addSecurityGroup(SecurityGroup* secGrp) {
    // The null test comes first, so a null group gives memberStored false without being
    // dereferenced, and changeMemberLink gets both facts.
    return change(groupRel, secGrp, secGrp && secGrp->isValid(), true, " Subject::addSecurityGroup");
}

ZQRC Subject::removeSecurityGroup(SecurityGroup* secGrp) {
    return change(groupRel, secGrp, secGrp && secGrp->isValid(), false,
                  "Subject::removeSecurityGroup");
}

ZQRC Subject::addBusinessView(BusinessView* ibv) {
    // A step is asked isStored(), where groups and processes are asked isValid().
    return change(stepRel, ibv, ibv && ibv->isStored(), true, " Subject::addBusinessView");
}

ZQRC Subject::removeBusinessView(BusinessView* ibv) {
    return change(stepRel, ibv, ibv && ibv->isStored(), false, "Subject::removeBusinessView");
}

ZQRC Subject::addProcess(Process* process) {
    return change(processRel, process, process && process->isValid(), true, " Subject::addProcess");
}

ZQRC Subject::removeProcess(Process* process) {
    return change(processRel, process, process && process->isValid(), false,
                  "Subject::removeProcess");
}

ZQRC Subject::checkUserAccess(int& accessFlag) {
    return qmd::userInOwnersGroups("COLL_TO_SG", id, kSubjectModule, "Subject::checkUserAccess",
                                   accessFlag);
}

ZQRC Subject::createProcess(Process* newProcess) {
    constexpr const char* kMethod = "Subject::createProcess";
    // A null process is reported like an unstored subject: kNotStored with the subject's name.
    if (!stored || !newProcess)
        return qmd::failure(qmd::kNotStored, kSubjectModule, kMethod, {kSubjectClass, name});
    (void)newProcess->setSubjectName(name);  // cannot fail
    // The subject name is set before create, and the link is written only once create has
    // succeeded, so a failed create leaves no link behind.
    if (ZQRC rc = newProcess->create(1); rc != 0) return rc.AddComment(kMethod);
    return processRel.addDB(newProcess, 0);
}

ZQRC Subject::retrieveProcess(const ZQSTRING& processName, Process* process) {
    constexpr const char* kMethod = "Subject::retrieveProcess";
    if (!stored || !process)
        return qmd::failure(qmd::kNotStored, kSubjectModule, kMethod, {kSubjectClass, name});
    if (ZQRC rc = process->retrieve(processName); rc != 0) return rc.AddComment(kMethod);
    return ZQRC();
}
