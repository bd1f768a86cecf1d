// ZQGrantJob (REISSUE_BV_GRANTS): an agent issues the step's grants on its
// target table again (ZQGrantCommandList); nothing is written to the
// control database. Only a step in test (7319, token 1 the status), and no
// other job of the step may run meanwhile: a second grant job is 7312, any
// other job 7313. A failed list is 7255; a failed build 7253.
#pragma once

#include "StepListJob.h"

class ZQGrantJob : public StepListJob {
public:
    ZQGrantJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);
    ~ZQGrantJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQGrantJob& operator=(const ZQGrantJob& other);

protected:
    ZQRC Run() override;
};
