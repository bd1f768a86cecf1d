/*
 * Reads one edition's moved-row count from the control database with a parameterised query, sorted
 * so that a single fetch yields the newest matching record. An empty result with rc 0 means no
 * count was found; a nonzero rc means the read failed.
 */
#include "editionrows.h"

#include <sqlext.h>

#include "ControlWork.h"
#include "ZQOdbcCursor.h"
#include "textbinding.h"

std::optional<long long> editionRows(const ZQSTRING& step, int edition, ZQRC& rc) {
    ZQSTRING table;
    ControlWork work(ControlWork::LockOnly);
    if ((rc = ControlWork::table("LOGMSGS", table)) != 0 || (rc = work.start()) != 0) return std::nullopt;
    ZQOdbcCursor cursor;
    cursor.connection = &ControlWork::connection();
    WideParameter name(step);
    // ODBC keeps the addresses of bound variables and uses them at execution and fetch, so these
    // locals must outlive the fetch.
    SQLINTEGER number = edition;
    SQLLEN numberLength = sizeof number;
    SQLBIGINT rows = 0;
    SQLLEN rowsIndicator = 0;
    rc = cursor.prepare("SELECT CLRowCount FROM " + table +
                        " WHERE MsgType = 'RuntimeCmdListStepEnd' AND MsgBVName = ? AND MsgBENumber = ?"
                        " AND CLCurrentCmd IN ('fetchAndInsertX', 'selectAndInsertEdition')"
                        " ORDER BY MsgRecNum DESC");
    if (rc == 0) rc = name.bind(cursor, 1, SQL_VARCHAR);
    if (rc == 0)
        rc = cursor.bindParameter(2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &number, 0, &numberLength);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_SBIGINT, &rows, 0, &rowsIndicator);
    if (rc != 0) return std::nullopt;
    const int found = cursor.fetch(rc);
    (void)cursor.free();
    (void)work.commit();
    // A NULL count must not pass for a real zero, which the indicator tells apart.
    if (found == 0 || rc != 0 || rowsIndicator == SQL_NULL_DATA) return std::nullopt;
    return static_cast<long long>(rows);
}
