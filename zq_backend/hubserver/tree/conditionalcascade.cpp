// The conditional cascade of a production step whose tree succeeded: its
// triggered program runs on an agent, and its outcome chooses the steps
// that start next (those triggered on success, or on failure). The started
// requests carry the step's object id as their parent id, as the nodes'
// cascades do, so that a started step's job finds the step that started it.
// Nothing here changes the tree job's result.
#include "TrigFunc.h"
#include "ZQCascade.h"
#include "ZQConditionalCascadeCommandList.h"
#include "ZQabsTreeJob.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kRunCascade = "ZQabsTreeJob::RunConditionalCascade";
constexpr const char* kLaunch = "ZQabsTreeJob::LaunchCascadedBVs";

}  // namespace

ZQRC ZQabsTreeJob::RunConditionalCascade(TrigFunc* program) {
    KernelTrace trace(kRunCascade);
    ZQRC rc;
    const int programType = static_cast<int>(program->sync_getProgType(rc));
    if (rc != 0) {
        logKernelContext(rc, kRunCascade, srvcode::kListNotBuilt, name, 0, {GetShortName()});
        return rc;
    }
    ZQConditionalCascadeCommandList list(programType, parentId, parentEdition);
    if ((rc = list.Build(&step, &edition)) != 0) {
        logKernelContext(rc, kRunCascade, srvcode::kListNotBuilt, name, 0, {GetShortName()});
        return rc;
    }
    if ((rc = GetAgentForJob(list.GetAgentSite())) != 0) return rc;
    if (ZQRC ran = list.Execute(&queue, agent); ran != 0) {
        logKernelContext(ran, kRunCascade, srvcode::kListFailed, name, 0, {GetShortName()});
        rc = LaunchCascadedBVs(program, false);
    } else {
        rc = LaunchCascadedBVs(program, true);
    }
    (void)ReleaseAgentForJob();
    return rc;
}

ZQRC ZQabsTreeJob::LaunchCascadedBVs(TrigFunc* program, bool succeeded) {
    KernelTrace trace(kLaunch);
    const int kind = succeeded ? ZQCascade::kTriggeredBySuccess : ZQCascade::kTriggeredByFailure;
    const ZQSTRING stepId = step.getDIRId().toString();
    BusinessView listed;
    ZQRC rc = succeeded ? listed.sync_listFirstByTriggeredList(program) : listed.sync_listFirstByTriggeredListFail(program);
    while (rc == 0) {
        if (listed.getStatus() == BusinessView::Production) {
            const ZQCascade started(listed.getName(), kind, static_cast<int>(listed.getBVType()));
            if ((rc = started.Populate(stepId, editionNumber, processStepEdition)) != 0) break;
        }
        rc = listed.sync_listNext();
    }
    if (DIRBase::isNotFound(rc)) return ZQRC();
    logRunTimeError(rc, kLaunch, succeeded ? srvcode::kTriggeredStepsNotStarted : srvcode::kFailureTriggeredStepsNotStarted,
                    name, 0, {GetShortName()});
    return rc;
}
