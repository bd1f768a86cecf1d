// The natives of kvt_zq_qmd.QMDCalendarDate and QMDCustomCalendar in the
// real virtual machine beside a control database: a calendar's dates stored
// from a Vector in its order, the specific date as a new copy on every call,
// null handed on as a null pointer or as an empty list. And the sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CalenderDate.h"
#include "DIRBase.h"
#include "NativeSweep.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDCalendarDate.h"
#include "kvt_zq_qmd_QMDCustomCalendar.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"
#include "scheduletesting.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Stores dates for a calendar through the natives and reads their rows back with a SELECT of its
// own. A date starts in memory with namedDate() and gets its row and id when a bulk create takes
// it from a java Vector together with a stored calendar, so storedCalendar() comes first. The bulk
// create can be reached through the date class and through the calendar class, and both ways are
// held to the same results. Date and calendar wrappers own native objects apart from the rows, so
// deleting a row does not free its wrapper.
class QmdjniCalendar : public qmdjnitest::ScheduleFixture {
protected:
    jobject storedCalendar(const char* name) {
        jobject calendar = newCalendar();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, calendar, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCustomCalendar_create(jenv, calendar, JNI_TRUE)), 0);
        return calendar;
    }
    // Sets the name and the time in the object only; the date has no row until it is passed to a
    // bulk create.
    jobject namedDate(const char* name, const TimeStamp& when) {
        jobject date = newDate();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, date, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCalendarDate_setSpecificDate(jenv, date, stampWrapper(when))), 0);
        return date;
    }
    // The names of the calendar's date rows in the order of their ids, as a plain SELECT reads them.
    std::vector<std::string> dateRows(jobject calendar) {
        // Goes through the relation rows, so a date stored without its link to the calendar would
        // not appear. Sorting by id turns the order of creation into something a plain SELECT can
        // show.
        return column("SELECT d.name FROM " + db().table("caldate") + " d, " + db().table("relationship") +
                      " r WHERE r.relation_name = 'CustCal_TO_Date' AND r.source_rztid = '" +
                      ZQSTRING(idOf(calendar)) + "' AND r.target_rztid = d.rztid ORDER BY d.rztid");
    }
};

// Both bulk stores keep the Vector's order: the rows' ids follow it.
TEST_F(QmdjniCalendar, CreateCalendarDatesKeepsTheVectorsOrder) {
    using Create = jobject (*)(JNIEnv*, jobject, jobject, jobject);
    const Create byDate = &Java_kvt_1zq_1qmd_QMDCalendarDate_createCalendarDates;
    // The null pointer stands for the calendar's native, which takes its arguments in another
    // order and so cannot share the type. It is called directly below.
    for (Create through : {byDate, Create{}}) {
        SCOPED_TRACE(through ? "QMDCalendarDate.createCalendarDates" : "QMDCustomCalendar.createCalendarDates");
        jobject calendar = storedCalendar(through ? "by date" : "by calendar");
        // Neither in order of time nor of the alphabet: sorting by date would put january first
        // and sorting by name february, so only the Vector's own order gives the expected rows.
        jobject dates[] = {namedDate("march", localTime(2025, 3, 1, 6, 0, 0)),
                           namedDate("january", localTime(2025, 1, 1, 6, 0, 0)),
                           namedDate("february", localTime(2025, 2, 1, 6, 0, 0))};
        jobject vector = newVector({dates[0], dates[1], dates[2]});
        // The new date is only the object the native is called on; the dates to store are those in
        // the Vector.
        jobject rc = through ? through(jenv, newDate(), vector, calendar)
                             : Java_kvt_1zq_1qmd_QMDCustomCalendar_createCalendarDates(jenv, calendar, vector);
        ASSERT_EQ(resultCode(rc), 0);
        EXPECT_THAT(dateRows(calendar), ElementsAre("march", "january", "february"));
        EXPECT_EQ(sizeOf(vector), 3) << "the Vector is not changed";
        for (jobject d : dates) {
            EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDCalendarDate_isValid(jenv, d)) << "stored with its id";
            // Flag 1 means the wrapper still owns its native date after the store, which is why
            // the test finalizes it below.
            EXPECT_EQ(flagsOf(d), 1);
        }
        // dates[1] is january; its time is the same after the store as before it.
        EXPECT_EQ(stampValue(Java_kvt_1zq_1qmd_QMDCalendarDate_getSpecificDate(jenv, dates[1])).get_Stamp(),
                  localTime(2025, 1, 1, 6, 0, 0).get_Stamp());
        for (jobject d : dates) Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, d);
        Java_kvt_1zq_1qmd_QMDCustomCalendar_peerFinalize(jenv, calendar);
    }
}

