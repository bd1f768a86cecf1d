// A schedule's row: created and read back whole, read by name, updated
// under the production check and the optimistic lock, deleted with its
// relationship rows, and read under the metadata lock.
#include <gtest/gtest.h>

#include "BVSchedule.h"
#include "BusinessView.h"
#include "failingmutex.h"
#include "qmdfailure.h"
#include "schedtesting.h"

namespace {

using schedtest::text;

// Fixture for the store tests: it fills a schedule with distinctive values, reads them back as one
// vector, and stores simple daily schedules whose hour shows whether an update reached the table.
class BVScheduleStore : public schedtest::ScheduleDatabase {
protected:
    // Every one of the fourteen values differs from its default.
    static void fill(BVSchedule& s) {
        // The type is set twice because each month selector is accepted under one type only:
        // datesInMonth under monthlyOnDate, daysInMonth under monthlyOnWeekday. The change of type
        // keeps the 31 already set.
        ASSERT_EQ(s.setSchedType(BVSchedule::monthlyOnDate), 0);
        ASSERT_EQ(s.setDatesInMonth(31), 0);
        ASSERT_EQ(s.setSchedType(BVSchedule::monthlyOnWeekday), 0);
        ASSERT_EQ(s.setDaysInMonth(29), 0);
        ASSERT_EQ(s.setSecond(5), 0);
        ASSERT_EQ(s.setMinute(6), 0);
        ASSERT_EQ(s.setHour(7), 0);
        // The day and month fields must follow the last setSchedType, which resets them for this
        // type.
        ASSERT_EQ(s.setDayOfWeek(3), 0);
        ASSERT_EQ(s.setDayOfMonth(8), 0);
        ASSERT_EQ(s.setMonthOfYear(9), 0);
        ASSERT_EQ(s.setYear(2027), 0);
        // Accepted because monthlyOnWeekday takes frequencies from 1 to 12.
        ASSERT_EQ(s.setFrequencyType(10), 0);
        ASSERT_EQ(s.setEndDateDay(4), 0);
        ASSERT_EQ(s.setEndDateMonth(11), 0);
        ASSERT_EQ(s.setEndDateYear(2030), 0);
    }
    static std::vector<int> values(const BVSchedule& s) {
        // The order here is the order of the literal list in ACreatedScheduleReadsBackWhole;
        // change both together.
        return {s.getSchedType(),   s.getSecond(),        s.getMinute(),       s.getHour(),
                s.getDayOfWeek(),   s.getDayOfMonth(),    s.getMonthOfYear(),  s.getYear(),
                s.getFrequencyType(), s.getDatesInMonth(), s.getDaysInMonth(), s.getEndDateDay(),
                s.getEndDateMonth(), s.getEndDateYear()};
    }
    // A stored daily schedule at hour.
    void store(BVSchedule& s, const char* name, int hour = 1) {
        ASSERT_EQ(s.setName(name), 0);
        ASSERT_EQ(s.setSchedType(BVSchedule::daily), 0);
        ASSERT_EQ(s.setHour(hour), 0);
        ASSERT_EQ(s.create(1), 0);
    }
    long long hourStored(const BVSchedule& s) {
        // Gives 1 or 0: the id picks one row, and 23 is the hour the tests set just before an
        // update, while store writes 1 unless told otherwise.
        return count("bvschedule", "WHERE hour = 23 AND rztid = '" + text(s.getDIRId().toString()) + "'");
    }
};

TEST_F(BVScheduleStore, ACreatedScheduleReadsBackWhole) {
    BVSchedule s;
    fill(s);
    ASSERT_EQ(s.setName("nightly"), 0);
    ASSERT_EQ(s.setShortDescription("every night"), 0);
    s.setLongDescription("the long text");
    ASSERT_EQ(s.create(1), 0);
    EXPECT_EQ(s.isStored(), 1);

    BVSchedule read;
    DIRId id = s.getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    EXPECT_EQ(values(read), values(s));
    // The literal values catch a mistake that would change the written and the read schedule
    // alike, which the comparison before it cannot see. The leading 11 is monthlyOnWeekday, and
    // the year comes back in full as 2027.
    EXPECT_EQ(values(read), (std::vector<int>{11, 5, 6, 7, 3, 8, 9, 2027, 10, 31, 29, 4, 11, 2030}));
    EXPECT_EQ(text(read.getName()), "nightly");
    EXPECT_EQ(text(read.getShortDescription()), "every night");
    ZQRC rc;
    EXPECT_EQ(text(read.getLongDescription(rc)), "the long text");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read.isStored(), 1);

