// ZQDeactivateProcessJob: deactivates a process's schedules
// (DEACTIVATE_PROCESS_SCHEDULES): the process's scheduled editions are
// deleted, each leaving the scheduler and announced in status 8 (7057 when
// they cannot be). A process without any is success.
#pragma once

#include "ProcessScheduleJob.h"

class ZQDeactivateProcessJob : public ProcessScheduleJob {
public:
    ZQDeactivateProcessJob(const ZQAddress& address, const ZQSTRING& process, ZQRequest* request);
    ~ZQDeactivateProcessJob() override;

    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQDeactivateProcessJob& operator=(const ZQDeactivateProcessJob& other);

protected:
    ZQRC Run() override;
};
