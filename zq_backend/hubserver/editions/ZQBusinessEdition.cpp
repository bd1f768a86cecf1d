/*
 * Fills an edition from a database row in two steps: BindForPopulate ties the members of an
 * EditionBuffer to the cursor's columns, and Populate copies the fetched values into the edition.
 * The buffer has to stay alive at the same address while rows are fetched, because ODBC writes
 * into it through the bound pointers.
 */
#include "ZQBusinessEdition.h"

#include <sqlext.h>

#include "BusinessView.h"
#include "ZQOdbcCursor.h"
#include "kerneltrace.h"

namespace {

template <std::size_t N>
ZQRC bindColumn(ZQOdbcCursor& cursor, unsigned number, FixedTextColumn<N>& column) {
    return column.bind(cursor, number);
}

ZQRC bindColumn(ZQOdbcCursor& cursor, unsigned number, NumberColumn<SQLINTEGER>& column) {
    // The length is 0 because ODBC ignores it for fixed-size C types; the indicator receives
    // SQL_NULL_DATA for a NULL column.
    return cursor.bindCol(number, SQL_C_SLONG, &column.value, 0, &column.indicator);
}

ZQRC bindColumn(ZQOdbcCursor& cursor, unsigned number, NumberColumn<SQLSMALLINT>& column) {
    return cursor.bindCol(number, SQL_C_SSHORT, &column.value, 0, &column.indicator);
}

ZQRC bindColumn(ZQOdbcCursor& cursor, unsigned number, StampColumn& column) {
    return cursor.bindCol(number, SQL_C_TYPE_TIMESTAMP, &column.value, sizeof column.value, &column.indicator);
}

// Binds the columns as numbers 1, 2, ... in order; the first failure ends it.
template <class... Columns>
ZQRC bindColumns(ZQOdbcCursor& cursor, Columns&... columns) {
    // The comma fold goes left to right and raises number only while rc is 0, so a failure at the
    // third column leaves the rest unbound. An overload for a new column type belongs above this
    // template, where its lookup finds the others.
    ZQRC rc;
    unsigned number = 0;
    ((rc = rc == 0 ? bindColumn(cursor, ++number, columns) : rc), ...);
    return rc;
}

void takeStamp(TimeStamp& field, const StampColumn& column) {
    // A NULL stamp leaves the field as it was, so an edition that is populated again keeps its
    // earlier time.
    if (column.indicator != SQL_NULL_DATA) field.fromOdbc(column.value);
}

}  // namespace

ZQRC ZQBusinessEdition::BindForPopulate(ZQOdbcCursor& cursor, EditionBuffer& b) {
    // The order here is the column order the cursor's query has to deliver, from businessview as 1
    // to editionprocess as 22. A column added in the middle shifts the number of each one after
    // it.
    return bindColumns(cursor, b.businessview, b.businessViewId, b.editionnumber, b.status, b.schedulets,
                       b.scheduleid, b.reschedule, b.completedts, b.sourceirname, b.sourceirtype, b.targetirname,
                       b.targetirtype, b.numberofretries, b.retrydelay, b.retries, b.agentsitename,
                       b.targetirqmdname, b.bvType, b.stepgrouptype, b.processname, b.targetTableID,
                       b.editionprocess);
}

// Copies from memory only and returns success in every case; the row has to be fetched into b
// beforehand.
ZQRC ZQBusinessEdition::Populate(const EditionBuffer& b) {
    businessview = b.businessview.value();
    businessViewId = b.businessViewId.value();
    editionnumber = b.editionnumber.get();
    status = b.status.get();
    takeStamp(schedulets, b.schedulets);
    scheduleid = b.scheduleid.value();
    reschedule = b.reschedule.get();
    takeStamp(completedts, b.completedts);
    sourceirname = b.sourceirname.value();
    sourceirtype = b.sourceirtype.get();
    targetirname = b.targetirname.value();
    targetirtype = b.targetirtype.get();
    numberofretries = b.numberofretries.get();
    retrydelay = b.retrydelay.get();
    retries = b.retries.get();
    agentsitename = b.agentsitename.value();
    targetirqmdname = b.targetirqmdname.value();
    bvType = b.bvType.get();
    stepgrouptype = b.stepgrouptype.get();
    processname = b.processname.value();
    targetTableID = b.targetTableID.value();
    editionprocess = b.editionprocess.get();
    return ZQRC();
}

void ZQBusinessEdition::SetBusinessView(const BusinessView& step) {
    KernelTrace trace("ZQBusinessEdition::SetBusinessView");
    // Takes the name and the id as text and keeps no reference to the step, so a later rename does
    // not reach this edition.
    businessview = step.getName();
    businessViewId = step.getDIRId().toString();
}

std::string ZQBusinessEdition::statusName(std::int32_t status) {
    switch (status) {
    case kNew: return "New";
    case kScheduled: return "Scheduled";
    case kPopulating: return "Populating";
    case kRetryPending: return "Retry pending";
    case kSuccessful: return "Successful";
    case kFailed: return "Failed";
    case kCancelled: return "Cancelled";
    case kDeleted: return "Deleted";
    case kCancelRequested: return "Cancel requested";
    case kPurging: return "Purging";
    case kInterrupted: return "Interrupted";
    case kWarning: return "Warning";
    // A status without a case still gets a readable text, made of the word Status and its number.
    default: return "Status " + std::to_string(status);
    }
}
