// Trigger programs become steps: each trigger T of a step O becomes a step
// "O - T" that O cascades to on success, with an instance of T's program
// definition and a copy of T's parameters, in O's first process, on O's
// agent site, with O's sources and target, cascading to the steps that T
// started. When every trigger is converted, the trigger rows, their
// parameters and links go.
#include "AgentSite.h"
#include "AggreFunc.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Process.h"
#include "TrigFunc.h"
#include "migrationlevel.h"
#include "migrationnames.h"
#include "migrationsteps.h"
#include "qmdfailure.h"
#include "releasesix.h"

namespace {

constexpr int kProgramManagedType = 11;
constexpr std::uint32_t kTriggerStepType = 3;

// The new step, stored: O's state and persistence, atomic, by request.
ZQRC createStep(BusinessView& owner, TrigFunc& trigger, BusinessView& step) {
    ZQRC rc;
    const ZQSTRING name = qmd::unusedStepName(qmd::triggerStepName(owner.getName(), trigger.getName()), rc);
    if (rc == 0) rc = step.setName(name);
    if (rc == 0) rc = step.setStatus(static_cast<BusinessView::statusEnum>(owner.getStatus()));
    if (rc != 0) return rc;
    if (owner.isPersistent())
        step.makePersistent();
    else
        step.makeTransient();
    step.makeAtomic();
    rc = step.setByRequestSchedule(1);
    step.setBVType(kTriggerStepType);
    return rc == 0 ? step.create(1) : rc;
}

// O's first process, when it has one, takes the step; a step in no process
// leaves the new step in none.
ZQRC joinProcess(BusinessView& owner, BusinessView& step) {
    ZQRC rc;
    Process* process = owner.getProcessList()->getFirst(rc);
    if (rc != 0 || !process) return rc;
    return process->addBusinessView(&step);
}

ZQRC copyAgentSite(BusinessView& owner, BusinessView& step) {
    ZQRC rc;
    AgentSite* site = owner.getAgentSite(rc);
    if (rc != 0 || !site) return rc;
    return step.setAgentSite(site);
}

// The instance of T's definition with T's parameters.
ZQRC createInstance(TrigFunc& trigger, BusinessView& step, AggreFunc& instance) {
    ZQRC rc;
    ProgFunc* definition = trigger.getProgFunc(rc);
    if (rc != 0) return rc;
    rc = step.createBVAggreFunc(&instance, definition);
    ZQLIST<ProgParm*>* parms = rc == 0 ? trigger.getProgParmList(rc) : nullptr;
    if (rc != 0 || !parms || parms->entries() == 0) return rc;
    return instance.setProgParmList(parms);
}

// The steps T started on success and on failure, started by the new step.
ZQRC takeOverCascades(TrigFunc& trigger, BusinessView& step) {
    BusinessView started;
    ZQRC rc = qmd::eachListed(started, started.listFirstByTriggeredList(&trigger),
                              [&step](BusinessView& s) { return step.insertPostCascadeToBV(&s); });
    if (rc != 0) return rc;
    return qmd::eachListed(started, started.listFirstByTriggeredListFail(&trigger),
                           [&step](BusinessView& s) { return step.insertPostCascadeToBVFail(&s); });
}

// O's source and target warehouse sources, source tables, target table and
// managed tables; a step without a source or target warehouse source is no failure.
ZQRC copyTables(BusinessView& owner, BusinessView& step) {
    ZQRC rc;
    if (InformationResource* source = owner.getSourceIR(rc); rc == 0 && source)
        rc = step.setSourceIR(source);
    else if (rc == qmd::kNoSourceSource)
        rc = ZQRC();
    if (rc != 0) return rc;
    DataResource table;
    rc = qmd::eachListed(table, table.listFirstByBVSourceTables(&owner),
                         [&step](DataResource& t) { return step.insertSourceResource(&t); });
    if (rc != 0) return rc;
    if (InformationResource* target = owner.getTargetIR(rc); rc == 0 && target)
        rc = step.setTargetIR(target);
    else if (rc == qmd::kNoTargetSource)
        rc = ZQRC();
    if (rc != 0) return rc;
    if (DataResource* target = owner.getTargetResource(rc); rc == 0 && target)
        rc = step.getStepType() == kProgramManagedType ? step.insertUDPManagedDR(target)
                                                       : step.setTargetResource(target);
    if (rc != 0) return rc;
    DIRId ownerId = owner.getDIRId();
    return qmd::eachListed(table, table.listFirstUDPManaged(ownerId),
                           [&step](DataResource& t) { return step.insertUDPManagedDR(&t); });
}

ZQRC convertTrigger(TrigFunc& trigger) {
    ZQRC rc;
    BusinessView* owner = trigger.getBusinessView(rc);
    if (rc != 0) return rc;
    if (!owner) return qmd::failure(qmd::kNotStored, qmd::kObjectsModule, "migrateR6TrigFuncs", {trigger.getName()});
    BusinessView step;
    AggreFunc instance;
    rc = createStep(*owner, trigger, step);
    if (rc == 0) rc = joinProcess(*owner, step);
    if (rc == 0) rc = copyAgentSite(*owner, step);
    if (rc == 0) rc = createInstance(trigger, step, instance);
    if (rc == 0) rc = takeOverCascades(trigger, step);
    if (rc == 0) rc = owner->insertPostCascadeToBV(&step);
    if (rc == 0) rc = copyTables(*owner, step);
    return rc;
}

}  // namespace

ZQRC migrateR6TrigFuncs(ZQOdbcConnect* connection, const ZQSTRING& prefix) {
    if (qmd::releaseSixDone()) return ZQRC();
    TrigFunc trigger;
    if (ZQRC rc = qmd::eachListed(trigger, trigger.listFirst(), convertTrigger); rc != 0) return rc;
    qmd::MigrationSteps steps(*connection, prefix);
    // The triggers' parameters go with them: the new steps hold copies.
    steps.run("DELETE FROM {progparm} WHERE rztid IN (SELECT target_rztid FROM {relationship}"
              " WHERE relation_name = 'ProgParm_TO_TrigFunc')",
              {qmd::kMigrationWholeTable})
        .run("DELETE FROM {progfunc2} WHERE uniqueKey LIKE '%TrigFunc%'", {qmd::kMigrationWholeTable})
        .run("DELETE FROM {relationship} WHERE relation_name IN ('BV_TO_TrigFunc', 'BV_TO_TriggeredFrom',"
             " 'BV_TO_TrigFromFail', 'UDP_TO_TrigFuncs', 'ProgParm_TO_TrigFunc')",
             {qmd::kMigrationWholeTable});
    return steps.result();
}
