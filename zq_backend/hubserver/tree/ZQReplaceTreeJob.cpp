/*
 * Prepares and guards a job that populates an existing, completed edition again. Validation reads
 * the step and the edition and refuses anything that is not finished, then checks the running
 * jobs. Run waits out a conflict if there was one, puts the edition's completed status back if the
 * wait changed it, and then processes the tree.
 */
#include "ZQReplaceTreeJob.h"

#include "ZQJobTable.h"
#include "jobconflicts.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kValidate = "ZQReplaceTreeJob::Validate";
constexpr const char* kCheckConflict = "ZQReplaceTreeJob::CheckConflict";
constexpr int kKind = jobkind::kReplaceTree;
constexpr int kPurgeEditionKind = 4;
constexpr int kPurgeStepKind = 9;

[[maybe_unused]] const bool registered = registerJobClass<ZQReplaceTreeJob, REPLACE_BV>();

bool isCompleted(int status) {
    using E = ZQBusinessEdition;
    return status == E::kSuccessful || status == E::kFailed || status == E::kCancelled || status == E::kInterrupted ||
           status == E::kWarning;
}

}  // namespace

// A replace request carries just a step and an edition number, so the remaining tree values are
// fixed here.
ZQReplaceTreeJob::ZQReplaceTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber,
                                   ZQRequest* request)
    : ZQabsTreeJob(address, stepName, editionNumber, 0, ZQSTRING(u"0000000000"), 0, 0, request) {}

ZQReplaceTreeJob::~ZQReplaceTreeJob() = default;

int ZQReplaceTreeJob::GetJobKind() const { return kKind; }

ZQSTRING ZQReplaceTreeJob::GetShortName() const { return jobShortName(kKind); }

ZQReplaceTreeJob& ZQReplaceTreeJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsTreeJob::AssignmentOperator(other);
    return *this;
}

// Each refusal returns without touching the edition, which still holds the result of its earlier
// run. No row is created either: edition number 0 is looked up like any other.
ZQRC ZQReplaceTreeJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = step.sync_retrieve(name);
    if (rc != 0) {
        logQMDError(rc, kValidate, srvcode::kStepNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (step.isInDevelopment()) {
        logKernelError(rc, kValidate, srvcode::kStepInDevelopment, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (step.sync_isPersistent() == 0) {
        logKernelError(rc, kValidate, srvcode::kStepKeepsNoEditions, name, editionNumber, {GetShortName()});
        return rc;
    }
    if ((rc = edition.Retrieve(editionNumber, ZQBusinessEdition::quietly)) != 0) {
        logQMDError(rc, kValidate, srvcode::kEditionNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (!isCompleted(edition.getStatus())) {
        logKernelError(rc, kValidate, srvcode::kEditionNotReplaceable, name, editionNumber, {GetShortName()});
        return rc;
    }
    return ZQJobTable::Instance()->CheckConflicts(this);
}

// Unlike the populate job, this one does not look at the other edition's status: a replace of
// edition 8 is excluded by a running replace of 7 whatever state 7 is in. The same edition is
// tested first, because it gets a different answer.
ZQRC ZQReplaceTreeJob::CheckConflict(ZQabsJob& running) {
    const int kind = running.GetJobKind();
    if (running.getName() != name) return ZQRC();
    if (kind == kKind && running.getEditionNumber() == editionNumber) return reportSameJobRunning(*this, kCheckConflict);
    if (kind == kPurgeStepKind || kind == kPurgeEditionKind || kind == jobkind::kPopulateTree || kind == kKind)
        return reportExcludingJob(*this, running, kCheckConflict);
    return ZQRC();
}

ZQRC ZQReplaceTreeJob::Run() {
    KernelTrace trace("ZQReplaceTreeJob::Run");
    // This must be read before the wait, which may change the status.
    const int completed = edition.getStatus();
    ZQRC rc;
    if (registerLater) rc = waitOutConflict();
    // A cancellation during the wait ends the job here, before the restore below could overwrite
    // the cancelled status.
    if (rc == srvcode::kEditionCancelled) return rc;
    if (edition.getStatus() != completed) {
        edition.ChangeStatus(completed);
        (void)edition.Update();
        edition.ChangeStatus();
    }
    // Any other failure of the wait is returned after the restore, so the edition does not stay in
    // a waiting status.
    return rc != 0 ? rc : ProcessTree();
}
