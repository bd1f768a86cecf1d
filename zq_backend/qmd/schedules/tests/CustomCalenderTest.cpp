// Custom calendars: unique names, the list of all calendars, the link from
// a schedule, deletion with relations, and the refusals of unstored objects.
#include <gtest/gtest.h>

#include <set>

#include "BVSchedule.h"
#include "CustomCalender.h"
#include "qmdfailure.h"
#include "schedtesting.h"

namespace {

using schedtest::text;

// Whole-table counts in the tests, such as one row in relationship, rely on each test starting
// with empty tables.
class CustomCalenderStore : public schedtest::ScheduleDatabase {
protected:
    // A failed ASSERT leaves only this helper, and the test goes on. Names must differ within a
    // test, since create refuses a duplicate.
    void make(CustomCalender& c, const char* name) {
        ASSERT_EQ(c.setName(name), 0);
        ASSERT_EQ(c.create(1), 0);
    }
};

TEST_F(CustomCalenderStore, NamesAreUnique) {
    CustomCalender first, second;
    make(first, "holidays");
    // setName takes the duplicate; the name is checked in create.
    ASSERT_EQ(second.setName("holidays"), 0);
    const ZQRC rc = second.create(1);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(text(rc.GetMethodName()), "CustomCalender::create");
    EXPECT_EQ(text(rc.token(0)), "CustomCalender");
    EXPECT_EQ(text(rc.token(1)), "holidays");
    EXPECT_EQ(second.isStored(), 0);
    EXPECT_EQ(count("custcal"), 1);
}

TEST_F(CustomCalenderStore, TheListWalksEveryCalendarOnce) {
    CustomCalender walker;
    const ZQRC empty = walker.listFirst();
    EXPECT_EQ(empty, qmd::kNotFound);
    EXPECT_EQ(text(empty.GetMethodName()), " CustomCalender::listFirst");
    // The failed listFirst left no listing open, so this is kNoListing and not kNotFound.
    EXPECT_EQ(walker.listNext(), qmd::kNoListing);

    // The objects end with each pass; the walk below reads the stored rows.
    for (const char* name : {"a", "b", "c"}) {
        CustomCalender c;
        make(c, name);
    }
    std::set<std::string> seen;
    ASSERT_EQ(walker.listFirst(), 0);
    EXPECT_EQ(walker.isStored(), 1);
    seen.insert(text(walker.getName()));
    ZQRC rc;
    while ((rc = walker.listNext()) == 0) seen.insert(text(walker.getName()));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "CustomCalender::ListNext");
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
    // Reaching the end closed the listing: the first call past the last row answers kNotFound, the
    // next one kNoListing.
    EXPECT_EQ(walker.listNext(), qmd::kNoListing);
}

TEST_F(CustomCalenderStore, AScheduleLinksToOneCalendarAtATime) {
    BVSchedule s;
    ASSERT_EQ(s.setName("s"), 0);
    CustomCalender first, second, unstored;
    // Neither side is stored yet; the answer is about the schedule, which is checked first.
    EXPECT_EQ(s.setCustomCalender(&first), qmd::kNotStored);
    ASSERT_EQ(s.create(1), 0);
    make(first, "first");
    make(second, "second");
    // With the schedule stored, an unstored calendar is refused with the same code as a null
    // pointer.
    const ZQRC refused = s.setCustomCalender(&unstored);
    EXPECT_EQ(refused, qmd::kNullObject);
    EXPECT_EQ(text(refused.token(1)), "setCustomCalender");
    EXPECT_EQ(s.setCustomCalender(nullptr), qmd::kNullObject);

    ASSERT_EQ(s.setCustomCalender(&first), 0);
    ASSERT_EQ(s.setCustomCalender(&second), 0);
    const std::string id = text(s.getDIRId().toString());
    EXPECT_EQ(count("relationship", "WHERE relation_name = 'BVS_TO_CustCalender' AND source_rztid = '" + id +
                                        "' AND target_rztid = '" + text(second.getDIRId().toString()) + "'"),
              1);
    // Together with the count above, this shows that the one link left leads to second, so the
    // later call replaced the first link.
    EXPECT_EQ(count("relationship"), 1);

    BVSchedule read;
    DIRId sid = s.getDIRId();
    ASSERT_EQ(read.retrieveId(sid), 0);
    ZQRC rc;
    const CustomCalender* calendar = read.getCustomCalender(rc);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(text(calendar->getName()), "second");

    // Deleted with its relations, the calendar leaves every schedule.
    DIRId cid = second.getDIRId();
    ASSERT_EQ(CustomCalender::destroyId(cid, 1), 0);
    // A new object, because the earlier one was loaded before the deletion.
    BVSchedule again;
    ASSERT_EQ(again.retrieveId(sid), 0);
    EXPECT_EQ(again.getCustomCalender(rc), nullptr);
    // Having no calendar is not a failure: null comes with code 0, so a caller must look at rc to
    // tell it from an error.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(count("custcal"), 1);
}

TEST_F(CustomCalenderStore, DestroyOfAMissingCalendar) {
    DIRId missing;
    missing.setValue("0999999999");
    EXPECT_EQ(CustomCalender::destroyId(missing, 0), 0);
    // With 1 the calendar is looked up first, so a missing one fails in RetrieveId and destroyId
    // adds its name as the comment; with 0 a missing one counts as success.
    const ZQRC rc = CustomCalender::destroyId(missing, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "CustomCalender::RetrieveId");
    EXPECT_EQ(text(rc.GetComment()), "CustomCalender::destroyId");
}

TEST_F(CustomCalenderStore, AnUnstoredCalendarChangesNothing) {
    CustomCalender c;
    ASSERT_EQ(c.setName("never"), 0);
    CalenderDate date;
    ZQLIST<CalenderDate*> dates;
    // The list must not be empty, as an empty one has a refusal of its own, kNoDatesToCreate.
    dates.append(&date);
    EXPECT_EQ(c.update(), qmd::kNotStored);
    EXPECT_EQ(c.destroyCalenderDates(), qmd::kNotStored);
    EXPECT_EQ(c.destroyCalenderDate(&date), qmd::kNotStored);
    const ZQRC rc = c.createCalenderDates(dates);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "CustomCalender::createCalenderDates");
    EXPECT_EQ(text(rc.token(1)), "never");
    EXPECT_EQ(count("caldate"), 0);
    EXPECT_EQ(date.isStored(), 0);
}

}  // namespace
