// A calendar's dates in bulk: all of them stored with multi-row inserts, or
// all of them deleted, each as one unit inside the caller's unit of work.
#include <cstring>
#include <vector>

#include "CalenderDate.h"
#include "CustomCalender.h"
#include "Savepoint.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "loggedonuser.h"
#include "multirowinsert.h"
#include "objectids.h"
#include "qmdfailure.h"
#include "relationrows.h"
#include "schedmodule.h"

namespace {

// In these relationship rows the calendar is the source and the date is the target; the deletes
// and the inserts below both rely on that direction.
constexpr const char* kRelation = "CustCal_TO_Date";
// Must equal the number of columns named in the INSERT of createCalenderDates and the number of
// parameters that BindParameter binds for a row.
constexpr unsigned kDateColumns = 6;
constexpr SQLULEN kUpdatedByLength = 128;

// Serves for a null calendar and for a null entry in the list of dates; operation tells which call
// was refused.
ZQRC noCalendar(const char* method, const char* operation) {
    return qmd::failure(qmd::kNullObject, kDateModule, method, {kDateClass, operation});
}

// Runs head + "prefix.caldate" or "prefix.relationship" + tail with the
// calendar's id as parameter 1; no row is success.
ZQRC deleteWithCalendar(ZQOdbcConnect& c, const ZQSTRING& sql, const DIRId& calendar) {
    // The statement text must hold exactly one parameter marker, since one value is bound.
    qmd::Statement statement(c);
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = qmd::bindChars(statement, 1, calendar.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

}  // namespace

ZQRC CalenderDate::BindParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId,
                                 const CalenderDate& inputAttr, const char* newid, int bindNum,
                                 MDatesCols_t& MultiColsp, int /*objNum*/,
                                 SQL_TIMESTAMP_STRUCT& updateTsStruct) {
    // bindNum is the number of parameters in front of this row, not the number of its first one:
    // with 6, the row binds parameters 7 to 12. The order of the binds must follow the column list
    // of the INSERT.
    const auto first = static_cast<unsigned>(bindNum);
    // Copies the full size of the array, so newid must point to at least that many bytes. ODBC
    // reads bound buffers when the statement executes, which is why the values are placed in
    // MultiColsp first; that row and updateTsStruct must live, unmoved, until then.
    std::memcpy(MultiColsp.id, newid, sizeof MultiColsp.id);
    MultiColsp.updatedBy = WideParameter(updateId);
    MultiColsp.name = WideParameter(inputAttr.name);
    MultiColsp.shortDescription = WideParameter(inputAttr.shortDescription);
    inputAttr.specificDate.toOdbc(MultiColsp.specificDate);
    ZQRC rc = qmd::bindChars(cursor, first + 1, MultiColsp.id, DIRId::kLength);
    if (rc == 0) rc = MultiColsp.updatedBy.bind(cursor, first + 2, SQL_CHAR, kUpdatedByLength);
    // The rows share one timestamp structure, so all dates of a call get the same update time. A
    // column size of 19 with 0 decimal digits sends it without fractions of a second.
    if (rc == 0)
        rc = cursor.bindParameter(first + 3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                  SQL_TYPE_TIMESTAMP, 19, 0, &updateTsStruct, 0, nullptr);
    if (rc == 0) rc = MultiColsp.name.bind(cursor, first + 4, SQL_VARCHAR, kNameBytes);
    if (rc == 0)
        rc = MultiColsp.shortDescription.bind(cursor, first + 5, SQL_VARCHAR,
                                              kShortDescriptionBytes);
    if (rc == 0)
        rc = cursor.bindParameter(first + 6, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                  SQL_TYPE_TIMESTAMP, 19, 0, &MultiColsp.specificDate, 0, nullptr);
    if (rc != 0) rc.AddComment("CalenderDate::BindParameter");
    return rc;
}

ZQRC CalenderDate::destroyCalenderDates(CustomCalender* objectAssc) {
    constexpr const char* kMethod = "CalenderDate::destroyCalenderDates";
    if (!objectAssc) return noCalendar(kMethod, "destroyCalenderDates");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING dates, relationship;
    ZQRC rc = qmd::controlTable(c, "caldate", dates);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc != 0) return rc.AddComment(kMethod);
    // This text ends both deletes, once inside the sub-select and once as the whole statement.
    // Each use brings a single marker, so deleteWithCalendar can run either.
    const ZQSTRING links = relationship + " where relation_name='" + kRelation + "' and source_rztid = ?";
    const DIRId calendar = objectAssc->getDIRId();
    // The dates first: their sub-select needs the relationship rows.
    Savepoint unit(c);
    // From here each step runs only if the one before succeeded. Without the release the
    // savepoint's scope undoes both deletes, so dates never vanish while their links stay. A
    // calendar without dates passes through as success.
    rc = unit.start();
    if (rc == 0)
        rc = deleteWithCalendar(c, "DELETE FROM " + dates +
                                       " where rztid in (select target_rztid from " + links + ")",
                                calendar);
    if (rc == 0) rc = deleteWithCalendar(c, "DELETE FROM " + links, calendar);
    if (rc == 0) rc = unit.release();
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

ZQRC CalenderDate::createCalenderDates(ZQLIST<CalenderDate*>& newList, CustomCalender* objectAssc) {
    constexpr const char* kMethod = "CalenderDate::createCalenderDates";
    const std::size_t count = newList.entries();
    if (count == 0) return qmd::failure(qmd::kNoDatesToCreate, kDateModule, kMethod);
    if (!objectAssc) return noCalendar(kMethod, "createCalenderDates");
    // The whole list is checked before the database is touched, because the binding below
    // dereferences each entry.
    for (std::size_t i = 0; i < count; ++i)
        if (!newList[i]) return noCalendar(kMethod, "createCalenderDates");

    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING dates, updateId;
    if (ZQRC rc = qmd::controlTable(c, "caldate", dates); rc != 0) return rc;
    loggedOnUserId(updateId);  // empty while nobody is logged on
    // Taken once, so that the rows and, after success, the objects are stamped from the same
    // moment.
    const TimeStamp updated;
    SQL_TIMESTAMP_STRUCT updateTsStruct{};
    updated.toOdbc(updateTsStruct);

    Savepoint unit(c);
    std::vector<DIRId> ids;
    std::vector<MDatesCols_t> rows(count);  // bound in place: never resized
    std::vector<RELACols_t> links;
    ZQRC rc = unit.start();
    // One block of the allocator: ids no other writer draws.
    if (rc == 0) rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), count, ids);
    if (rc == 0)
        rc = qmd::insertRows(
            c,
            "INSERT INTO " + dates +
                " (rztid,updated_by,update_ts,name,short_description,specificDate)  VALUES",
            kDateColumns, count, [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
                // The index i ties the three lists together: date i of the caller gets ids[i] and
                // is bound from rows[i].
                return BindParameter(s, updateId, *newList[i], ids[i].getValue(),
                                     static_cast<int>(first), rows[i], static_cast<int>(i),
                                     updateTsStruct);
            });
    if (rc == 0) {
        // One link per date, from the calendar to the new id: three dates give three relationship
        // rows. They belong to the same savepoint, so a failure here also takes back the dates.
        links.reserve(count);
        for (const DIRId& id : ids) links.emplace_back(kRelation, objectAssc->getDIRId(), id);
        rc = qmd::insertRelationRows(c, links);
        if (rc != 0) rc.AddComment(kMethod);
    }
    if (rc == 0) rc = unit.release();
    if (rc != 0) return rc;  // the savepoint's scope undoes every row
    // The caller's objects change only after the release, so a failed call leaves them with their
    // old ids and state. They must match the rows now stored: same id, user and time.
    for (std::size_t i = 0; i < count; ++i) {
        CalenderDate& date = *newList[i];
        date.id = ids[i];
        date.updatedBy = updateId;
        date.updateTs = updated;
        date.state = Inserted;
        date.stored = 1;
    }
    return rc;
}
