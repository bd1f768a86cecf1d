// Calendar dates: one date's life cycle, the lists of a calendar's dates,
// and the bulk store and delete, each all or nothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "CalenderDate.h"
#include "CustomCalender.h"
#include "qmdfailure.h"
#include "schedtesting.h"

namespace {

using schedtest::text;

// 2024-01-01 00:00:00 local time, and n hours later.
TimeStamp hoursFromNewYear(int n) {
    TimeStamp t;
    EXPECT_EQ(t.set_date(1, 1, 124), 0);
    EXPECT_EQ(t.set_time(0, 0, 0), 0);
    t.set_Stamp(t.get_Stamp() + 3600UL * static_cast<unsigned long>(n));
    return t;
}

class CalenderDateStore : public schedtest::ScheduleDatabase {
protected:
    void SetUp() override {
        ScheduleDatabase::SetUp();
        ASSERT_EQ(calendar.setName("cal"), 0);
        ASSERT_EQ(calendar.create(1), 0);
    }
    // count new dates, an hour apart from New Year on; the last one named last.
    void makeDates(std::size_t n, const char* last = "d") {
        for (std::size_t i = 0; i < n; ++i) {
            auto d = std::make_unique<CalenderDate>();
            EXPECT_EQ(d->setName(i + 1 == n ? last : "d"), 0);
            EXPECT_EQ(d->setSpecificDate(hoursFromNewYear(static_cast<int>(i))), 0);
            list.append(d.get());
            dates.push_back(std::move(d));
        }
    }
    long long linksOf(const CustomCalender& c) {
        return count("relationship", "WHERE relation_name = 'CustCal_TO_Date' AND source_rztid = '" +
                                         text(c.getDIRId().toString()) + "'");
    }

    CustomCalender calendar;
    std::vector<std::unique_ptr<CalenderDate>> dates;
    ZQLIST<CalenderDate*> list;
};

TEST_F(CalenderDateStore, ManyDatesInOneCallUnderAllocatedIds) {
    makeDates(6000);
    const ZQRC created = calendar.createCalenderDates(list);
    ASSERT_EQ(created, 0) << text(created.GetSystemMessage()) << text(created.GetComment());
    EXPECT_EQ(count("caldate"), 6000);
    EXPECT_EQ(db.number("SELECT count(DISTINCT rztid) FROM " + db.table("caldate")), 6000);
    EXPECT_EQ(db.number("SELECT count(DISTINCT update_ts) FROM " + db.table("caldate")), 1);
    EXPECT_EQ(linksOf(calendar), 6000);
    std::set<std::string> ids;
    for (const auto& d : dates) {
        EXPECT_EQ(d->isStored(), 1);
        ids.insert(text(d->getDIRId().toString()));
    }
    EXPECT_EQ(ids.size(), 6000u);
    // The allocator gave them out: a date stored afterwards takes another id.
    CalenderDate later;
    ASSERT_EQ(later.create(1), 0);
    EXPECT_EQ(ids.count(text(later.getDIRId().toString())), 0u);

    // A stored date can be changed through the same object.
    CalenderDate& first = *dates.front();
    ASSERT_EQ(first.setSpecificDate(hoursFromNewYear(-5)), 0);
    ASSERT_EQ(first.update(), 0);

    // Strictly after the time of date 5999 (index 5998): only the last one.
    CalenderDate finder;
    DIRId cid = calendar.getDIRId();
    ASSERT_EQ(finder.retrieveBySeq(cid, hoursFromNewYear(5998)), 0);
    EXPECT_EQ(finder.getSpecificDate().get_Stamp(), hoursFromNewYear(5999).get_Stamp());
    EXPECT_EQ(finder.listNext(), qmd::kNotFound);
    // After the time of date 11: the 5988 later ones, each after it.
    ASSERT_EQ(finder.retrieveBySeq(cid, hoursFromNewYear(11)), 0);
    int found = 1;
    do {
        EXPECT_GT(finder.getSpecificDate().get_Stamp(), hoursFromNewYear(11).get_Stamp());
    } while (finder.listNext() == 0 && ++found);
    EXPECT_EQ(found, 5988);
    const ZQRC none = finder.retrieveBySeq(cid, hoursFromNewYear(6000));
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "CalenderDate::retrieveBySeq");
}

