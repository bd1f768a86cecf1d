// Helpers of the persistence base for its statements on the control
// database (inside qmd): the process's control-database connection, table
// names qualified through the connection's dialect, and 8-bit parameter
// bindings (texts bind through textbinding.h).
#pragma once

#include <sql.h>

#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// The first connection of the process's ODBC environment.
ZQOdbcConnect& controlConnection();

// A private statement on a connection, released when it goes out of scope.
struct Statement : ZQOdbcCursor {
    explicit Statement(ZQOdbcConnect& c) { connection = &c; }
};

// "prefix.table" with the configured schema prefix, unchecked: the name a
// class gives DIRSelect and DIRInsert for its table (their statements check
// it). Kept per thread for the last few tables and prefixes asked, so that a
// class that names its table at every call does not build the text again.
ZQSTRING prefixedTable(const char* table);
// "prefix.table" with the configured schema prefix, through the dialect's
// identifier check.
ZQRC controlTable(const ZQOdbcConnect& connection, const char* table, ZQSTRING& sql);
// A table name as a metadata class gives it ("prefix.table", or a bare
// table under the configured prefix) checked and quoted by the dialect;
// prefix receives the schema part.
ZQRC checkedTable(const ZQOdbcConnect& connection, const ZQSTRING& table, ZQSTRING& sql,
                  ZQSTRING& prefix);

// Binds a terminated 8-bit text (ids, relation and value names) as CHAR
// input of the given size.
ZQRC bindChars(ZQOdbcCursor& cursor, unsigned number, const char* text, SQLULEN size);

}  // namespace qmd
