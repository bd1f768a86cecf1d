// The end of a process run (ZQPopulateProcessJob): the processes that
// cascade from it, read when the run starts, and the completion that ends
// the edition, starts the cascades of the outcome, takes the process out of
// the process table and runs its notification steps.
#include <string>
#include <vector>

#include "ZQPopulateProcessJob.h"
#include "ZQProcessManager.h"
#include "ZQabsDependency.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "processreads.h"
#include "qmdfailure.h"
#include "servercodes.h"

namespace {

constexpr const char* kExplore = "ZQPopulateProcessJob::ExploreCascadeTree";
constexpr const char* kCompletion = "ZQPopulateProcessJob::HandleCompletion";
constexpr const char* kNotification = "ZQPopulateProcessJob::PopulateNotification";
constexpr int kOnSuccess = ZQabsDependency::kCascadeOnSuccess;
constexpr int kOnFailure = ZQabsDependency::kCascadeOnFailure;

}  // namespace

ZQRC ZQPopulateProcessJob::ExploreCascadeTree() {
    KernelTrace trace(kExplore);
    ZQRC rc;
    if (!process) return rc;  // Validate did not read it: nothing cascades
    const struct {
        ZQRC (Process::*first)(Process*);
        int kind;
        int report;
    } lists[] = {
        {&Process::listFirstByPostCascade, kOnSuccess, srvcode::kProcessSuccessCascadesNotListed},
        {&Process::listFirstByPostCascadeFail, kOnFailure, srvcode::kProcessFailureCascadesNotListed},
    };
    for (const auto& list : lists) {
        std::vector<ZQSTRING> names;
        ZQRC ended = processreads::processNames(*process, list.first, names);
        // The entries read before a failure stay: they are started at the end.
        for (const ZQSTRING& cascaded : names) cascades.append(ZQCascade(cascaded, list.kind, ZQCascade::kProcessType));
        if (ended != 0 && ended != qmd::kNotFound) {
            logQMDError(ended, kExplore, list.report, processKey, editionNumber, {GetShortName()});
            rc = ended;
        }
    }
    return rc;
}

ZQRC ZQPopulateProcessJob::HandleCompletion(ZQBusinessEdition edition, ZQRC processResult) {
    KernelTrace trace(kCompletion);
    const bool succeeded = processResult == 0;
    const bool cancelled = processResult == srvcode::kEditionCancelled;
    (void)edition.CompletePopulationProcess(succeeded ? ZQBusinessEdition::kSuccessful : ZQBusinessEdition::kFailed);

    const int startedKind = succeeded ? kOnSuccess : kOnFailure;
    for (const ZQCascade& entry : cascades) {
        if (cancelled || entry.cascadeKind != startedKind) continue;
        if (kernelTraceLevel() > 3)
            kernelTraceLine(std::string("ZQPopulateProcessJob::HandleCompletion: cascading on ") +
                                (succeeded ? "success" : "failure") + " to process ",
                            entry.stepName.toAscii());
        (void)entry.Populate(ZQSTRING(), editionNumber, editionNumber);  // it reports its own failures
    }

    ZQProcessManager::getInstance()->deleteProcessSteps(processKey);

    std::vector<ZQRC (BusinessView::*)(Process*)> lists;
    if (succeeded) lists.push_back(&BusinessView::listFirstNotificationBVSuccessProcess);
    else if (!cancelled) lists.push_back(&BusinessView::listFirstNotificationBVFailProcess);
    lists.push_back(&BusinessView::listFirstNotificationBVUnconditionalProcess);
    for (const auto first : lists) {
        if (!process) break;
        std::vector<ZQSTRING> steps;
        (void)processreads::stepNames(*process, first, steps);  // whatever ended the list, the next one runs
        for (const ZQSTRING& step : steps) (void)PopulateNotification(step);
    }
    return ZQRC();
}

ZQRC ZQPopulateProcessJob::PopulateNotification(const ZQSTRING& stepName) {
    KernelTrace trace(kNotification);
    if (kernelTraceLevel() > 3)
        kernelTraceLine("ZQPopulateProcessJob::PopulateNotification: notification step ", stepName.toAscii());
    // Process-step edition 0: the notification runs as a step run of its
    // own, outside the process table; the process does not wait for it.
    return sendStepRequest(kNotification, stepName, 0);
}
