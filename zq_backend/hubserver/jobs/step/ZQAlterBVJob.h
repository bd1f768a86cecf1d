// ZQAlterBVJob (ALTER_BV_TABLE): brings the target table of a step in test
// in line with its changed definition. An agent runs the table's pending
// ALTER statement through the alter list that fits the step, chosen as the
// promote job chooses its list (a program, flat files on the network or by
// FTP, source and target in one database, any other step); only after the
// list succeeded is the alteration recorded, in a unit of its own.
//
// Validate: the step (7000), in test only (7323, token 1 the status), then
// the running jobs: a second alteration of the step is 7312. Run: the sides
// (7018, 7019), the list (a program that cannot be read is 7025 and the job
// fails, with nothing altered), Build (7253), an agent, the list; a record
// that cannot be stored is 7001.
#pragma once

#include <memory>

#include "StepListJob.h"
#include "jobstepstate.h"

class ZQabsBVCommandList;

class ZQAlterBVJob : public StepListJob {
public:
    ZQAlterBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);
    ~ZQAlterBVJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame and the sides.
    ZQAlterBVJob& operator=(const ZQAlterBVJob& other);

    // The sides of the step, as the promote job reads them.
    ZQRC GatherIRData();
    // The alter list of the step, owned by the caller; none with 7025 in rc
    // when the step's program cannot be read.
    std::unique_ptr<ZQabsBVCommandList> GetCommandListType(ZQRC& rc);

    const StepSides& getSides() const { return sides; }

protected:
    ZQRC Run() override;

private:
    StepSides sides;
};
