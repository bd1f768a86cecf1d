// A step's schedules in run order, in a list the step owns.
#include <string>
#include <vector>

#include "BVSchedule.h"
#include "steptesting.h"

using namespace steptest;

namespace {

class StepScheduleOrder : public StepDatabase {
protected:
    void schedule(const BusinessView& bv, const char* name, int year, int month, int hour) {
        BVSchedule s;
        EXPECT_EQ(s.setName(name), 0);
        EXPECT_EQ(s.setSchedType(BVSchedule::daily), 0);
        EXPECT_EQ(s.setYear(year), 0);
        EXPECT_EQ(s.setMonthOfYear(month), 0);
        EXPECT_EQ(s.setDayOfMonth(1), 0);
        EXPECT_EQ(s.setHour(hour), 0);
        EXPECT_EQ(s.create(1), 0);
        relate("BV_TO_Schedule", idOf(bv), idOf(s));
    }
};

TEST_F(StepScheduleOrder, CalendarOrderAndEachCallRefillsTheList) {
    auto bv = step("S1");
    ZQRC rc(1, 0, ZQRC::WhsQMD);
    ZQLIST<BVSchedule*>* list = bv->getBVScheduleListOrdered(rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(list->entries(), 0u);

    schedule(*bv, "2005", 2005, 1, 8);
    schedule(*bv, "2004-03 10h", 2004, 3, 10);
    schedule(*bv, "2004-03 09h", 2004, 3, 9);
    const unsigned before = DIRBase::getInstCounter(DIRBase::BVScheduleType);
    ASSERT_EQ(bv->getBVScheduleListOrdered(rc), list);
    ASSERT_EQ(rc, 0);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list->entries(); ++i) names.push_back(text(list->at(i)->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"2004-03 09h", "2004-03 10h", "2005"}));
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::BVScheduleType), before + 3);
    // The second call destroys the schedules of the first.
    bv->getBVScheduleListOrdered(rc);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::BVScheduleType), before + 3);
    EXPECT_EQ(list->entries(), 3u);
}

}  // namespace
