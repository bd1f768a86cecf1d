// CustomCalender: a named list of explicit run dates, one row of the control
// table prefix.CUSTCAL (object kind 21; base columns only, names unique),
// registered for retrieval by kind. Its dates (CalenderDate) are related by
// "CustCal_TO_Date", the schedules that use it by "BVS_TO_CustCalender".
//
// Nothing commits: the unit of work is the caller's. No sync_ forms: a
// threaded caller holds DIRBase::semaphore around each call, listNext included.
#pragma once

#include "CalenderDate.h"
#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"

class BVSchedule;

class CustomCalender : public DIRBase {
public:
    CustomCalender();
    ~CustomCalender() override;
    CustomCalender(const CustomCalender&) = delete;
    CustomCalender& operator=(const CustomCalender&) = delete;

    // 3105 when the name (or, with isNew 0, the id) is taken.
    ZQRC create(int isNew);
    // With destroyRel, the calendar's relationship rows first (its dates stay).
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // 3104 while not stored; 3119 when changed since read.
    ZQRC update();
    ZQRC retrieveId(DIRId& ID);
    // Every calendar, one per call, loaded into this object; 3142 at the end.
    ZQRC listFirst();
    ZQRC listNext();

    // The dates of this calendar; each 3104 while the calendar is not stored.
    ZQRC destroyCalenderDate(CalenderDate* oldCalDate);
    ZQRC destroyCalenderDates();
    ZQRC createCalenderDates(ZQLIST<CalenderDate*>& newList);

    int isStored() const { return stored; }
    RelationCollection<CalenderDate>* getCalenderDateList() { return &dateList; }
    RelationCollection<BVSchedule>* getBVScheduleList() { return &scheduleList; }

private:
    // 3104 with the class and the name, or success when stored.
    ZQRC requireStored(const char* method) const;

    int stored = 0;
    RelationCollection<CalenderDate> dateList;
    RelationCollection<BVSchedule> scheduleList;
    qmd::ListCursor list;
};
