// ZQPurgeBEJob: removes one completed edition (kernel command 6 PURGE_BE,
// and at an automatic start for every edition left being purged): its rows
// on the step's target table through an agent where it left rows there,
// then its row of the edition table.
//
// Validate: the edition row (7059); the step unless the edition is a
// process edition (7000); only an edition in status 4, 5, 6, 11 or 12 may
// be purged (7307, token 1 its status); the conflicts with running jobs:
//   another purge of the same step and edition        7312
//   any job of the same edition                        7313
//   a purge of the step's target table (kind 9)        7313
//
// Run: the step's kind is its step type, or its kernel step type when it is
// not 3 and the step creates its target table. The edition has rows on the
// target when its status is 4, 11 or 12, or 5 or 6 of a step that commits
// during its insert (a commit row count: the run committed rows before it
// failed), and the kind is not 3; the agent deletes them
// (ZQPurgeCommandList) unless the kind is 6 or the status is 11 of a kind
// 2, and the answer carries the rows deleted (RowCount). The edition is in
// status 10 while the agent works; after
// a failure of the agent part it gets its status back (and keeps its row).
// After success its row is deleted; a row that cannot be deleted is 7056,
// the job's result, as the row is left in status 10, which the next
// automatic start purges again.
#pragma once

#include "ZQabsJob.h"

class ZQPurgeBEJob : public ZQabsJob {
public:
    ZQPurgeBEJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, ZQRequest* request);
    ~ZQPurgeBEJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQPurgeBEJob& AssignmentOperator(const ZQabsJob& other) override;

protected:
    ZQRC Run() override;

private:
    bool isProcessEdition() const;
    // Whether the agent must delete the edition's rows (status saved).
    bool hasRowsToDelete(int saved);
    // The agent part; the edition gets the saved status back on a failure
    // of the agent or the list.
    ZQRC deleteRows(int saved);
};
