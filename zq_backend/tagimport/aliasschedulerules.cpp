#include "aliasschedulerules.h"

#include <string_view>

#include "BVAlias.h"
#include "BVSchedule.h"
#include "importrun.h"
#include "parmtable.h"
#include "qmdfailure.h"

namespace {

constexpr ParmRow<BVAlias> kAliasParms[] = {nameRow<BVAlias>(), shortDescriptionRow<BVAlias>()};

using S = BVSchedule;

// The parameters of "RZTSCHED", applied in the order of the file: the type
// resets the fields it does not use, so it comes first in a written file.
constexpr ParmRow<S> kScheduleParms[] = {
    nameRow<S>(),
    shortDescriptionRow<S>(),
    numberRow<&S::setSchedType>("SCHTYPE"),
    numberRow<&S::setDayOfWeek>("SCHDAYOW"),
    numberRow<&S::setDayOfMonth>("SCHDAYOM"),
    numberRow<&S::setMonthOfYear>("SCHMONOY"),
    numberRow<&S::setYear>("SCHYEAR"),
    numberRow<&S::setHour>("SCHHOUR"),
    numberRow<&S::setMinute>("SCHMIN"),
    numberRow<&S::setSecond>("SCHSEC"),
    numberRow<&S::setFrequencyType>("SCHFTYPE"),
    numberRow<&S::setDatesInMonth>("SCHDATES"),
    numberRow<&S::setDaysInMonth>("SCHDAYS"),
    numberRow<&S::setEndDateDay>("SCHENDDY"),
    numberRow<&S::setEndDateMonth>("SCHENDMN"),
    numberRow<&S::setEndDateYear>("SCHENDYR"),
};

// The form of a schedule time stamp: "9" a digit, any other character itself.
constexpr std::u16string_view kTimeForm = u"9999-99-99-99:99:99.999999";

}  // namespace

bool isScheduleTime(const ZQSTRING& text) {
    if (text.size() != kTimeForm.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (kTimeForm[i] == u'9' ? (c < u'0' || c > u'9') : c != kTimeForm[i]) return false;
    }
    return true;
}

void BVAlias_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<BVAlias>(kAliasParms, *this_obj, curr_parm);
}

void BVSchedule_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    if (curr_parm.name() == ZQSTRING("SCHTIME")) {
        if (!isScheduleTime(curr_parm.value()))
            import_log("   SCHTIME(" + curr_parm.value() +
                       "): not a time stamp YYYY-MM-DD-hh:mm:ss.000000; it only tells schedules apart");
        return;
    }
    try {
        applyParm<S>(kScheduleParms, *this_obj, curr_parm);
    } catch (ZQRC& refused) {
        // The setters name no value; the failure names the parameter.
        if (refused.GetCode() != qmd::kTooLong) refused.SetZQMessage(curr_parm.name());
        throw;
    }
}
