// SQL over the page store (libkvteng.so): a session of an agent runs
// statements of one database. SELECT, INSERT, UPDATE and DELETE are
// compiled by SQLite, used as a library and never as the rows' storage:
// every table of the catalog is a virtual table whose rows come from the
// data manager's scans and the indexes' key ranges and whose changes go
// through the data manager inside the agent's unit of work. DDL goes to
// the catalog's executor inside the same unit; COMMIT and ROLLBACK end it.
// A statement that fails leaves nothing of itself (a savepoint of its own),
// and the unit goes on.
//
// Every call answers 0 or an SQL code (negative: an error, 100: no more
// rows), which it also writes into the sqlca given (may be null) with its
// tokens; SQLite's own message of an error it raised is the last token.
#pragma once

#include <stdint.h>

#include "kvtcatalog.h"
#include "sqlca.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KVT_SQL_SESSION KVT_SQL_SESSION;
typedef struct KVT_SQL_STMT KVT_SQL_STMT;

// A session of `agent` (bound to the catalog's database, its log open),
// working for `authid`: its default schema is the id upper-cased.
int kvtSqlSessionOpen(KVT_CATALOG* catalog, struct sqle_agent_privatecb* agent, const char* authid,
                      KVT_SQL_SESSION** session);
// Makes the session's statements end with -952 once its agent's
// application is interrupted or forced (sqleqint2, sqleqfrc): for a session
// of an agent that kvtAgentCreate made.
int kvtSqlSessionWatchInterrupts(KVT_SQL_SESSION* session);
// Ends the session; a unit of work still open is rolled back first.
int kvtSqlSessionClose(KVT_SQL_SESSION* session);

// One statement (a trailing ';' allowed). The statement's class decides
// where it runs: views, triggers, check and foreign-key constraints and
// grants are refused with -270 before anything runs.
int kvtSqlPrepare(KVT_SQL_SESSION* session, const char* text, uint32_t length, KVT_SQL_STMT** statement,
                  struct sqlca* ca);
int kvtSqlFinalize(KVT_SQL_STMT* statement);
// Back to before its first step (parameters kept).
int kvtSqlReset(KVT_SQL_STMT* statement);

// Parameters, from 1: an engine value (converted as a column of its type
// gives it to SQLite), a null, an integer, a double or UTF-8 text.
int kvtSqlParameterCount(KVT_SQL_STMT* statement);
int kvtSqlBindValue(KVT_SQL_STMT* statement, int parameter, const sqlz_value* value, struct sqlca* ca);
int kvtSqlBindNull(KVT_SQL_STMT* statement, int parameter);
int kvtSqlBindInt64(KVT_SQL_STMT* statement, int parameter, int64_t value);
int kvtSqlBindDouble(KVT_SQL_STMT* statement, int parameter, double value);
int kvtSqlBindText(KVT_SQL_STMT* statement, int parameter, const char* text, uint32_t length);

// Runs the statement to its next row: 0 a row is there, 100 the end (for
// a statement without rows, once it ran), or the error's SQL code.
int kvtSqlStep(KVT_SQL_STMT* statement, struct sqlca* ca);
// Rows that an INSERT, UPDATE or DELETE changed.
int64_t kvtSqlChangedRows(KVT_SQL_STMT* statement);

// A result column as the engine describes it: a column of a page-store
// table has its column's type, length, scale and nullability; any other
// result the type SQLite gives it (BIGINT, DOUBLE, VARCHAR, BLOB).
typedef struct KVT_SQL_COLUMN {
    char name[129];         // the result's label, zero-terminated
    uint16_t type;          // valuetypes.def
    int64_t length;         // declared length (DECIMAL: precision), 0 for a fixed type
    int16_t scale;
    uint8_t nullable;       // 1: may be null
    uint8_t tableColumn;    // 1: a plain column of a page-store table
} KVT_SQL_COLUMN;
int kvtSqlColumnCount(KVT_SQL_STMT* statement);
int kvtSqlDescribeColumn(KVT_SQL_STMT* statement, int column, KVT_SQL_COLUMN* out);
// The current row's value of a result column (from 0), in its described
// type: a plain column of a page-store table as its row's stored bytes,
// any other from SQLite's value. The bytes stay valid until the next step.
int kvtSqlColumnValue(KVT_SQL_STMT* statement, int column, sqlz_value* value);
// The whole length in bytes of the value kvtSqlColumnValue gave last for
// the column (a LOB's text may be longer than the 16-bit length word holds).
int kvtSqlColumnLength(KVT_SQL_STMT* statement, int column, uint64_t* length);
// The value as its canonical CSV field (the text kvteng dump writes).
int kvtSqlColumnCanonical(KVT_SQL_STMT* statement, int column, char* text, uint32_t room, uint32_t* length);

// Runs a whole statement text (prepare, steps, finalize), its rows thrown away.
int kvtSqlExecute(KVT_SQL_SESSION* session, const char* text, struct sqlca* ca);
// The unit of work of the session's agent.
int kvtSqlCommit(KVT_SQL_SESSION* session, struct sqlca* ca);
int kvtSqlRollback(KVT_SQL_SESSION* session, struct sqlca* ca);

// What the session's virtual tables did: scans of a whole table, range
// scans of an index, rows read, rows inserted, updated and deleted.
typedef struct KVT_SQL_COUNTERS {
    uint64_t tableScans;
    uint64_t indexScans;
    uint64_t rowsRead;
    uint64_t rowsInserted;
    uint64_t rowsUpdated;
    uint64_t rowsDeleted;
} KVT_SQL_COUNTERS;
int kvtSqlCounters(KVT_SQL_SESSION* session, KVT_SQL_COUNTERS* counters);

#ifdef __cplusplus
}  // extern "C"
#endif