    BVSchedule byName;
    ASSERT_EQ(byName.retrieve("nightly"), 0);
    EXPECT_EQ(values(byName), values(s));
    EXPECT_EQ(byName.getDIRId().toString(), id.toString());
}

TEST_F(BVScheduleStore, ANameOrIdWithoutARowIsNotFoundAndChangesNothing) {
    BVSchedule s;
    // Hour 5 differs from the default 0, so a failed read that reset the fields would show.
    store(s, "kept", 5);
    const ZQRC byName = s.retrieve("missing");
    EXPECT_EQ(byName, qmd::kNotFound);
    EXPECT_EQ(text(byName.GetExecutableName()), "QMDBVSH");
    EXPECT_EQ(text(byName.GetMethodName()), "BVSchedule::retrieve");
    EXPECT_EQ(text(byName.token(0)), "BVSchedule");
    EXPECT_EQ(text(byName.token(1)), "missing");
    EXPECT_EQ(text(byName.GetComment()), "Called from BVSchedule::retrieve");
    // After a failed read by name the object still holds its former values and counts as stored;
    // the read by id below differs in the second point.
    EXPECT_EQ(text(s.getName()), "kept");
    EXPECT_EQ(s.getHour(), 5);
    EXPECT_EQ(s.isStored(), 1);

    DIRId missing;
    missing.setValue("0999999999");
    const ZQRC byId = s.retrieveId(missing);
    EXPECT_EQ(byId, qmd::kNotFound);
    EXPECT_EQ(text(byId.GetMethodName()), "BVSchedule::retrieveId");
    EXPECT_EQ(text(byId.token(1)), "0999999999");
    EXPECT_EQ(text(byId.GetComment()), "BVSchedule::retrieveId");
    // A failed read by id leaves the schedule unstored.
    EXPECT_EQ(s.isStored(), 0);
    // Since the schedule no longer counts as stored, update refuses it although its row still
    // exists.
    EXPECT_EQ(s.update(), qmd::kNotStored);
}

TEST_F(BVScheduleStore, UpdateNeedsAStoredScheduleOfAStepNotInProduction) {
    BVSchedule unstored;
    const ZQRC rc = unstored.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "BVSchedule::udpate");
    // The refusal must come before any write, so the table is still empty.
    EXPECT_EQ(count("bvschedule"), 0);

    struct Case {
        const char* step;  // the owning step's state, or none (a process's schedule)
        int code;
    };
    // Production is the one state that refuses the update; a schedule without an owning step is
    // updated like one in Test or Development.
    const Case cases[] = {{"Production", qmd::kStepInProduction}, {"Test", 0}, {"Development", 0}, {nullptr, 0}};
    int n = 0;
    for (const Case& c : cases) {
        BVSchedule s;
        store(s, ("s" + std::to_string(++n)).c_str());
        if (c.step) {
            // The number is appended to nine digits, which gives a ten-digit id as long as there
            // are fewer than ten cases.
            const std::string step = "000000900" + std::to_string(n);
            writeStep(step.c_str(), c.step);
            relate("BV_TO_Schedule", step, text(s.getDIRId().toString()));
        }
        ASSERT_EQ(s.setHour(23), 0);
        const ZQRC updated = s.update();
        EXPECT_EQ(updated.GetCode(), c.code) << n;
        // Looks at the row and not just at the code: after a refusal it must still hold hour 1, so
        // no row with 23 is found.
        EXPECT_EQ(hourStored(s), c.code == 0 ? 1 : 0) << n;
        if (c.code != 0) {
            EXPECT_EQ(text(updated.GetMethodName()), "BVSchedule::update");
        }
    }
}

