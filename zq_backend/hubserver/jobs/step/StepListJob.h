// StepListJob: the base of the jobs that have an agent run one command list
// on the target of a step and change nothing else the step runs on: the
// demotion of a step (its table dropped), the alteration of its target
// table, its aliases and grants, and the deletion of its replication
// subscription. Each reads its step in Validate, builds its list for the
// step and an empty edition record that is never stored, takes an agent for
// the site that the list's Build found, runs the list on the job's queue
// and gives the agent back.
//
// The reports of a failed run differ between the jobs, so runList tells how
// far the run came and each job reports what it must.
#pragma once

#include "ZQabsJob.h"

class ZQabsBVCommandList;

class StepListJob : public ZQabsJob {
public:
    StepListJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);

protected:
    // How far a list came: built (else rc is Build's code, and 7253 was
    // reported), an agent taken and the list executed on it (else rc is the
    // frame's 7350/7354), and the result.
    struct ListRun {
        ZQRC rc;
        bool built = false;
        bool executed = false;
    };
    // Builds the list (7253 through logKernelContext on a failure), takes an
    // agent, runs the list and gives the agent back; the release's own
    // result is dropped.
    ListRun runList(ZQabsBVCommandList& list, const char* method);

    // The rule of a job that no other job of its step may run beside: a job
    // of the same kind on the step 7312, one of any other kind 7313 (its
    // tokens: this job's short name, the running job's step, edition and
    // short name). Success for a job of another step.
    ZQRC excludeEveryJobOfTheStep(const ZQabsJob& running, const char* method);
    // 7312 for a running job of this kind on the step (the same name); else success.
    ZQRC excludeSameKind(const ZQabsJob& running, const char* method);

    // Reads the step (7000); a step in development is refused (token 1 the
    // status, token 2 the short name), any other passes with no conflict
    // check.
    ZQRC refuseInDevelopment(int refusal, const char* method);
    // runList, and 7255 when the list ran on an agent and failed: the result.
    ZQRC runListOnTarget(ZQabsBVCommandList& list, const char* method);
};
