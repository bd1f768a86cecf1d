// What import and export share: the checks of their common arguments and
// the work on the current CLI connection.
#pragma once

#include <sql.h>

#include <string>

#include "delformat.h"
#include "outcome.h"
#include "sqlu.h"

namespace kvt::app {

// What a column's values are, for the file's form of them.
enum class ValueKind { Character, Integer, Number, Decimal, Date, Other };

struct ColumnShape {
    SQLSMALLINT type = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT scale = 0;
    ValueKind kind = ValueKind::Other;
};

// Result column `column` (from 1) of a statement on `dbc`: its SQL type and
// size, and its kind, from its type's name where a store reports a declared
// DECIMAL, NUMERIC or integer column as text (SQLite does), with the scale
// that the type (or the column's declaration in its table) gives.
ColumnShape describeColumn(SQLHDBC dbc, SQLHSTMT stmt, SQLUSMALLINT column);

// The file type ("DEL", without regard to case: else SQLU_RC_FILE_TYPE), the
// modifiers, the caller action (0) and LOB lists (none, or empty):
// SQLU_RC_NOT_SUPPORTED for the others.
Outcome checkUtilityRequest(const char* fileType, const sqlchar* modifiers, int16_t callerAction,
                            const sqlu_media_list* lobs, DelOptions& options);

// The outcome of a failed CLI call on the statement (or the connection).
Outcome cliFailure(SQLHDBC dbc, SQLHSTMT stmt);
Outcome runStatement(SQLHDBC dbc, const std::string& sql);
Outcome commit(SQLHDBC dbc);
void rollback(SQLHDBC dbc);

// Automatic commit off while the utility runs, so that its units of work
// are its own; the caller's setting comes back at the end.
class ManualCommit {
public:
    explicit ManualCommit(SQLHDBC dbc);
    ~ManualCommit();
    ManualCommit(const ManualCommit&) = delete;
    ManualCommit& operator=(const ManualCommit&) = delete;

private:
    SQLHDBC m_dbc;
    bool m_wasAutomatic = false;
};

}  // namespace kvt::app
