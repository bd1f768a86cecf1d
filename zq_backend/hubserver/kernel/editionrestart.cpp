// The editions that an earlier run of the server left running: at start-up
// the automatic schedule mode restarts their work (RestartJobs), the manual
// mode only closes them (CleanUpOldJobs). A failure at one edition is
// reported and the next one is handled.
#include "BusinessView.h"
#include "ZQKernel.h"
#include "commandcodes.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

using Edition = ZQBusinessEdition;
constexpr std::int32_t kProcessEdition = 6;

// The request a restarted job is made from: nobody waits for its answer.
ZQKernelMessage restartRequest(int command, const Edition& edition) {
    ZQKernelMessage request;
    request.SetCommand(command);
    request.SetBVName(edition.getBusinessView());
    request.SetBENumber(static_cast<std::uint32_t>(edition.getEditionNumber()));
    request.SetReplyNeeded(0);
    return request;
}

// The editions left running, in the table's order; a failure reported
// (7061) and returned.
ZQRC runningEditions(const char* method, ZQLIST<Edition>& editions) {
    ZQRC rc = Edition::GetInProgressEditions(editions);
    if (rc != 0) logQMDError(rc, method, srvcode::kRunningEditionsNotRead, ZQSTRING(), 0);
    return rc;
}

// An interrupted cancel or purge ends as interrupted (11), announced.
ZQRC closeInterrupted(Edition& edition) {
    edition.ChangeStatus(Edition::kInterrupted);
    ZQRC rc = edition.Update();
    edition.ChangeStatus();
    return rc;
}

}  // namespace

ZQRC ZQKernel::RestartJobs() {
    static constexpr const char* kMethod = "ZQKernel::RestartJobs";
    KernelTrace trace(kMethod);
    ZQLIST<Edition> editions;
    ZQRC result = runningEditions(kMethod, editions);
    if (result != 0) return result;
    for (const Edition& edition : editions)
        if (edition.getBVType() != kProcessEdition) RestartEdition(edition, result);
    return result;
}

void ZQKernel::RestartEdition(const Edition& running, ZQRC& result) {
    static constexpr const char* kMethod = "ZQKernel::RestartJobs";
    Edition edition = running;
    const ZQSTRING& name = edition.getBusinessView();
    const int number = edition.getEditionNumber();
    const ZQAddress address(0, kernelAddress.getHostName(), ZQSTRING());
    std::unique_ptr<ZQabsJob> job;
    ZQRC rc;
    switch (edition.getStatus()) {
    case Edition::kPopulating: {
        BusinessView step;
        if ((result = step.sync_retrieve(name)) != 0) {
            logQMDError(result, kMethod, srvcode::kStepNotRead, name, number);
            return;
        }
        // A step that keeps its editions replaces this one; any other loses it.
        job = makeJob(address, restartRequest(step.sync_isPersistent() ? REPLACE_BV : PURGE_BE, edition), nullptr);
        // The edition has not got its rows, so it never ends as successful
        // here: it is closed as interrupted (11), which the replace and the
        // purge accept, and which a re-run that fails or is refused returns
        // to; only the re-run's own success makes it good.
        if ((rc = edition.CompletePopulation(Edition::kInterrupted)) != 0) {
            logQMDError(rc, kMethod, srvcode::kOverdueNotCompleted, name, number);
        } else if (!job) {
            ZQRC closed;
            logKernelError(closed, kMethod, srvcode::kPopulationClosed, name, number);
        }
        break;
    }
    case Edition::kPurging:
        job = makeJob(address, restartRequest(PURGE_BE, edition), nullptr);
        if ((rc = edition.HandlePurgeFailure(Edition::kInterrupted)) != 0)
            logQMDError(rc, kMethod, srvcode::kPurgeFailureNotRecorded, name, number);
        break;
    case Edition::kRetryPending:
        // A fresh population of the tree: row limit 0, no parent.
        job = makeJob(address, restartRequest(POPULATE_BV, edition), nullptr);
        break;
    case Edition::kCancelRequested:
        (void)closeInterrupted(edition);
        logKernelError(rc, kMethod, srvcode::kCancelClosed, name, number);
        return;
    default:
        logQMDError(rc, kMethod, srvcode::kUnknownRunningStatus, name, number);
        return;
    }
    // A job that does not start goes with its unique_ptr.
    if (job && rc == 0) (void)StartJob(job);
}

ZQRC ZQKernel::CleanUpOldJobs() {
    static constexpr const char* kMethod = "ZQKernel::CleanUpOldJobs";
    KernelTrace trace(kMethod);
    ZQLIST<Edition> editions;
    const ZQRC result = runningEditions(kMethod, editions);
    if (result != 0) return result;
    for (const Edition& edition : editions) CleanUpEdition(edition);
    return result;
}

void ZQKernel::CleanUpEdition(Edition edition) {
    static constexpr const char* kMethod = "ZQKernel::CleanUpOldJobs";
    const ZQSTRING& name = edition.getBusinessView();
    const int number = edition.getEditionNumber();
    const int status = edition.getStatus();
    int report = srvcode::kUnknownRunningStatus;
    if (status == Edition::kPopulating || status == Edition::kRetryPending) report = srvcode::kPopulationClosed;
    if (status == Edition::kCancelRequested) report = srvcode::kCancelClosed;
    if (status == Edition::kPurging) report = srvcode::kPurgeClosed;
    ZQRC reported;
    logKernelError(reported, kMethod, report, name, number);
    ZQRC rc = status == Edition::kPurging || status == Edition::kCancelRequested
                  ? closeInterrupted(edition)
                  : edition.CompletePopulation(Edition::kInterrupted);
    if (rc != 0) logQMDError(rc, kMethod, srvcode::kOverdueNotCompleted, name, number);
}
