// ZQActivateProcessJob: activates a process's schedules
// (ACTIVATE_PROCESS_SCHEDULES). The process's scheduled editions are
// replaced by one new process edition (bvType 6, stepgrouptype 17) for each
// of its schedules whose next run lies ahead, each handed to the kernel's
// scheduler. Unlike a step's activation, two schedules of the same next run
// give two editions.
//
// The loop goes on past a schedule whose edition cannot be made (7065 for a
// row that cannot be stored or scheduled; a next run that cannot be
// calculated is not reported), and the job returns the first failure, so
// that an earlier schedule's failure is never answered as success.
#pragma once

#include "ProcessScheduleJob.h"

class ZQActivateProcessJob : public ProcessScheduleJob {
public:
    ZQActivateProcessJob(const ZQAddress& address, const ZQSTRING& process, ZQRequest* request);
    ~ZQActivateProcessJob() override;

    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQActivateProcessJob& operator=(const ZQActivateProcessJob& other);

    // The whole of Run.
    ZQRC ScheduleBusinessEditions();

protected:
    ZQRC Run() override;
};