TEST_F(CalenderDateStore, NothingIsStoredWhenTheLastStatementFails) {
    CalenderDate before;  // work of the unit before the call stays
    ASSERT_EQ(before.create(1), 0);
    refuseLinks("INSERT", "target_rztid", "caldate", "refused");
    makeDates(6000, "refused");
    const ZQRC rc = calendar.createCalenderDates(list);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(count("caldate"), 1);
    EXPECT_EQ(linksOf(calendar), 0);
    for (const auto& d : dates) {
        EXPECT_EQ(d->isStored(), 0);
        EXPECT_EQ(text(d->getDIRId().toString()), "XXXXXXXXXX");
    }
    // The unit of work goes on: the next call stores.
    ASSERT_EQ(dates.back()->setName("accepted"), 0);
    ASSERT_EQ(calendar.createCalenderDates(list), 0);
    EXPECT_EQ(count("caldate"), 6001);
}

TEST_F(CalenderDateStore, AnEmptyListStoresNothing) {
    const ZQRC rc = calendar.createCalenderDates(list);
    EXPECT_EQ(rc, qmd::kNoDatesToCreate);
    EXPECT_EQ(text(rc.GetMethodName()), "CalenderDate::createCalenderDates");
    EXPECT_EQ(count("caldate"), 0);
}

TEST_F(CalenderDateStore, DestroyingTheDatesOfACalendar) {
    // A calendar without dates has nothing to delete.
    EXPECT_EQ(calendar.destroyCalenderDates(), 0);
    makeDates(3);
    ASSERT_EQ(calendar.createCalenderDates(list), 0);
    CustomCalender other;
    ASSERT_EQ(other.setName("other"), 0);
    ASSERT_EQ(other.create(1), 0);
    CalenderDate kept;
    ZQLIST<CalenderDate*> otherList;
    otherList.append(&kept);
    ASSERT_EQ(other.createCalenderDates(otherList), 0);

    ASSERT_EQ(calendar.destroyCalenderDates(), 0);
    EXPECT_EQ(count("caldate"), 1);
    EXPECT_EQ(linksOf(calendar), 0);
    EXPECT_EQ(linksOf(other), 1);
}

TEST_F(CalenderDateStore, DestroyingTheDatesIsAllOrNothing) {
    makeDates(3);
    ASSERT_EQ(calendar.createCalenderDates(list), 0);
    refuseLinks("DELETE", "source_rztid", "custcal", "cal");
    // The dates go first: the refused links are the second statement's.
    EXPECT_NE(calendar.destroyCalenderDates(), 0);
    EXPECT_EQ(count("caldate"), 3);
    EXPECT_EQ(linksOf(calendar), 3);
}

TEST_F(CalenderDateStore, OneDateAndTheListsOfACalendar) {
    CalenderDate walker;
    DIRId cid = calendar.getDIRId();
    const ZQRC empty = walker.listFirstByCustomCalender(cid);
    EXPECT_EQ(empty, qmd::kNotFound);
    EXPECT_EQ(text(empty.GetMethodName()), " CalenderDate::listFirstByCustomCalender");
    EXPECT_EQ(walker.listNext(), qmd::kNoListing);

    makeDates(2);
    ASSERT_EQ(calendar.createCalenderDates(list), 0);
    ASSERT_EQ(walker.listFirstByCustomCalender(cid), 0);
    EXPECT_EQ(walker.isStored(), 1);
    ZQRC rc;
    const CustomCalender* owner = walker.getCustomCalenderRel()->getFirst(rc);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(text(owner->getName()), "cal");
    ASSERT_EQ(walker.listNext(), 0);
    EXPECT_EQ(walker.listNext(), qmd::kNotFound);

    // One date deleted with its link no longer belongs to the calendar.
    ASSERT_EQ(calendar.destroyCalenderDate(dates.front().get()), 0);
    EXPECT_EQ(count("caldate"), 1);
    EXPECT_EQ(linksOf(calendar), 1);
    ASSERT_EQ(walker.listFirstByCustomCalender(cid), 0);
    EXPECT_EQ(walker.getDIRId().toString(), dates.back()->getDIRId().toString());

    CalenderDate read;
    DIRId did = dates.back()->getDIRId();
    ASSERT_EQ(read.retrieveId(did), 0);
    EXPECT_EQ(read.getSpecificDate().get_Stamp(), hoursFromNewYear(1).get_Stamp());
    EXPECT_EQ(read.isInUse(), 0);
    DIRId missing;
    missing.setValue("0999999999");
    const ZQRC notFound = read.retrieveId(missing);
    EXPECT_EQ(notFound, qmd::kNotFound);
    EXPECT_EQ(text(notFound.GetMethodName()), "CalenderDate::RetrieveId");
    EXPECT_EQ(read.update(), qmd::kNotStored);
}

}  // namespace
