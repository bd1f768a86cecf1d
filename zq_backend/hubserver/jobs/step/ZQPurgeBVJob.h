// ZQPurgeBVJob (DROP_BV_TABLE): takes a step from test back to development.
// When the step creates its target table (or is a replication step) and no
// other step in test or production writes that table, an agent drops the
// table (a replication step's list deletes its subscription first, and drops
// the table only when the step creates it) and the table is recorded as not
// created. Then the step loses every edition and its statistics row and is
// stored in development.
//
// Validate: the step (7000), in test only (7305, token 1 the status), its
// target table readable (its code), then the running jobs: a second
// demotion of the step is 7312, any other job of the step 7313. Every
// demotion is checked, with or without a target table: its Run deletes the
// editions and the statistics row that a running job of the step uses.
//
// Run: a table recorded as not created is not dropped again (an earlier
// demotion dropped it and failed later). A failed listing of the table's writers (anything but its end) ends
// the job with that failure before anything is dropped or demoted, so that a
// table another step may still fill is never dropped. A failed list or
// agent, or a table that cannot be recorded as not created, is 7255 and the
// step stays in test with its editions. The editions (7058) and the
// step's status (7003, 7001) change in one unit: a failure leaves both, and
// the statistics row, as they were. The deleted editions are announced
// (status 8) once the unit has committed; then the statistics row goes, and
// one that cannot be deleted only writes a line to the server's log.
#pragma once

#include "StepListJob.h"

class DataResource;

class ZQPurgeBVJob : public StepListJob {
public:
    ZQPurgeBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);
    ~ZQPurgeBVJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQPurgeBVJob& operator=(const ZQPurgeBVJob& other);

protected:
    ZQRC Run() override;
    // One step of the listing of the table's writers into writer: the first
    // (first true) or the next; 3142 at its end.
    virtual ZQRC listWriter(BusinessView& writer, DataResource& table, bool first);

private:
    // Whether another step in test or production writes the table: used.
    ZQRC findOtherWriter(DataResource& table, bool& used);
    // The drop (or the subscription's deletion) and the table recorded as
    // not created: success, or the failure that keeps the step in test.
    ZQRC dropTable(bool createsTable, bool replication);
    // The editions and the step's status in one unit, then the statistics row.
    ZQRC demote();
};
