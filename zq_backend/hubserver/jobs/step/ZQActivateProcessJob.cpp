/*
 * Replaces a process's scheduled editions with new ones, one for each schedule whose next run is
 * still ahead. The base class reads and checks the process in Validate, and Run then does
 * everything in one pass over the schedule list. Two results are kept apart: listed drives the
 * loop, while first collects what the job returns.
 */
#include "ZQActivateProcessJob.h"

#include "BVSchedule.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 31;
constexpr int kDeactivateKind = 32;
constexpr const char* kSchedule = "ZQActivateProcessJob::ScheduleBusinessEditions";

const bool registered = registerJobClass<ZQActivateProcessJob, ACTIVATE_PROCESS_SCHEDULES>();

}  // namespace

ZQActivateProcessJob::ZQActivateProcessJob(const ZQAddress& address, const ZQSTRING& process, ZQRequest* request)
    : ProcessScheduleJob(address, process, request, kKind, kDeactivateKind, "ZQActivateProcessJob") {}

ZQActivateProcessJob::~ZQActivateProcessJob() { KernelTrace trace("ZQActivateProcessJob::Destructor"); }

int ZQActivateProcessJob::GetJobKind() const { return kKind; }

ZQSTRING ZQActivateProcessJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQActivateProcessJob& ZQActivateProcessJob::operator=(const ZQActivateProcessJob& other) {
    assignFrom(other);
    return *this;
}

ZQRC ZQActivateProcessJob::Run() { return ScheduleBusinessEditions(); }

ZQRC ZQActivateProcessJob::ScheduleBusinessEditions() {
    KernelTrace trace(kSchedule);
    // Validate has normally read the process; this covers a job object that holds none, for
    // example when the method is called directly.
    if (!process) {
        if (ZQRC rc = readProcess("ScheduleBusinessEditions"); rc != 0) return rc;
    }
    // The old editions go before any new one is made, since a later deletion would take the new
    // ones too. If it fails, nothing is scheduled.
    ZQRC first = ZQBusinessEdition::DeleteAllScheduledForProc(*process);
    if (first != 0) return first;
    BVSchedule schedule;
    // The list's own result: its end (3142) or any failure ends the loop.
    ZQRC listed = DIRBase::syncQuiet([&] { return schedule.listFirstbyProcess(process.get()); });
    for (; listed == 0; listed = DIRBase::syncQuiet([&] { return schedule.listNext(); })) {
        // A fresh result for each schedule, so one failure does not stop the next. Results of 0,
        // 7065 and 0 make two scheduled editions and return 7065.
        ZQRC rc;
        const TimeStamp now;
        const TimeStamp next = schedule.sync_calcNextSchedule(now, rc);
        if (rc == 0 && now < next) {
            ZQBusinessEdition edition;
            edition.setBVType(ZQBusinessEdition::kProcessBVType);
            edition.setStepGroupType(ZQBusinessEdition::kProcessStepGroupType);
            edition.setProcessName(processName);
            edition.setSourceIRType(0);
            edition.setTargetIRType(0);
            rc = edition.Create();
            if (rc == 0) rc = edition.Schedule(next, schedule);
            if (rc != 0)
                logQMDError(rc, kSchedule, srvcode::kProcessEditionNotScheduled, ZQSTRING(),
                            edition.getEditionNumber(), {processName});
        }
        // The first failure is the job's: a later success does not hide it.
        if (first == 0) first = rc;
    }
    return first;
}
