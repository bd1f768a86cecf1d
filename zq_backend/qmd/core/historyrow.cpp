#include "historyrow.h"

#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// The row's key (hisseq): the local time of the deletion, as every stamp
// the system writes (the database's own clock may keep another zone, as
// SQLite's does), in milliseconds (the finest that every driver keeps), and
// later than the last key this process wrote, so that the deletions of one
// second or of one unit of work (a table's columns) never share a key.
SQL_TIMESTAMP_STRUCT nextHistoryKey() {
    using namespace std::chrono;
    static std::atomic<long long> last{0};
    const long long now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    long long previous = last.load();
    long long key = std::max(now, previous + 1);
    while (!last.compare_exchange_weak(previous, key)) key = std::max(now, previous + 1);
    SQL_TIMESTAMP_STRUCT stamp{};
    TimeStamp(static_cast<unsigned long>(key / 1000)).toOdbc(stamp);
    stamp.fraction = static_cast<SQLUINTEGER>(key % 1000) * 1000000;  // nanoseconds
    return stamp;
}

// Inserts the row with the key stamp.
ZQRC insertRow(ZQOdbcConnect& c, const ZQSTRING& table, SQL_TIMESTAMP_STRUCT* stamp, const ZQSTRING& tag) {
    Statement insert(c);
    SQLINTEGER type = kHistoryDeletion;
    std::string text = tag.toAscii();
    const auto length = static_cast<SQLLEN>(text.size());
    ZQRC rc = insert.prepare("INSERT INTO " + table + " (hisseq, histype, histag) VALUES (?, ?, ?)");
    if (rc == 0)
        rc = insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                  stamp, 0, nullptr);
    if (rc == 0)
        rc = insert.bindParameter(2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &type, 0, nullptr);
    if (rc == 0)
        rc = insert.bindParameter(3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR,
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
    // The column itself, not max(): the SQLite driver reads an expression's
    // time stamp without its fraction.
    ZQRC rc = latest.prepare("SELECT hisseq FROM " + table + " ORDER BY hisseq DESC");
    if (rc == 0) rc = latest.bindCol(1, SQL_C_TYPE_TIMESTAMP, &stamp, 0, &indicator);
    if (rc == 0) (void)latest.fetch(rc);  // the table holds at least the row in the way
    for (int attempt = 0; rc == 0 || (rc.GetSecondaryCode() == kSqlDuplicateKey && attempt < kAttempts);
         ++attempt) {
        nextMillisecond(stamp);
        rc = insertRow(c, table, &stamp, tag);
        if (rc == 0) break;
    }
    return rc;
}

}  // namespace

ZQRC writeHistoryRow(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& tag,
                     const char* method) {
    ZQSTRING table;
    ZQRC rc = catalogHistoryTable(c, schema, table);
    SQL_TIMESTAMP_STRUCT key = nextHistoryKey();
    if (rc == 0) rc = insertRow(c, table, &key, tag);
    // hisseq is the table's key: a row of another process within the same
    // millisecond, or one stamped later by a clock ahead of ours, holds it;
    // the row then takes the first free stamp after the table's latest.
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
