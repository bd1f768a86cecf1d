// ZQabsTreeJob: the frame of the jobs that run a step together with the
// steps it depends on (the populate and replace tree jobs, kernel commands 1
// and 4). It carries the values that every node of the tree hands on in its
// edition requests: the row limit, the parent id (the object id of the step
// whose cascade started this one), the parent edition and the edition of the
// process step that waits for the tree (0 when no process run waits).
//
// Run calls ProcessTree once. The conflict wait, the retries, the explosion
// of the tree into dependency nodes and the cancel of a job waiting to retry
// are the frame's further work; ProcessTree fails with 7257 until then.
//
// tellProcessRun is the one way a tree job tells a waiting process run that
// its step ended: the process step's edition row names the process, whose
// process-table entry for (source step, this step) takes the status, and
// whose event is posted. Nothing on that path is reported.
#pragma once

#include <cstdint>

#include "ZQabsJob.h"

class ZQabsTreeJob : public ZQabsJob {
public:
    ZQabsTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, std::int32_t rowLimit,
                 const ZQSTRING& parentId, std::int32_t parentEdition, std::int32_t processStepEdition,
                 ZQRequest* request);
    ~ZQabsTreeJob() override;

    // The job frame's copy, then the four values of the tree frame.
    ZQabsTreeJob& AssignmentOperator(const ZQabsJob& other) override;
    ZQRC Cancel() override;

    std::int32_t getRowLimit() const { return rowLimit; }
    const ZQSTRING& getParentId() const { return parentId; }
    std::int32_t getParentEdition() const { return parentEdition; }
    std::int32_t getProcessStepEdition() const { return processStepEdition; }

    // The process-table status of a step that ended with a failure.
    static constexpr int kProcessStepFailed = 2;

protected:
    ZQRC Run() override;
    // Runs the step's dependency tree; its failure when the tree did not run.
    virtual ZQRC ProcessTree();
    // Tells the process run waiting on processStepEdition (when above 0)
    // that this step ended with status and result; traces at level 4.
    void tellProcessRun(int status, const ZQRC& result) const;

    std::int32_t rowLimit;
    ZQSTRING parentId;
    std::int32_t parentEdition;
    std::int32_t processStepEdition;
};
