/*
 * Suspends the schedules of a step in production by deleting its scheduled editions and storing it
 * in test, with the status check and the status change both left to the shared helpers of
 * jobstepstate.
 */
#include "ZQSuspendBVJob.h"

#include "jobmakers.h"
#include "jobstepstate.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 7;

const bool registered = registerJobClass<ZQSuspendBVJob, SUSPEND_BV_SCHEDULES>();

}  // namespace

ZQSuspendBVJob::ZQSuspendBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request)
    : ZQabsJob(address, stepName, 0, request) {}

ZQSuspendBVJob::~ZQSuspendBVJob() { KernelTrace trace("ZQSuspendBVJob::Destructor"); }

int ZQSuspendBVJob::GetJobKind() const { return kKind; }

ZQSTRING ZQSuspendBVJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQSuspendBVJob& ZQSuspendBVJob::operator=(const ZQSuspendBVJob& other) {
    AssignmentOperator(other);
    return *this;
}

ZQRC ZQSuspendBVJob::Validate() {
    static constexpr const char* kMethod = "ZQSuspendBVJob::Validate";
    KernelTrace trace(kMethod);
    return validateStepStatus(*this, step, BusinessView::Production, srvcode::kSuspendNotInProduction, kMethod);
}

ZQRC ZQSuspendBVJob::CheckConflict(ZQabsJob& running) {
    ZQRC rc;
    // Only a job of this same kind on the same step name is refused; for any other running job rc
    // stays 0 and the two may run together.
    if (running.GetJobKind() == kKind && running.getName() == name)
        logKernelError(rc, "ZQSuspendBVJob::CheckConflict", srvcode::kSameJobRunning, name, editionNumber,
                       {GetShortName()});
    return rc;
}

ZQRC ZQSuspendBVJob::Run() {
    static constexpr const char* kMethod = "ZQSuspendBVJob::Run";
    KernelTrace trace(kMethod);
    // Deleted before the status changes: if this fails, the step is still in production and
    // Validate would accept a new suspension.
    ZQRC rc = ZQBusinessEdition::DeleteAllScheduledForBV(step);
    if (rc != 0) {
        logQMDError(rc, kMethod, srvcode::kScheduledNotDeleted, name, 0, {GetShortName()});
        return rc;
    }
    return storeStepStatus(step, BusinessView::Test, kMethod, GetShortName());
}
