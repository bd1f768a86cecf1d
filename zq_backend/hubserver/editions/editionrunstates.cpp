// How an edition moves from status to status: its run starts and ends, a
// failed run waits to be tried again, an old edition is purged. Every
// change goes through moveTo.
#include "ZQBusinessEdition.h"
#include "failure.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The statuses a step's run may end with.
bool endsAStepRun(int status) {
    using E = ZQBusinessEdition;
    return status == E::kSuccessful || status == E::kFailed || status == E::kCancelled ||
           status == E::kInterrupted || status == E::kWarning;
}

bool endsAProcessRun(int status) {
    return status == ZQBusinessEdition::kSuccessful || status == ZQBusinessEdition::kFailed;
}

// An ending status that the run cannot have: 7901, reported.
ZQRC refuseEnding(const char* method, const ZQBusinessEdition& e, int ending) {
    ZQRC rc;
    logKernelError(rc, method, srvcode::kNotAnEndingStatus, e.getBusinessView(), e.getEditionNumber(),
                   {ZQSTRING::number(static_cast<long>(ending))});
    return rc;
}

bool succeeded(int status) { return status == ZQBusinessEdition::kSuccessful || status == ZQBusinessEdition::kWarning; }

}  // namespace

ZQRC ZQBusinessEdition::moveTo(int value, ZQBusinessEdition before) {
    ChangeStatus(value);
    if (ZQRC rc = Update(); rc != 0) {
        // The row keeps the old status: so does the record, and the
        // scheduler holds the edition exactly when that status is 1.
        const std::int32_t current = status;
        *this = before;
        status = current;
        ChangeStatus(before.status);
        return rc;
    }
    ChangeStatus();
    return ZQRC();
}

ZQRC ZQBusinessEdition::StartPopulation() {
    KernelTrace trace("ZQBusinessEdition::StartPopulation");
    const ZQBusinessEdition before = *this;
    // An edition that had ended runs again: it returns to its old status
    // unless the run succeeds.
    rerunFlag = endsAStepRun(status) ? 1 : 0;
    if (rerunFlag) savedStatus = status;
    ZQRC rc = moveTo(kPopulating, before);
    if (rc == 0 && reschedule == 1 && retries == 0 && rerunFlag == 0) rc = Reschedule();
    return rc;
}

ZQRC ZQBusinessEdition::StartPopulationProcess() {
    KernelTrace trace("ZQBusinessEdition::StartPopulationProcess");
    ZQRC rc = moveTo(kPopulating, *this);
    if (rc == 0 && reschedule == 1 && retries == 0) rc = RescheduleProcess();
    return rc;
}

ZQRC ZQBusinessEdition::CompletePopulation(int ending) {
    static constexpr const char* kMethod = "ZQBusinessEdition::CompletePopulation";
    KernelTrace trace(kMethod);
    if (!endsAStepRun(ending)) return refuseEnding(kMethod, *this, ending);
    const ZQBusinessEdition before = *this;
    // A re-run that did not succeed leaves the edition as its first run did.
    const bool failedRerun = rerunFlag == 1 && !succeeded(ending);
    if (!failedRerun) completedts = TimeStamp();
    ZQRC rc = moveTo(failedRerun ? savedStatus : ending, before);
    if (rc != 0) return rc;  // the record as it was: completed again later
    if (reschedule == 2 && retries == 0 && rerunFlag == 0)
        rc = Reschedule();
    else if (reschedule == 1 && before.status < kPopulating && retries == 0)
        rc = Reschedule();  // the run never started: its start planned nothing
    rerunFlag = 0;
    return rc;
}

ZQRC ZQBusinessEdition::CompletePopulationProcess(int ending) {
    static constexpr const char* kMethod = "ZQBusinessEdition::CompletePopulationProcess";
    KernelTrace trace(kMethod);
    if (!endsAProcessRun(ending)) return refuseEnding(kMethod, *this, ending);
    const ZQBusinessEdition before = *this;
    completedts = TimeStamp();
    ZQRC rc = moveTo(ending, before);
    if (rc == 0 && reschedule == 1 && before.status < kPopulating && retries == 0) rc = RescheduleProcess();
    return rc;
}

ZQRC ZQBusinessEdition::Retry() {
    static constexpr const char* kMethod = "ZQBusinessEdition::Retry";
    KernelTrace trace(kMethod);
    if (status == kCancelled) {
        const ZQRC rc = makeFailure({.code = srvcode::kEditionCancelled, .method = kMethod});
        logKernelContext(rc, kMethod, srvcode::kEditionCancelled, businessview, editionnumber);
        return rc;
    }
    const ZQBusinessEdition before = *this;
    ++retries;
    return moveTo(kRetryPending, before);
}

ZQRC ZQBusinessEdition::StartPurge() {
    KernelTrace trace("ZQBusinessEdition::StartPurge");
    const ZQBusinessEdition before = *this;
    savedStatus = status;
    return moveTo(kPurging, before);
}

ZQRC ZQBusinessEdition::HandlePurgeFailure(int previous) {
    KernelTrace trace("ZQBusinessEdition::HandlePurgeFailure");
    return moveTo(previous, *this);
}
