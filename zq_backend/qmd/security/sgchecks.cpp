// What a security group is used for: the two checks of the steps whose
// update group it is, and whether it may be deleted.
#include <sqlext.h>

#include "InformationResource.h"
#include "SecurityGroup.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"

namespace {

// Steps whose update group is the group of marker 1, that the group has
// access to the resource of marker 2 for, and that use a table of the
// resource of marker 3.
ZQSTRING checkStatement(const ZQSTRING& r, const char* access, const char* stepUses,
                        const ZQSTRING& readOnly) {
    return "SELECT source_rztid FROM " + r +
           " where relation_name='BV_TO_UpdateSG' and target_rztid = ? and target_rztid in (select "
           "target_rztid from " +
           r + " where relation_name = '" + access +
           "' and source_rztid =?) AND source_rztid in (select source_rztid from " + r +
           " where relation_name='" + stepUses +
           "' and target_rztid in (select target_rztid from " + r +
           " where relation_name='IR_TO_DR_Rel' and source_rztid=?))" + readOnly;
}

}  // namespace

ZQRC SecurityGroup::runCheck(const char* access, const char* stepUses, InformationResource* inputIR,
                             int& out, const char* method) {
    if (inputIR == nullptr)
        return qmd::failure(qmd::kNullObject, kSGModule, method, {kSGClass, method});
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING r;
    ZQRC rc = qmd::controlTable(c, "relationship", r);
    if (rc != 0) return rc;
    qmd::Statement check(c);
    rc = check.prepare(checkStatement(r, access, stepUses, c.dialect().readOnlyClause()));
    if (rc != 0) return rc;
    const DIRId resource = inputIR->getDIRId();
    rc = qmd::bindChars(check, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(check, 2, resource.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(check, 3, resource.getValue(), DIRId::kLength);
    if (rc != 0) return rc.AddComment("SecurityGroup::SGUsedAsUpdate");
    char step[DIRId::kLength + 1] = {};
    SQLLEN stepLength = 0;
    if (rc = check.bindCol(1, SQL_C_CHAR, step, sizeof step, &stepLength); rc != 0) return rc;
    out = check.fetch(rc) == 1 ? 1 : 0;
    return rc;
}

ZQRC SecurityGroup::checkBVUpdate(InformationResource* inputIR, int& SGUsedAsUpdate) {
    QmdTrace trace(
        "SecurityGroup::checkBVUpdate(InformationResource * inputIR,ZQBOOL & SGUsedAsUpdate)");
    return runCheck("IR_TO_SecGrTar_Rel", "BV_TO_Output_DR", inputIR, SGUsedAsUpdate,
                    "SecurityGroup::checkBVUpdate");
}

ZQRC SecurityGroup::checkSGSourceUse(InformationResource* inputIR, int& SGSourceUsedUpdate) {
    QmdTrace trace(
        "SecurityGroup::checkSGSourceUse(InformationResource * inputIR,ZQBOOL & "
        "SGSourceUsedUpdate)");
    return runCheck("IR_TO_SecGR_Rel", "BV_TO_Input_DR", inputIR, SGSourceUsedUpdate,
                    "SecurityGroup::checkSGSourceUse");
}

ZQRC SecurityGroup::isInUse() {
    QmdTrace trace("SecurityGroup::isInUse()");
    constexpr const char* kMethod = "SecurityGroup::isInUse";
    if (valid == 0) return qmd::failure(qmd::kNotStored, kSGModule, kMethod, {kSGClass, name});
    // A relation that cannot be read says nothing about the group: stop
    // there, or a group still in use could be taken as free and deleted.
    ZQRC rc;
    const int steps = updateStepList->entries(rc);
    if (rc != 0) return rc;
    if (steps > 0) return qmd::failure(qmd::kGroupUpdatesSteps, kSGModule, kMethod);
    const int users = userList->entries(rc);
    if (rc != 0) return rc;
    if (users > 0) return qmd::failure(qmd::kGroupHasUsers, kSGModule, kMethod);
    return ZQRC();
}
