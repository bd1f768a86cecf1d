// ZQOdbcCursor: one ODBC statement on a ZQOdbcConnect. Prepare a statement
// with parameter markers, bind parameters and result columns, execute, fetch
// row by row (or by row sets), free. Preparing the same text again only
// reopens the statement for another execution with the current parameter
// values; preparing another text prepares that text. Failures are ZQRC records
// in domain ODBC, codes 2001-2019, whose secondary code is the engine's SQL
// code (see sqlerrors.h). A cursor is used by one thread at a time.
//
// Statements come from the connection's cache (StatementCache.h): a prepare
// takes an idle statement of the same text when the connection has one, and
// free (or a prepare of another text) gives the statement back instead of
// dropping it. It goes back still bound: a bind that the statement holds
// already is skipped, and at the first execution the bindings of the cursor
// before that this one did not make again are undone (StatementBindings.h).
// What the text is (a plain query, a searched change) comes back with the
// statement, found once when it was prepared. Statements prepared for row
// sets are never shared.
// A connection that disconnects or goes away takes its statements from the
// cursors that still hold one, which are then back at None; a cursor whose
// connection went away has no connection (prepare fails with 2002). To that
// end a cursor is known to the connection of its statements from its first
// statement until the cursor or the connection goes away.
#pragma once

#include <sql.h>

#include <atomic>
#include <cstdint>

#include "StatementBindings.h"
#include "StatementCache.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQOdbcConnect;

class ZQOdbcCursor {
public:
    enum State : unsigned { None = 0, Allocated = 1, Prepared = 2, Open = 3 };

    ZQOdbcCursor() = default;
    ~ZQOdbcCursor();
    ZQOdbcCursor(const ZQOdbcCursor&) = delete;
    ZQOdbcCursor& operator=(const ZQOdbcCursor&) = delete;

    // Success when the connection is set, else 2002.
    ZQRC testConnect() const;
    // "None", "allocated", "prepared", "open"; "???" for anything else.
    ZQSTRING stateChar() const;

    ZQRC prepare(const ZQSTRING& statement);
    // prepare for fetchArray: rowSetSize rows per fetch, bindType as
    // SQL_ATTR_ROW_BIND_TYPE (0 for column-wise binding).
    ZQRC prepareArray(const ZQSTRING& statement, unsigned long rowSetSize,
                      unsigned long bindType);

    // Passed unchanged to SQLBindParameter and SQLBindCol; 2001 before prepare.
    ZQRC bindParameter(unsigned int number, int parameterType, int cType, int sqlType,
                       SQLULEN columnSize, int decimalDigits, void* value, SQLLEN bufferLength,
                       SQLLEN* lengthOrIndicator);
    ZQRC bindCol(unsigned int number, int cType, void* buffer, SQLLEN bufferLength,
                 SQLLEN* lengthOrIndicator);
    // Binds a copy of a terminated 8-bit text (at most size bytes of it) as
    // CHAR input parameter number of that size. The copy lives in a buffer
    // that the statement keeps with its bindings, so the text need not
    // outlive this call, and a statement that comes back from the cache is
    // given the new value without being bound again.
    ZQRC bindCharsCopy(unsigned int number, const char* text, SQLULEN size);

    // Executes the prepared statement. An UPDATE or DELETE that touched no
    // row is no data: execute fails with 2011 (secondary code 100, SQLSTATE
    // "02000"), executeIgnoreNDF succeeds.
    ZQRC execute();
    ZQRC executeIgnoreNDF();

    // 1: a row is in the bound buffers. 2015: a row came with a warning (rc
    // holds the 2015 record). 0 with a failure in rc: execution or fetch
    // failed. At the end of the data: the code rc held, so 0 when the caller
    // passed a success record. A prepared cursor is executed first.
    int fetch(ZQRC& rc);
    // The next row set; rowsFetched receives the number of rows in it.
    int fetchArray(ZQRC& rc, unsigned long rowSetSize, unsigned long& rowsFetched);

    // Gives the statement back to the connection's cache, or drops it; the
    // cursor is back at None.
    ZQRC free();

    // Diagnostics of this cursor's last call, read from its statement or the
    // one given; a null statement reads the connection's diagnostics only.
    ZQRC getRetcode(const ZQSTRING& method, unsigned code, const ZQSTRING& token1,
                    const ZQSTRING& token2) const;
    ZQRC getRetcode(const ZQSTRING& method, unsigned code, void* statement,
                    const ZQSTRING& token1, const ZQSTRING& token2) const;

    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    unsigned state = None;
    ZQOdbcConnect* connection = nullptr;  // set before the first prepare
    SQLRETURN lastReturnCode = SQL_SUCCESS;

    // Statement executions through any cursor of the process.
    static std::atomic<std::uint32_t> executeCount;

private:
    friend class ZQOdbcConnect;

    ZQRC allocate(const char* method, const char* allocMethod, const ZQSTRING& statement);
    // A statement for the text: the cached one, else a new handle.
    ZQRC obtain(const char* method, const char* allocMethod, const ZQSTRING& statement,
                bool rowSets);
    bool ready(const char* method, const char* allocMethod, const ZQSTRING& statement,
               bool rowSets, ZQRC& rc);
    ZQRC prepareText(const char* method, const ZQSTRING& statement, bool rowSets);
    ZQRC run(const char* method, bool ignoreNoData);
    // SQLExecute, counted; opened is the failure to open the connection's
    // transaction first (ZQOdbcConnect::beforeStatement), with SQL_ERROR.
    SQLRETURN executeCounted(ZQRC& opened);
    bool warningIsNoData(ZQRC& rc, int code, const char* method);
    // Whether the statement may serve another cursor: prepared, one row at a time.
    bool reusable() const;
    // free, by a cursor that stays or one going away (leaving: it leaves the
    // connection's record of cursors as it gives its statement back).
    ZQRC letGo(bool leaving);
    // letGo's two ways: the statement back into the connection's cache, or
    // dropped (a failed lock leaves it with the cursor). Both comment a failure.
    ZQRC giveBack(bool leaving);
    ZQRC drop();
    // Back at None without the statement, which the connection took.
    void detach();
    // Known to the connection whose statement it takes.
    void makeKnown();

    // A bind call's outcome: the binding is recorded, or lost when it failed.
    ZQRC bound(const char* method, unsigned code, unsigned number, int kind);

    ZQSTRING prepared_;             // the text the statement handle holds
    StatementBindings bindings_;    // what the statement handle holds bound
    StatementKind kind_;            // what the text is, found when it was prepared
    bool rowSets_ = false;          // prepared by prepareArray
    ZQOdbcConnect* knownTo_ = nullptr;  // the connection that knows this cursor
};
