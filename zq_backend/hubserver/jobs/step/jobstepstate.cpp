/*
 * Reads, checks and stores the status of a step for the jobs that move it between states, and
 * collects the names of its source and target. Each database change or fresh read runs in a
 * ControlWork unit, whose destructor rolls back whatever an early return leaves uncommitted.
 * Failures are logged here with the caller's method name, except in readFreshly, whose callers log
 * them.
 */
#include "jobstepstate.h"

#include <string>

#include "ControlWork.h"
#include "ZQJobTable.h"
#include "ZQabsJob.h"
#include "kernelreport.h"
#include "qmdfailure.h"
#include "servercodes.h"

ZQRC readFreshly(BusinessView& step, const ZQSTRING& name) {
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) rc = step.sync_retrieve(name);
    if (rc == 0) rc = work.commit();
    return rc;
}

ZQRC validateStepStatus(ZQabsJob& job, BusinessView& step, BusinessView::statusEnum required, int refusal,
                        const char* method) {
    ZQRC rc = readFreshly(step, job.getName());
    if (rc != 0) {
        logQMDError(rc, method, srvcode::kStepNotRead, job.getName(), job.getEditionNumber(), {job.GetShortName()});
        return rc;
    }
    // The job table is asked only once the status fits, so a step in the wrong status gets the
    // refusal even when a conflicting job is running.
    if (step.getStatus() == required) return ZQJobTable::Instance()->CheckConflicts(&job);
    logKernelError(rc, method, refusal, job.getName(), job.getEditionNumber(),
                   {ZQSTRING(std::to_string(step.getStatus())), job.GetShortName()});
    return rc;
}

ZQRC storeStepStatus(BusinessView& step, BusinessView::statusEnum status, const char* method,
                     const ZQSTRING& shortName) {
    const ZQSTRING stepName = step.getName();
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) rc = step.sync_setStatus(status);
    if (rc != 0) {
        logQMDError(rc, method, srvcode::kStepStatusNotSet, stepName, 0, {shortName});
        return rc;
    }
    // Setting the status changes only the object; this writes it. If the caller already holds a
    // unit, as ZQPurgeBVJob::demote does, the commit releases a savepoint and the caller's own
    // commit decides.
    rc = step.sync_update();
    if (rc == 0) rc = work.commit();
    if (rc != 0) logQMDError(rc, method, srvcode::kStepNotStored, stepName, 0, {shortName});
    return rc;
}

ZQRC gatherStepSides(BusinessView& step, StepSides& sides, const char* method, const ZQSTRING& shortName) {
    ZQRC rc;
    const InformationResource* source = step.sync_getSourceIR(rc);
    // A step without a source is a normal case, so the code is cleared and the job goes on. If rc
    // is 0 but the pointer is null, the source fields keep what the caller passed in.
    if (rc.GetCode() == qmd::kNoSourceSource) {
        rc = ZQRC();
        sides.sourceName = ZQSTRING();
        sides.sourceSubType = 0;
    } else if (rc != 0) {
        logQMDError(rc, method, srvcode::kSourceNotRead, step.getName(), 0, {shortName});
        return rc;
    } else if (source) {
        DIRBase::syncQuiet([&] {
            sides.sourceName = source->getDbName();
            const sdbType subType = source->getSubdbType();
            sides.sourceSubType = subType == IR_SDBTYPE_WEB ? source->getRealDBType() : subType;
        });
    }
    const InformationResource* target = step.sync_getTargetIR(rc);
    if (rc.GetCode() == qmd::kNoTargetSource) {
        rc = ZQRC();
        sides.targetName = ZQSTRING();
        sides.targetObjectName = ZQSTRING();
        sides.targetSubType = 0;
    } else if (rc != 0) {
        // No return is needed here: rc falls through to the end, with the source fields already
        // filled.
        logQMDError(rc, method, srvcode::kTargetNotRead, step.getName(), 0, {shortName});
    } else if (target) {
        DIRBase::syncQuiet([&] {
            sides.targetName = target->getDbName();
            sides.targetObjectName = target->getName();
            sides.targetSubType = target->getSubdbType();
        });
    }
    return rc;
}
