// The relation edits of the administration GUI on one stored step: its
// unconditional cascades (the success and the failure cascade to a step
// together), the users and security groups notified for it, and the
// removal of its warehouse source, its warehouse target and its target
// table. Each writes or deletes rows of the relationship table through the
// step's collections, the step as source.
#include <sqlext.h>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "runhistory.h"

namespace {

// A cascade held already is half of what the caller asked for: success.
ZQRC heldIsDone(ZQRC rc) {
    if (rc == qmd::kDuplicateTarget) rc.SetCode(0);
    return rc;
}

}  // namespace

ZQRC BusinessView::insertPostCascadeToBVUnconditional(BusinessView* pcBVP) {
    constexpr LinkGate kGate{"BusinessView::insertPostCascadeToBVUnconditional",
                             "insertPostCascadeToBVUnconditional"};
    QmdTrace trace(kGate.method);
    if (ZQRC rc = checkLink(pcBVP, kGate); rc != 0) return rc;
    if (ZQRC rc = heldIsDone(rel->postTo.addDB(pcBVP, 0)); rc != 0) return rc;
    return heldIsDone(rel->postFailTo.addDB(pcBVP, 0));
}

ZQRC BusinessView::removePostCascadeToBVUnconditional(BusinessView* pcBVP) {
    constexpr LinkGate kGate{"BusinessView::removePostCascadeToBVUnconditional",
                             "removePostCascadeToBVUnconditional"};
    QmdTrace trace(kGate.method);
    if (ZQRC rc = checkLink(pcBVP, kGate); rc != 0) return rc;
    if (ZQRC rc = rel->postTo.destroyDB(pcBVP); rc != 0) return rc;
    return rel->postFailTo.destroyDB(pcBVP);
}

ZQRC BusinessView::insertNotificationUser(ZQUser* srcUser) {
    QmdTrace trace("BusinessView::insertNotificationUser");
    return addLink(rel->notifyUsers, srcUser, {"BusinessView::insertNotificationUser", "insertNotificationUser"});
}

ZQRC BusinessView::removeNotificationUser(ZQUser* oldUser) {
    QmdTrace trace("BusinessView::removeNotificationUser");
    return removeLink(rel->notifyUsers, oldUser, {"BusinessView::removeNotificationUser", "removeNotificationUser"});
}

ZQRC BusinessView::insertNotificationSecurityGroup(SecurityGroup* srcSecurityGroup) {
    QmdTrace trace("BusinessView::insertNotificationSecurityGroup");
    return addLink(rel->notifyGroups, srcSecurityGroup,
                   {"BusinessView::insertNotificationSecurityGroup", "insertNotificationSecurityGroup"});
}

ZQRC BusinessView::removeNotificationSecurityGroup(SecurityGroup* oldSecurityGroup) {
    QmdTrace trace("BusinessView::removeNotificationSecurityGroup");
    return removeLink(rel->notifyGroups, oldSecurityGroup,
                      {"BusinessView::removeNotificationSecurityGroup", "removeNotificationSecurityGroup"});
}

// The checks of the removes that take no argument: stored (3104), then in
// Development (3705, no tokens).
ZQRC BusinessView::checkDevelopmentEdit(const char* method) const {
    if (ZQRC rc = checkLink(this, {method, ""}); rc != 0) return rc;
    if (row.status != Development) return qmd::failure(qmd::kStepInProduction, kBVModule, method);
    return ZQRC();
}

ZQRC BusinessView::removeWarehouseLink(bool source) {
    const char* method = source ? "BusinessView::removeSourceIR" : "BusinessView::removeTargetIR";
    QmdTrace trace(method);
    if (ZQRC rc = checkDevelopmentEdit(method); rc != 0) return rc;
    // The warehouse source (target) goes only once no table of it is linked.
    ZQRC rc;
    DataResource* table = (source ? rel->inputs : rel->output).getFirst(rc);
    if (rc != 0) return rc;
    if (table) return qmd::failure(source ? qmd::kSourceTableStays : qmd::kTargetTableStays, kBVModule, method);
    InformationResource* linked = source ? getSourceIR(rc) : getTargetIR(rc);
    if (rc != 0) return rc;
    InformationResource fresh;
    if (rc = fresh.retrieve(linked->getName()); rc != 0) return rc;
    return (source ? rel->sourceIR : rel->targetIR).destroyDB(&fresh);
}

ZQRC BusinessView::removeSourceIR() { return removeWarehouseLink(true); }

ZQRC BusinessView::removeTargetIR() { return removeWarehouseLink(false); }

ZQRC BusinessView::removeTargetResource() {
    constexpr const char* kMethod = "BusinessView::removeTargetResource";
    QmdTrace trace(kMethod);
    if (ZQRC rc = checkDevelopmentEdit(kMethod); rc != 0) return rc;
    // A step in Production that reads a table this step fills keeps its
    // writer; a failed read of those steps stops the removal too.
    {
        runhistory::Query readers;
        const ZQSTRING steps = readers.table("businessview");
        const ZQSTRING r = readers.table("relationship");
        readers.prepare("SELECT count(*) FROM " + steps + " WHERE status = ? AND rztid IN (SELECT source_rztid FROM " +
                        r + " WHERE relation_name = 'BV_TO_Input_DR' AND target_rztid IN (SELECT target_rztid FROM " +
                        r + " WHERE relation_name = 'BV_TO_Output_DR' AND source_rztid = ?))")
            .text(statusEnumToString(Production, 0))
            .id(id);
        long long inProduction = 0;
        bool found = false;
        if (ZQRC rc = readers.first(inProduction, found); rc != 0) return rc;
        if (inProduction > 0) return qmd::failure(qmd::kTargetReadInProduction, kBVModule, kMethod);
    }
    ZQRC rc;
    const int maps = rel->maps.entries(rc);
    if (rc != 0) return rc;
    if (maps > 0)
        if (rc = Map::unlinkTargetMaps(this); rc != 0) return rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0 || !target) return rc;
    DataResource fresh;
    DIRId targetId = target->getDIRId();
    if (rc = fresh.retrieveId(targetId); rc != 0) return rc;
    if (rc = rel->output.destroyDB(&fresh); rc != 0) return rc;
    // The rows that name this step as the child of another.
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING relationship;
    if (rc = qmd::controlTable(c, "relationship", relationship); rc != 0) return rc;
    qmd::Statement statement(c);
    rc = statement.prepare("DELETE FROM " + relationship + " where relation_name='BV_TO_ChildBV'and target_rztid =?");
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    rel->childFrom.unload();
    return rc;
}
