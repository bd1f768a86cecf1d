// The product's call-level interface (libkvtcli.so): the ODBC calls that the
// engine's libraries make, carried by unixODBC to the drivers, with the
// product's behaviour on top. unixODBC's sql.h and sqlext.h give the types
// and constants; each call's name is mapped onto the library's entry
// kvtcli_<name>, so a process that also calls unixODBC directly (the
// warehouse family does) never holds two definitions of one ODBC name.
//
// What the product adds to the driver manager:
// - SQLConnect with a null or empty server connects to the process's local
//   data source (kvtcliSetLocalDataSource); after every connect the session
//   statements run: the back end's own, then the data source's attributes
//   KvtSessionSql, KvtSessionSql2 ... KvtSessionSql9, in that order. A
//   failing one undoes the connect and its diagnostics are the connect's.
// - SQLDriverConnect refuses a string that names DRIVER, FILEDSN or SAVEFILE
//   (SQLSTATE 08001): a connect string here names a data source, never a
//   library to load. kvtcliBuildConnectString quotes its values.
// - SQLGetInfo KVTCLI_INFO_PRODUCT_ID answers the data source's attribute
//   KvtProductId, KVTCLI_DEFAULT_PRODUCT_ID without one.
// - The native error of every diagnostic record is the engine's SQL code:
//   a driver's record normalised (kvtcliNormaliseSqlCode), its SQLSTATE and
//   message staying the driver's; the library's own failures with the codes
//   below.
//   Messages are cut on a character boundary to the caller's buffer, their
//   lengths reported whole. SQLError hands out each record of the most
//   specific handle once, then SQL_NO_DATA.
// - CLOB locators (KVTCLI_C_CLOB_LOCATOR): a column fetched with that C type
//   is read whole into the connection's table and named by a 32-bit number;
//   SQLGetLength, SQLGetSubString and SQLGetPosition read it; "FREE LOCATOR
//   ?" with the locator bound by SQLSetParam frees one; the end of the unit
//   of work or the disconnect frees all. A connection holds at most
//   KvtMaxLocators (a data-source attribute, default 32768) at once.
// - The graphic types: SQL types KVTCLI_GRAPHIC, KVTCLI_VARGRAPHIC and
//   KVTCLI_LONGVARGRAPHIC are the wide SQL types, C type KVTCLI_C_GRAPHIC
//   is SQL_C_WCHAR (UTF-16, a 2-byte terminator); the drivers' wide column
//   types are described as their plain ones (SQL_WVARCHAR as SQL_VARCHAR).
// - Every failed call is traced under KVTCLI_TRACE_WORD, with its own
//   function id; the CLI fault hook of kvtfault.h fails chosen calls.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <stddef.h>

#include "kvtcli.h"
#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The C and SQL type of a CLOB locator: a 32-bit number of the connection.
#define KVTCLI_C_CLOB_LOCATOR 41
#define KVTCLI_CLOB_LOCATOR 41
// Graphic (UTF-16) text: the C type, and the SQL types fixed, varying, long.
#define KVTCLI_C_GRAPHIC (-350)
#define KVTCLI_GRAPHIC (-95)
#define KVTCLI_VARGRAPHIC (-96)
#define KVTCLI_LONGVARGRAPHIC (-97)
// SQLGetInfo: the server's 8-character product identifier.
#define KVTCLI_INFO_PRODUCT_ID 2451
#define KVTCLI_DEFAULT_PRODUCT_ID "SQL08015"
// The product's attributes and options, which no driver knows: the library
// keeps them (SQLGetConnectAttr and kvtcliGetProductAttribute answer them)
// and never passes them on.
// Environment attribute, on the null handle: the process's control setting.
#define KVTCLI_ATTR_PROCESS_CONTROL 1278
// Environment attribute: the environment keeps its connections to SQL-store
// data sources for reuse (non-null value; null ends the kept ones). A
// disconnect with no unit of work open keeps the driver's connection, and a
// later connect of the environment with the same data source, user,
// password and automatic-commit setting takes it: the quiesce is checked
// again, the handle's statements and locators are gone as after any
// disconnect. Freeing the environment ends the kept connections.
#define KVTCLI_ATTR_KEEP_CONNECTIONS 1290
// Connection attribute: the accounting string, at most KVTCLI_MAX_ACCOUNTING
// characters (a longer one is refused whole, HY090).
#define KVTCLI_ATTR_ACCOUNTING 1284
#define KVTCLI_MAX_ACCOUNTING 2048
// Connection attribute: the connection is a federated wrapper's (an integer).
#define KVTCLI_ATTR_WRAPPER_CONNECTION 2518
// Connection option (and attribute): one-phase (1) or two-phase (2) commit;
// any other value HY024.
#define KVTCLI_CONNECT_TWO_PHASE 4
#define KVTCLI_TWO_PHASE_OFF 1
#define KVTCLI_TWO_PHASE_ON 2
// Statement option: the statement's cursors stay open across commits (1).
#define KVTCLI_STMT_CURSOR_HOLD 1250
// Statement attribute (non-null value): on a connection its environment
// keeps (KVTCLI_ATTR_KEEP_CONNECTIONS), the statement stays with the kept
// connection when the handle disconnects, its cursor closed and its
// prepared text kept, for the program's next session over that connection
// (kvtcliDriverConnection tells which); it ends with the kept connection.
// Elsewhere it ends with the disconnect as any statement does.
#define KVTCLI_STMT_KEPT_WITH_CONNECTION 1251
// The native codes (engine SQL codes) of the library's own failures.
#define KVTCLI_NO_LOCAL_DATA_SOURCE (-1013)  // SQLSTATE 08001: no server and no local data source
#define KVTCLI_LOCATOR_NOT_VALID (-423)      // SQLSTATE 0F001: an unknown or freed locator
#define KVTCLI_TOO_MANY_LOCATORS (-429)      // SQLSTATE 54000: the connection's locators are at the cap
// The flag word of g_sqltCompTraceFlags (sqlt.h) under which the library
// traces, and the component in the high half of its function ids.
#define KVTCLI_TRACE_WORD 191
#define KVTCLI_TRACE_COMPONENT 0x00BFu

