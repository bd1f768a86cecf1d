// One date: its life cycle and the lists of a calendar's dates.
#include "CalenderDate.h"

#include "CustomCalender.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "schedmodule.h"

namespace {

const bool registered = DIRBase::registerKind<CalenderDate>(DIRBase::CalenderDateType);

ZQSTRING dateTable() { return ZQConfiguration::getPrefix() + ".CALDATE"; }

// The date's own column of an insert or update; date must live until it has run.
ZQRC addDateColumn(DIRInsert& insert, const TimeStamp& specificDate, SQL_TIMESTAMP_STRUCT& date) {
    specificDate.toOdbc(date);
    return insert.add("specificDate", SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19,
                      0, &date, 0, nullptr);
}

}  // namespace

CalenderDate::CalenderDate() : calendarRel(this, "CustCal_TO_Date", 1, CustomCalenderType, 1) {
    (void)registered;
    type = CalenderDateType;
    longDescription.setName("CALDDesc");
    ++instCounter[type];
}

CalenderDate::~CalenderDate() { --instCounter[type]; }

ZQRC CalenderDate::setSpecificDate(const TimeStamp& refTS) {
    specificDate = refTS;
    return ZQRC();
}

ZQRC CalenderDate::requireStored(const char* method) const {
    return stored ? ZQRC() : qmd::failure(qmd::kNotStored, kDateModule, method, {kDateClass, name});
}

ZQRC CalenderDate::create(int isNew) {
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(dateTable());
    SQL_TIMESTAMP_STRUCT date{};
    ZQRC rc = addDateColumn(insert, specificDate, date);
    if (rc != 0) return rc.AddComment("CalenderDate::create");
    rc = SQLInsert(isNew, insert, cursor);
    if (rc == 0) stored = 1;
    return qmd::duplicateKey(rc, kDateModule, "CalenderDate::create", {kDateClass, name});
}

ZQRC CalenderDate::update() {
    if (ZQRC rc = requireStored("CalenderDate::update"); rc != 0) return rc;
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(dateTable());
    SQL_TIMESTAMP_STRUCT date{};
    ZQRC rc = addDateColumn(insert, specificDate, date);
    if (rc != 0) return rc.AddComment("CalenderDate::update");
    return SQLUpdate(insert, cursor);
}

void CalenderDate::takeRow(const DateRow& row) {
    if (row.indicator != SQL_NULL_DATA) specificDate.fromOdbc(row.value);
    stored = 1;
    longDescription.unload();
}

ZQRC CalenderDate::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "CalenderDate::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(dateTable(), "");
    DateRow row;
    ZQRC rc = select.addCol("specificDate", SQL_C_TYPE_TIMESTAMP, &row.value, 0, &row.indicator);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kDateModule, "CalenderDate::RetrieveId",
                            {kDateClass, ID.toString()});
    }
    takeRow(row);
    return rc;
}

ZQRC CalenderDate::destroyId(DIRId& ID, int destroyRel) {
    if (destroyRel) {
        CalenderDate date;
        ZQRC rc = date.retrieveId(ID);
        if (rc == 0) rc = date.isInUse();
        if (rc == 0) rc = date.destroyRelations(ID);
        if (rc != 0) return rc.AddComment("CalenderDate::destroyId");
    }
    qmd::Statement cursor(qmd::controlConnection());
    return SQLDeleteId(dateTable(), ID, cursor);
}

ZQRC CalenderDate::openList(DIRId& calendarId, const char* tail, const TimeStamp* after,
                            const char* method) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING relationship;
    if (ZQRC rc = qmd::controlTable(c, "relationship", relationship); rc != 0) return rc;
    const ZQSTRING before = name;
    listCalendar = calendarId;
    if (!listRow) listRow = std::make_unique<DateRow>();
    auto select = std::make_unique<DIRSelect>(
        dateTable(), " where rztid in (select target_rztid from " + relationship +
                         " where relation_name = 'CustCal_TO_Date' and source_rztid=?)" + tail);
    // Recording parameters and columns cannot fail.
    (void)select->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                          listCalendar.getValue(), DIRId::kLength, nullptr);
    if (after) {
        after->toOdbc(listAfter);
        (void)select->addParm(2, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                              &listAfter, 0, nullptr);
    }
    (void)select->addCol("specificDate", SQL_C_TYPE_TIMESTAMP, &listRow->value, 0,
                         &listRow->indicator);
    ZQRC rc = list.open(std::move(select));
    if (rc != 0) return rc.AddComment(method);
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kDateModule, method, {kDateClass, before});
    }
    takeRow(*listRow);
    return rc;
}

ZQRC CalenderDate::listFirstByCustomCalender(DIRId& CustomCalenderId) {
    constexpr const char* kMethod = " CalenderDate::listFirstByCustomCalender";
    return openList(CustomCalenderId, "", nullptr, kMethod);
}

ZQRC CalenderDate::retrieveBySeq(DIRId& CustomCalenderId, const TimeStamp& refTS) {
    constexpr const char* kMethod = "CalenderDate::retrieveBySeq";
    return openList(CustomCalenderId, " and  specificDate > ?", &refTS, kMethod);
}

ZQRC CalenderDate::listNext() {
    constexpr const char* kMethod = "CalenderDate::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kDateModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListRowBuffer, kDateModule, kMethod);
    // The calendar of the previous row is read again for this one.
    calendarRel.unload();
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kDateModule, "CalenderDate::ListNext");
    }
    takeRow(*listRow);
    return rc;
}
