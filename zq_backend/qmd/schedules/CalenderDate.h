// CalenderDate: one explicit date and time of a custom calendar, one row of
// the control table prefix.CALDATE (object kind 22), registered for
// retrieval by kind, linked to its calendar by "CustCal_TO_Date" (the
// calendar as source). Besides the life cycle of one date it lists a
// calendar's dates, finds those after a time, and stores or deletes a
// calendar's dates in bulk (caldatebulk.cpp), each bulk operation all or
// nothing inside the caller's unit of work.
//
// Nothing commits: the unit of work is the caller's. No sync_ forms: a
// threaded caller holds DIRBase::semaphore around each call, listNext included.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "TimeStamp.h"
#include "ZQLIST.h"
#include "ZQRC.h"

class CustomCalender;

// The buffers of one row of the multi-row date insert.
struct MDatesCols_t {
    char id[DIRId::kLength + 1] = {};
    WideParameter updatedBy, name, shortDescription;
    SQL_TIMESTAMP_STRUCT specificDate{};
};

class CalenderDate : public DIRBase {
public:
    // Holds the time of its construction until set.
    CalenderDate();
    ~CalenderDate() override;
    CalenderDate(const CalenderDate&) = delete;
    CalenderDate& operator=(const CalenderDate&) = delete;

    ZQRC setSpecificDate(const TimeStamp& refTS);
    TimeStamp getSpecificDate() const { return specificDate; }
    int isStored() const { return stored; }

    // A date alone, in no calendar; 3105 for an id taken (isNew 0).
    ZQRC create(int isNew);
    // 3104 while not stored; 3119 when changed since read.
    ZQRC update();
    ZQRC retrieveId(DIRId& ID);
    // With destroyRel, its calendar's link first.
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // Nothing keeps a date from being deleted: always success.
    ZQRC isInUse() { return ZQRC(); }

    // The dates of a calendar, one per call, in the order the database
    // gives them; 3142 at the end.
    ZQRC listFirstByCustomCalender(DIRId& CustomCalenderId);
    // The dates of a calendar strictly later than refTS, as a list.
    ZQRC retrieveBySeq(DIRId& CustomCalenderId, const TimeStamp& refTS);
    ZQRC listNext();

    // Every date of the calendar and its link, or nothing; a calendar
    // without dates is success.
    ZQRC destroyCalenderDates(CustomCalender* objectAssc);
    // Stores every listed date as a new date of the calendar under an id of
    // its own from the control database's allocator, with one update time,
    // or nothing at all; 3775 for an empty list. The list and the dates
    // stay the caller's; the dates come back stored with their ids.
    ZQRC createCalenderDates(ZQLIST<CalenderDate*>& newList, CustomCalender* objectAssc);

    RelationCollection<CustomCalender>* getCustomCalenderRel() { return &calendarRel; }

protected:
    // Fills MultiColsp from inputAttr and binds its six values as parameters
    // bindNum + 1 to bindNum + 6 (objNum: not used).
    static ZQRC BindParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId,
                              const CalenderDate& inputAttr, const char* newid, int bindNum,
                              MDatesCols_t& MultiColsp, int objNum,
                              SQL_TIMESTAMP_STRUCT& updateTsStruct);

private:
    // The row buffer of the lists' specificDate column.
    struct DateRow {
        SQLLEN indicator = 0;
        SQL_TIMESTAMP_STRUCT value{};
    };
    // Opens a list of the calendar's dates under the condition's tail.
    ZQRC openList(DIRId& calendarId, const char* tail, const TimeStamp* after, const char* method);
    // The row just fetched into the object: its date, stored.
    void takeRow(const DateRow& row);
    ZQRC requireStored(const char* method) const;

    TimeStamp specificDate;
    int stored = 0;
    RelationCollection<CustomCalender> calendarRel;
    std::unique_ptr<DateRow> listRow;
    SQL_TIMESTAMP_STRUCT listAfter{};  // the time a retrieveBySeq list binds
    DIRId listCalendar;                // the calendar a list binds
    qmd::ListCursor list;  // last: closed before the buffers it binds go
};