SQLRETURN kvtcli_SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
SQLRETURN kvtcli_SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN kvtcli_SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN kvtcli_SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN kvtcli_SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                                   SQLINTEGER* length);
SQLRETURN kvtcli_SQLSetConnectOption(SQLHDBC dbc, SQLUSMALLINT option, SQLULEN value);
SQLRETURN kvtcli_SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN kvtcli_SQLSetStmtOption(SQLHSTMT stmt, SQLUSMALLINT option, SQLULEN value);
SQLRETURN kvtcli_SQLConnect(SQLHDBC dbc, SQLCHAR* server, SQLSMALLINT serverLength, SQLCHAR* user,
                            SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength);
SQLRETURN kvtcli_SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                  SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT completion);
SQLRETURN kvtcli_SQLDisconnect(SQLHDBC dbc);
SQLRETURN kvtcli_SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion);
SQLRETURN kvtcli_SQLTransact(SQLHENV env, SQLHDBC dbc, SQLUSMALLINT completion);
SQLRETURN kvtcli_SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length);
SQLRETURN kvtcli_SQLExecute(SQLHSTMT stmt);
SQLRETURN kvtcli_SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length);
SQLRETURN kvtcli_SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT cType,
                                  SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER value,
                                  SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN kvtcli_SQLSetParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                             SQLULEN size, SQLSMALLINT digits, SQLPOINTER value, SQLLEN* indicator);
SQLRETURN kvtcli_SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                            SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN kvtcli_SQLFetch(SQLHSTMT stmt);
SQLRETURN kvtcli_SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset);
SQLRETURN kvtcli_SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                            SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN kvtcli_SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count);
SQLRETURN kvtcli_SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameSize,
                                SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* size,
                                SQLSMALLINT* digits, SQLSMALLINT* nullable);
SQLRETURN kvtcli_SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                 SQLSMALLINT textSize, SQLSMALLINT* textLength, SQLLEN* number);
SQLRETURN kvtcli_SQLRowCount(SQLHSTMT stmt, SQLLEN* count);
SQLRETURN kvtcli_SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option);
SQLRETURN kvtcli_SQLCloseCursor(SQLHSTMT stmt);
SQLRETURN kvtcli_SQLCancel(SQLHSTMT stmt);
SQLRETURN kvtcli_SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT size, SQLSMALLINT* length);
SQLRETURN kvtcli_SQLColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                            SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                            SQLSMALLINT columnLength);
SQLRETURN kvtcli_SQLTables(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                           SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* type,
                           SQLSMALLINT typeLength);
SQLRETURN kvtcli_SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                            SQLSMALLINT* length);
SQLRETURN kvtcli_SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* sqlstate,
                               SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT messageSize,
                               SQLSMALLINT* messageLength);
