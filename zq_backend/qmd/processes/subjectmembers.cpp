// The members of a subject (security groups, steps, processes), the
// logged-on user's access to it, and its processes by name.
#include <sqlext.h>

#include "BusinessView.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "procmodule.h"
#include "qmdfailure.h"

ZQRC Subject::change(RelationCollectionBase& rel, DIRBase* member, bool memberStored, bool add,
                     const char* method) {
    if (!stored || !member || !memberStored)
        return qmd::failure(qmd::kNotStored, kSubjectModule, method, {kSubjectClass, name});
    return add ? rel.addDB(member, 0) : rel.destroyDB(member);
}

ZQRC Subject::addSecurityGroup(SecurityGroup* secGrp) {
    return change(groupRel, secGrp, secGrp && secGrp->isValid(), true, " Subject::addSecurityGroup");
}

ZQRC Subject::removeSecurityGroup(SecurityGroup* secGrp) {
    return change(groupRel, secGrp, secGrp && secGrp->isValid(), false,
                  "Subject::removeSecurityGroup");
}

ZQRC Subject::addBusinessView(BusinessView* ibv) {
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
    constexpr const char* kMethod = "Subject::checkUserAccess";
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return qmd::failure(qmd::kNoLoggedOnUser, kSubjectModule, kMethod);
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING r;
    if (ZQRC rc = qmd::controlTable(c, "relationship", r); rc != 0) return rc.AddComment(kMethod);
    DIRId subjectId = id;
    DIRId userId = user->getDIRId();
    char found[DIRId::kLength + 1] = {};
    SQLLEN foundLength = 0;
    qmd::Statement statement(c);
    ZQRC rc = statement.prepare(
        "SELECT distinct(source_rztid) FROM " + r +
        " where relation_name='COLL_TO_SG' and source_rztid = ? and target_rztid in (select "
        "target_rztid from " + r + " where relation_name='User_TO_SecGr_Rel' and source_rztid=?)" +
        c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(statement, 1, subjectId.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(statement, 2, userId.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_CHAR, found, sizeof found, &foundLength);
    if (rc != 0) return rc.AddComment(kMethod);
    // A subject never stored has an id that no row carries: no access.
    accessFlag = statement.fetch(rc) == 1 ? 1 : 0;
    return rc;
}

ZQRC Subject::createProcess(Process* newProcess) {
    constexpr const char* kMethod = "Subject::createProcess";
    if (!stored || !newProcess)
        return qmd::failure(qmd::kNotStored, kSubjectModule, kMethod, {kSubjectClass, name});
    (void)newProcess->setSubjectName(name);  // cannot fail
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
