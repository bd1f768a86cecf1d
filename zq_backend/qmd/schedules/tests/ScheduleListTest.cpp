// The schedules of a step or a process in run order: the open lists, the
// appending list fill, and the step's ordered list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BVSchedule.h"
#include "BusinessView.h"
#include "CustomCalender.h"
#include "Process.h"
#include "qmdfailure.h"
#include "schedtesting.h"

namespace {

using schedtest::text;
using Names = std::vector<std::string>;

// The tests build their rows with these helpers: a schedule or process goes through its own
// create(), a step is written straight to its table, and relationship rows tie the owners to their
// schedules.
class ScheduleList : public schedtest::ScheduleDatabase {
protected:
    // A stored daily schedule starting on the date at the time, linked to
    // its owner under the relation.
    std::string schedule(const char* relation, const std::string& owner, const char* name,
                         int year, int month, int day, int hour) {
        BVSchedule s;
        EXPECT_EQ(s.setName(name), 0);
        EXPECT_EQ(s.setSchedType(BVSchedule::daily), 0);
        EXPECT_EQ(s.setYear(year), 0);
        EXPECT_EQ(s.setMonthOfYear(month), 0);
        EXPECT_EQ(s.setDayOfMonth(day), 0);
        EXPECT_EQ(s.setHour(hour), 0);
        EXPECT_EQ(s.create(1), 0);
        // The id is read after create() because the relationship row has to name the stored
        // schedule.
        const std::string id = s.getDIRId().getValue();
        relate(relation, owner, id);
        return id;
    }
    // A step row loaded into a BusinessView, with the three schedules of
    // the run-order example.
    std::unique_ptr<BusinessView> stepWithSchedules(const char* id) {
        writeStep(id, "Development");
        auto bv = std::make_unique<BusinessView>();
        DIRId bvId;
        bvId.setValue(id);
        EXPECT_EQ(bv->retrieveId(bvId), 0);
        // The rows are stored neither in run order nor in name order. A sort on the month alone
        // would put February 2005 first, so the expected order needs the year before the month,
        // and then the hour to part the two runs of 1 March.
        schedule("BV_TO_Schedule", id, "mar 10:00", 2004, 3, 1, 10);
        schedule("BV_TO_Schedule", id, "feb 2005", 2005, 2, 1, 8);
        schedule("BV_TO_Schedule", id, "mar 09:00", 2004, 3, 1, 9);
        return bv;
    }
    std::unique_ptr<Process> storedProcess(const char* name) {
        auto p = std::make_unique<Process>();
        EXPECT_EQ(p->setName(name), 0);
        EXPECT_EQ(p->create(1), 0);
        return p;
    }
    // rc is the result of the call that opened the list on s. That call and listNext() load the
    // schedule into s itself, so the name is taken before the next step overwrites it. The loop
    // stops at the first nonzero code, which end hands back so that a test can tell the normal end
    // from a failure.
    static Names walk(BVSchedule& s, ZQRC rc, ZQRC* end = nullptr) {
        Names names;
        while (rc == 0) {
            names.push_back(text(s.getName()));
            rc = s.listNext();
        }
        if (end) *end = rc;
        return names;
    }
    static Names names(const ZQLIST<BVSchedule*>& list) {
        Names n;
        for (std::size_t i = 0; i < list.entries(); ++i) n.push_back(text(list.at(i)->getName()));
        return n;
    }
};

const Names kRunOrder = {"mar 09:00", "mar 10:00", "feb 2005"};

TEST_F(ScheduleList, AStepsSchedulesComeInRunOrder) {
    auto bv = stepWithSchedules("S1");
    BVSchedule lister;
    ZQRC end;
    EXPECT_EQ(walk(lister, lister.listFirstbyBV(bv.get()), &end), kRunOrder);
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BVSchedule::ListNext");
    // The walk has already met the end, which closes the list, so one more step answers kNoListing
    // and not kNotFound again.
    EXPECT_EQ(lister.listNext(), qmd::kNoListing);
    EXPECT_EQ(lister.getYear(), 2005);  // the last schedule read stays

    // rc starts at 1, so the 0 checked below must have been set by the call.
    ZQRC rc(1, 0, ZQRC::WhsQMD);
    const ZQLIST<BVSchedule*>* ordered = bv->getBVScheduleListOrdered(rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(names(*ordered), kRunOrder);
    // Asked again, the step fills its list anew.
    ordered = bv->sync_getBVScheduleListOrdered(rc);
    // A second fill that appended to the first would leave six names here.
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(names(*ordered), kRunOrder);
}

TEST_F(ScheduleList, PopulateListOrderAppendsAndNeverEmpties) {
    auto bv = stepWithSchedules("S1");
    BVScheduleList list;
    auto* kept = new BVSchedule;
    ASSERT_EQ(kept->setName("already there"), 0);
    list.append(kept);
    // The fill runs through a named schedule to show that it leaves that object as it was, unlike
    // listFirstbyBV(), which loads the schedule it finds into its own object.
    BVSchedule filler;
    ASSERT_EQ(filler.setName("filler"), 0);
    ASSERT_EQ(filler.populateListOrder(&list, bv.get()), 0);
    Names expected = {"already there"};
    expected.insert(expected.end(), kRunOrder.begin(), kRunOrder.end());
    EXPECT_EQ(names(list), expected);
    EXPECT_EQ(text(filler.getName()), "filler");
}

TEST_F(ScheduleList, AStepWithoutSchedulesIs3142AndLeavesTheObject) {
    writeStep("S2", "Development");
    BusinessView bv;
    DIRId id;
    id.setValue("S2");
    ASSERT_EQ(bv.retrieveId(id), 0);
    BVSchedule lister;
    // The name has to come back as the second token of the failure, and the hour shows that a
    // start which finds nothing overwrites no field.
    ASSERT_EQ(lister.setName("lister"), 0);
    ASSERT_EQ(lister.setHour(5), 0);
    const ZQRC rc = lister.listFirstbyBV(&bv);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "BVSchedule::listFirstBV");
    EXPECT_EQ(text(rc.token(0)), "BVSchedule");
    EXPECT_EQ(text(rc.token(1)), "lister");
    EXPECT_EQ(lister.getHour(), 5);
    EXPECT_EQ(lister.listNext(), qmd::kNoListing);
    BVScheduleList list;
    // populateListOrder() takes the same empty step as a success and appends nothing, so a caller
    // learns of it from the entry count and not from the code.
    EXPECT_EQ(lister.populateListOrder(&list, &bv), 0);
    EXPECT_EQ(list.entries(), 0u);
}

TEST_F(ScheduleList, AProcesssSchedulesAndAFreshStart) {
    auto a = storedProcess("a");
    auto b = storedProcess("b");
    const std::string aId = a->getDIRId().getValue(), bId = b->getDIRId().getValue();
    schedule("Process_TO_BVSchedul", aId, "a later", 2010, 1, 1, 12);
    schedule("Process_TO_BVSchedul", aId, "a first", 2010, 1, 1, 11);
    schedule("Process_TO_BVSchedul", bId, "b only", 2001, 1, 1, 1);
    BVSchedule lister;
    // Only the first of a's two schedules is read, so its list is still open when the list of b
    // starts.
    ASSERT_EQ(lister.listFirstbyProcess(a.get()), 0);
    EXPECT_EQ(text(lister.getName()), "a first");
    // A second start, before the first list ended, lists the new process.
    EXPECT_EQ(walk(lister, lister.listFirstbyProcess(b.get())), Names{"b only"});
    EXPECT_EQ(walk(lister, lister.listFirstbyProcess(a.get())), (Names{"a first", "a later"}));
    ZQRC rc;
    // The latest start was for a again, and the process list has to follow it: its first entry is
    // a, not b.
    Process* owner = lister.getProcessList()->getFirst(rc);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(text(owner->getName()), "a");
    // A process that was never stored has no linked schedules, and this ends in the same code as a
    // step without any.
    Process none;
    const ZQRC empty = lister.listFirstbyProcess(&none);
    EXPECT_EQ(empty, qmd::kNotFound);
    EXPECT_EQ(text(empty.GetMethodName()), "BVSchedule::listFirstByProcess");
}

TEST_F(ScheduleList, ListNextForgetsThePreviousSchedulesCalendar) {
    writeStep("S3", "Development");
    BusinessView bv;
    DIRId id;
    id.setValue("S3");
    ASSERT_EQ(bv.retrieveId(id), 0);
    const std::string first = schedule("BV_TO_Schedule", "S3", "first", 2004, 1, 1, 1);
    schedule("BV_TO_Schedule", "S3", "second", 2004, 1, 1, 2);
    CustomCalender calendar;
    ASSERT_EQ(calendar.setName("holidays"), 0);
    ASSERT_EQ(calendar.create(1), 0);
    // The calendar is linked to the first schedule alone, so a non-null answer after listNext()
    // could only be left over from that one.
    relate("BVS_TO_CustCalender", first, calendar.getDIRId().getValue());
    BVSchedule lister;
    ASSERT_EQ(lister.listFirstbyBV(&bv), 0);
    ZQRC rc;
    // This shows that the link is found at all; without it the null below would prove nothing.
    ASSERT_NE(lister.getCustomCalender(rc), nullptr);
    ASSERT_EQ(lister.listNext(), 0);
    EXPECT_EQ(lister.getCustomCalender(rc), nullptr);
    // Having no calendar is a normal answer, null with code 0, not a failure.
    EXPECT_EQ(rc, 0);
}

}  // namespace