SQLRETURN kvtcli_SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                 SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length);
SQLRETURN kvtcli_SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* sqlstate, SQLINTEGER* native,
                          SQLCHAR* message, SQLSMALLINT messageSize, SQLSMALLINT* messageLength);

// CLOB locators (C type KVTCLI_C_CLOB_LOCATOR), on the statement's
// connection. Positions count bytes from 1.
// The value's length in bytes into *length; *indicator 0 (either may be null).
SQLRETURN kvtcli_SQLGetLength(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator, SQLINTEGER* length,
                              SQLINTEGER* indicator);
// At most `count` bytes from `position` on, as C type SQL_C_CHAR, into
// `value` of `size` bytes, terminated; *length the piece's whole length
// (SQL_SUCCESS_WITH_INFO and 01004 when it was cut).
SQLRETURN kvtcli_SQLGetSubString(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                                 SQLUINTEGER position, SQLUINTEGER count, SQLSMALLINT targetType,
                                 SQLPOINTER value, SQLINTEGER size, SQLINTEGER* length, SQLINTEGER* indicator);
// Where `search` (its length, or SQL_NTS) first stands at or after `start`:
// *position from 1, 0 when it is not found.
SQLRETURN kvtcli_SQLGetPosition(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator, SQLCHAR* search,
                                SQLINTEGER searchLength, SQLUINTEGER start, SQLUINTEGER* position,
                                SQLINTEGER* indicator);

// Makes the connection the calling thread's current one, on which the
// platform's utilities and static SQL run: SQL_SUCCESS, or
// SQL_INVALID_HANDLE for a handle that is not a live connection.
SQLRETURN kvtcliSetConnection(SQLHDBC dbc);
// The connection's catalog-update setting (sqlerds): while it is on, the
// SQL store takes the one update of the tables catalog's access mode that
// the catalog procedure makes. SQL_INVALID_HANDLE for a handle that is not
// a live connection.
SQLRETURN kvtcliSetCatalogUpdate(SQLHDBC dbc, int on);
// The calling thread's current connection: the last one it connected or
// set; null when none, or when that connection was freed since.
SQLHDBC kvtcliCurrentConnection(void);
// The number of the connection's session: a new one at each connect (no
// two connects of the process share one), 0 for a handle that is no
// connected connection. What a caller keeps of a connection (prepared
// statements, open cursors) it keys by this, so that none of it outlives
// the session.
uint64_t kvtcliConnectionSession(SQLHDBC dbc);
// Connects `*sibling` (a new handle of the same environment) to the data
// source of `dbc` with the log-on that `dbc` connected with, which never
// leaves the library; automatic commit on. The thread's current connection
// stays as it was. SQL_SUCCESS or the connect's failure (the diagnostics on
// `dbc`); *sibling is null unless it connected. Free it with SQLDisconnect
// and SQLFreeHandle.
SQLRETURN kvtcliOpenSiblingConnection(SQLHDBC dbc, SQLHDBC* sibling);
// Fills the 136-byte sqlca from the last call on the most specific of the
// handles given (the statement, else the connection, else the
// environment): sqlcode the normalised code (0 and "00000" after success;
// after success with information the code when it is positive, else 0,
// with sqlwarn[0] 'W'; 100 and "02000" after SQL_NO_DATA), sqlstate, and
// the message in sqlerrmc (at most 70 bytes, cut on a character boundary,
// sqlerrml set). SQL_SUCCESS, or SQL_INVALID_HANDLE.
SQLRETURN kvtcliGetSqlca(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, struct sqlca* ca);

// The value of a product attribute that is an integer: the environment's
// KVTCLI_ATTR_PROCESS_CONTROL (null handle), a connection's
// KVTCLI_ATTR_WRAPPER_CONNECTION or KVTCLI_CONNECT_TWO_PHASE, a statement's
// KVTCLI_STMT_CURSOR_HOLD (0 until set). SQL_SUCCESS, SQL_INVALID_HANDLE, or
// SQL_ERROR for another attribute.
SQLRETURN kvtcliGetProductAttribute(SQLSMALLINT type, SQLHANDLE handle, SQLINTEGER attribute, SQLINTEGER* value);

// The calling thread's XA session with `dataSource` (the XA switch's own
// connection; null: the session ends). An SQLConnect of the same thread to
// that data source without a user then gives a handle over the session:
// its statements run on the session, automatic commit stays off, its
// disconnect and free leave the session. SQL_SUCCESS, or
// SQL_INVALID_HANDLE for a session that is not a connection.
SQLRETURN kvtcliSetXaSession(const char* dataSource, SQLHDBC session);
// Whether a branch is open on the session: while one is, a commit or
// rollback through a handle over it is refused with SQLSTATE 25000.
SQLRETURN kvtcliSetXaBranch(SQLHDBC session, int open);

