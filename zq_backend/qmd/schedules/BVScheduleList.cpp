#include "BVScheduleList.h"

#include "BVSchedule.h"

BVScheduleList::~BVScheduleList() { destroyAll(); }

void BVScheduleList::destroyAll() {
    for (std::size_t i = 0; i < entries(); ++i) delete at(i);
    clear();
}
