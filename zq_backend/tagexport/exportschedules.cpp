/*
 * Turns a run schedule into one RZTSCHED object and ties it to the step or process that owns it.
 * The two export_schedules overloads differ just in how they reach the schedules, a step's related
 * list or a process's listing; both hand the schedule to exportWithRecord, which calls
 * export_BVSchedule and then writes the owner's record. The object's lines come from the
 * kScheduleParms table, whose rows read a Sched. The shared Tag_ExpList decides whether the object
 * is still to be written.
 */
#include "exportschedules.h"

#include "BVSchedule.h"
#include "BusinessView.h"
#include "Process.h"
#include "Tag_ExpList.h"
#include "exportparms.h"
#include "tagframes.h"

namespace {

constexpr int kSchedule = DIRBase::BVScheduleType, kStep = DIRBase::BusinessViewType,
              kProcess = DIRBase::ProcessType;

// What a schedule's lines are made of: the schedule and its key list.
struct Sched {
    // Both members are references, so a Sched is good only while the schedule and key list it was
    // built from live. The NAME and SCHTIME rows read keys, which must be filled first.
    BVSchedule& schedule;
    const Euit_ParmList& keys;
};

// A year that reads back as the count stored: the import keeps values up
// to 1900 as counts of years since 1900.
ZQSTRING yearText(int calendarYear) {
    // 1999 is written as 1999, while 1900 gives 0 and 1899 gives -1; the limit itself falls on the
    // count side.
    constexpr int kBase = 1900;
    return tag_decimal(calendarYear > kBase ? calendarYear : calendarYear - kBase);
}

template <int (BVSchedule::*field)() const>
constexpr ExportParm<Sched> number(const char16_t* name) {
    return {name, [](Sched& s) { return tag_decimal((s.schedule.*field)()); }, ValueForm::Number};
}
template <int (BVSchedule::*field)() const>
constexpr ExportParm<Sched> twoDigit(const char16_t* name) {
    return {name, [](Sched& s) { return tag_two_digit((s.schedule.*field)()); }, ValueForm::Number};
}
template <int (BVSchedule::*field)() const>
constexpr ExportParm<Sched> year(const char16_t* name) {
    return {name, [](Sched& s) { return yearText((s.schedule.*field)()); }, ValueForm::Number};
}

constexpr ExportParm<Sched> kScheduleParms[] = {
    {u"NAME", [](Sched& s) { return s.keys.getValue("NAME"); }},
    {u"SCHTYPE", [](Sched& s) { return tag_decimal(s.schedule.getSchedType()); }, ValueForm::Number},
    {u"SHRTDESC", [](Sched& s) { return descriptionOf(s.schedule); }, ValueForm::LongText, Written::IfNotEmpty},
    number<&BVSchedule::getDayOfWeek>(u"SCHDAYOW"),
    year<&BVSchedule::getYear>(u"SCHYEAR"),
    twoDigit<&BVSchedule::getMonthOfYear>(u"SCHMONOY"),
    twoDigit<&BVSchedule::getDayOfMonth>(u"SCHDAYOM"),
    twoDigit<&BVSchedule::getHour>(u"SCHHOUR"),
    twoDigit<&BVSchedule::getMinute>(u"SCHMIN"),
    twoDigit<&BVSchedule::getSecond>(u"SCHSEC"),
    {u"SCHTIME", [](Sched& s) { return s.keys.getValue("SCHTIME"); }},
    number<&BVSchedule::getFrequencyType>(u"SCHFTYPE"),
    number<&BVSchedule::getDatesInMonth>(u"SCHDATES"),
    number<&BVSchedule::getDaysInMonth>(u"SCHDAYS"),
    number<&BVSchedule::getEndDateDay>(u"SCHENDDY"),
    number<&BVSchedule::getEndDateMonth>(u"SCHENDMN"),
    year<&BVSchedule::getEndDateYear>(u"SCHENDYR"),
};

void exportWithRecord(Tag_File& file, BVSchedule& schedule, int ownerType, const Euit_ParmList& ownerKeys) {
    // A schedule already in the file returns 0 here as well, so the record below is still written:
    // a schedule shared by two owners gets one object and two records.
    throwIfFailed(export_BVSchedule(file, schedule));
    Euit_ParmList scheduleKeys;
    Tag_ExpList::getKeys(&schedule, scheduleKeys);
    export_relation(file, ownerType, ownerKeys, kSchedule, scheduleKeys, true);
}

}  // namespace

ZQRC export_BVSchedule(Tag_File& file, BVSchedule& schedule) {
    Euit_ParmList keys;
    if (Tag_ExpList::getList().addElem(&schedule, keys) != 0) return ZQRC();
    Sched lines{schedule, keys};
    export_objHeader(file, kSchedule);
    export_parms<Sched>(file, kScheduleParms, lines, {kSchedule, keys.getValue("NAME")});
    export_objFooter(file, kSchedule);
    return ZQRC();
}

void export_schedules(Tag_File& file, BusinessView& step, const Euit_ParmList& stepKeys) {
    walk_related(file, *step.getBVScheduleList(), {kStep, step.getName()},
                 [&](BVSchedule& schedule) { exportWithRecord(file, schedule, kStep, stepKeys); });
}

void export_schedules(Tag_File& file, Process& process, const Euit_ParmList& processKeys) {
    // listNext refills this one object, so a schedule must be written in full, record included,
    // before the walk moves on.
    BVSchedule schedule;
    walk_listing([&] { return schedule.listFirstbyProcess(&process); }, [&] { return schedule.listNext(); },
                 [&] { exportWithRecord(file, schedule, kProcess, processKeys); });
}