// The data source that SQLConnect reaches without a server name (a
// procedure's host sets it to the database it runs in); null or empty: none.
void kvtcliSetLocalDataSource(const char* name);
// Writes "DSN={dsn};UID={uid};PWD={pwd};" into `out` of `size` bytes,
// terminated: each value brace-quoted, a '}' in it doubled, so no value can
// add an attribute. A null value is empty. SQL_SUCCESS, or SQL_ERROR (and
// an empty `out`) when the string does not fit: nothing is cut.
SQLRETURN kvtcliBuildConnectString(const char* dsn, const char* uid, const char* pwd, char* out, size_t size);

// The statement recorder, for tests: off until switched on. It keeps every
// text given to SQLPrepare and SQLExecDirect and every connect string (for
// SQLConnect the string it stands for), its password masked at its length.
struct kvtcli_recorded_statement {
    SQLHDBC connection;  // the connection the text went to
    const char* call;    // "SQLPrepare", "SQLExecDirect", "SQLConnect" or "SQLDriverConnect"
                         // ("SQLExecute" at level 2)
    const char* text;    // valid until the next reset (empty for an execution)
};
// 1: record from now on; 2: the same, and each execution of a prepared
// statement as an empty "SQLExecute"; 0: stop (what was recorded stays).
void kvtcliRecordStatements(int on);
// Copies up to `max` records, oldest first, into `records` (null with max
// 0 only counts); answers how many there are.
size_t kvtcliRecordedStatements(struct kvtcli_recorded_statement* records, size_t max);
// Clears the records.
void kvtcliResetRecordedStatements(void);

#ifdef __cplusplus
}  // extern "C"
#endif

// The ODBC names as the engine's libraries write them. The library's own
// sources define KVTCLI_SOURCE: they call the driver manager by these names.
#ifndef KVTCLI_SOURCE
#define SQLAllocHandle kvtcli_SQLAllocHandle
#define SQLFreeHandle kvtcli_SQLFreeHandle
#define SQLSetEnvAttr kvtcli_SQLSetEnvAttr
#define SQLSetConnectAttr kvtcli_SQLSetConnectAttr
#define SQLGetConnectAttr kvtcli_SQLGetConnectAttr
#define SQLSetConnectOption kvtcli_SQLSetConnectOption
#define SQLSetStmtAttr kvtcli_SQLSetStmtAttr
#define SQLSetStmtOption kvtcli_SQLSetStmtOption
#define SQLConnect kvtcli_SQLConnect
#define SQLDriverConnect kvtcli_SQLDriverConnect
#define SQLDisconnect kvtcli_SQLDisconnect
#define SQLEndTran kvtcli_SQLEndTran
#define SQLTransact kvtcli_SQLTransact
#define SQLPrepare kvtcli_SQLPrepare
#define SQLExecute kvtcli_SQLExecute
#define SQLExecDirect kvtcli_SQLExecDirect
#define SQLBindParameter kvtcli_SQLBindParameter
#define SQLSetParam kvtcli_SQLSetParam
#define SQLBindCol kvtcli_SQLBindCol
#define SQLFetch kvtcli_SQLFetch
#define SQLFetchScroll kvtcli_SQLFetchScroll
#define SQLGetData kvtcli_SQLGetData
#define SQLNumResultCols kvtcli_SQLNumResultCols
#define SQLDescribeCol kvtcli_SQLDescribeCol
#define SQLColAttribute kvtcli_SQLColAttribute
#define SQLRowCount kvtcli_SQLRowCount
#define SQLFreeStmt kvtcli_SQLFreeStmt
#define SQLCloseCursor kvtcli_SQLCloseCursor
#define SQLCancel kvtcli_SQLCancel
#define SQLGetCursorName kvtcli_SQLGetCursorName
#define SQLColumns kvtcli_SQLColumns
#define SQLTables kvtcli_SQLTables
#define SQLGetInfo kvtcli_SQLGetInfo
#define SQLGetDiagRec kvtcli_SQLGetDiagRec
#define SQLGetDiagField kvtcli_SQLGetDiagField
#define SQLError kvtcli_SQLError
#define SQLGetLength kvtcli_SQLGetLength
#define SQLGetSubString kvtcli_SQLGetSubString
#define SQLGetPosition kvtcli_SQLGetPosition
#endif
