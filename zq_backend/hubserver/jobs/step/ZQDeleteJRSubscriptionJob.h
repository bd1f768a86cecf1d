// ZQDeleteJRSubscriptionJob (DELETE_JR_SUBSCRIPTION): removes the
// replication subscription of a replication step in development, so that
// the replication product no longer feeds the step's target: an agent runs
// ZQDeleteJRSubscriptionCommandList on the replication control server and
// the step's source. No edition or statistics row is written.
//
// Validate: the step (7000), in development only (7303, token 1 the
// status), then the running jobs: a promotion of the step is 7312. Run: the
// sides (7018, 7019); a step that is not a replication step, or whose
// program is not the replication program (type 7), is 7328; a step without
// a readable program 7025; Build 7253; no agent 7255 (the frame reported
// 7350 or 7354); the list's own result.
#pragma once

#include <memory>

#include "StepListJob.h"
#include "jobstepstate.h"

class ZQabsBVCommandList;

class ZQDeleteJRSubscriptionJob : public StepListJob {
public:
    ZQDeleteJRSubscriptionJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);
    ~ZQDeleteJRSubscriptionJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame and the sides.
    ZQDeleteJRSubscriptionJob& operator=(const ZQDeleteJRSubscriptionJob& other);

    ZQRC GatherIRData();
    // The deletion list of a replication step with the replication program;
    // none, with the failure in rc, for any other step.
    std::unique_ptr<ZQabsBVCommandList> GetCommandListType(ZQRC& rc);

    const StepSides& getSides() const { return sides; }

protected:
    ZQRC Run() override;

private:
    StepSides sides;
};
