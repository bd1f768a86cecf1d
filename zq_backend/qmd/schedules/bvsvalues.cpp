// The values of a schedule: setters that keep each field in its range,
// comparison by the fields of the type, copying and the type texts. None of
// them touches the database or the stored flag.
#include <span>

#include "BVSchedule.h"
#include "qmdfailure.h"
#include "schedmodule.h"

namespace {

// A refusal: the method's short name, nothing else but the code.
ZQRC refused(int code, const char* method) {
    // Each failure built here carries kScheduleModule as its module, so a caller tells the
    // refusals apart by code and method name.
    return qmd::failure(code, kScheduleModule, method);
}

// Both ends belong to the range: within(59, 0, 59) holds and within(60, 0, 59) does not.
bool within(int value, int low, int high) { return value >= low && value <= high; }

// A field of the run time or the start date: its range, or 99.
bool calendarValue(int value, int low, int high) { return within(value, low, high) || value == 99; }

// Stores value in field when accepted; else field becomes reset and the refusal returns.
ZQRC checked(int& field, int value, bool accepted, int reset, int code, const char* method) {
    // A refused value also discards the old one: setHour(24) on a daily schedule at hour 7 returns
    // the refusal and leaves hour at 0. A caller that wants to keep the old value must save it
    // before the call.
    field = accepted ? value : reset;
    return accepted ? ZQRC() : refused(code, method);
}

// Years above 1900 are calendar years; any other is kept as years since 1900.
int yearsSince1900(int value) { return value > 1900 ? value - 1900 : value; }

// The frequencies a type takes; an empty range for a type without one.
struct FrequencyRange {
    // Both bounds are inclusive.
    int low, high;
};

// Returns false, with range untouched, for a type that takes no frequency, such as monthly,
// fortnight or continuous. selectDates does have a range, but 0 is its single accepted value.
bool frequencyRange(int type, FrequencyRange& range) {
    switch (type) {
        case BVSchedule::selectDates: range = {0, 0}; return true;
        case BVSchedule::hourly: range = {1, 24}; return true;
        case BVSchedule::daily: range = {1, 31}; return true;
        case BVSchedule::weekly: range = {1, 8}; return true;
        case BVSchedule::yearly: range = {1, 10}; return true;
        case BVSchedule::monthlyOnDate:
        case BVSchedule::monthlyOnWeekday: range = {1, 12}; return true;
        case BVSchedule::everyMinutes: range = {1, 1000}; return true;
        default: return false;
    }
}

}  // namespace

// Sets the type and puts the day and month fields that the new type does not use back to their
// defaults. Call it before setDayOfWeek, setDayOfMonth and setMonthOfYear, or their values are
// lost: going from yearly with day 8 and month 9 to monthly keeps day 8 and turns the month to 1.
// The frequency, datesInMonth, daysInMonth and the end date stay as they were and are not checked
// against the new type.
ZQRC BVSchedule::setSchedType(schedtype new_type) {
    schedType = new_type;
    if (new_type != weekly) dayOfWeek = 0;
    if (new_type != monthly && new_type != yearly) dayOfMonth = 1;
    if (new_type != yearly) monthOfYear = 1;
    return ZQRC();
}

ZQRC BVSchedule::setSecond(int new_sec) {
    return checked(second, new_sec, calendarValue(new_sec, 0, 59), 0, qmd::kSecondRange, "setSecond");
}

ZQRC BVSchedule::setMinute(int new_min) {
    // A continuous schedule takes any number here, without a range or the 99 rule, so the type
    // must be set before the minute. The hour follows the same rule.
    const bool accepted = schedType == continuous || calendarValue(new_min, 0, 59);
    return checked(minute, new_min, accepted, 0, qmd::kMinuteRange, "setMinute");
}

ZQRC BVSchedule::setHour(int new_hr) {
    const bool accepted = schedType == continuous || calendarValue(new_hr, 0, 23);
    return checked(hour, new_hr, accepted, 0, qmd::kHourRange, "setHour");
}

ZQRC BVSchedule::setDayOfWeek(int new_dow) {
    return checked(dayOfWeek, new_dow, calendarValue(new_dow, 0, 6), 0, qmd::kDayOfWeekRange,
                   "setDayOfWeek");
}

