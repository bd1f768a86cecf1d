// BVSchedule: when a step or a process runs, one row of the control table
// prefix.BVSchedule (object kind 3), registered for retrieval by kind. Its
// fourteen values are the columns of the row; the schedule is related to
// its step ("BV_TO_Schedule"), its process ("Process_TO_BVSchedul") and its
// custom calendar ("BVS_TO_CustCalender").
//
//   object    BVSchedule.cpp: fields, collections, the step and the calendar
//   store     bvsstore.cpp: create, retrieve, retrieveId, update, destroyId,
//             the row buffer of the lists
//   values    bvsvalues.cpp: the setters with their ranges, comparison,
//             copying, the schedule-type texts
//   next run  bvsnextrun.cpp: calcNextSchedule over localcalendar.h
//   lists     bvslists.cpp: the schedules of a step or a process in run
//             order (by start date, then by run time)
//
// Years are kept as years since 1900, as TimeStamp counts them. Nothing
// commits: the unit of work is the caller's. Not thread-safe; threaded
// callers use the sync_ wrappers or hold DIRBase::semaphore.
#pragma once

#include <sql.h>

#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "TimeStamp.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "enumTable.h"

class BusinessView;
class CustomCalender;
class Process;

// The row buffer of a schedule list: a length indicator and a value per
// column of the schedule, in table order.
struct BVS_KVT_str {
    struct Pair {
        SQLLEN indicator = 0;
        SQLINTEGER value = 0;
    };
    Pair columns[14];
};

class BVSchedule : public DIRBase {
public:
    // The schedule types; 1 to 9 have texts (enumeration domain 7).
    enum schedtype {
        none = 0,
        selectDates = 1,   // one run
        hourly = 2,
        daily = 3,
        weekly = 4,
        monthly = 5,       // no next run
        yearly = 6,
        continuous = 7,    // no next run
        userDefined = 8,   // no next run
        fortnight = 9,     // no next run
        monthlyOnDate = 10,
        monthlyOnWeekday = 11,
        everyMinutes = 12,
    };
    // The selector of a monthly schedule on a weekday: 7 * (k - 1) + w for
    // the k-th weekday w (1 Monday to 7 Sunday); kMonthEnd the month's last day.
    enum monthDays { kFirstMonday = 1, kMonthEnd = 36 };
    // A date of a monthly schedule on a date that stands for the month's end.
    static constexpr int kLastDate = 99;

    BVSchedule();
    ~BVSchedule() override;
    BVSchedule(const BVSchedule&) = delete;
    BVSchedule& operator=(const BVSchedule&) = delete;

    // --- storing (bvsstore.cpp) ------------------------------------------------------
    // isNew 1 takes a new id; 0 stores under the id the object holds.
    ZQRC create(int isNew);
    // By name; 3142 when no row has it (the object keeps what it held).
    ZQRC retrieve(const ZQSTRING& bvname);
    ZQRC retrieveId(DIRId& bvsid);
    // 3104 while not stored; 3705 while the owning step is in production;
    // 3119 when another writer changed the row since it was read.
    ZQRC update();
    // With destroyRel, the schedule's relationship rows first.
    static ZQRC destroyId(DIRId& bvsid, int destroyRel);
    ZQRC sync_retrieveId(DIRId& bvsid);

    // --- lists in run order (bvslists.cpp) ------------------------------------------------
    // Opens the list of the step's (the process's) schedules and loads the
    // first into this object; 3142 when there is none (the object keeps
    // what it held), 3106 without a step (process).
    ZQRC listFirstbyBV(BusinessView* inputBV);
    ZQRC listFirstbyProcess(Process* inputProcess);
    // The next schedule of the open list; 3142 at the end, 3116 without a list.
    ZQRC listNext();
    // Appends the step's schedules to bvsList, each a new object that the
    // list's owner deletes; never empties the list, and leaves this object
    // alone. 3106 without a list or a step.
    ZQRC populateListOrder(ZQLIST<BVSchedule*>* bvsList, BusinessView* inputBV);

    int isStored() const { return stored; }
    int isRunIndefinitely() const { return endDateDay == 0; }

    // --- related objects (BVSchedule.cpp) ------------------------------------------
    // The owning step; null for a process's schedule or on a failure (in rc).
    // Owned by the schedule.
    BusinessView* getBusinessView(ZQRC& rc);
    // The calendar; null when none or on a failure (in rc). Owned by the schedule.
    CustomCalender* getCustomCalender(ZQRC& rc);
    // Makes iCal the calendar (the link replaces any other); 3104 while not
    // stored, 3106 for a calendar not stored. iCal stays the caller's.
    ZQRC setCustomCalender(CustomCalender* iCal);
    RelationCollection<Process>* getProcessList() { return &processRel; }

