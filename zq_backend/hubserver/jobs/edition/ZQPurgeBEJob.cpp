/*
 * Purges one edition in an order that keeps a failed purge repeatable: rows on the target table go
 * first, the edition's own row last. Validate fills the edition and, except for a process edition,
 * the step; Run and its helpers work from those two members, so Validate has to succeed first. Run
 * decides from the status and the step's kind whether an agent is needed, and deleteRows does that
 * part and restores the status when it fails.
 */
#include "ZQPurgeBEJob.h"

#include <algorithm>
#include <string>

#include "ZQJobTable.h"
#include "ZQPurgeCommandList.h"
#include "jobconflicts.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kValidate = "ZQPurgeBEJob::Validate";
// deleteRows logs under this name too, so its errors appear as errors of Run.
constexpr const char* kRun = "ZQPurgeBEJob::Run";
constexpr int kKind = 4;
constexpr int kStepTypeWithoutEditions = 3;
constexpr int kStepTypeReplacing = 2;
constexpr int kStepTypeProcess = 6;

[[maybe_unused]] const bool registered = registerJobClass<ZQPurgeBEJob, PURGE_BE>();

bool isCompleted(int status) {
    using E = ZQBusinessEdition;
    return status == E::kSuccessful || status == E::kFailed || status == E::kCancelled || status == E::kInterrupted ||
           status == E::kWarning;
}

}  // namespace

ZQPurgeBEJob::ZQPurgeBEJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, ZQRequest* request)
    : ZQabsJob(address, stepName, editionNumber, request) {}

ZQPurgeBEJob::~ZQPurgeBEJob() = default;

int ZQPurgeBEJob::GetJobKind() const { return kKind; }

ZQSTRING ZQPurgeBEJob::GetShortName() const { return jobShortName(kKind); }

// Both types must match. For such an edition Validate leaves the step unread, so code that uses
// the step has to test this first, as Run does.
bool ZQPurgeBEJob::isProcessEdition() const {
    return edition.getStepGroupType() == ZQBusinessEdition::kProcessStepGroupType &&
           edition.getBVType() == ZQBusinessEdition::kProcessBVType;
}

ZQRC ZQPurgeBEJob::Validate() {
    KernelTrace trace(kValidate);
    // The edition is read before the step because isProcessEdition looks at the edition's fields.
    ZQRC rc = edition.Retrieve(editionNumber, ZQBusinessEdition::quietly);
    if (rc != 0) {
        logQMDError(rc, kValidate, srvcode::kEditionNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (!isProcessEdition() && (rc = step.sync_retrieve(name)) != 0) {
        logQMDError(rc, kValidate, srvcode::kStepNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (isCompleted(edition.getStatus())) return ZQJobTable::Instance()->CheckConflicts(this);
    // rc is still success here; the logging call turns it into the refusal that is returned.
    logKernelError(rc, kValidate, srvcode::kEditionNotCompleted, name, editionNumber,
                   {ZQSTRING(std::to_string(edition.getStatus())), GetShortName()});
    return rc;
}

// The rule names no exempt kind, so a tree job gets no exception here, unlike in the populate and
// replace jobs.
ZQRC ZQPurgeBEJob::CheckConflict(ZQabsJob& running) {
    return checkEditionConflict(*this, running, {.ownKind = kKind}, "ZQPurgeBEJob::CheckConflict");
}

bool ZQPurgeBEJob::hasRowsToDelete(int saved) {
    using E = ZQBusinessEdition;
    // Type 3 is final; for other types a step that creates its target table is judged by its
    // kernel type instead.
    int kind = static_cast<int>(step.getBVType());
    if (kind != kStepTypeWithoutEditions && step.sync_getCreateTarTab() != 0)
        kind = static_cast<int>(step.sync_getBVTypeKernel());
    // A run that failed or was cancelled after it had committed part of its
    // rows (a commit row count) left those rows too, and no later edition
    // deletes them.
    const bool committedRows = (saved == E::kFailed || saved == E::kCancelled) && step.getCommitRowCount() != 0;
    // Example: a failed edition of kind 1 with commit row count 500 counts as having left rows;
    // with commit row count 0 it does not, and Run deletes just the edition's row.
    const bool leftRows = (saved == E::kSuccessful || saved == E::kInterrupted || saved == E::kWarning || committedRows) &&
                          kind != kStepTypeWithoutEditions;
    return leftRows && kind != kStepTypeProcess && !(saved == E::kInterrupted && kind == kStepTypeReplacing);
}

ZQRC ZQPurgeBEJob::Run() {
    KernelTrace trace(kRun);
    // Taken before deleteRows, because StartPurge changes the status and HandlePurgeFailure needs
    // the old one.
    const int saved = edition.getStatus();
    ZQRC rc;
    if (!isProcessEdition() && hasRowsToDelete(saved)) rc = deleteRows(saved);
    // Leaving here keeps the edition's row, without which the remaining rows could not be purged
    // by a later job.
    if (rc != 0) return rc;
    if ((rc = edition.Delete()) != 0)
        logRunTimeError(rc, kRun, srvcode::kEditionNotDeleted, name, editionNumber, {GetShortName()});
    return rc;
}

ZQRC ZQPurgeBEJob::deleteRows(int saved) {
    ZQPurgeCommandList list;
    // Built before StartPurge, so a list that cannot be built leaves the status untouched and
    // nothing has to be restored.
    ZQRC rc = list.Build(&step, &edition);
    if (rc != 0) {
        logKernelContext(rc, kRun, srvcode::kListNotBuilt, name, editionNumber, {GetShortName()});
        return rc;
    }
    if ((rc = edition.StartPurge()) != 0) {
        logQMDError(rc, kRun, srvcode::kPurgeNotStarted, name, editionNumber, {GetShortName()});
        return rc;
    }
    if ((rc = GetAgentForJob(list.GetAgentSite())) == 0) {
        // A negative count is raised to 0 first, as the cast would turn -1 into 4294967295. The
        // agent is released whether or not the list succeeded, and the result of the release does
        // not alter rc.
        if ((rc = list.Execute(&queue, agent)) != 0)
            logKernelContext(rc, kRun, srvcode::kListFailed, name, editionNumber, {GetShortName()});
        else if (request)
            request->SetRowAndByteCount(static_cast<std::uint32_t>(std::max(0, list.GetRowsDeleted())), 0);
        (void)ReleaseAgentForJob();
    }
    // Reached for a missing agent as well as a failed list. The restore has its own result, so the
    // caller still gets the first failure.
    if (rc != 0) {
        if (ZQRC back = edition.HandlePurgeFailure(saved); back != 0)
            logQMDError(back, kRun, srvcode::kPurgeFailureNotRecorded, name, editionNumber, {GetShortName()});
    }
    return rc;
}

ZQPurgeBEJob& ZQPurgeBEJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsJob::AssignmentOperator(other);
    return *this;
}
