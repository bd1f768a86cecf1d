/*
 * Seeds the control database with steps, schedules and the links between them, runs a job on the
 * calling thread, and reads back the status, editions and reports it left. Seeding mixes the model
 * classes with direct SQL, and each seeding helper commits, so a job meets the rows as stored
 * data. Jobs set beside the one under test are borrowed: running_ holds plain pointers, which
 * TearDown takes out of the job table before the base class clears up.
 */
#include "stepjobtesting.h"

#include <cstdio>

#include "ZQJobTable.h"
#include "ZQKernel.h"

namespace stepjobtest {

RunningJob::RunningJob(int kind, const char* name, int edition, const char* shortName)
    : ZQabsJob(ZQAddress(), ZQSTRING(name), edition, nullptr), kind_(kind), shortName_(shortName) {}

void StepJobDatabase::TearDown() {
    endRunning();
    RunStateDatabase::TearDown();
}

void StepJobDatabase::endRunning() {
    for (ZQabsJob* job : running_) (void)ZQJobTable::Instance()->RemoveJob(job);
    running_.clear();
}

std::unique_ptr<BusinessView> StepJobDatabase::stepIn(const char* name, const char* status, Process* process,
                                                      bool withTargetTable) {
    // The target table first, then the process (a target outside the
    // step's process is refused), then the status (a step out of
    // development keeps its target).
    auto bv = step(name, 5, withTargetTable ? nullptr : process);
    if (withTargetTable) {
        targetTables.push_back(targetOf(*bv));
        if (process) {
            EXPECT_EQ(process->addBusinessView(bv.get()), 0) << name;
        }
    }
    // This changes the row only: the returned object is not read again, so statusOf is the way to
    // see the new status.
    exec("UPDATE " + table("businessview") + " SET status = '" + status + "' WHERE name = '" + name + "'");
    EXPECT_EQ(db.connection().commit(), 0);
    return bv;
}

namespace {

std::unique_ptr<BVSchedule> storedSchedule(qmdtest::QmdDatabase& db, const ScheduleSpec& spec) {
    auto s = std::make_unique<BVSchedule>();
    EXPECT_EQ(s->setSchedType(static_cast<BVSchedule::schedtype>(spec.type)), 0);
    (void)s->setFrequencyType(1);  // refused by the types without one
    EXPECT_EQ(s->setHour(spec.hour), 0);
    EXPECT_EQ(s->setYear(spec.year), 0);
    EXPECT_EQ(s->setMonthOfYear(spec.month), 0);
    EXPECT_EQ(s->setDayOfMonth(spec.day), 0);
    if (spec.endDate) {
        int year = 0, month = 0, day = 0;
        // %d reads decimal, so "2031-08-09" gives 2031, 8 and 9 in spite of the leading zeros;
        // fewer than three numbers fail the test.
        EXPECT_EQ(std::sscanf(spec.endDate, "%d-%d-%d", &year, &month, &day), 3);
        EXPECT_EQ(s->setEndDateYear(year), 0);
        EXPECT_EQ(s->setEndDateMonth(month), 0);
        EXPECT_EQ(s->setEndDateDay(day), 0);
    }
    // Counts over the whole test program, across both overloads of scheduleOf, so no two schedules
    // get the same name.
    static int made = 0;
    EXPECT_EQ(s->setName("job schedule " + std::to_string(++made)), 0);
    EXPECT_EQ(s->create(1), 0);
    EXPECT_EQ(db.connection().commit(), 0);
    return s;
}

}  // namespace

std::unique_ptr<BVSchedule> StepJobDatabase::scheduleOf(const BusinessView& step, const ScheduleSpec& spec) {
    auto s = storedSchedule(db, spec);
    relate("BV_TO_Schedule", step, *s);
    return s;
}

std::unique_ptr<BVSchedule> StepJobDatabase::scheduleOf(const Process& process, const ScheduleSpec& spec) {
    auto s = storedSchedule(db, spec);
    relate("Process_TO_BVSchedul", process, *s);
    return s;
}

void StepJobDatabase::relate(const char* relation, const DIRBase& source, const DIRBase& target) {
    exec("INSERT INTO " + table("relationship") + " (relation_name, source_rztid, target_rztid) VALUES ('" +
         relation + "', '" + source.getDIRId().getValue() + "', '" + target.getDIRId().getValue() + "')");
    EXPECT_EQ(db.connection().commit(), 0);
}

ZQRC StepJobDatabase::run(ZQabsJob& job) {
    ZQRC rc = job.Validate();
    if (rc != 0) return rc;
    // A job that fails validation never enters the table, and one the table refuses is never
    // executed; the first failure is the result.
    if (rc = ZQJobTable::Instance()->AddJob(&job); rc != 0) return rc;
    return job.Execute();
}

int StepJobDatabase::statusOf(const char* name) {
    BusinessView read;
    EXPECT_EQ(read.retrieve(name), 0) << name;
    return read.getStatus();
}

std::vector<ZQBusinessEdition> StepJobDatabase::scheduledOf(const std::string& stepOrProcess, bool process) {
    ZQLIST<ZQBusinessEdition> all;
    EXPECT_EQ(ZQBusinessEdition::GetScheduledEditions(all), 0);
    std::vector<ZQBusinessEdition> found;
    for (const ZQBusinessEdition& e : all) {
        // The edition's kind picks the name to compare, so a step and a process of the same name
        // are told apart.
        const bool ofProcess = e.getBVType() == ZQBusinessEdition::kProcessBVType;
        const ZQSTRING& name = ofProcess ? e.getProcessName() : e.getBusinessView();
        if (ofProcess == process && name.toAscii() == stepOrProcess) found.push_back(e);
    }
    return found;
}

std::vector<int> StepJobDatabase::heldBySchedulerOf(const std::string& stepOrProcess) {
    std::vector<int> numbers;
    // Here the kind is not looked at: an edition counts when either of its names matches.
    for (const ZQBusinessEdition& e : ZQKernel::Instance()->GetScheduler().Scheduled())
        if (e.getBusinessView().toAscii() == stepOrProcess || e.getProcessName().toAscii() == stepOrProcess)
            numbers.push_back(e.getEditionNumber());
    return numbers;
}

// The offset is in seconds from the clock's 10:00 start: hour 8 gives 86400 - 7200 = 79200, which
// is 22 hours on.
TimeStamp StepJobDatabase::tomorrowAt(int hour) { return at(86400 + (hour - 10) * 3600L); }

void StepJobDatabase::runAlongside(ZQabsJob& running) {
    // A failed assertion returns here, so running_ lists only jobs that the table accepted. The
    // job has to live until endRunning.
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(&running), 0);
    running_.push_back(&running);
}

std::vector<ZQLogMessage> StepJobDatabase::reports() { return logger->drain(); }

std::vector<int> StepJobDatabase::failures() {
    std::vector<int> codes;
    for (const int code : reported())
        if (code != 0) codes.push_back(code);
    return codes;
}

}  // namespace stepjobtest
