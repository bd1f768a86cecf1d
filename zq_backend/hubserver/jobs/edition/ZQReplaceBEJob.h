// ZQReplaceBEJob: populates one existing edition of a step again (kernel
// command 5 REPLACE_BE): the run of ZQabsEditionJob with the replace lists.
//
// Validate: the step (7000), the edition row (7059), the conflicts with the
// running jobs (no development check, no target-table scan):
//   a replace edition job of the same step and edition        7312
//   any other job of the same edition but a replace tree job  7313
//   a purge of the step's target table                        7313
// Only run type 3 gives the list no edition and marks none. Editions that
// cannot be collected are reported (7060) by the collection and once more
// by the job. After a failure every marked edition gets its saved status
// back, whatever the run type.
#pragma once

#include "ZQabsEditionJob.h"

class ZQReplaceBEJob : public ZQabsEditionJob {
public:
    ZQReplaceBEJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, ZQRequest* request);
    ~ZQReplaceBEJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQReplaceBEJob& AssignmentOperator(const ZQabsJob& other) override;
    std::unique_ptr<ZQabsBVCommandList> GetCommandListType(const EditionList& editions, ZQRC& rc) override;

protected:
    const char* className() const override { return "ZQReplaceBEJob"; }
    EditionConflictRule conflictRule() const override;
    bool keepsEditionsOutOfList(int runType) const override;
    void collectFailed(ZQRC& rc) override;
};
