// ZQPopulateBEJob: populates one existing edition of a step (kernel command
// 2 POPULATE_BE, sent by the dependency nodes of a populate tree job or by a
// client): the run of ZQabsEditionJob with the populate lists. It never
// changes its own edition's status except through Cancel (the requester
// completes the edition from the reply).
//
// Validate, on the kernel's thread:
//   the step (7000); not in development (7301); the target-table check: a
//   step of type 2 whose every other writer of the target table is of type 2
//   (up to the first writer in development) is not compared with them; any
//   other is, and an edition of another writer that is populating (7903) or
//   being purged (7905) refuses the job; the edition row (7059); the
//   conflicts with the running jobs:
//     a populate edition job of the same step and edition       7312
//     any other job of the same edition but a populate tree job 7313
//     a purge of the step's target table                        7313
//
// The list (editionjoblists.h) takes the editions to delete, the row limit,
// the step's commit row count and the run type; for run type 1 with no
// edition to delete it gets one default edition, so that it deletes the
// rows of the edition it populates first. Run types 2 to 5 give the list no
// edition and mark none; their collected editions are deleted after success.
// A row limit that the chosen list cannot honour is warning 7263.
#pragma once

#include <cstdint>

#include "ZQabsEditionJob.h"

class ZQPopulateBEJob : public ZQabsEditionJob {
public:
    ZQPopulateBEJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, std::int32_t rowLimit,
                    const ZQSTRING& parentId, std::int32_t parentEdition, std::int32_t processStepEdition,
                    ZQRequest* request);
    ~ZQPopulateBEJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQPopulateBEJob& AssignmentOperator(const ZQabsJob& other) override;
    std::unique_ptr<ZQabsBVCommandList> GetCommandListType(const EditionList& editions, ZQRC& rc) override;

protected:
    const char* className() const override { return "ZQPopulateBEJob"; }
    EditionConflictRule conflictRule() const override;
    bool keepsEditionsOutOfList(int runType) const override;

private:
    // Validate's target-table check: the first conflict of another writer
    // of the step's target table, or success.
    ZQRC checkTargetTable();

    std::int32_t rowLimit;
    ZQSTRING parentId;
    std::int32_t parentEdition;
    std::int32_t processStepEdition;  // kept, not used here
};
