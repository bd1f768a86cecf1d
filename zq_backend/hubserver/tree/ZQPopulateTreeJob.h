// ZQPopulateTreeJob: populates a step together with the steps it depends on
// (kernel command 1 POPULATE_BV, sent by clients, by the scheduler when an
// edition falls due and by process runs). It makes sure that the step's
// edition row exists and may be populated; the tree frame runs the tree.
//
// Validate, on the kernel's thread:
//   the step (7000); it keeps editions (7302); the given edition row (7059),
//   or for edition 0 a new row filled from the step with the process-step
//   edition (7050), whose number becomes the job's; the edition is new,
//   scheduled or waiting to retry (7309); the step is not in development
//   (7301); the conflicts with the running jobs:
//     a populate tree job of the same step and edition             7312
//     one of the same step populating another edition (status 2)   7313
//     a purge of the step or of an edition, a replace tree job of
//     the same step                                                 7313
// A refusal once the edition is established (7301, 7312, a job-table
// failure) completes it with 5 (7053 when that fails, the result stays) and
// tells a waiting process run. 7313 is no refusal: the kernel starts the job
// to wait out the conflict, so the edition is left as it was (completing it
// would let a purge delete the row the job still waits to populate).
//
// A failed attempt (the frame's ProcessTree failed) whose edition is neither
// failed nor cancelled completes the edition with 5 (7053), before a
// waiting process run is told.
#pragma once

#include "ZQabsTreeJob.h"

class ZQPopulateTreeJob : public ZQabsTreeJob {
public:
    ZQPopulateTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, std::int32_t rowLimit,
                      const ZQSTRING& parentId, std::int32_t parentEdition, std::int32_t processStepEdition,
                      ZQRequest* request);
    ~ZQPopulateTreeJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQPopulateTreeJob& AssignmentOperator(const ZQabsJob& other) override;

protected:
    void recordFailedAttempt(const ZQRC& result) override;

private:
    // Validate's checks up to the conflicts; rc tells whether the edition
    // was established (then the refusal completes it).
    ZQRC establishEdition();
    // Validate's refusal after the edition was established.
    void refuse(const ZQRC& result);
};
