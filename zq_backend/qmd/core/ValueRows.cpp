/*
 * Deletes one named value's rows: the head and tail go around the qualified table name, the keys
 * are bound, and the statement runs; the first nonzero result skips the later steps.
 */
#include "ValueRows.h"

#include "controlsql.h"

namespace qmd {

namespace {
constexpr SQLULEN kNameLength = 20;  // CHAR(20)
}  // namespace

ZQRC ValueRows::statement(const ZQOdbcConnect& c, const char* head, const char* tail,
                          ZQSTRING& sql) const {
    ZQSTRING qualified;
    ZQRC rc = controlTable(c, table, qualified);
    if (rc == 0) sql = head + qualified + tail;
    return rc;
}

ZQRC ValueRows::bindKey(ZQOdbcCursor& cursor) const {
    // The order follows the markers in remove's tail; a tail with further markers has to start
    // them at parameter 3.
    ZQRC rc = bindChars(cursor, 1, name, kNameLength);
    if (rc == 0) rc = bindChars(cursor, 2, owner.getValue(), DIRId::kLength);
    return rc;
}

ZQRC ValueRows::remove(ZQOdbcConnect& c) const {
    Statement del(c);
    ZQSTRING sql;
    ZQRC rc = statement(c, "DELETE FROM ", " WHERE name= ? AND rztid = ?", sql);
    if (rc == 0) rc = del.prepare(sql);
    if (rc == 0) rc = bindKey(del);
    if (rc == 0) rc = del.executeIgnoreNDF();
    return rc;
}

}  // namespace qmd
