// A step's schedules in run order, as the server reads them to activate them.
#include "BVSchedule.h"
#include "BusinessView.h"

ZQLIST<BVSchedule*>* BusinessView::getBVScheduleListOrdered(ZQRC& rc) {
    orderedSchedules.destroyAll();
    BVSchedule reader;
    rc = reader.populateListOrder(&orderedSchedules, this);
    return &orderedSchedules;
}