// The library takes the list by reference: a null Vector is an empty list,
// which it refuses with its own 3775; an element that is no live
// QMDCalendarDate refuses the call (3106) before any date is stored.
TEST_F(QmdjniCalendar, NullEmptyAndForeignVectors) {
    jobject calendar = storedCalendar("ZQJNI calendar");
    // A wrapper of the right class whose native object is already freed, used below as a bad
    // element.
    jobject finalised = newDate();
    Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, finalised);
    for (jobject vector : {jobject{}, newVector()}) {
        // Both calls are made before the loop body runs, and each gives a result of its own. The
        // code and the comment are read before that result is finalized.
        for (jobject rc : {Java_kvt_1zq_1qmd_QMDCustomCalendar_createCalendarDates(jenv, calendar, vector),
                           Java_kvt_1zq_1qmd_QMDCalendarDate_createCalendarDates(jenv, newDate(), vector, calendar)}) {
            EXPECT_EQ(codeOf(rc), qmd::kNoDatesToCreate);
            EXPECT_NE(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
            Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        }
    }
    // Four kinds of bad element: a freed date, a wrapper of another class, a plain java string and
    // null.
    for (jobject bad : {finalised, newSchedule(), static_cast<jobject>(jstr("2025-01-01")), jobject{}}) {
        // The live date stands ahead of the bad one, so storing element by element would leave a
        // row behind, which the check after the loops would find.
        jobject vector = newVector({namedDate("live", localTime(2025, 5, 1, 0, 0, 0)), bad});
        for (jobject rc : {Java_kvt_1zq_1qmd_QMDCustomCalendar_createCalendarDates(jenv, calendar, vector),
                           Java_kvt_1zq_1qmd_QMDCalendarDate_createCalendarDates(jenv, newDate(), vector, calendar)}) {
            EXPECT_EQ(codeOf(rc), qmd::kNullObject);
            EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
            Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        }
    }
    EXPECT_THAT(dateRows(calendar), IsEmpty());
    Java_kvt_1zq_1qmd_QMDCustomCalendar_peerFinalize(jenv, calendar);
}

// getSpecificDate: a new owning copy on every call. The date set later
// changes neither copy; finalising one frees only it.
TEST_F(QmdjniCalendar, EveryGetSpecificDateIsANewCopy) {
    const TimeStamp first = localTime(2025, 7, 4, 12, 30, 15);
    jobject date = namedDate("copied", first);
    jobject a = Java_kvt_1zq_1qmd_QMDCalendarDate_getSpecificDate(jenv, date);
    jobject b = Java_kvt_1zq_1qmd_QMDCalendarDate_getSpecificDate(jenv, date);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(flagsOf(a), 1);
    EXPECT_EQ(flagsOf(b), 1);
    // Compares the native objects and then the java ones: two wrappers around one native date
    // would pass the second check but not this one.
    EXPECT_NE(peerOf(a), peerOf(b));
    EXPECT_FALSE(jenv->IsSameObject(a, b));
    const TimeStamp later = localTime(2026, 1, 2, 3, 4, 5);
    // Changes the date after both copies were taken; they keep the first time, and only the copy
    // fetched afterwards has the later one.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCalendarDate_setSpecificDate(jenv, date, stampWrapper(later))), 0);
    EXPECT_EQ(stampValue(a).get_Stamp(), first.get_Stamp());
    EXPECT_EQ(stampValue(b).get_Stamp(), first.get_Stamp());
    jobject c = Java_kvt_1zq_1qmd_QMDCalendarDate_getSpecificDate(jenv, date);
    EXPECT_EQ(stampValue(c).get_Stamp(), later.get_Stamp());
    Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, date);
    EXPECT_EQ(stampValue(a).get_Stamp(), first.get_Stamp()) << "a copy outlives its date";
}

// A calendar's dates, listed and deleted one and all; null reaches the member.
TEST_F(QmdjniCalendar, DatesListedAndDestroyed) {
    jobject calendar = storedCalendar("ZQJNI list");
    jobject dates[] = {namedDate("one", localTime(2025, 1, 1, 0, 0, 0)),
                       namedDate("two", localTime(2025, 2, 1, 0, 0, 0))};
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCustomCalendar_createCalendarDates(jenv, calendar,
                                                                                 newVector({dates[0], dates[1]}))),
              0);
    jobject calendarId = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, calendar);
    // A date used only as a cursor: each listing call fills it with the next row, so its name is
    // copied before the loop goes on.
    jobject lister = newDate();
    std::vector<std::string> listed;
    // The loop ends at the first code that is not 0, whether that is the end of the list or a
    // failure, so the exact set of names is checked after it.
    for (jobject rc = Java_kvt_1zq_1qmd_QMDCalendarDate_listFirstByCustomCalendar(jenv, lister, calendarId);
         resultCode(rc) == 0; rc = Java_kvt_1zq_1qmd_QMDCalendarDate_listNext(jenv, lister))
        listed.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, lister)));
    EXPECT_THAT(listed, testing::UnorderedElementsAre("one", "two"));

    // null is passed on to the library's member, as its own comment text shows, and no row is
    // deleted.
    jobject rc = Java_kvt_1zq_1qmd_QMDCustomCalendar_destroyCalendarDate(jenv, calendar, nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_NE(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle") << "the member's own";
    EXPECT_EQ(dateRows(calendar).size(), 2u);
    // Deletes the row of "one" alone; the next call removes whatever the calendar has left.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCustomCalendar_destroyCalendarDate(jenv, calendar, dates[0])), 0);
    EXPECT_THAT(dateRows(calendar), ElementsAre("two"));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCalendarDate_destroyCalendarDates(jenv, lister, calendar)), 0);
    EXPECT_THAT(dateRows(calendar), IsEmpty());
    // The rows are gone, but the wrappers still own their native dates.
    for (jobject d : dates) Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, d);
    Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, lister);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, calendarId);
    Java_kvt_1zq_1qmd_QMDCustomCalendar_peerFinalize(jenv, calendar);
}

TEST_F(QmdjniCalendar, Sweep) {
    // An empty answer means the sweep found nothing to report. getSpecificDate is named as a
    // copying getter because it returns a new owned object on each call.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDCalendarDate", "kvt_zq_qmd.QMDCustomCalendar"},
                                         {.copies = {"getSpecificDate"}}),
                IsEmpty());
}

}  // namespace
