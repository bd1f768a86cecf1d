// libkvtodbc.so, the ODBC driver of page-store databases: the handles the
// driver manager gets, their diagnostics, and the connection's channel to
// node 0 of the data source's instance, over which every statement runs on
// the connection's agent in the node (the SQL frames of sqlframes.h).
//
// The driver runs in the application's process: it keeps no password after
// the connect, logs no statement, and copies into the application's
// buffers only what their lengths allow.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sqlca.h"
#include "sqlframes.h"

namespace kvtodbc {

// One diagnostic record: SQLSTATE, native code (the engine's SQL code) and text.
struct Diagnostic {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

struct Handle {
    explicit Handle(SQLSMALLINT t) : type(t) {}
    virtual ~Handle() = default;
    const SQLSMALLINT type;
    std::vector<Diagnostic> diagnostics;
    std::size_t errorRead = 0;  // records SQLError handed out
    void clear() {
        diagnostics.clear();
        errorRead = 0;
    }
};

struct Environment : Handle {
    Environment() : Handle(SQL_HANDLE_ENV) {}
    SQLINTEGER version = SQL_OV_ODBC3;
};

struct Statement;

struct Connection : Handle {
    explicit Connection(Environment* e) : Handle(SQL_HANDLE_DBC), env(e) {}
    ~Connection() override;
    Environment* env;
    std::mutex channelMutex;   // one exchange at a time; SQLCancel sends beside it
    int channel = -1;          // the node's channel while connected
    std::vector<uint8_t> frame;  // the room of an answer, under channelMutex
    bool forced = false;       // the node ended the connection
    SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
    SQLUINTEGER isolation = SQL_TXN_READ_COMMITTED;
    SQLUINTEGER queryTimeout = 0;
    std::string dataSource, alias, productId, user;
    uint32_t nextStatement = 1;
    std::vector<Statement*> statements;
};

// A column bound with SQLBindCol or a parameter with SQLBindParameter.
struct Binding {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLPOINTER data = nullptr;
    SQLLEN length = 0;
    SQLLEN* indicator = nullptr;
};

struct Statement : Handle {
    explicit Statement(Connection* c) : Handle(SQL_HANDLE_STMT), dbc(c), id(c->nextStatement++) {}
    Connection* dbc;
    const uint32_t id;
    bool prepared = false, executed = false, cursorOpen = false, atEnd = false;
    std::vector<kvt::sqlframe::Description> parameters, columns;
    std::map<SQLUSMALLINT, Binding> boundColumns, boundParameters;
    std::vector<std::vector<kvt::sqlframe::Cell>> rows;  // the rows fetched from the node, not yet passed
    std::size_t nextRow = 0;
    bool haveRow = false;
    std::vector<kvt::sqlframe::Cell> row;                // the current row
    std::vector<uint64_t> getDataOffset;                  // SQLGetData's place per column
    std::vector<std::string> longValues;                  // long values of the current row read whole
    int64_t rowCount = -1;
    SQLULEN maxLength = 0, maxRows = 0;
    SQLUINTEGER queryTimeout = 0;
    // Parameters whose data comes by SQLParamData and SQLPutData.
    std::vector<SQLUSMALLINT> pendingData;
    std::size_t pendingAt = 0;
    bool putStarted = false;
};

// The engine's name for SQLSTATE-less codes, and the texts of a failure.
void addDiagnostic(Handle* h, const std::string& state, SQLINTEGER native, const std::string& message);
// The diagnostic of an sqlca that the node sent: its state (completed by
// sqlofica), the SQL code and the message of "kvtsql.mo".
void addSqlca(Handle* h, const sqlca& ca);
// SQL_SUCCESS, SQL_SUCCESS_WITH_INFO (a warning), SQL_NO_DATA (100) or
// SQL_ERROR, with the diagnostic.
SQLRETURN resultOf(Handle* h, const sqlca& ca);
SQLRETURN failWith(Handle* h, const char* state, const std::string& message, SQLINTEGER native = 0);

// One exchange on the connection's channel: the request of `kind` and its
// answer of that kind (at most a frame). A FORCED frame or a closed channel
// ends the connection (08S01, -1224); false then, with the diagnostic.
bool exchange(Connection* c, Handle* h, uint32_t kind, const std::vector<uint8_t>& request,
              std::vector<uint8_t>& answer);
// Sends INTERRUPT on the connection (no answer).
void interrupt(Connection* c);

// The copy of text into an application buffer of `size` bytes with the
// truncation rules: zero-terminated, 01004 and the whole length otherwise.
SQLRETURN putText(Handle* h, const std::string& text, SQLPOINTER buffer, SQLLEN size, SQLLEN* length);
SQLRETURN putText16(Handle* h, const std::string& text, SQLPOINTER buffer, SQLSMALLINT size, SQLSMALLINT* length);
std::string textOf(const SQLCHAR* text, SQLINTEGER length);

// Prepares and runs a statement text (SQLExecDirect's work, for the
// driver's own calls: an entry point called by name from inside the driver
// would reach the driver manager's).
SQLRETURN execDirect(SQLHSTMT handle, const std::string& text);
// Closes the statement's cursor here and in the node.
void closeCursor(Statement* s);
void freeStatement(Statement* s);

}  // namespace kvtodbc
