/*
 * Builds the database, data sources and ODBC handles a CLI test works with, and takes them down
 * again. A CliDatabase draws its names from one process-wide counter, registers a data source and,
 * on PostgreSQL, creates its schema through that same data source. A Connection then logs on with
 * the user and password kept there and collects its statement handles until disconnect frees them.
 * A Connection with an open unit of work must end before its CliDatabase, since its locks would
 * hold up the drop of the schema.
 */
#include "clitesting.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "kvtfault.h"

namespace kvtclitest {

namespace {

std::atomic<int> g_dataSources{0};

// The count goes up before it is used, so the first name is KVTCLI1. Names are unique within the
// process only.
std::string uniqueName(const std::string& stem) { return stem + std::to_string(++g_dataSources); }

}  // namespace

// The result points into the string's own buffer, so it holds only while the string lives
// unchanged.
SQLCHAR* sqlChars(const std::string& text) { return sqlChars(text.c_str()); }
// ODBC's calls take text as non-const SQLCHAR* even where they only read it, hence the const_cast.
SQLCHAR* sqlChars(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

CliDatabase::CliDatabase(const zqtest::DataSourceEntries& extra) : backend_(zqtest::testBackend()) {
    const std::string name = uniqueName("KVTCLI");
    if (backend_ == zqtest::Backend::SQLite) {
        file_ = zqtest::odbcFolder() + "/" + name + ".db";
        // The driver ignores the log-on; the tests pass one as on every back end.
        user_ = "kvtuser";
        password_ = "kvt-s3cret";
    } else {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        user_ = server.user;
        password_ = server.password;
        // substr(6) drops "KVTCLI" and leaves the count: KVTCLI1 in process 4711 gives
        // kvtcli_4711_1. The process id keeps test processes that share one server apart.
        schema_ = "kvtcli_" + std::to_string(getpid()) + "_" + name.substr(6);
    }
    // Comes after file_ and schema_ are set, because entries() writes them into the data source,
    // and before run(), which connects through dataSource_.
    dataSource_ = addDataSource(extra);
    // run() first sets search_path to a schema that does not exist yet; PostgreSQL accepts that,
    // and CREATE SCHEMA then makes it.
    if (backend_ == zqtest::Backend::PostgreSQL) run({"CREATE SCHEMA " + schema_});
}

CliDatabase::~CliDatabase() {
    if (backend_ == zqtest::Backend::SQLite) {
        // The overload with an error code does not throw, which would end the process from a
        // destructor. A file that was never created counts as no error.
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
        return;
    }
    // A connection that still holds locks on the schema makes the drop fail after ten seconds
    // rather than hang the test run.
    run({"SET lock_timeout = '10s'", "DROP SCHEMA " + schema_ + " CASCADE"});
}

zqtest::DataSourceEntries CliDatabase::entries(const zqtest::DataSourceEntries& extra) const {
    zqtest::DataSourceEntries all;
    if (backend_ == zqtest::Backend::SQLite) {
        all = {{"Driver", zqtest::kSqliteDriver}, {"Database", file_}, {"Timeout", "10000"}};
    } else {
        all = zqtest::postgresEntries(zqtest::postgresServer());
        all.emplace_back("KvtSessionSql", "SET search_path TO " + schema_);
    }
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

std::string CliDatabase::addDataSource(const zqtest::DataSourceEntries& extra) const {
    const std::string name = uniqueName("KVTCLI");
    zqtest::addDataSource(name, entries(extra));
    return name;
}

void CliDatabase::run(const std::vector<std::string>& statements) const {
    std::vector<std::string> all;
    // Set here as well, so that the statements reach the schema whatever session statements the
    // data source carries.
    if (backend_ == zqtest::Backend::PostgreSQL) all.push_back("SET search_path TO " + schema_);
    all.insert(all.end(), statements.begin(), statements.end());
    zqtest::runStatements(dataSource_, user_, password_, all);
}

Connection::Connection() {
    zqtest::odbcFolder();  // before the first ODBC call: unixODBC reads its folder variables once
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_SUCCESS);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_SUCCESS);
}

Connection::~Connection() {
    // A unit of work left open would refuse the disconnect and keep its locks.
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    disconnect();
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

SQLRETURN Connection::connect(const CliDatabase& db, const std::string& dataSource) {
    // Both choices are existing strings, so the reference binds without a copy and sqlChars(name)
    // stays valid through SQLConnect.
    const std::string& name = dataSource.empty() ? db.dataSource() : dataSource;
    return SQLConnect(dbc_, sqlChars(name), SQL_NTS, sqlChars(db.user()), SQL_NTS, sqlChars(db.password()), SQL_NTS);
}

SQLRETURN Connection::disconnect() {
    // Handles that statement() gave out are invalid from here on; clearing the list keeps a second
    // disconnect, such as the destructor's, from freeing them twice.
    for (SQLHSTMT stmt : statements_) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    statements_.clear();
    return SQLDisconnect(dbc_);
}

SQLHSTMT Connection::statement() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt), SQL_SUCCESS);
    statements_.push_back(stmt);
    return stmt;
}

// The handle is not handed back: it stays allocated until disconnect, and the caller gets only the
// return code.
SQLRETURN Connection::exec(const std::string& sql) { return SQLExecDirect(statement(), sqlChars(sql), SQL_NTS); }

// A null value and a missing row both give "". The buffer holds 255 bytes and a terminator; longer
// text comes back cut, as SQL_SUCCESS_WITH_INFO also passes the check.
std::string Connection::single(const std::string& sql) {
    SQLHSTMT stmt = statement();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, sqlChars(sql), SQL_NTS))) << sql;
    if (SQLFetch(stmt) != SQL_SUCCESS) return "";
    char value[256] = {};
    SQLLEN length = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &length)));
    SQLCloseCursor(stmt);
    return length == SQL_NULL_DATA ? "" : value;
}

void CliTest::TearDown() {
    kvtcliSetLocalDataSource(nullptr);
    kvtcliRecordStatements(0);
    kvtcliResetRecordedStatements();
    kvtFaultReset();
}

Record diagnostic(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number) {
    // Five characters of SQLSTATE and the terminator.
    SQLCHAR state[6] = {};
    SQLCHAR message[1025] = {};
    Record record;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, number, state, &record.native, message, sizeof message, &length))) {
        record.sqlstate = reinterpret_cast<const char*>(state);
        record.message = reinterpret_cast<const char*>(message);
    }
    return record;
}

}  // namespace kvtclitest
