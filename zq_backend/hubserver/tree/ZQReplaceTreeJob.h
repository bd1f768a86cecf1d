// ZQReplaceTreeJob: populates a completed edition of a step again, together
// with the steps it depends on (kernel command 4 REPLACE_BV, sent by clients,
// and built by the kernel at start-up for an edition left populating). The
// tree frame gets no row limit, parent id "0000000000", parent edition 0 and
// process-step edition 0.
//
// Validate, on the kernel's thread, writes no edition and tells no process:
//   the step (7000); not in development (7301); it keeps editions (7302);
//   the edition row (7059); the edition is completed: 4, 5, 6, 11 or 12
//   (7310); the conflicts with the running jobs:
//     a replace tree job of the same step and edition                 7312
//     a purge of the step or of an edition, a populate or replace
//     tree job of the same step                                        7313
// A job started on 7313 waits out the conflict in the frame's wait; a wait
// that fails leaves the edition as it was (it holds completed data).
#pragma once

#include "ZQabsTreeJob.h"

class ZQReplaceTreeJob : public ZQabsTreeJob {
public:
    ZQReplaceTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, ZQRequest* request);
    ~ZQReplaceTreeJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQReplaceTreeJob& AssignmentOperator(const ZQabsJob& other) override;

protected:
    // Waits out a conflict as the frame does (when started to wait), then
    // runs the tree once, without retries. The edition keeps the completed
    // status it had: the wait's retry status (3) is given back before the
    // tree runs, or when the wait fails.
    ZQRC Run() override;
    bool repeatsFailedTree() const override { return false; }
};