    // --- values (bvsvalues.cpp) --------------------------------------------------------
    // Set the schedule type first: the checks of several setters read it.
    ZQRC setSchedType(schedtype new_type);
    ZQRC setSecond(int new_sec);
    ZQRC setMinute(int new_min);
    ZQRC setHour(int new_hr);
    ZQRC setDayOfWeek(int new_dow);
    ZQRC setDayOfMonth(int new_dom);
    ZQRC setMonthOfYear(int new_moy);
    // A year above 1900 is stored minus 1900, any other as given.
    ZQRC setYear(int new_year);
    ZQRC setFrequencyType(int newdata);
    ZQRC setDatesInMonth(int newdata);
    ZQRC setDaysInMonth(int newdata);
    ZQRC setEndDateDay(int newdata);
    ZQRC setEndDateMonth(int newdata);
    ZQRC setEndDateYear(int newdata);

    schedtype getSchedType() const { return static_cast<schedtype>(schedType); }
    int getSecond() const { return second; }
    int getMinute() const { return minute; }
    int getHour() const { return hour; }
    int getDayOfWeek() const { return dayOfWeek; }
    int getDayOfMonth() const { return dayOfMonth; }
    int getMonthOfYear() const { return monthOfYear; }
    int getYear() const { return year + 1900; }
    int getFrequencyType() const { return frequencyType; }
    int getDatesInMonth() const { return datesInMonth; }
    int getDaysInMonth() const { return daysInMonth; }
    int getEndDateDay() const { return endDateDay; }
    int getEndDateMonth() const { return endDateMonth; }
    int getEndDateYear() const { return endDateYear + 1900; }
    // Types 2 to 7.
    int isRecurring() const { return schedType >= hourly && schedType <= continuous; }

    // 0 when equal by the fields of the common type, else 3826.
    ZQRC operator==(const BVSchedule& bvs) const;
    // Every value (type, run time and date, frequency, month selectors, end
    // date), as stored; never the id, name or relations. 3827 / 3828 for the
    // object itself.
    ZQRC copyIn(const BVSchedule& bvs_in);
    ZQRC copyOut(BVSchedule& bvs_out) const;

    // The texts of domain 7; an unknown text gives 0, a value without text "".
    static schedtype SchedTypeFromString(const ZQSTRING& enumString);
    static ZQSTRING SchedTypeToString(long ienum);
    ZQSTRING listFirstSchedType();
    ZQSTRING listNextSchedType();

    // --- next run (bvsnextrun.cpp) -------------------------------------------------------
    // The next local run time after ref_ts (a one-time schedule: its run,
    // wherever it lies). rc 0; 3104 after the end date; 3700 for a type
    // without a calculation or a field the type uses out of its range; 999
    // for a time beyond the 32-bit stamp. On a failure ref_ts is returned.
    // Reads nothing but the fields.
    TimeStamp calcNextSchedule(const TimeStamp& ref_ts, ZQRC& rc) const;
    // The same under DIRBase::semaphore; a failed acquire calculates
    // nothing: ref_ts, and the failure in rc.
    TimeStamp sync_calcNextSchedule(const TimeStamp& ref_ts, ZQRC& rc) const;

private:
    class NextRun;  // bvsnextrun.cpp
    friend struct BVSColumns;         // the column table of bvsstore.cpp
    friend struct BVSComparedFields;  // the fields of operator== (bvsvalues.cpp)

    ZQRC buildSelect(DIRSelect& bvs_sel, BVS_KVT_str& BVS_KVT_mem);
    void populate(const BVS_KVT_str& BVS_KVT_mem);
    // Reads the first row of the prepared select; found tells whether one came.
    ZQRC loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, BVS_KVT_str& row, bool& found);
    // The select of the schedules that owner relates to under relation, in run order.
    ZQRC runOrderSelect(const char* relation, const DIRId& owner, DIRId& boundId,
                        BVS_KVT_str& row, std::unique_ptr<DIRSelect>& select);
    ZQRC openList(const char* relation, DIRBase* owner, const char* method, const char* comment);
    void closeList();

    int schedType = selectDates;
    int second = 0;
    int minute = 0;
    int hour = 0;
    int dayOfWeek = 0;
    int dayOfMonth = 1;
    int monthOfYear = 1;
    int year = 1;  // 1901
    int stored = 0;
    int frequencyType = 0;
    int datesInMonth = 0;
    int daysInMonth = 0;
    int endDateDay = 0;  // 0: no end date
    int endDateMonth = 0;
    int endDateYear = 0;

    RelationCollection<BusinessView> businessViewRel;
    RelationCollection<CustomCalender> customCalenderRel;
    RelationCollection<Process> processRel;
    enumIterator typeIterator;

    // The open list: its row buffer and the id its parameter is bound to
    // outlive the statement, which the list holds.
    std::unique_ptr<BVS_KVT_str> listRow;
    DIRId listParm;
    qmd::ListCursor list;
};
