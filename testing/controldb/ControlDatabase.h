// Test support: a fresh control database for one test, on the back end that
// the environment chooses, cleaned up afterwards.
//
//   ZQ_TEST_DB=sqlite      (the default) an SQLite control file in a
//                          temporary folder, attached under the prefix
//   ZQ_TEST_DB=postgresql  a fresh schema in the database that scripts/pg
//                          names in ZQ_PG_HOST, ZQ_PG_PORT, ZQ_PG_DATABASE,
//                          ZQ_PG_USER and ZQ_PG_PASSWORD
//
// The data source of each database goes to the tests' ODBC folder
// (TestDataSources.h, whose back end, folder and entries this builds on).
//
// Tests connect with dataSource(), userId() and password(), then call
// ZQOdbcConnect::openSchema(prefix()) (ZQConfiguration::init does that).
// Free the ODBC environment (ZQOdbc::free) before the database goes away.
#pragma once

#include <string>

#include "TestDataSources.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQOdbcConnect;

namespace zqtest {

class ControlDatabase {
public:
    // Where an SQLite control file lies: named by the data source
    // (ControlFile), or in the schema folder of an engine store database
    // (KvtSchemaFolder, "<folder>/RZT.db", the main database "<folder>/main.db"),
    // as the services under scripts/run use it. PostgreSQL has no file: both are the same there.
    enum class Layout { ControlFile, SchemaFolder };

    // On the back end that ZQ_TEST_DB chooses. Throws std::runtime_error when
    // the back end cannot be set up.
    explicit ControlDatabase(Layout layout = Layout::ControlFile);
    // On the back end given, whatever ZQ_TEST_DB says: a test may hold an
    // SQLite and a PostgreSQL database at once (PostgreSQL needs the server
    // of scripts/pg all the same).
    explicit ControlDatabase(Backend backend, Layout layout = Layout::ControlFile);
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
    std::string folder_;  // SQLite: the schema folder that holds it, if any
};

}  // namespace zqtest