ZQRC BVSchedule::setDayOfMonth(int new_dom) {
    // The range is the same for all months, so 31 is accepted whatever monthOfYear holds. A
    // refusal resets to 1, since 0 is no day of a month.
    return checked(dayOfMonth, new_dom, calendarValue(new_dom, 1, 31), 1, qmd::kDayOfMonthRange,
                   "setDayOfMonth");
}

ZQRC BVSchedule::setMonthOfYear(int new_moy) {
    return checked(monthOfYear, new_moy, calendarValue(new_moy, 1, 12), 1, qmd::kMonthOfYearRange,
                   "setMonthOfYear");
}

ZQRC BVSchedule::setYear(int new_year) {
    // 2027 is stored as 127, and 127 stays 127, so a value that is already converted passes
    // through unchanged.
    year = yearsSince1900(new_year);
    return ZQRC();
}

// The accepted range depends on the current type, so set the type first. Unlike the setters built
// on checked, a refusal here leaves the old frequency in place.
ZQRC BVSchedule::setFrequencyType(int newdata) {
    FrequencyRange range{};
    // A type without frequencies is refused before the value is looked at, with a code of its own,
    // so the caller can tell a wrong type from a wrong number.
    if (!frequencyRange(schedType, range))
        return refused(qmd::kNoNextRunForType,
                       schedType == none ? "setFrequncyType" : "setFrequencyType");
    // For weekly the range is 1 to 8: 8 is stored and 9 is refused.
    if (!within(newdata, range.low, range.high))
        return refused(qmd::kFrequencyRange, "setFrequencyType");
    frequencyType = newdata;
    return ZQRC();
}

ZQRC BVSchedule::setDatesInMonth(int newdata) {
    // Days 1 to 31, or 99, are accepted for monthlyOnDate alone; under any other type the field
    // can just be cleared with 0. A refusal keeps the old value.
    const bool accepted =
        schedType == monthlyOnDate ? calendarValue(newdata, 1, 31) : newdata == 0;
    if (!accepted) return refused(qmd::kDatesInMonthRange, "setDatesInMonth");
    datesInMonth = newdata;
    return ZQRC();
}

ZQRC BVSchedule::setDaysInMonth(int newdata) {
    // Under monthlyOnWeekday any value but 0 is stored, with no upper or lower bound checked here;
    // under the other types 0 is the one accepted value.
    const bool accepted = schedType == monthlyOnWeekday ? newdata != 0 : newdata == 0;
    if (!accepted) return refused(qmd::kDaysInMonthRange, "setDaysInMonth");
    daysInMonth = newdata;
    return ZQRC();
}

ZQRC BVSchedule::setEndDateDay(int newdata) {
    // The three end date setters check no range and accept whatever they are given; the year is
    // the one part that is converted, 2030 becoming 130.
    endDateDay = newdata;
    return ZQRC();
}

ZQRC BVSchedule::setEndDateMonth(int newdata) {
    endDateMonth = newdata;
    return ZQRC();
}

ZQRC BVSchedule::setEndDateYear(int newdata) {
    endDateYear = yearsSince1900(newdata);
    return ZQRC();
}

