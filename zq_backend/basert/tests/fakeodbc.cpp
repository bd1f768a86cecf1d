// A minimal ODBC driver for tests of the connect outcomes that real drivers
// do not produce on demand. unixODBC loads it by path (Driver=<this file>).
// What SQLConnect answers depends on the data source name:
//
//   FAKEINFO...    success with information, one warning "01000"
//   FAKESILENT...  failure without any diagnostic
//   FAKEECHO...    failure "28000" whose text tells the user id it received
//                  and the length of the password (never the password)
//   FAKECOMMIT...  success; the connection's first commit fails, later ones
//                  succeed
//   anything else  success
//
// A connection reports the DBMS name "FakeDB"; statements do nothing: every
// one changes one row, and a query has no row.
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>

namespace {

struct Handle {
    SQLSMALLINT type;
    std::string state;    // pending diagnostic, empty for none
    std::string message;
    bool failCommit = false;  // the next commit fails
};

std::string text(SQLCHAR* s, SQLSMALLINT length) {
    if (!s) return std::string();
    return length == SQL_NTS ? std::string(reinterpret_cast<char*>(s))
                             : std::string(reinterpret_cast<char*>(s), length);
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

void copyOut(const std::string& s, SQLCHAR* out, SQLSMALLINT size, SQLSMALLINT* length) {
    if (length) *length = static_cast<SQLSMALLINT>(s.size());
    if (out && size > 0) {
        const std::size_t n = std::min<std::size_t>(s.size(), size - 1);
        std::memcpy(out, s.data(), n);
        out[n] = 0;
    }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out) {
    *out = new Handle{type, {}, {}};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE handle) {
    delete static_cast<Handle*>(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                             SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) {
    Handle* h = static_cast<Handle*>(hdbc);
    const std::string name = text(dsn, dsnLength);
    if (startsWith(name, "FAKEINFO")) {
        h->state = "01000";
        h->message = "fake warning";
        return SQL_SUCCESS_WITH_INFO;
    }
    if (startsWith(name, "FAKESILENT")) return SQL_ERROR;
    if (startsWith(name, "FAKEECHO")) {
        // The driver manager passes the password on; only its length is told.
        h->state = "28000";
        h->message = "user=[" + text(uid, uidLength) +
                     "] password-length=" + std::to_string(text(pwd, pwdLength).size());
        return SQL_ERROR;
    }
    h->failCommit = startsWith(name, "FAKECOMMIT");
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size,
                                SQLSMALLINT* length) {
    Handle* h = static_cast<Handle*>(handle);
    if (number != 1 || h->state.empty()) return SQL_NO_DATA;
    copyOut(h->state, state, 6, nullptr);
    if (native) *native = 0;
    copyOut(h->message, message, size, length);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                             SQLSMALLINT* length) {
    const char* answer = type == SQL_DBMS_NAME ? "FakeDB" : type == SQL_DBMS_VER ? "01.00" : "";
    copyOut(answer, static_cast<SQLCHAR*>(value), size, length);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT, SQLCHAR*, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLPrepare(SQLHSTMT, SQLCHAR*, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLExecute(SQLHSTMT) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLFetch(SQLHSTMT) { return SQL_NO_DATA; }
SQLRETURN SQL_API SQLRowCount(SQLHSTMT, SQLLEN* count) {
    *count = 1;
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT* count) {
    *count = 0;
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT,
                                   SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLBindCol(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT completion) {
    Handle* h = static_cast<Handle*>(handle);
    if (completion != SQL_COMMIT || !h->failCommit) return SQL_SUCCESS;
    h->failCommit = false;
    return SQL_ERROR;
}

}  // extern "C"
