/*
 * Runs a command list for a step on an agent and offers the checks its deriving jobs choose from.
 * A job's validation fills step, which runList later hands to the list's Build, so the step must
 * be read before the run. ListRun carries how far the run came, which lets a caller report a
 * failure once.
 */
#include "StepListJob.h"

#include "ZQabsBVCommandList.h"
#include <string>

#include "jobconflicts.h"
#include "jobstepstate.h"
#include "kernelreport.h"
#include "servercodes.h"

StepListJob::StepListJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request)
    : ZQabsJob(address, stepName, 0, request) {}

StepListJob::ListRun StepListJob::runList(ZQabsBVCommandList& list, const char* method) {
    ListRun run;
    // Declared for the whole function so that the pointer given to Build stays valid until Execute
    // has returned.
    ZQBusinessEdition record;  // the lists' edition: empty, never stored
    run.rc = list.Build(&step, &record);
    if (run.rc != 0) {
        logKernelContext(run.rc, method, srvcode::kListNotBuilt, name, editionNumber, {GetShortName()});
        return run;
    }
    run.built = true;
    run.rc = GetAgentForJob(list.GetAgentSite());
    if (run.rc != 0) return run;
    // Set before Execute, so it means that an agent was obtained, not that the list succeeded.
    run.executed = true;
    run.rc = list.Execute(&queue, agent);
    (void)ReleaseAgentForJob();
    return run;
}

ZQRC StepListJob::excludeEveryJobOfTheStep(const ZQabsJob& running, const char* method) {
    if (running.getName() != name) return ZQRC();
    if (running.GetJobKind() == GetJobKind()) return reportSameJobRunning(*this, method);
    return reportExcludingJob(*this, running, method);
}

ZQRC StepListJob::excludeSameKind(const ZQabsJob& running, const char* method) {
    if (running.GetJobKind() == GetJobKind() && running.getName() == name) return reportSameJobRunning(*this, method);
    return ZQRC();
}

ZQRC StepListJob::refuseInDevelopment(int refusal, const char* method) {
    ZQRC rc = readFreshly(step, name);
    if (rc != 0) {
        logQMDError(rc, method, srvcode::kStepNotRead, name, 0, {GetShortName()});
        return rc;
    }
    if (step.getStatus() == BusinessView::Development)
        logKernelError(rc, method, refusal, name, 0, {ZQSTRING(std::to_string(step.getStatus())), GetShortName()});
    return rc;
}

ZQRC StepListJob::runListOnTarget(ZQabsBVCommandList& list, const char* method) {
    const ListRun run = runList(list, method);
    // A failed Build was already reported as 7253 and leaves executed false, as does a missing
    // agent; testing executed keeps 7255 for failures of the list itself.
    if (run.executed && run.rc != 0) logKernelContext(run.rc, method, srvcode::kListFailed, name, 0, {GetShortName()});
    return run.rc;
}
