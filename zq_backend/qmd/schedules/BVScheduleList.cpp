#include "BVScheduleList.h"

#include "BVSchedule.h"

BVScheduleList::BVScheduleList() = default;

BVScheduleList::~BVScheduleList() = default;
