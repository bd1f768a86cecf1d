/*
 * Runs one catalog query over a plain ODBC connection and counts the objects its rows name. The
 * factories register a data source named after the process, and the constructor connects to it;
 * the query runs anew with each count. Counting relies on the order of the rows: those of one
 * object must be adjacent, and the first two columns must be its name and schema. A failing ODBC
 * call ends the process, so callers get a count or nothing.
 */
#include "mgmtprovenumjoin.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TestDataSources.h"

namespace enumbench {

namespace {

// TABNAME and TABSCHEMA must stay first, as tables() builds its key from columns 0 and 1. There
// are 20 columns, as many as it has buffers for.
const char* kColumns =
    "T.TABNAME, T.TABSCHEMA, T.TYPE, T.STATUS, T.COLCOUNT, T.TBSPACE, T.INDEX_TBSPACE, T.LONG_TBSPACE, T.KEYCOLUMNS, "
    "T.KEYUNIQUE, T.CHECKCOUNT, T.DATACAPTURE, T.PARTITION_MODE, T.LOG_ATTRIBUTE, T.PCTFREE, T.APPEND_MODE, "
    "T.REFRESH, T.VOLATILE, T.REMARKS, C.COLNAME";

// The ORDER BY keeps the rows of one table together, without which tables() would count it more
// than once.
std::string selectOn(const std::string& tables, const std::string& columns) {
    return std::string("SELECT ") + kColumns + " FROM " + tables + " T JOIN " + columns +
           " C ON C.TABSCHEMA = T.TABSCHEMA AND C.TABNAME = T.TABNAME WHERE T.TYPE IN ('H','S','T','U') ORDER BY "
           "T.TABNAME, T.TABSCHEMA";
}

// A success with information also passes, such as a text cut to fit its buffer.
void check(SQLRETURN rc, const char* what) {
    if (!SQL_SUCCEEDED(rc)) {
        std::fprintf(stderr, "join baseline: %s failed (%d)\n", what, int(rc));
        std::abort();
    }
}

}  // namespace

Join Join::sqlite(const std::string& catalogFile) { return sqliteSelect(catalogFile, selectOn("TABLES", "COLUMNS")); }

Join Join::postgres(const std::string& database) {
    return postgresSelect(database, selectOn("syscat.tables", "syscat.columns"));
}

Join Join::sqliteSelect(const std::string& catalogFile, const std::string& select) {
    const std::string name = "ENUMJOIN" + std::to_string(getpid());
    zqtest::addDataSource(name, {{"Driver", zqtest::kSqliteDriver}, {"Database", catalogFile}, {"Timeout", "10000"}});
    return Join(name, select);
}

Join Join::postgresSelect(const std::string& database, const std::string& select) {
    const std::string name = "ENUMJOINPG" + std::to_string(getpid());
    zqtest::DataSourceEntries entries = zqtest::postgresEntries(zqtest::postgresServer());
    // Only the database is replaced; server and login entries stay as they are.
    for (auto& [key, value] : entries)
        if (key == "Database") value = database;
    zqtest::addDataSource(name, entries);
    return Join(name, select);
}

Join::Join(const std::string& dataSource, std::string select) : select_(std::move(select)) {
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_), "SQLAllocHandle(ENV)");
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    check(SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          "SQLSetEnvAttr");
    check(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_), "SQLAllocHandle(DBC)");
    std::string user, password;
    // The prefix picks out PostgreSQL: ENUMJOINPG77 matches, while ENUMJOIN77 does not and
    // connects with empty credentials.
    if (dataSource.rfind("ENUMJOINPG", 0) == 0) {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        user = server.user;
        password = server.password;
    }
    check(SQLConnect(connection_, (SQLCHAR*)dataSource.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                     (SQLCHAR*)password.c_str(), SQL_NTS),
          "SQLConnect");
}

Join::Join(Join&& other) noexcept
    : environment_(other.environment_), connection_(other.connection_), select_(std::move(other.select_)) {
    // The moved-from object must not free the handles that now belong to this one.
    other.environment_ = other.connection_ = nullptr;
}

// ODBC wants this order: disconnect, free the connection, then its environment.
Join::~Join() {
    if (connection_) {
        SQLDisconnect(connection_);
        SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    }
    if (environment_) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

long Join::tables() {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement), "SQLAllocHandle(STMT)");
    check(SQLExecDirect(statement, (SQLCHAR*)select_.c_str(), SQL_NTS), "SQLExecDirect");
    // The columns (at most 20) bound as the provider binds its row.
    char texts[20][260] = {};
    SQLLEN indicators[20] = {};
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(statement, &count), "SQLNumResultCols");
    // Further columns of a caller's own select are still fetched as part of the row, but not
    // copied out.
    for (SQLUSMALLINT i = 0; i < SQLUSMALLINT(count < 20 ? count : 20); ++i)
        check(SQLBindCol(statement, SQLUSMALLINT(i + 1), SQL_C_CHAR, texts[i], sizeof texts[i], &indicators[i]),
              "SQLBindCol");
    long tables = 0;
    std::string last;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA) break;
        check(rc, "SQLFetch");
        const std::string key = std::string(texts[1]) + "." + texts[0];
        // Ten rows of ADM.T0 followed by ten of ADM.T1 give 2. The first row always counts, since
        // a key holds at least the full stop and so differs from the empty start value.
        if (key != last) ++tables;
        last = key;
    }
    // Also drops the bindings to the local buffers before they go out of scope.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return tables;
}

}  // namespace enumbench
