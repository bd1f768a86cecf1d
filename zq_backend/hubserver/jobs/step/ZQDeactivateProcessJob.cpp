#include "ZQDeactivateProcessJob.h"

#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 32;
constexpr int kActivateKind = 31;

const bool registered = registerJobClass<ZQDeactivateProcessJob, DEACTIVATE_PROCESS_SCHEDULES>();

}  // namespace

ZQDeactivateProcessJob::ZQDeactivateProcessJob(const ZQAddress& address, const ZQSTRING& process,
                                               ZQRequest* request)
    : ProcessScheduleJob(address, process, request, kKind, kActivateKind, "ZQDeactivateProcessJob") {}

ZQDeactivateProcessJob::~ZQDeactivateProcessJob() { KernelTrace trace("ZQDeactivateProcessJob::Destructor"); }

int ZQDeactivateProcessJob::GetJobKind() const { return kKind; }

ZQSTRING ZQDeactivateProcessJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQDeactivateProcessJob& ZQDeactivateProcessJob::operator=(const ZQDeactivateProcessJob& other) {
    assignFrom(other);
    return *this;
}

ZQRC ZQDeactivateProcessJob::Run() {
    KernelTrace trace("ZQDeactivateProcessJob::Run");
    ZQRC rc = ZQBusinessEdition::DeleteAllScheduledForProc(*process);
    if (rc != 0)
        logQMDError(rc, "ZQDeactivateProcessJob_Run", srvcode::kScheduledNotDeleted, processName, 0,
                    {GetShortName()});
    return rc;
}
