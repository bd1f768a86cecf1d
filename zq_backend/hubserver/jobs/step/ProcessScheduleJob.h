// ProcessScheduleJob: what the two jobs on a process's schedules share
// (ZQActivateProcessJob, ZQDeactivateProcessJob): the process named in the
// request's step-name field, read under the metadata lock by Validate (7002,
// token 1 the name, token 2 the short name), and the conflict between them:
// another job of the same kind on the process is 7326, the other kind 7327.
// Neither changes the process or its steps; they touch only the process's
// scheduled editions.
#pragma once

#include <memory>

#include "Process.h"
#include "ZQabsJob.h"

class ProcessScheduleJob : public ZQabsJob {
public:
    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;

    ZQSTRING GetProcessName() const { return processName; }
    void SetProcessName(const ZQSTRING& process) { processName = process; }

protected:
    // kind: the job's own; otherKind: the kind that excludes it.
    ProcessScheduleJob(const ZQAddress& address, const ZQSTRING& process, ZQRequest* request, int kind,
                       int otherKind, const char* className);
    ~ProcessScheduleJob() override;
    // Copies the job frame and the name; the process is read again by name.
    void assignFrom(const ProcessScheduleJob& other);
    // A new process object, read by the job's process name under the lock.
    ZQRC readProcess(const char* method);

    ZQSTRING processName;
    std::unique_ptr<Process> process;
    const char* className;

private:
    int kind_;
    int otherKind_;
};
