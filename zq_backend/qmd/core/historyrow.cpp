#include "historyrow.h"

#include <sqlext.h>

#include <string>

#include "controlddl.h"
#include "controlsql.h"
#include "TimeStamp.h"
#include "sqlerrors.h"

namespace qmd {

namespace {

// The table's absence shows at the prepare or, where the driver prepares
// late, at the execution.
bool tableMissing(const ZQRC& rc) { return rc.GetSecondaryCode() == kSqlObjectNotFound; }

// Inserts the row with hisseq from stampSql (a bound stamp when it is "?").
ZQRC insertRow(ZQOdbcConnect& c, const ZQSTRING& table, const char* stampSql, SQL_TIMESTAMP_STRUCT* stamp,
               const ZQSTRING& tag) {
    Statement insert(c);
    SQLINTEGER type = kHistoryDeletion;
    std::string text = tag.toAscii();
    const auto length = static_cast<SQLLEN>(text.size());
    unsigned number = 1;
    ZQRC rc = insert.prepare("INSERT INTO " + table + " (hisseq, histype, histag) VALUES (" + stampSql + ", ?, ?)");
    if (rc == 0 && stamp)
        rc = insert.bindParameter(number++, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                  stamp, 0, nullptr);
    if (rc == 0)
        rc = insert.bindParameter(number++, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &type, 0, nullptr);
    if (rc == 0)
        rc = insert.bindParameter(number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR,
                                  static_cast<SQLULEN>(length), 0, text.data(), length, nullptr);
    if (rc == 0) rc = insert.execute();
    return rc;
}

// The stamp a millisecond on (the finest step every back end keeps).
void nextMillisecond(SQL_TIMESTAMP_STRUCT& stamp) {
    constexpr SQLUINTEGER kMillisecond = 1000000;  // in the fraction's nanoseconds
    stamp.fraction = (stamp.fraction / kMillisecond + 1) * kMillisecond;
    if (stamp.fraction < 1000 * kMillisecond) return;
    // The next second, through the calendar.
    TimeStamp next;
    next.fromOdbc(stamp);
    next.set_Stamp(next.get_Stamp() + 1);
    next.toOdbc(stamp);
    stamp.fraction = 0;
}

// Inserts the row with the first free stamp after the table's latest, for
// a deletion within the stamp of the one before it.
ZQRC insertAfterLatest(ZQOdbcConnect& c, const ZQSTRING& table, const ZQSTRING& tag) {
    constexpr int kAttempts = 100;
    SQL_TIMESTAMP_STRUCT stamp{};
    Statement latest(c);
    SQLLEN indicator = 0;
    ZQRC rc = latest.prepare("SELECT max(hisseq) FROM " + table);
    if (rc == 0) rc = latest.bindCol(1, SQL_C_TYPE_TIMESTAMP, &stamp, 0, &indicator);
    if (rc == 0) (void)latest.fetch(rc);  // max() answers one row
    for (int attempt = 0; rc == 0 || (rc.GetSecondaryCode() == kSqlDuplicateKey && attempt < kAttempts);
         ++attempt) {
        nextMillisecond(stamp);
        rc = insertRow(c, table, "?", &stamp, tag);
        if (rc == 0) break;
    }
    return rc;
}

}  // namespace

ZQRC writeHistoryRow(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& tag,
                     const char* method) {
    ZQSTRING table;
    ZQRC rc = catalogHistoryTable(c, schema, table);
    if (rc == 0) rc = insertRow(c, table, "CURRENT_TIMESTAMP", nullptr, tag);
    // hisseq is the table's key: a second deletion within the stamp's
    // resolution (on PostgreSQL: within the unit of work) takes the next.
    if (rc.GetSecondaryCode() == kSqlDuplicateKey) rc = insertAfterLatest(c, table, tag);
    if (rc == 0 || tableMissing(rc)) return ZQRC();
    return rc.AddComment(method);
}

ZQSTRING historyTagName(const ZQSTRING& name) {
    ZQSTRING tagged;
    for (char16_t c : name) {
        if (c == u'(')
            tagged += u"'('";
        else if (c == u')')
            tagged += u"')'";
        else
            tagged += c;
    }
    return tagged;
}

}  // namespace qmd
