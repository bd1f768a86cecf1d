// Schedules and calendars as the GUI edits them, from a java launcher's
// program of its own (java/QmdjniScheduleRun.java) on the test's control
// database: a calendar stored with three dates in one call and committed, a
// stored schedule's step and the step's schedules in run order, each freed
// by its wrapper; and a program killed with SIGKILL before its commit, which
// leaves neither calendar nor dates, after which the next program stores them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include "BVSchedule.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "programrun.h"
#include "scheduletesting.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Runs a Java program in a process of its own and judges it by its exit status, the result lines
// it prints and the rows it leaves behind. SetUp stores a step with three schedules through the
// library and commits them, because another process sees only committed rows. One test lets the
// program finish; the other kills it while its calendar is still uncommitted and then runs it
// again with the same calendar name.
class QmdjniScheduleFromJava : public qmdjnitest::ScheduleFixture {
protected:
    void SetUp() override {
        ScheduleFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for before the database is used.
        if (HasFatalFailure()) return;
        const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
        const struct {
            // Stored out of run order. "late" has the smallest month, so it comes last only if the
            // year is compared first, and "early" and "middle" differ only in the hour. Expected
            // order: early, middle, late.
            const char* name;
            int year, month, hour;
        } schedules[] = {{"late", 2030, 1, 8}, {"early", 2020, 5, 8}, {"middle", 2020, 5, 9}};
        for (const auto& s : schedules) {
            BVSchedule schedule;
            ASSERT_EQ(schedule.setName(s.name), 0);
            ASSERT_EQ(schedule.setSchedType(BVSchedule::daily), 0);
            ASSERT_EQ(schedule.setYear(s.year), 0);
            ASSERT_EQ(schedule.setMonthOfYear(s.month), 0);
            ASSERT_EQ(schedule.setHour(s.hour), 0);
            ASSERT_EQ(schedule.create(1), 0);
            // Overwritten in each round, so the id handed to the Java program is that of "middle",
            // the last one stored. That is why the program has to print year=2020.
            scheduleId = schedule.getDIRId().getValue();
            relate("BV_TO_Schedule", stored.step, scheduleId);
        }
        ASSERT_EQ(db().connection().commit(), 0);
    }
    std::vector<std::string> command(const char* calendar, const char* mode) {
        return javaProgram("QmdjniScheduleRun",
                           {calendar, scheduleId, std::to_string(DIRBase::BVScheduleType), mode});
    }
    // The committed dates of the calendar of that name, by id.
    std::vector<std::string> committedDates(const char* calendar) {
        // Ends this connection's open transaction, so that the query starts a new one and can see
        // what the other process has committed since.
        EXPECT_EQ(db().connection().commit(), 0);
        return column("SELECT d.name FROM " + db().table("caldate") + " d, " + db().table("relationship") + " r, " +
                      db().table("custcal") + " c WHERE c.name = '" + ZQSTRING(calendar) +
                      "' AND r.relation_name = 'CustCal_TO_Date' AND r.source_rztid = c.rztid AND"
                      " r.target_rztid = d.rztid ORDER BY d.rztid");
    }
    // Needed beside committedDates, whose join also gives an empty result for a calendar that was
    // stored without dates.
    long long calendars(const char* calendar) {
        return db().number("SELECT COUNT(*) FROM " + db().table("custcal") + " WHERE name = '" + ZQSTRING(calendar) +
                           "'");
    }

    std::string scheduleId;
    const zqtest::ScratchFolder folder{"qmdjnischedrun"};
};

TEST_F(QmdjniScheduleFromJava, AJavaProgramStoresACalendarAndReadsAStepsSchedulesInRunOrder) {
    const zqtest::ProgramEnd end =
        zqtest::ProgramRun(folder, "commit").run(command("ZQJNI run calendar", "commit"), javaVariables());
    // The program's error output is attached here, since a failed start would make the line checks
    // below fail without saying why.
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("logon=0"));
    EXPECT_THAT(end.out, HasSubstr("calendar=0"));
    EXPECT_THAT(end.out, HasSubstr("dates=0 valid=true"));
    EXPECT_THAT(end.out, HasSubstr("schedule=0 year=2020 recurring=true"));
    EXPECT_THAT(end.out, HasSubstr("order=0"));
    EXPECT_THAT(end.out, HasSubstr("names=early;middle;late;"));
    EXPECT_THAT(end.out, HasSubstr("freed=true"));
    EXPECT_THAT(end.out, HasSubstr("commit=0"));
    // This is how the virtual machine begins its messages when its JNI checks object to a native.
    // Both streams are searched, so it does not matter where the message was printed.
    EXPECT_THAT(end.out + end.err, Not(HasSubstr("WARNING in native method")));
    EXPECT_THAT(committedDates("ZQJNI run calendar"), testing::ElementsAre("first", "second", "third"));
}

TEST_F(QmdjniScheduleFromJava, AProgramKilledBeforeItsCommitLeavesNoCalendar) {
    const zqtest::ProgramRun held(folder, "hold");
    // start returns while the program is still running, unlike run, which waits for its end.
    const pid_t pid = held.start(command("ZQJNI held calendar", "hold"), javaVariables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted calendar");
    // The ASSERT below leaves the test at once, so a program that never reached its hold is killed
    // first and does not stay behind.
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    // The program had stored its dates with code 0 before the kill, so their absence later means
    // that they were rolled back and not that they were never written.
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("dates=0 valid=true"));
    // SIGKILL cannot be caught, so the program gets no chance to commit or clean up on its way
    // out.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    EXPECT_THAT(committedDates("ZQJNI held calendar"), testing::IsEmpty());
    EXPECT_EQ(calendars("ZQJNI held calendar"), 0) << "the killed program's calendar is gone";

    // The same calendar name is used again: a row left over from the killed program would show
    // here as a failed create or as extra dates.
    const zqtest::ProgramEnd end =
        zqtest::ProgramRun(folder, "after").run(command("ZQJNI held calendar", "commit"), javaVariables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("commit=0"));
    EXPECT_THAT(committedDates("ZQJNI held calendar"), testing::ElementsAre("first", "second", "third"));
}

}  // namespace
