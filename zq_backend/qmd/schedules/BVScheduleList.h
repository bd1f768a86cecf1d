// BVScheduleList: a list of schedules that owns them, as a step keeps its
// schedules in run order (BusinessView::getBVScheduleListOrdered): emptied
// or destroyed, it deletes the schedules it holds.
#pragma once

#include "OwnedList.h"

class BVSchedule;

class BVScheduleList : public OwnedList<BVSchedule> {
public:
    // Made and destroyed where a schedule is complete.
    BVScheduleList();
    ~BVScheduleList();
};
