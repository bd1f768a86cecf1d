// Connection tests and password change through libkvtcli.so, and the tests
// of interfaces this platform does not have.
#include <cstring>
#include <string>

#include "cfgcodes.h"
#include "cfgtests.h"
#include "kvtexport.h"
#include "sqle.h"
#include "kvtsqlcli.h"
#include "status.h"

namespace kvt::cfg {

namespace {

// Overwrites a secret so that no copy of it stays in memory.
void wipe(void* data, size_t size) { explicit_bzero(data, size); }

// The connect string of a test, wiped when it goes.
class ConnectText {
public:
    ConnectText(const char* dsn, const char* user, const char* password) {
        m_ok = kvtcliBuildConnectString(dsn, user, password, m_text, sizeof m_text) == SQL_SUCCESS;
    }
    ~ConnectText() { wipe(m_text, sizeof m_text); }
    ConnectText(const ConnectText&) = delete;
    ConnectText& operator=(const ConnectText&) = delete;
    bool ok() const { return m_ok; }
    SQLCHAR* text() { return reinterpret_cast<SQLCHAR*>(m_text); }

private:
    char m_text[1024];
    bool m_ok;
};

// The first diagnostic of the handle: its message and SQLSTATE.
void diagnosticOf(SQLSMALLINT type, SQLHANDLE handle, std::string& message, std::string& state) {
    SQLCHAR sqlstate[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, sqlstate, &native, text, sizeof text, &length))) return;
    message = reinterpret_cast<char*>(text);
    state = reinterpret_cast<char*>(sqlstate);
}

// The sqlca of a failed call, answered as the call's result (its SQL code,
// -1 when the driver set none).
int32_t failureOf(sqlca* ca, SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
    sqlca local{};
    sqlca* into = ca ? ca : &local;
    kvtcliGetSqlca(env, dbc, stmt, into);
    return into->sqlcode ? into->sqlcode : -1;
}

std::string quoted(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote) out += quote;
        out += c;
    }
    return out + quote;
}

// A secret statement text, wiped when it goes.
struct SecretStatement {
    std::string text;
    ~SecretStatement() { wipe(text.data(), text.size()); }
};

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT cfgCLItest::cfgCLItest(const cfgCLItest& other) : cfgAllocated<cfgCLItest>() { *this = other; }

KVT_EXPORT cfgCLItest& cfgCLItest::operator=(const cfgCLItest& other) {
    if (this == &other) return *this;
    std::memcpy(dbAlias, other.dbAlias, sizeof dbAlias);
    std::memcpy(userID, other.userID, sizeof userID);
    std::memcpy(userPW, other.userPW, sizeof userPW);
    std::memcpy(newPW, other.newPW, sizeof newPW);
    bindListOption = other.bindListOption;
    nodeNumber = other.nodeNumber;
    msgString = other.msgString;
    msgExpln = other.msgExpln;
    return *this;
}

KVT_EXPORT cfgCLItest::~cfgCLItest() {
    Disconnect(nullptr);
    wipe(userPW, sizeof userPW);
    wipe(newPW, sizeof newPW);
}

KVT_EXPORT int cfgCLItest::Connect(sqlca* ca) {
    Disconnect(nullptr);
    succeed(ca);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return sqlFailure(ca, kNoMemory);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return sqlFailure(ca, kNoMemory);
    }
    ConnectText text(dbAlias, userID, userPW);
    const SQLRETURN rc = text.ok() ? SQLDriverConnect(dbc, nullptr, text.text(), SQL_NTS, nullptr, 0, nullptr,
                                                      SQL_DRIVER_NOPROMPT)
                                   : SQL_ERROR;
    if (!SQL_SUCCEEDED(rc)) {
        const int32_t code = text.ok() ? failureOf(ca, env, dbc, nullptr) : badParameter(ca, "dbAlias");
        std::string message, state;
        diagnosticOf(SQL_HANDLE_DBC, dbc, message, state);
        setmsgString(message.c_str());
        setmsgExpln(state.empty() ? "" : ("SQLSTATE " + state).c_str());
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return code;
    }
    m_env = env;
    m_dbc = dbc;
    connection = 1;
    if (!*newPW) return 0;
    // The password change, on the connection just made.
    char dbms[64] = {};
    SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, nullptr);
    if (std::strstr(dbms, "PostgreSQL") == nullptr) return sqlFailure(ca, CFG_RC_NOT_SUPPORTED, {"password change"});
    SecretStatement statement;
    statement.text = std::string("ALTER ROLE ") + (*userID ? quoted(userID, '"') : std::string("CURRENT_USER")) +
                     " PASSWORD " + quoted(newPW, '\'');
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return failureOf(ca, env, dbc, nullptr);
    const SQLRETURN changed =
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(statement.text.data()), static_cast<SQLINTEGER>(statement.text.size()));
    const int32_t result = SQL_SUCCEEDED(changed) ? 0 : failureOf(ca, env, dbc, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (result == 0) SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    return result;
}

KVT_EXPORT int cfgCLItest::Disconnect(sqlca* ca) {
    succeed(ca);
    if (!m_dbc) {
        connection = 0;
        return 0;
    }
    auto* dbc = static_cast<SQLHDBC>(m_dbc);
    auto* env = static_cast<SQLHENV>(m_env);
    const SQLRETURN rc = SQLDisconnect(dbc);
    const int32_t result = SQL_SUCCEEDED(rc) ? 0 : failureOf(ca, env, dbc, nullptr);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    m_dbc = m_env = nullptr;
    connection = 0;
    return result;
}

KVT_EXPORT cfgbODBC::~cfgbODBC() { wipe(userPW, sizeof userPW); }

KVT_EXPORT int cfgbODBC::doTestConnect(sqlca* ca) {
    cfgCLItest test;
    test.setdbAlias(dsn);
    test.setuserID(userID);
    test.setuserPW(userPW);
    const int rc = test.Connect(ca);
    cfgSetText(msgText, sizeof msgText, rc == 0 ? "" : test.msgString.text());
    if (rc == 0) {
        sqlca scratch{};
        test.Disconnect(&scratch);
    }
    return rc;
}

KVT_EXPORT int cfgbADO::doTestConnect(sqlca* ca) { return sqlFailure(ca, CFG_RC_NOT_AVAILABLE, {"ADO"}); }

KVT_EXPORT int cfgbOLEDB::doTestConnect(sqlca* ca) { return sqlFailure(ca, CFG_RC_NOT_AVAILABLE, {"OLE DB"}); }

KVT_EXPORT int cfgLDAP::setBindDN(const char*) { return SQLE_RC_LDAP_NOT_ENABLED; }

KVT_EXPORT int cfgLDAP::setPassword(const char*) { return SQLE_RC_LDAP_NOT_ENABLED; }

namespace {

int refuseLdap(sqlca* ca) { return sqlFailure(ca, SQLE_RC_LDAP_NOT_ENABLED); }

}  // namespace

KVT_EXPORT int cfgbLDAP::node_register(sqlca* ca) { return refuseLdap(ca); }
KVT_EXPORT int cfgbLDAP::node_update(sqlca* ca) { return refuseLdap(ca); }
KVT_EXPORT int cfgbLDAP::node_deregister(sqlca* ca) { return refuseLdap(ca); }
KVT_EXPORT int cfgbLDAP::db_register(sqlca* ca) { return refuseLdap(ca); }
KVT_EXPORT int cfgbLDAP::db_deregister(sqlca* ca) { return refuseLdap(ca); }
