// Test support: a fresh control database for one test, on the back end that
// the environment chooses, cleaned up afterwards.
//
//   ZQ_TEST_DB=sqlite      (the default) an SQLite control file in a
//                          temporary folder, attached under the prefix
//   ZQ_TEST_DB=postgresql  a fresh schema in the database that scripts/pg
//                          names in ZQ_PG_HOST, ZQ_PG_PORT, ZQ_PG_DATABASE,
//                          ZQ_PG_USER and ZQ_PG_PASSWORD
//
// The ODBC entries go to a temporary folder of the process (odbcinst.ini with
// both drivers, odbc.ini with one data source per database), which
// ODBCSYSINI and ODBCINI point at; the system's files are never read or
// written. The folder is removed when the process ends.
//
// Tests connect with dataSource(), userId() and password(), then call
// ZQOdbcConnect::openSchema(prefix()) (ZQConfiguration::init does that).
// Free the ODBC environment (ZQOdbc::free) before the database goes away.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQOdbcConnect;

namespace zqtest {

enum class Backend { SQLite, PostgreSQL };

// The back end that ZQ_TEST_DB chooses.
Backend testBackend();
const char* backendName(Backend backend);

// The process's ODBC folder, made (and ODBCSYSINI/ODBCINI set) on first use.
// unixODBC reads these variables once, at the process's first ODBC call: a
// test that calls ODBC before it makes a ControlDatabase calls this first.
const std::string& odbcFolder();
// Adds a data source entry to the folder's odbc.ini.
void addDataSource(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& entries);
// The driver names in the folder's odbcinst.ini.
inline constexpr const char* kSqliteDriver = "ZQ SQLite3";
inline constexpr const char* kPostgresDriver = "ZQ PostgreSQL";

class ControlDatabase {
public:
    // Throws std::runtime_error when the back end cannot be set up.
    ControlDatabase();
    ~ControlDatabase();
    ControlDatabase(const ControlDatabase&) = delete;
    ControlDatabase& operator=(const ControlDatabase&) = delete;

    Backend backend() const { return backend_; }
    const ZQSTRING& dataSource() const { return dataSource_; }
    const ZQSTRING& userId() const { return userId_; }
    const ZQSTRING& password() const { return password_; }
    // The schema prefix of this database, unique in the process and on the server.
    const ZQSTRING& prefix() const { return prefix_; }
    // SQLite: the control file attached under the prefix; empty on PostgreSQL.
    const std::string& file() const { return file_; }

    // Connects the connection to this database and opens the prefix.
    ZQRC connect(ZQOdbcConnect& connection) const;

private:
    Backend backend_;
    ZQSTRING dataSource_, userId_, password_, prefix_;
    std::string file_;  // SQLite: the control file
};

}  // namespace zqtest
