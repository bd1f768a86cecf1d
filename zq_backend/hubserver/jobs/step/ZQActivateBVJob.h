// ZQActivateBVJob: activates a step's schedules (ACTIVATE_BV_SCHEDULES). A
// step in test gets one scheduled edition for each of its schedules whose
// next run lies ahead, each handed to the kernel's scheduler, and goes to
// production.
//
// Validate reads the step (7000) and takes only a step in test (7317); the
// running jobs decide then (7312 for another activation of the step, 7313
// for a drop of its target table). Run: the step's sides (GatherIRData), its
// editions (ScheduleBusinessEditions), the step in production (7003, 7001).
//
// Of two schedules next to each other in the step's order that give the
// same next run only the first makes an edition. A schedule whose edition
// cannot be made (7016, 7010, 7011, 7050, 7051) ends the activation with
// 7015, and the editions this run made are deleted again (they leave the
// scheduler): the step stays in test with none, so that a later activation
// does not schedule a run twice.
#pragma once

#include <vector>

#include "ZQabsJob.h"
#include "jobstepstate.h"

class BVSchedule;

class ZQActivateBVJob : public ZQabsJob {
public:
    ZQActivateBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request);
    ~ZQActivateBVJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame and the sides.
    ZQActivateBVJob& operator=(const ZQActivateBVJob& other);

    // The step's source and target for its editions (7018, 7019).
    ZQRC GatherIRData();
    // One scheduled edition per schedule whose next run lies ahead; 7015
    // after any failure, with none of this run's editions left.
    ZQRC ScheduleBusinessEditions();

    const StepSides& getSides() const { return sides; }

protected:
    ZQRC Run() override;

private:
    // The edition of one schedule's next run, stored and scheduled.
    ZQRC scheduleOne(const BVSchedule& schedule, const TimeStamp& nextRun, std::vector<ZQBusinessEdition>& made);
    // The fields of an edition of the step.
    ZQRC fillEdition(ZQBusinessEdition& edition);

    StepSides sides;
};
