// ZQSuspendBVJob: suspends a step's schedules (SUSPEND_BV_SCHEDULES). A step
// in production loses its scheduled editions (each leaves the scheduler and
// is announced in status 8) and goes back to test.
//
// Validate reads the step (7000) and takes only a step in production
// (7304); the running jobs decide then (7312 for another suspension of the
// step). Run: the scheduled editions deleted (7057), the step in test
// (7003, 7001).
#pragma once

#include "ZQabsJob.h"

class ZQSuspendBVJob : public ZQabsJob {
public:
    ZQSuspendBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);
    ~ZQSuspendBVJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQSuspendBVJob& operator=(const ZQSuspendBVJob& other);

protected:
    ZQRC Run() override;
};
