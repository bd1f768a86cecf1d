/*
 * Gives a test its own ODBC session on a data source registered just for it: a SQLite file, or a
 * schema on the PostgreSQL server. The constructor registers the source, creates the schema where
 * there is one, then takes environment, connection and statement handles in that order and returns
 * at the first failure. The statement comes last, so connected() need only look at that handle.
 * The destructor works backwards and removes the schema or the file only after it has
 * disconnected.
 */
#include "CliSession.h"

#include <unistd.h>

#include <atomic>

#include "TestDataSources.h"
#include "kvtsqlcli.h"

namespace mgmtprovtest {

namespace {
// Tells the sessions of one process apart; the process id in the names does so between processes.
std::atomic<int> g_sources{0};
SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }
}  // namespace

const int16_t CliSession::kHandleConnection = SQL_HANDLE_DBC;
const int16_t CliSession::kHandleStatement = SQL_HANDLE_STMT;
const int16_t CliSession::kError = SQL_ERROR;
const int16_t CliSession::kSuccessWithInfo = SQL_SUCCESS_WITH_INFO;
const int16_t CliSession::kNoData = SQL_NO_DATA;

CliSession::CliSession() {
    const std::string name = "MGMTPROV" + std::to_string(getpid()) + "_" + std::to_string(++g_sources);
    zqtest::DataSourceEntries entries;
    if (zqtest::testBackend() == zqtest::Backend::SQLite) {
        file_ = zqtest::odbcFolder() + "/" + name + ".db";
        entries = {{"Driver", zqtest::kSqliteDriver}, {"Database", file_}, {"Timeout", "10000"}};
        user_ = "kvtuser";  // the driver ignores the log-on
        password_ = "kvt-pw";
    } else {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        user_ = server.user;
        password_ = server.password;
        schema_ = "mgmtprov_" + std::to_string(getpid()) + "_" + std::to_string(g_sources.load());
        entries = zqtest::postgresEntries(server);
        // PostgreSQL accepts a search_path naming a schema that does not exist yet, so the CREATE
        // SCHEMA below can go through this same source.
        entries.emplace_back("KvtSessionSql", "SET search_path TO " + schema_);
    }
    dataSource_ = name;
    zqtest::addDataSource(name, entries);
    if (!schema_.empty()) zqtest::runStatements(name, user_, password_, {"CREATE SCHEMA " + schema_});
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_) != SQL_SUCCESS) return;
    if (SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_) != SQL_SUCCESS) return;
    // Returning here leaves statement_ null; the destructor still frees the handles taken so far.
    if (!SQL_SUCCEEDED(SQLConnect(connection_, chars(name), SQL_NTS, chars(user_), SQL_NTS, chars(password_), SQL_NTS)))
        return;
    (void)SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_);
}

CliSession::~CliSession() {
    if (statement_) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    if (connection_) {
        // ODBC refuses to free a connection handle that is still connected.
        SQLDisconnect(connection_);
        SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    }
    if (environment_) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    if (!schema_.empty()) zqtest::runStatements(dataSource_, user_, password_, {"DROP SCHEMA " + schema_ + " CASCADE"});
    if (!file_.empty()) unlink(file_.c_str());
}

int16_t CliSession::execDirect(const std::string& sql) { return SQLExecDirect(statement_, chars(sql), SQL_NTS); }
int16_t CliSession::prepare(const std::string& sql) { return SQLPrepare(statement_, chars(sql), SQL_NTS); }
int16_t CliSession::execute() { return SQLExecute(statement_); }
int16_t CliSession::allocateStatement(void** statement) { return SQLAllocHandle(SQL_HANDLE_STMT, connection_, statement); }

}  // namespace mgmtprovtest
