#include "CustomCalender.h"

#include "BVSchedule.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "schedmodule.h"

namespace {

const bool registered = DIRBase::registerKind<CustomCalender>(DIRBase::CustomCalenderType);

ZQSTRING calendarTable() { return ZQConfiguration::getPrefix() + ".CUSTCAL"; }

}  // namespace

CustomCalender::CustomCalender()
    : dateList(this, "CustCal_TO_Date", 0, CalenderDateType, 0),
      scheduleList(this, "BVS_TO_CustCalender", 1, BVScheduleType, 0) {
    (void)registered;
    type = CustomCalenderType;
    longDescription.setName("CUSTCALDesc");
    ++instCounter[type];
}

CustomCalender::~CustomCalender() { --instCounter[type]; }

ZQRC CustomCalender::requireStored(const char* method) const {
    return stored ? ZQRC() : qmd::failure(qmd::kNotStored, kCalendarModule, method, {kCalendarClass, name});
}

ZQRC CustomCalender::create(int isNew) {
    qmd::Statement cursor(qmd::controlConnection());
    const DIRInsert insert(calendarTable());
    ZQRC rc = SQLInsert(isNew, insert, cursor);
    if (rc == 0) stored = 1;
    return qmd::duplicateKey(rc, kCalendarModule, "CustomCalender::create", {kCalendarClass, name});
}

ZQRC CustomCalender::destroyId(DIRId& ID, int destroyRel) {
    if (destroyRel) {
        CustomCalender calendar;
        ZQRC rc = calendar.retrieveId(ID);
        if (rc == 0) rc = calendar.destroyRelations(ID);
        if (rc != 0) return rc.AddComment("CustomCalender::destroyId");
    }
    qmd::Statement cursor(qmd::controlConnection());
    return SQLDeleteId(calendarTable(), ID, cursor);
}

ZQRC CustomCalender::update() {
    if (ZQRC rc = requireStored("CustomCalender::update"); rc != 0) return rc;
    qmd::Statement cursor(qmd::controlConnection());
    return SQLUpdate(DIRInsert(calendarTable()), cursor);
}

ZQRC CustomCalender::retrieveId(DIRId& ID) {
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(calendarTable(), "");
    ZQRC rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment("CustomCalender::retrieveId");
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kCalendarModule, "CustomCalender::RetrieveId",
                            {kCalendarClass, ID.toString()});
    }
    stored = 1;
    longDescription.unload();
    return rc;
}

ZQRC CustomCalender::listFirst() {
    constexpr const char* kMethod = " CustomCalender::listFirst";
    const ZQSTRING before = name;
    ZQRC rc = list.open(std::make_unique<DIRSelect>(calendarTable(), ""));
    if (rc != 0) return rc.AddComment(kMethod);
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kCalendarModule, kMethod, {kCalendarClass, before});
    }
    stored = 1;
    longDescription.unload();
    return rc;
}

ZQRC CustomCalender::listNext() {
    constexpr const char* kMethod = "CustomCalender::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kCalendarModule, kMethod);
    // The dates and schedules of the previous row are read again for this one.
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kCalendarModule, "CustomCalender::ListNext");
    }
    stored = 1;
    longDescription.unload();
    return rc;
}

ZQRC CustomCalender::destroyCalenderDate(CalenderDate* oldCalDate) {
    constexpr const char* kMethod = "CustomCalender::destroyCalenderDate";
    if (ZQRC rc = requireStored(kMethod); rc != 0) return rc;
    if (!oldCalDate)
        return qmd::failure(qmd::kNullObject, kCalendarModule, kMethod,
                            {kCalendarClass, "destroyCalenderDate"});
    DIRId dateId = oldCalDate->getDIRId();
    if (ZQRC rc = CalenderDate::destroyId(dateId, 1); rc != 0) return rc;
    return dateList.destroyDB(oldCalDate);
}

ZQRC CustomCalender::destroyCalenderDates() {
    if (ZQRC rc = requireStored("CustomCalender::destroyCalenderDates"); rc != 0) return rc;
    CalenderDate receiver;
    return receiver.destroyCalenderDates(this);
}

ZQRC CustomCalender::createCalenderDates(ZQLIST<CalenderDate*>& newList) {
    if (ZQRC rc = requireStored("CustomCalender::createCalenderDates"); rc != 0) return rc;
    CalenderDate receiver;
    return receiver.createCalenderDates(newList, this);
}
