// The object: its collections, its step and its calendar.
#include "BVSchedule.h"

#include "BusinessView.h"
#include "CustomCalender.h"
#include "qmdfailure.h"
#include "schedmodule.h"

namespace {

const bool registered = DIRBase::registerKind<BVSchedule>(DIRBase::BVScheduleType);

}  // namespace

// Each collection is single-target: a schedule has one step or one process,
// and at most one calendar.
BVSchedule::BVSchedule()
    : businessViewRel(this, "BV_TO_Schedule", 1, BusinessViewType, 1),
      customCalenderRel(this, "BVS_TO_CustCalender", 0, CustomCalenderType, 1),
      processRel(this, "Process_TO_BVSchedul", 1, ProcessType, 1) {
    (void)registered;
    type = BVScheduleType;
    longDescription.setName("BVSched");
    ++instCounter[type];
}

BVSchedule::~BVSchedule() { --instCounter[type]; }

BusinessView* BVSchedule::getBusinessView(ZQRC& rc) { return businessViewRel.getFirst(rc); }

CustomCalender* BVSchedule::getCustomCalender(ZQRC& rc) { return customCalenderRel.getFirst(rc); }

ZQRC BVSchedule::setCustomCalender(CustomCalender* iCal) {
    constexpr const char* kMethod = "BVSchedule::setCustomCalender";
    if (!stored) return qmd::failure(qmd::kNotStored, kScheduleModule, kMethod, {kScheduleClass, name});
    if (!iCal || !iCal->isStored())
        return qmd::failure(qmd::kNullObject, kScheduleModule, kMethod,
                            {kScheduleClass, "setCustomCalender"});
    return customCalenderRel.addDB(iCal, 0);
}
