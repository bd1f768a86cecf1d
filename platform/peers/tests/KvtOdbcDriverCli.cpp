// The product's CLI (libkvtcli.so) on a page-store data source: it reaches
// the driver through unixODBC as any other, and its normaliser hands the
// engine's SQL codes on as they are.
#include "KvtOdbcDriverCli.h"

#include "kvtsqlcli.h"

namespace kvtodbctest {

CliOutcome cliRun(const std::string& dataSource, const std::string& sql) {
    CliOutcome out;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    out.connected = SQL_SUCCEEDED(
        SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dataSource.c_str())), SQL_NTS, nullptr, 0, nullptr, 0));
    if (out.connected) {
        SQLCHAR id[16] = {};
        SQLGetInfo(dbc, KVTCLI_INFO_PRODUCT_ID, id, sizeof id, nullptr);
        out.productId = reinterpret_cast<char*>(id);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        out.rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLCHAR state[6] = {}, text[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(out.rc) && SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof text, &length))) {
            out.state = reinterpret_cast<char*>(state);
            out.native = native;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

}  // namespace kvtodbctest
