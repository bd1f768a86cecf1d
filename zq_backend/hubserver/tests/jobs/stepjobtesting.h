// Test support of the tests of the jobs that move a step through its states
// and schedule editions: the run-state database (a manual clock standing on
// a Wednesday at 10:00, a work-in-progress client, the logger stand-in) with
// steps in a status, schedules linked to a step or a process, a job run on
// the test's thread as the kernel would run it, and a running job of any
// kind for the conflict checks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BVSchedule.h"
#include "DataResource.h"
#include "ZQabsJob.h"
#include "runstatetesting.h"

namespace stepjobtest {

// A running job of the kind on the step (or process) of the name.
class RunningJob : public ZQabsJob {
public:
    RunningJob(int kind, const char* name, int edition = 0, const char* shortName = "RunningJob");
    int GetJobKind() const override { return kind_; }
    ZQSTRING GetShortName() const override { return shortName_; }

protected:
    ZQRC Run() override { return ZQRC(); }

private:
    int kind_;
    ZQSTRING shortName_;
};

// A schedule: its type and its start date and time (year 2000 and on);
// an end date "YYYY-MM-DD" when given.
struct ScheduleSpec {
    int type = BVSchedule::daily;
    int year = 2000, month = 1, day = 1, hour = 8;
    const char* endDate = nullptr;
};

class StepJobDatabase : public servertest::RunStateDatabase {
protected:
    void TearDown() override;

    // A stored step of group type 5 in the status ("Development", "Test",
    // "Production"), with a target table (targetOf) when asked.
    std::unique_ptr<BusinessView> stepIn(const char* name, const char* status, Process* process = nullptr,
                                         bool withTargetTable = false);
    // The codes of the failures that reached the logger since the last call.
    std::vector<int> failures();
    // A stored schedule linked to the step (to the process).
    std::unique_ptr<BVSchedule> scheduleOf(const BusinessView& step, const ScheduleSpec& spec);
    std::unique_ptr<BVSchedule> scheduleOf(const Process& process, const ScheduleSpec& spec);
    void relate(const char* relation, const DIRBase& source, const DIRBase& target);
    // Validate, then (when it succeeded) Execute, as the kernel runs a job
    // that asked for no reply; the job stays in the job table meanwhile.
    static ZQRC run(ZQabsJob& job);
    // The step's status as stored.
    int statusOf(const char* name);
    // The editions in status 1 of the step (bvType not 6) or of the process (bvType 6), by schedule time.
    std::vector<ZQBusinessEdition> scheduledOf(const std::string& stepOrProcess, bool process = false);
    // The numbers of the editions that the kernel's scheduler holds.
    static std::vector<int> heldBySchedulerOf(const std::string& stepOrProcess);
    // Tomorrow, the day after the clock's start, at the hour.
    static TimeStamp tomorrowAt(int hour);
    // Puts running into the job table for the test.
    void runAlongside(ZQabsJob& running);
    // Takes them out again.
    void endRunning();
    // The reports that reached the logger since the last call.
    std::vector<ZQLogMessage> reports();

    std::vector<std::unique_ptr<DataResource>> targetTables;

private:
    std::vector<ZQabsJob*> running_;
};

}  // namespace stepjobtest
