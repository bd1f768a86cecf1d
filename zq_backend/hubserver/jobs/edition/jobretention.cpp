// Edition retention: the editions that a population replaces are listed
// before it runs, put into the purge state (status 10, their status saved)
// and, once it has ended, deleted after a success or given back their saved
// status after a failure.
//
// After a failure every step type gets its editions back: an edition left
// in status 10 would be purged by the next automatic start of the server,
// deleting data that is still complete.
#include <optional>

#include "ZQabsJob.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kClean = "ZQabsJob::CleanUpEditionTable";

// The editions a step of the type keeps, the coming one among them; none
// for a type that the retention does not know (the step's maximum is read
// only for the types that keep it).
std::optional<int> editionsKept(int stepType, BusinessView& step) {
    if (stepType == ZQabsJob::kStepTypeOwnMaximum || stepType == ZQabsJob::kStepTypeOwnMaximumToo)
        return step.sync_getMaxEditions();
    if (stepType >= 1 && stepType <= ZQabsJob::kStepTypeProcess) return 1;
    return std::nullopt;
}

}  // namespace

ZQRC ZQabsJob::GetEditionsToBeDeleted(EditionList& editions, int stepType) {
    static constexpr const char* kMethod = "ZQPopulateBEJob::GetEditionsToBeDeleted";
    KernelTrace trace(kMethod);
    ZQRC rc;
    if (step.sync_isPersistent() == 0) return rc;
    const std::optional<int> keep = editionsKept(stepType, step);
    if (!keep) {
        // The type stands where the edition number usually does.
        logQMDError(rc, kMethod, srvcode::kUnknownStepType, name, stepType, {GetShortName()});
        return rc;
    }
    // The coming edition and the (keep - 1) newest completed ones stay; a
    // maximum of 0 skips none (-1), listing every completed edition.
    const int skip = *keep - 1;
    rc = stepType == kStepTypeProcess ? ZQBusinessEdition::GetOldestEditionsProcess(name, skip, editions)
                                      : ZQBusinessEdition::GetOldestEditions(step, skip, editions);
    if (rc != 0) logQMDError(rc, kMethod, srvcode::kOldEditionsNotRead, name, editionNumber, {GetShortName()});
    return rc;
}

ZQRC ZQabsJob::MarkEditionsToBeDeleted(EditionList& editions) {
    static constexpr const char* kMethod = "ZQabsJob::MarkEditionsToBeDeleted";
    KernelTrace trace(kMethod);
    ZQRC rc;
    for (ZQBusinessEdition& e : editions) {
        if ((rc = e.StartPurge()) == 0) continue;
        logQMDError(rc, kMethod, srvcode::kPurgeFailureNotRecorded, name, e.getEditionNumber(), {GetShortName()});
        break;
    }
    return rc;
}

ZQRC ZQabsJob::CleanUpEditionTable(const ZQRC& populationResult, int /*stepType*/, EditionList& editions) {
    KernelTrace trace(kClean);
    const bool succeeded = populationResult == 0;
    ZQRC rc;
    for (ZQBusinessEdition& e : editions) {
        rc = succeeded ? e.Delete() : e.HandlePurgeFailure(e.getSavedStatus());
        if (rc != 0)
            logRunTimeError(rc, kClean, succeeded ? srvcode::kEditionNotDeleted : srvcode::kPurgeFailureNotRecorded,
                            name, e.getEditionNumber(), {GetShortName()});
    }
    return rc;
}
