#include "storecatalogs.h"

#include "kvtcli.h"
#include "kvtsqlcli.h"

namespace kvt::app {

namespace {

// A CLI connection to a data source, as its store user.
class CliConnection {
public:
    CliConnection() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~CliConnection() {
        if (m_connected) SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    CliConnection(const CliConnection&) = delete;
    CliConnection& operator=(const CliConnection&) = delete;

    Outcome connect(const std::string& dataSource) {
        const SQLRETURN rc = SQLConnect(m_dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dataSource.c_str())),
                                        SQL_NTS, nullptr, 0, nullptr, 0);
        m_connected = SQL_SUCCEEDED(rc);
        if (m_connected) return Outcome();
        sqlca ca;
        kvtcliGetSqlca(SQL_NULL_HENV, m_dbc, SQL_NULL_HSTMT, &ca);
        return Outcome(ca.sqlcode < 0 ? ca.sqlcode : -901, {dataSource});
    }
    SQLHDBC dbc() const { return m_dbc; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

}  // namespace

Outcome createCatalog(const std::string& alias, const SeedTableSpaces& tableSpaces) {
    CliConnection connection;
    if (Outcome outcome = connection.connect(alias); outcome.failed()) return outcome;
    const char* statements[3];
    for (size_t i = 0; i < tableSpaces.size(); ++i) statements[i] = tableSpaces[i].c_str();
    sqlca ca;
    if (kvtcliCreateStoreCatalog(connection.dbc(), statements, 3, &ca) < 0) return Outcome::of(ca);
    return Outcome();
}

}  // namespace kvt::app
