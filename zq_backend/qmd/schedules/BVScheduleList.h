// BVScheduleList: a list of schedules that owns them, as a step keeps its
// schedules in run order (BusinessView::getBVScheduleListOrdered): emptied
// or destroyed, it deletes the schedules it holds.
#pragma once

#include "ZQLIST.h"

class BVSchedule;

class BVScheduleList : public ZQLIST<BVSchedule*> {
public:
    BVScheduleList() = default;
    ~BVScheduleList();
    BVScheduleList(const BVScheduleList&) = delete;
    BVScheduleList& operator=(const BVScheduleList&) = delete;

    // Deletes the schedules and empties the list.
    void destroyAll();
};
