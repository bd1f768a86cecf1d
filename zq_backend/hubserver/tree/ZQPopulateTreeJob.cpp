/*
 * Prepares and guards a job that populates a step and the steps below it. Validation first
 * establishes a usable edition row, then checks development state and running jobs, and a refusal
 * after that point also completes the edition and informs the process run. The conflict check is
 * asked for each running job and decides by step name, kind and edition. The same edition object
 * serves validation and the recording of a failed attempt.
 */
#include "ZQPopulateTreeJob.h"

#include <string>

#include "ZQJobTable.h"
#include "jobconflicts.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kValidate = "ZQPopulateTreeJob::Validate";
constexpr const char* kCheckConflict = "ZQPopulateTreeJob::CheckConflict";
constexpr const char* kProcessTree = "ZQPopulateTreeJob::ProcessTree";
constexpr int kKind = jobkind::kPopulateTree;
constexpr int kPurgeEditionKind = 4;
constexpr int kPurgeStepKind = 9;

// Initialising this constant performs the registration before the job class is first needed.
// Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool registered = registerJobClass<ZQPopulateTreeJob, POPULATE_BV>();

bool acceptsPopulation(int status) {
    return status == ZQBusinessEdition::kNew || status == ZQBusinessEdition::kScheduled ||
           status == ZQBusinessEdition::kRetryPending;
}

}  // namespace

ZQPopulateTreeJob::ZQPopulateTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber,
                                     std::int32_t rowLimit, const ZQSTRING& parentId, std::int32_t parentEdition,
                                     std::int32_t processStepEdition, ZQRequest* request)
    : ZQabsTreeJob(address, stepName, editionNumber, rowLimit, parentId, parentEdition, processStepEdition, request) {}

ZQPopulateTreeJob::~ZQPopulateTreeJob() = default;

int ZQPopulateTreeJob::GetJobKind() const { return kKind; }

ZQSTRING ZQPopulateTreeJob::GetShortName() const { return jobShortName(kKind); }

// The class adds no fields, so the base's copy is complete. A field added here must also be copied
// here.
ZQPopulateTreeJob& ZQPopulateTreeJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsTreeJob::AssignmentOperator(other);
    return *this;
}

// A failure from here leaves the edition's status alone, since Validate calls refuse only after a
// zero result. So an edition that is already populating or finished is not marked failed by a
// second request for it.
ZQRC ZQPopulateTreeJob::establishEdition() {
    ZQRC rc = step.sync_retrieve(name);
    if (rc != 0) {
        logQMDError(rc, kValidate, srvcode::kStepNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (step.sync_isPersistent() == 0) {
        logKernelError(rc, kValidate, srvcode::kStepKeepsNoEditions, name, editionNumber, {GetShortName()});
        return rc;
    }
    if (editionNumber != 0) {
        if ((rc = edition.Retrieve(editionNumber, ZQBusinessEdition::quietly)) != 0) {
            logQMDError(rc, kValidate, srvcode::kEditionNotRead, name, editionNumber, {GetShortName()});
            return rc;
        }
    } else {
        if ((rc = GatherBusinessEditionData(edition, step)) != 0) return rc;
        edition.setEditionProcess(processStepEdition);
        if ((rc = edition.Create()) != 0) {
            logQMDError(rc, kValidate, srvcode::kJobEditionNotStored, name, editionNumber, {GetShortName()});
            return rc;
        }
        // Later messages and the conflict check must use the stored number. With 0 left in place,
        // two new jobs of one step would look like the same edition.
        editionNumber = edition.getEditionNumber();
    }
    if (!acceptsPopulation(edition.getStatus()))
        logKernelError(rc, kValidate, srvcode::kEditionNotPopulatable, name, editionNumber, {GetShortName()});
    return rc;
}

ZQRC ZQPopulateTreeJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = establishEdition();
    if (rc == 0) {
        if (step.isInDevelopment())
            logKernelError(rc, kValidate, srvcode::kStepInDevelopment, name, editionNumber, {GetShortName()});
        else
            rc = ZQJobTable::Instance()->CheckConflicts(this);
        // The wait code is still returned to the caller; it merely skips the completion of the
        // edition.
        if (rc != 0 && rc != srvcode::kWaitsOutConflict) refuse(rc);
    }
    if (kernelTraceLevel() >= 3)
        kernelTraceLine(name.toAscii() + "... ZQPopulateTreeJob::Validate rc=", long{rc.GetCode()});
    return rc;
}

// The failure to complete gets its own variable, so the process run is told the original reason.
// The edition is completed first, so that the run is told after the row has been dealt with.
void ZQPopulateTreeJob::refuse(const ZQRC& result) {
    if (ZQRC completed = edition.CompletePopulation(ZQBusinessEdition::kFailed); completed != 0)
        logQMDError(completed, kValidate, srvcode::kOverdueNotCompleted, name, editionNumber, {ZQSTRING(u"5")});
    tellProcessRun(kProcessStepFailed, result);
}

// For a job on edition 12, a running populate job on 12 is the same job, one on 11 excludes it
// while 11 is populating, and one on 11 in another status is no conflict. Jobs of other steps
// never conflict here.
ZQRC ZQPopulateTreeJob::CheckConflict(ZQabsJob& running) {
    const int kind = running.GetJobKind();
    if (running.getName() != name) return ZQRC();
    if (kind == kKind) {
        if (running.getEditionNumber() == editionNumber) return reportSameJobRunning(*this, kCheckConflict);
        if (running.editionStatus() == ZQBusinessEdition::kPopulating)
            return reportExcludingJob(*this, running, kCheckConflict);
        return ZQRC();
    }
    if (kind == kPurgeStepKind || kind == kPurgeEditionKind || kind == jobkind::kReplaceTree)
        return reportExcludingJob(*this, running, kCheckConflict);
    return ZQRC();
}

void ZQPopulateTreeJob::recordFailedAttempt(const ZQRC& /*result*/) {
    const int status = edition.getStatus();
    // An edition that already ended keeps its status; without this a cancelled one would be turned
    // into a failed one.
    if (status == ZQBusinessEdition::kFailed || status == ZQBusinessEdition::kCancelled) return;
    if (ZQRC completed = edition.CompletePopulation(ZQBusinessEdition::kFailed); completed != 0)
        logRunTimeError(completed, kProcessTree, srvcode::kOverdueNotCompleted, name, editionNumber, {ZQSTRING(u"5")});
}
