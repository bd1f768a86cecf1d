// A deep copy of a step takes its schedules whole: every value of each
// schedule, so that the copy runs when its original runs.
#include <gtest/gtest.h>

#include <array>

#include "BVSchedule.h"
#include "copytesting.h"

namespace {

using steptest::text;

// The fourteen values of a schedule, in the order of its columns.
std::array<int, 14> valuesOf(const BVSchedule& s) {
    // Comparing two of these arrays checks all fourteen values in one assertion. The array's size
    // is fixed, so a value dropped from this list would be filled with 0 on both sides and its
    // loss would go unnoticed.
    return {s.getSchedType(),      s.getSecond(),        s.getMinute(),        s.getHour(),
            s.getDayOfWeek(),      s.getDayOfMonth(),    s.getMonthOfYear(),   s.getYear(),
            s.getFrequencyType(),  s.getDatesInMonth(),  s.getDaysInMonth(),   s.getEndDateDay(),
            s.getEndDateMonth(),   s.getEndDateYear()};
}

class MetadataMendsScheduleCopy : public steptest::StepCopyDatabase {
protected:
    void SetUp() override {
        // The base set-up runs first, because step() below stores its step in the database.
        StepCopyDatabase::SetUp();
        orig = step("orig");
    }
    // Stores the schedule for the original step.
    void add(BVSchedule& s) { ASSERT_EQ(orig->createBVSchedule(&s), 0); }

    std::unique_ptr<BusinessView> orig;
};

TEST_F(MetadataMendsScheduleCopy, TheCopysSchedulesHoldEveryValueAndRunWhenTheOriginalRuns) {
    // The end date is stored as three separate numbers, 31, 12 and 2099, so a copy that loses one
    // of them still looks like a schedule. Only the comparison of every value shows the loss.
    BVSchedule onDate;  // every second month on the 15th at 06:30 until the end of 2099
    ASSERT_EQ(onDate.setSchedType(BVSchedule::monthlyOnDate), 0);
    ASSERT_EQ(onDate.setFrequencyType(2), 0);
    ASSERT_EQ(onDate.setDatesInMonth(15), 0);
    ASSERT_EQ(onDate.setHour(6), 0);
    ASSERT_EQ(onDate.setMinute(30), 0);
    ASSERT_EQ(onDate.setYear(2024), 0);
    ASSERT_EQ(onDate.setEndDateDay(31), 0);
    ASSERT_EQ(onDate.setEndDateMonth(12), 0);
    ASSERT_EQ(onDate.setEndDateYear(2099), 0);
    add(onDate);
    // The 9 fits the second Tuesday as 7 + 2: one full week of weekdays, then the second day, with
    // Monday counted as 1.
    BVSchedule onWeekday;  // the second Tuesday of every month
    ASSERT_EQ(onWeekday.setSchedType(BVSchedule::monthlyOnWeekday), 0);
    ASSERT_EQ(onWeekday.setFrequencyType(1), 0);
    ASSERT_EQ(onWeekday.setDaysInMonth(9), 0);
    ASSERT_EQ(onWeekday.setHour(22), 0);
    add(onWeekday);

    BusinessView copy;
    ASSERT_EQ(copy.deepCopyNoTargetKeepMaps(orig.get(), "copy"), 0);
    // The copy is read back by name into a fresh object, so the values compared are the stored
    // ones and not those left in memory by the copying.
    BusinessView read;
    ASSERT_EQ(read.retrieve("copy"), 0);
    ZQRC rc;
    RelationCollection<BVSchedule>* copied = read.getBVScheduleList();
    ASSERT_EQ(copied->entries(rc), 2);
    const TimeStamp from(1737374400UL);  // 20 January 2025
    for (BVSchedule* s = copied->getFirst(rc); s; s = copied->getNext(rc)) {
        // The two schedules differ in type, so the type alone finds the original, whatever order
        // the list gives them in.
        const BVSchedule& original = s->getSchedType() == BVSchedule::monthlyOnDate ? onDate : onWeekday;
        EXPECT_EQ(valuesOf(*s), valuesOf(original)) << s->getSchedType();
        ZQRC next, expected;
        const TimeStamp run = s->calcNextSchedule(from, next);
        EXPECT_EQ(next, 0) << "a copied schedule that cannot run: " << text(next.GetMethodName());
        EXPECT_EQ(text(run.toString()), text(original.calcNextSchedule(from, expected).toString()));
        EXPECT_EQ(expected, 0);
    }
    // getNext writes rc on each round, so this checks that the walk ended at the end of the list
    // and not on an error.
    EXPECT_EQ(rc, 0);
}

// Hour, minute and second are 7, 8 and 9, and the end day and month 3 and 4, so that two swapped
// values show. copyIn fills the object it is called on, copyOut fills its argument.
TEST_F(MetadataMendsScheduleCopy, CopyInAndCopyOutCarryEveryValue) {
    BVSchedule from;
    ASSERT_EQ(from.setSchedType(BVSchedule::daily), 0);
    ASSERT_EQ(from.setFrequencyType(2), 0);
    ASSERT_EQ(from.setHour(7), 0);
    ASSERT_EQ(from.setMinute(8), 0);
    ASSERT_EQ(from.setSecond(9), 0);
    ASSERT_EQ(from.setYear(2024), 0);
    ASSERT_EQ(from.setEndDateDay(3), 0);
    ASSERT_EQ(from.setEndDateMonth(4), 0);
    ASSERT_EQ(from.setEndDateYear(2030), 0);
    BVSchedule in, out;
    ASSERT_EQ(in.copyIn(from), 0);
    EXPECT_EQ(valuesOf(in), valuesOf(from));
    ASSERT_EQ(from.copyOut(out), 0);
    EXPECT_EQ(valuesOf(out), valuesOf(from));
    EXPECT_EQ(in.isStored(), 0) << "the copy is a new schedule";
}

}  // namespace
