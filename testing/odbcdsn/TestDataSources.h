// Test support without basert: the ODBC data sources of tests and
// benchmarks, on the back end that the environment chooses.
//
//   ZQ_TEST_DB=sqlite      (the default) SQLite databases in files
//   ZQ_TEST_DB=postgresql  the server that scripts/pg names in ZQ_PG_HOST,
//                          ZQ_PG_PORT, ZQ_PG_DATABASE, ZQ_PG_USER and
//                          ZQ_PG_PASSWORD
//
// The ODBC entries go to a temporary folder of the process (odbcinst.ini with
// the drivers, odbc.ini with the data sources the tests add), which
// ODBCSYSINI and ODBCINI point at; the system's files are never read or
// written. The folder is removed when the process ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zqtest {

enum class Backend { SQLite, PostgreSQL };

// The back end that ZQ_TEST_DB chooses; throws std::runtime_error for
// another value.
Backend testBackend();
const char* backendName(Backend backend);

// The process's ODBC folder, made (and ODBCSYSINI/ODBCINI set) on first use.
// unixODBC reads these variables once, at the process's first ODBC call: a
// test that calls ODBC before it adds a data source calls this first.
const std::string& odbcFolder();

// The attributes of a data source, in the order they are written.
using DataSourceEntries = std::vector<std::pair<std::string, std::string>>;
// Adds a data source entry to the folder's odbc.ini.
void addDataSource(const std::string& name, const DataSourceEntries& entries);
// Removes a data source entry from it (a test that writes an entry again).
void removeDataSource(const std::string& name);
// The driver names in the folder's odbcinst.ini.
inline constexpr const char* kSqliteDriver = "ZQ SQLite3";
inline constexpr const char* kPostgresDriver = "ZQ PostgreSQL";
// The product's ODBC driver entry, over the SQLite3 driver, with the setup
// library that SQLConfigDataSource loads (platform/kvt/odbcdrv).
inline constexpr const char* kKvtOdbcDriver = "JQZ KVT ODBC DRIVER";

// The PostgreSQL server and log-on that scripts/pg made; throws
// std::runtime_error when a variable is unset.
struct PostgresServer {
    std::string host, port, database, user, password;
};
PostgresServer postgresServer();
// The entries of a data source on that server: driver, address, database,
// and a protocol under which a failed statement rolls back only itself.
DataSourceEntries postgresEntries(const PostgresServer& server);

// Runs statements on a connection of its own, outside the code under test
// (set-up and clean-up); a statement that fails is passed over.
void runStatements(const std::string& dataSource, const std::string& user, const std::string& password,
                   const std::vector<std::string>& statements);

}  // namespace zqtest