// The fields that two schedules of a type must share to be equal; none for
// the types 10 to 12 and any other value, which never compare equal.
struct BVSComparedFields {
    using Field = int BVSchedule::*;
    // The arrays are static, so the returned span stays valid after the call. Pointers to members
    // let operator== run one loop over whichever list the type selects; a new type needs a case
    // here before two of its schedules can compare equal.
    static std::span<const Field> of(int type) {
        static constexpr Field kOnce[] = {&BVSchedule::year,      &BVSchedule::monthOfYear,
                                          &BVSchedule::dayOfMonth, &BVSchedule::dayOfWeek,
                                          &BVSchedule::hour,      &BVSchedule::minute,
                                          &BVSchedule::second};
        static constexpr Field kYearly[] = {&BVSchedule::monthOfYear, &BVSchedule::dayOfMonth,
                                            &BVSchedule::dayOfWeek,   &BVSchedule::hour,
                                            &BVSchedule::minute,      &BVSchedule::second};
        static constexpr Field kMonthly[] = {&BVSchedule::dayOfMonth, &BVSchedule::dayOfWeek,
                                             &BVSchedule::hour, &BVSchedule::minute,
                                             &BVSchedule::second};
        static constexpr Field kWeekly[] = {&BVSchedule::dayOfWeek, &BVSchedule::hour,
                                            &BVSchedule::minute, &BVSchedule::second};
        static constexpr Field kDaily[] = {&BVSchedule::hour, &BVSchedule::minute,
                                           &BVSchedule::second};
        static constexpr Field kHourly[] = {&BVSchedule::minute, &BVSchedule::second};
        static constexpr Field kContinuous[] = {&BVSchedule::hour, &BVSchedule::minute};
        // selectDates and userDefined compare the full date and time, and fortnight compares like
        // monthly. The larger the period, the more fields count: hourly looks at minute and
        // second, daily adds the hour.
        switch (type) {
            case BVSchedule::selectDates:
            case BVSchedule::userDefined: return kOnce;
            case BVSchedule::hourly: return kHourly;
            case BVSchedule::daily: return kDaily;
            case BVSchedule::weekly: return kWeekly;
            case BVSchedule::monthly:
            case BVSchedule::fortnight: return kMonthly;
            case BVSchedule::yearly: return kYearly;
            case BVSchedule::continuous: return kContinuous;
            default: return {};
        }
    }
};

// The result is a return code and not a bool: 0 means equal and kSchedulesDiffer means different,
// so test it against 0.
ZQRC BVSchedule::operator==(const BVSchedule& bvs) const {
    const auto fields = BVSComparedFields::of(schedType);
    // An empty field list makes the result unequal even when a schedule is compared with itself.
    // The frequency and the end date are in none of the lists, so two daily schedules at 01:00:00
    // with frequencies 1 and 2 compare equal.
    bool equal = schedType == bvs.schedType && !fields.empty();
    for (auto f : fields) equal = equal && this->*f == bvs.*f;
    return equal ? ZQRC() : refused(qmd::kSchedulesDiffer, "operator==");
}

ZQRC BVSchedule::copyIn(const BVSchedule& bvs_in) {
    if (&bvs_in == this) return refused(qmd::kCopyInItself, "copyIn");
    // The fields are assigned directly and not through the setters, which would check them against
    // the type and replace a refused value. The name and the id are not copied, so the target
    // keeps its own identity.
    schedType = bvs_in.schedType;
    second = bvs_in.second;
    minute = bvs_in.minute;
    hour = bvs_in.hour;
    dayOfWeek = bvs_in.dayOfWeek;
    dayOfMonth = bvs_in.dayOfMonth;
    monthOfYear = bvs_in.monthOfYear;
    year = bvs_in.year;
    // The frequency, the month selectors and the end date too: without them
    // a copy of most types never runs.
    frequencyType = bvs_in.frequencyType;
    datesInMonth = bvs_in.datesInMonth;
    daysInMonth = bvs_in.daysInMonth;
    endDateDay = bvs_in.endDateDay;
    endDateMonth = bvs_in.endDateMonth;
    endDateYear = bvs_in.endDateYear;
    return ZQRC();
}

ZQRC BVSchedule::copyOut(BVSchedule& bvs_out) const {
    // Checked here although copyIn checks too, so that the refusal carries the code and name of
    // copyOut.
    if (&bvs_out == this) return refused(qmd::kCopyOutItself, "copyOut");
    return bvs_out.copyIn(*this);
}

BVSchedule::schedtype BVSchedule::SchedTypeFromString(const ZQSTRING& enumString) {
    const long value = enumTable::enumFromString(zqenum::schedtype, enumString, 1);
    // A negative result from the table becomes none, so the caller gets no separate failure for
    // such a text.
    return value < 0 ? none : static_cast<schedtype>(value);
}

ZQSTRING BVSchedule::SchedTypeToString(long ienum) {
    return enumTable::enumToString(zqenum::schedtype, ienum, 1);
}

// The position of the walk is kept in typeIterator, which listNextSchedType passes on as well, so
// this call must come first.
ZQSTRING BVSchedule::listFirstSchedType() { return enumTable::listFirst(zqenum::schedtype, typeIterator); }

ZQSTRING BVSchedule::listNextSchedType() { return enumTable::listNext(zqenum::schedtype, typeIterator); }
