// ZQPromoteBVJob: promotes a step from development to test (CREATE_BV_TABLE,
// and the promote-to-test request of an outside trigger). The command list
// that fits the step's program or kind of source has the agent create the
// step's target table (a replication program's list also makes its
// subscription anew); the control database then records the table as created,
// the step in test and the step's first statistics row.
//
// Validate reads the step (7000) and takes only a step in development
// (7303); a step with a target table is checked against the running jobs
// (7312 for another promotion of the step). Run: the sides of the step
// (GatherIRData), the list (GetCommandListType), for a source of flat files
// copied by FTP an edition row whose number names the agent's temporary copy,
// the list built (7253), an agent, the list run (7255), the table recorded as
// created, the step in test (7003, 7001) and its statistics row (7318, which
// leaves the job's result alone). Only a successful list promotes the step.
// The edition row drawn for the FTP copy is deleted again when the job ends.
#pragma once

#include <memory>

#include "ZQabsJob.h"
#include "jobstepstate.h"

class ZQabsBVCommandList;

class ZQPromoteBVJob : public ZQabsJob {
public:
    // The list that fits a step.
    enum class ListChoice { Replication, Program, LocalFile, FtpFile, SameDatabase, Other };
    // The type of the step's program, kNoProgram without one, and the
    // sides of GatherIRData decide.
    static constexpr int kNoProgram = -1;
    static ListChoice ChooseList(int programType, const StepSides& sides);

    ZQPromoteBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);
    ~ZQPromoteBVJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame and the sides; the created flag stays.
    ZQPromoteBVJob& operator=(const ZQPromoteBVJob& other);

    // Fills the sides: no source (3714) or no target (3713) is an empty name
    // and sub-type 0; a web source counts as its real database type; 7018,
    // 7019 for a side that cannot be read.
    ZQRC GatherIRData();
    // The promote list of the step, owned by the caller. When the program
    // (or, for a replication step, its target table) cannot be read: 7025
    // in rc and no list.
    std::unique_ptr<ZQabsBVCommandList> GetCommandListType(ZQRC& rc);

    const StepSides& getSides() const { return sides; }
    int getTableCreated() const { return tableCreated; }

protected:
    ZQRC Run() override;

private:
    // The list built and run on an agent: its result.
    ZQRC buildAndRun(ZQabsBVCommandList& list, ZQBusinessEdition& record);
    // The edition row that names the FTP copy: 7050 when it cannot be stored.
    ZQRC drawCopyEdition(ZQBusinessEdition& record);
    // The step in test and its statistics row.
    ZQRC promote();

    // The source's and the target's database names and sub-types (the
    // target's object name is not used here).
    StepSides sides;
    int tableCreated = 0;
};
