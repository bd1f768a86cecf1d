// The next run of a schedule after a reference time, in local time.
//
// Dates step by the calendar (days, weeks, months, years) and the run time
// is then set on the new date in wall-clock time; hourly and every-n-minutes
// schedules step in elapsed time. The run time "has come" on a date when its
// instant (localcalendar.h: a skipped time moved on by the gap, a repeated
// one its earlier instant) is at or before the reference, so that a daily
// run at 02:30 runs once on the day the clocks go back. A recurring
// schedule's result always lies after the reference. Month ends are the
// real last day (29 February in a leap year); a date beyond a month's end
// falls on its last day; a month without the asked k-th weekday has no run.
// Years are whole: a result beyond the 32-bit stamp gives 999.
//
// The calculation reads only the schedule's fields.
#include <cstdint>
#include <limits>

#include "BVSchedule.h"
#include "localcalendar.h"
#include "qmdfailure.h"
#include "schedmodule.h"

using localcal::Date;
using localcal::WallTime;

namespace {

constexpr int kWeekdays = 7;
// The years a start or run date may name (stored as years since 1900).
constexpr int kFirstYear = 1, kLastYear = 9999;
// A month that lacks the asked k-th weekday is followed by one that has it
// within this many steps, whatever the step (the calendar repeats itself).
constexpr int kMonthSearch = 400 * 12;

bool within(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

// The calculation over one schedule and one reference: what every kind of
// schedule shares (the reference, the start date, the run time, the end
// date) and one routine per kind.
class BVSchedule::NextRun {
public:
    NextRun(const BVSchedule& s, std::int64_t reference) : s_(s), reference_(reference) {}

    // What the fields of the schedule's kind must hold to be calculated.
    bool fieldsValid() const;
    // The next run into result; rc as the calculation ended.
    ZQRC calculate(std::int64_t& result);

private:
    int frequency() const { return s_.frequencyType; }
    Date startDate() const { return {s_.year + 1900, s_.monthOfYear, s_.dayOfMonth}; }
    WallTime runOn(const Date& d) const { return {d, s_.hour, s_.minute, s_.second}; }
    // The run time on d, or a failure (999) when it cannot be represented.
    ZQRC runInstant(const Date& d, std::int64_t& instant) const;
    // Whether the run time on d is at or before the reference.
    ZQRC hasCome(const Date& d, bool& come) const;
    // 3104 when the instant's local date lies after the end date (for an
    // hourly schedule: its 23 o'clock on the end date too).
    ZQRC checkOverrun(std::int64_t instant) const;
    // For the kinds that step in elapsed time: the run time on the start date
    // while the reference comes before it (done tells whether it does).
    ZQRC startRun(std::int64_t& result, bool& done) const;

    ZQRC calcOnce(std::int64_t& result) const;
    ZQRC calcHourly(std::int64_t& result) const;
    ZQRC calcDaily(std::int64_t& result) const;
    ZQRC calcWeekly(std::int64_t& result) const;
    ZQRC calcYearly(std::int64_t& result) const;
    ZQRC calcMonthlyDates(int date, std::int64_t& result) const;
    ZQRC calcMonthlyDays(std::int64_t& result) const;
    ZQRC calcMinutes(std::int64_t& result) const;

    // The day of the k-th weekday that daysInMonth names in the month of the
    // date (its day is not read); 0 when the month has none.
    int calcDaysInMonthDate(const Date& month) const;
    // The date of a yearly run in a year: 29 February falls on 1 March in
    // a year without it.
    Date yearlyDate(int year) const;
    // The working date: the reference's, or the start date when that is later.
    Date workingDate() const { return refDate_ < startDate() ? startDate() : refDate_; }

    const BVSchedule& s_;
    std::int64_t reference_;
    Date refDate_;
};

namespace {

ZQRC unrepresentable() { return makeFailure({.code = TimeStamp::kUnrepresentable, .domain = ZQRC::WhsSrv}); }

}  // namespace

bool BVSchedule::NextRun::fieldsValid() const {
    const BVSchedule& s = s_;
    const bool runTime = within(s.hour, 0, 23) && within(s.minute, 0, 59) && within(s.second, 0, 59);
    const bool start = within(s.year, kFirstYear - 1900, kLastYear - 1900) && localcal::isValid(startDate());
    switch (s.schedType) {
        case selectDates: return runTime && start;
        case hourly: return runTime && start && within(frequency(), 1, 24);
        case daily: return runTime && start && within(frequency(), 1, 31);
        case weekly: return runTime && start && within(frequency(), 1, 8) && within(s.dayOfWeek, 0, 6);
        case yearly:
            // A date of some year: 29 February included (2000 was a leap year).
            return runTime && within(frequency(), 1, 10) &&
                   within(s.dayOfMonth, 1, localcal::daysInMonth(2000, s.monthOfYear));
        case monthlyOnDate:
            return runTime && start && within(frequency(), 1, 12) &&
                   (within(s.datesInMonth, 1, 31) || s.datesInMonth == kLastDate);
        case monthlyOnWeekday:
            return runTime && start && within(frequency(), 1, 12) && within(s.daysInMonth, 1, kMonthEnd);
        case everyMinutes: return runTime && start && within(frequency(), 1, 1000);
        default: return false;
    }
}

ZQRC BVSchedule::NextRun::runInstant(const Date& d, std::int64_t& instant) const {
    return localcal::toInstant(runOn(d), instant) ? ZQRC() : unrepresentable();
}

ZQRC BVSchedule::NextRun::hasCome(const Date& d, bool& come) const {
    std::int64_t run = 0;
    ZQRC rc = runInstant(d, run);
    come = run <= reference_;
    return rc;
}

ZQRC BVSchedule::NextRun::checkOverrun(std::int64_t instant) const {
    if (s_.isRunIndefinitely()) return ZQRC();
    WallTime wall;
    if (!localcal::toWallTime(instant, wall)) return unrepresentable();
    const Date end{s_.endDateYear + 1900, s_.endDateMonth, s_.endDateDay};
    const bool overrun = wall.date > end || (wall.date == end && wall.hour == 23 && s_.schedType == hourly);
    if (!overrun) return ZQRC();
    return qmd::failure(qmd::kNotStored, kScheduleModule, "BVSchedule::checkOverrun",
                        {kScheduleClass, s_.name});
}

ZQRC BVSchedule::NextRun::startRun(std::int64_t& result, bool& done) const {
    done = false;
    if (startDate() < refDate_) return ZQRC();
    std::int64_t run = 0;
    ZQRC rc = runInstant(startDate(), run);
    if (rc == 0 && run > reference_) {
        result = run;
        done = true;
    }
    return rc;
}

ZQRC BVSchedule::NextRun::calcOnce(std::int64_t& result) const { return runInstant(startDate(), result); }

ZQRC BVSchedule::NextRun::calcHourly(std::int64_t& result) const {
    bool done = false;
    if (ZQRC rc = startRun(result, done); rc != 0 || done) return rc;
    // n times: the next instant after the working one whose local minute
    // and second are the schedule's, an hour at most later.
    std::int64_t working = reference_;
    for (int pass = 0; pass < frequency(); ++pass) {
        WallTime wall;
        if (!localcal::toWallTime(working, wall)) return unrepresentable();
        std::int64_t next = working - (wall.minute * 60 + wall.second) + (s_.minute * 60 + s_.second);
        if (next <= working) next += 3600;
        working = next;
    }
    result = working;
    return checkOverrun(result);
}

ZQRC BVSchedule::NextRun::calcDaily(std::int64_t& result) const {
    Date day = startDate();  // the first run, whatever the frequency
    if (!(refDate_ < day)) {
        // The n-th day on, counting today while its run is still to come.
        bool come = false;
        if (ZQRC rc = hasCome(refDate_, come); rc != 0) return rc;
        day = localcal::addDays(refDate_, frequency() - (come ? 0 : 1));
    }
    if (ZQRC rc = runInstant(day, result); rc != 0) return rc;
    return checkOverrun(result);
}

ZQRC BVSchedule::NextRun::calcWeekly(std::int64_t& result) const {
    Date day = refDate_;
    if (refDate_ < startDate()) {
        day = startDate();  // its weekday and the frequency play no part
    } else {
        const int w = localcal::dayOfWeek(day), d = s_.dayOfWeek;
        long days = (d - w + 7) % 7 + 7L * (frequency() - 1);
        if (w == d) {
            bool come = false;
            if (ZQRC rc = hasCome(day, come); rc != 0) return rc;
            if (come) days += 7;
        }
        day = localcal::addDays(day, days);
    }
    if (ZQRC rc = runInstant(day, result); rc != 0) return rc;
    return checkOverrun(result);
}

Date BVSchedule::NextRun::yearlyDate(int year) const {
    const Date d{year, s_.monthOfYear, s_.dayOfMonth};
    return localcal::isValid(d) ? d : localcal::addDays({year, s_.monthOfYear, 1}, s_.dayOfMonth - 1);
}

ZQRC BVSchedule::NextRun::calcYearly(std::int64_t& result) const {
    // The start year plays no part: this year's run, or n years on once it has come.
    bool come = false;
    if (ZQRC rc = hasCome(yearlyDate(refDate_.year), come); rc != 0) return rc;
    const Date day = yearlyDate(refDate_.year + (come ? frequency() : 0));
    if (ZQRC rc = runInstant(day, result); rc != 0) return rc;
    return checkOverrun(result);
}

ZQRC BVSchedule::NextRun::calcMonthlyDates(int date, std::int64_t& result) const {
    // The date in a month: a date beyond its end (99 included) is its last day.
    auto inMonth = [date](const Date& first) {
        const int last = localcal::daysInMonth(first.year, first.month);
        return Date{first.year, first.month, date > last ? last : date};
    };
    const Date from = workingDate();
    Date day = inMonth({from.year, from.month, 1});
    bool come = day < from;
    if (!come)
        if (ZQRC rc = hasCome(day, come); rc != 0) return rc;
    if (come) day = inMonth(localcal::addMonths(day, frequency()));
    if (ZQRC rc = runInstant(day, result); rc != 0) return rc;
    return checkOverrun(result);
}

int BVSchedule::NextRun::calcDaysInMonthDate(const Date& month) const {
    const int k = (s_.daysInMonth - 1) / kWeekdays + 1, w = (s_.daysInMonth - 1) % kWeekdays + 1;
    return localcal::kthWeekday(month.year, month.month, k, w);
}

ZQRC BVSchedule::NextRun::calcMonthlyDays(std::int64_t& result) const {
    if (s_.daysInMonth == kMonthEnd) return calcMonthlyDates(kLastDate, result);
    const Date from = workingDate();
    Date month{from.year, from.month, 1};
    int day = calcDaysInMonthDate(month);
    // Passed: this month has no such day, or it lies before the working date,
    // or it is that date and its run time has come.
    bool passed = day == 0 || day < from.day;
    if (!passed && day == from.day) {
        if (ZQRC rc = hasCome({month.year, month.month, day}, passed); rc != 0) return rc;
    } else if (!passed && frequency() > 1) {
        passed = true;  // a later day of this month waits for the n-th month on
    }
    if (passed) day = 0;
    // The next month by the step that has the day; the calendar repeats
    // itself within kMonthSearch steps.
    for (int step = 0; day == 0 && step < kMonthSearch; ++step) {
        month = localcal::addMonths(month, frequency());
        day = calcDaysInMonthDate(month);
    }
    if (day == 0) return unrepresentable();
    if (ZQRC rc = runInstant({month.year, month.month, day}, result); rc != 0) return rc;
    return checkOverrun(result);
}

ZQRC BVSchedule::NextRun::calcMinutes(std::int64_t& result) const {
    bool done = false;
    if (ZQRC rc = startRun(result, done); rc != 0 || done) return rc;
    result = reference_ + 60LL * frequency();
    return checkOverrun(result);
}

ZQRC BVSchedule::NextRun::calculate(std::int64_t& result) {
    WallTime wall;
    if (!localcal::toWallTime(reference_, wall)) return unrepresentable();
    refDate_ = wall.date;
    switch (s_.schedType) {
        case selectDates: return calcOnce(result);
        case hourly: return calcHourly(result);
        case daily: return calcDaily(result);
        case weekly: return calcWeekly(result);
        case yearly: return calcYearly(result);
        case monthlyOnDate: return calcMonthlyDates(s_.datesInMonth, result);
        case monthlyOnWeekday: return calcMonthlyDays(result);
        case everyMinutes: return calcMinutes(result);
        default: return qmd::failure(qmd::kNoNextRunForType, kScheduleModule, "calcNextSchedule");
    }
}

TimeStamp BVSchedule::calcNextSchedule(const TimeStamp& ref_ts, ZQRC& rc) const {
    NextRun next(*this, static_cast<std::int32_t>(ref_ts.get_Stamp()));
    if (!next.fieldsValid()) {
        // The caller's comment and tokens stay.
        rc.SetCode(qmd::kNoNextRunForType);
        rc.SetSecondaryCode(0);
        rc.SetDomain(ZQRC::WhsQMD);
        rc.SetMethodName("calcNextSchedule");
        stampOrigin(rc, moduleOrigin(kScheduleModule));
        rc.SetSystemMessage(ZQSTRING());
        return ref_ts;
    }
    std::int64_t result = 0;
    rc = next.calculate(result);
    if (rc == 0 && (result < TimeStamp::kFloor || result > std::numeric_limits<std::int32_t>::max()))
        rc = unrepresentable();  // never a wrapped date
    return rc == 0 ? TimeStamp(static_cast<unsigned long>(result)) : ref_ts;
}

TimeStamp BVSchedule::sync_calcNextSchedule(const TimeStamp& ref_ts, ZQRC& rc) const {
    TimeStamp result = ref_ts;
    sync("BVSchedule::sync_calcNextSchedule", rc, [&] { result = calcNextSchedule(ref_ts, rc); });
    return result;
}
