// Planning editions: an edition scheduled under a schedule, and the
// follow-up edition that keeps the schedule going.
#include "BVSchedule.h"
#include "BusinessView.h"
#include "ZQBusinessEdition.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The schedule's next time has passed its end date.
constexpr int kScheduleEnded = 3104;

}  // namespace

std::int32_t ZQBusinessEdition::followUpMode(int scheduleType) {
    switch (scheduleType) {
        case BVSchedule::none:
        case BVSchedule::selectDates:
            return 0;
        case BVSchedule::continuous:
            return 2;
        default:
            return 1;
    }
}

ZQRC ZQBusinessEdition::Schedule(const TimeStamp& when, const BVSchedule& schedule) {
    KernelTrace trace("ZQBusinessEdition::Schedule");
    const ZQBusinessEdition before = *this;
    schedulets = when;
    reschedule = followUpMode(schedule.getSchedType());
    scheduleid = schedule.getDIRId().toString();
    return moveTo(kScheduled, before);
}

ZQRC ZQBusinessEdition::Reschedule() {
    static constexpr const char* kMethod = "ZQBusinessEdition::Reschedule";
    KernelTrace trace(kMethod);
    BusinessView step;
    DIRId stepId(businessViewId);
    ZQRC rc = step.sync_retrieveId(stepId);
    if (rc != 0) {
        logQMDError(rc, kMethod, srvcode::kStepNotRead, businessview, editionnumber);
        return rc;
    }
    // Only steps in production keep their schedules going.
    if (step.getStatus() != BusinessView::Production) return ZQRC();
    ZQBusinessEdition next;
    next.businessview = businessview;
    next.businessViewId = businessViewId;
    next.sourceirname = sourceirname;
    next.sourceirtype = sourceirtype;
    next.targetirname = targetirname;
    next.targetirtype = targetirtype;
    next.numberofretries = numberofretries;
    next.retrydelay = retrydelay;
    next.agentsitename = agentsitename;
    next.targetirqmdname = targetirqmdname;
    next.bvType = bvType;
    next.stepgrouptype = stepgrouptype;
    next.processname = processname;
    next.targetTableID = targetTableID;
    next.editionprocess = editionprocess;
    return planFollowUp(next);
}

ZQRC ZQBusinessEdition::RescheduleProcess() {
    KernelTrace trace("ZQBusinessEdition::RescheduleProcess");
    ZQBusinessEdition next;
    next.numberofretries = numberofretries;
    next.retrydelay = retrydelay;
    next.stepgrouptype = stepgrouptype;
    next.bvType = bvType;
    next.processname = processname;
    next.editionprocess = editionprocess;
    next.sourceirtype = sourceirtype;
    next.targetirtype = targetirtype;
    return planFollowUp(next);
}

ZQRC ZQBusinessEdition::planFollowUp(ZQBusinessEdition& next) const {
    ZQRC rc = next.Create();
    if (rc != 0) return rc;
    // From here on a failure leaves the new row in status 0, which the
    // next start-up deletes.
    BVSchedule schedule;
    DIRId scheduleId(scheduleid);
    if ((rc = schedule.sync_retrieveId(scheduleId)) != 0) return rc;
    // Mode 1 keeps to the planned times; mode 2 runs again after this run.
    TimeStamp when;
    if (reschedule == 1) when = schedule.sync_calcNextSchedule(schedulets, rc);
    if (reschedule == 2) when = schedule.sync_calcNextSchedule(TimeStamp(), rc);
    if (rc == kScheduleEnded) return ZQRC();
    if (rc != 0) return rc;
    return next.Schedule(when, schedule);
}
