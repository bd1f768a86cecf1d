/*
 * Holds the process object for a job on its schedules and keeps such jobs from running beside each
 * other on one process. Validate first reads the process and only then asks the job table for
 * conflicts, which are judged by CheckConflict. The deriving class supplies the two job kinds and
 * the class name used in reports, so the same code serves both directions of the exclusion.
 */
#include "ProcessScheduleJob.h"

#include <string>

#include "ZQJobTable.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "processreads.h"
#include "servercodes.h"

ProcessScheduleJob::ProcessScheduleJob(const ZQAddress& address, const ZQSTRING& process, ZQRequest* request,
                                       int kind, int otherKind, const char* className)
    : ZQabsJob(address, process, 0, request),
      processName(process),
      className(className),
      kind_(kind),
      otherKind_(otherKind) {}

ProcessScheduleJob::~ProcessScheduleJob() = default;

// The kinds and the class name are left alone, as the constructor fixed them. Self-assignment
// returns early because the reset below would otherwise drop the process that is to be read again.
void ProcessScheduleJob::assignFrom(const ProcessScheduleJob& other) {
    if (&other == this) return;
    AssignmentOperator(other);
    processName = other.processName;
    process.reset();
    if (other.process) (void)readProcess("AssignmentOperator");
}

ZQRC ProcessScheduleJob::readProcess(const char* method) {
    process = std::make_unique<Process>();
    ZQRC rc = processreads::retrieve(*process, processName);
    if (rc != 0) {
        if (kernelTraceLevel() > 3)
            kernelTraceLine(std::string(className) + "::" + method + ": the process cannot be read: ",
                            processName.toAscii());
        logQMDError(rc, std::string(className) + "::" + method, srvcode::kProcessNotRead, ZQSTRING(), 0,
                    {processName, GetShortName()});
    }
    return rc;
}

ZQRC ProcessScheduleJob::Validate() {
    const std::string method = std::string(className) + "::Validate";
    KernelTrace trace(method);
    ZQRC rc = readProcess("Validate");
    if (rc == 0) rc = ZQJobTable::Instance()->CheckConflicts(this);
    if (kernelTraceLevel() > 2)
        kernelTraceLine(method + " " + processName.toAscii() + " rc = ", rc.GetCode());
    return rc;
}

// A job of another kind or on another process leaves rc at success. With kind 31 and otherKind 32,
// a running 31 on the same process gives 7326 and a running 32 gives 7327.
ZQRC ProcessScheduleJob::CheckConflict(ZQabsJob& running) {
    ZQRC rc;
    if (running.getName() != processName) return rc;
    const std::string method = std::string(className) + "::CheckConflict";
    if (running.GetJobKind() == kind_) {
        logKernelError(rc, method, srvcode::kSameProcessJobRunning, ZQSTRING(), editionNumber,
                       {GetShortName(), processName});
    } else if (running.GetJobKind() == otherKind_) {
        logKernelError(rc, method, srvcode::kProcessJobExcluded, ZQSTRING(), editionNumber,
                       {GetShortName(), processName, running.GetShortName()});
    }
    return rc;
}