TEST_F(BVScheduleStore, TheSecondWriterLosesAndWritesNothing) {
    BVSchedule first, second, creator;
    store(creator, "shared");
    DIRId id = creator.getDIRId();
    // Both objects read the same state of the row before either writes, so the first update makes
    // the second object's copy out of date.
    ASSERT_EQ(first.retrieveId(id), 0);
    ASSERT_EQ(second.retrieveId(id), 0);
    ASSERT_EQ(first.setHour(23), 0);
    ASSERT_EQ(first.update(), 0);
    ASSERT_EQ(second.setHour(4), 0);
    const ZQRC lost = second.update();
    EXPECT_EQ(lost, qmd::kChangedSinceRead);
    EXPECT_EQ(text(lost.GetComment()), "Called from BVSchedule::udpate");
    // The row still holds 23 from the first writer, so the 4 of the second was not written.
    EXPECT_EQ(hourStored(first), 1);
}

TEST_F(BVScheduleStore, DestroyWithRelationsRemovesEveryLink) {
    BVSchedule s, other;
    store(s, "gone");
    store(other, "stays");
    const std::string id = text(s.getDIRId().toString());
    const std::string otherId = text(other.getDIRId().toString());
    // The schedule is the second id in two of these links and the first in the other, so the
    // removal must cover both directions. The fourth link belongs to the other schedule.
    relate("BV_TO_Schedule", "0000009001", id);
    relate("Process_TO_BVSchedul", "0000009002", id);
    relate("BVS_TO_CustCalender", id, "0000009003");
    relate("BV_TO_Schedule", "0000009001", otherId);

    DIRId kept = other.getDIRId();
    ASSERT_EQ(BVSchedule::destroyId(kept, 0), 0);
    // Three links of the first schedule and one of the other, whose own row is already deleted.
    EXPECT_EQ(count("relationship"), 4);  // without relations the links stay

    DIRId gone = s.getDIRId();
    ASSERT_EQ(BVSchedule::destroyId(gone, 1), 0);
    // What remains is the link of the other schedule, left by the delete without relations; it
    // shows that the removal is limited to the id given.
    EXPECT_EQ(count("relationship"), 1);
    EXPECT_EQ(count("bvschedule"), 0);

    DIRId missing;
    missing.setValue("0999999999");
    // For an id without a row the flag decides the outcome: success without relations, kNotFound
    // with them.
    EXPECT_EQ(BVSchedule::destroyId(missing, 0), 0);
    const ZQRC rc = BVSchedule::destroyId(missing, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("BVSchedule::destroyId"), std::string::npos);
}

TEST_F(BVScheduleStore, AScheduleHasAtMostOneStep) {
    BVSchedule s;
    store(s, "owned");
    ZQRC rc;
    // A schedule without a step is no failure: the result is null and rc stays 0, so callers must
    // check both.
    EXPECT_EQ(s.getBusinessView(rc), nullptr);
    EXPECT_EQ(rc, 0);
    writeStep("0000009001", "Test");
    relate("BV_TO_Schedule", "0000009001", text(s.getDIRId().toString()));
    BVSchedule read;
    DIRId id = s.getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    // Asked of a second object, read after the link was written.
    const BusinessView* step = read.getBusinessView(rc);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(text(step->getDIRId().toString()), "0000009001");
}

TEST_F(BVScheduleStore, ReadingUnderTheLockReadsNothingWithoutIt) {
    BVSchedule s;
    store(s, "locked", 6);
    DIRId id = s.getDIRId();
    BVSchedule read;
    // With the normal semaphore the read works, so the failure below comes from the lock and not
    // from the id.
    ASSERT_EQ(read.sync_retrieveId(id), 0);
    EXPECT_EQ(read.getHour(), 6);

    zqtest::FailingMutexFactory factory;
    ZQabsMutexSemaphore* failing = factory.CreateMutexSemaphore(ZQSTRING());
    // Switched on after the semaphore has been created, so that its creation goes through
    // normally.
    factory.failing = true;
    // DIRBase::semaphore is shared by the whole class, so the failing one is in place for a single
    // call and swapped out again before the checks. The second swap must precede the delete, or
    // DIRBase would be left with a deleted semaphore.
    std::swap(DIRBase::semaphore, failing);
    BVSchedule unread;
    const ZQRC rc = unread.sync_retrieveId(id);
    std::swap(DIRBase::semaphore, failing);
    delete failing;
    EXPECT_NE(rc, 0);
    EXPECT_EQ(text(rc.GetComment()), "BVSchedule::sync_retrieveId - Acquire");
    EXPECT_EQ(unread.isStored(), 0);
    // The stored hour is 6, so the default 0 shows that nothing was loaded.
    EXPECT_EQ(unread.getHour(), 0);
}

}  // namespace
