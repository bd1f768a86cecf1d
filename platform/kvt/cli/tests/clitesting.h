// Test support of the CLI's tests: a fresh database on the back end that
// ZQ_TEST_DB chooses, reached through a data source of its own, and a
// connection to it through the library's calls.
//
// SQLite: a database file in the tests' ODBC folder. PostgreSQL: a schema of
// its own on the server of scripts/pg, which the data source's session
// statement KvtSessionSql enters (tests add their own statements as
// KvtSessionSql2 and on).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDataSources.h"
#include "kvtsqlcli.h"

namespace kvtclitest {

class CliDatabase {
public:
    // `entries` are added to the data source's own (KvtProductId, ...).
    explicit CliDatabase(const zqtest::DataSourceEntries& entries = {});
    ~CliDatabase();
    CliDatabase(const CliDatabase&) = delete;
    CliDatabase& operator=(const CliDatabase&) = delete;

    zqtest::Backend backend() const { return backend_; }
    const std::string& dataSource() const { return dataSource_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& file() const { return file_; }      // SQLite: the database file
    const std::string& schema() const { return schema_; }  // PostgreSQL: the tests' own schema
    // Another data source on the same database, with other entries.
    std::string addDataSource(const zqtest::DataSourceEntries& entries) const;
    // Runs statements outside the library (set-up and clean-up), in the
    // database's schema.
    void run(const std::vector<std::string>& statements) const;

private:
    zqtest::DataSourceEntries entries(const zqtest::DataSourceEntries& extra) const;

    zqtest::Backend backend_;
    std::string dataSource_, user_, password_;
    std::string file_;    // SQLite
    std::string schema_;  // PostgreSQL
};

// An environment and a connection of the library, freed at the end.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLHENV env() const { return env_; }
    SQLHDBC dbc() const { return dbc_; }
    // SQLConnect to the data source with its user and password.
    SQLRETURN connect(const CliDatabase& db, const std::string& dataSource = "");
    // Frees the statements and disconnects (SQLite's driver refuses to
    // disconnect while a statement is prepared).
    SQLRETURN disconnect();
    // A statement handle, freed with the connection.
    SQLHSTMT statement();
    // Runs a statement on a statement handle of its own; its return code.
    SQLRETURN exec(const std::string& sql);
    // The first column of the first row, as text ("" without a row).
    std::string single(const std::string& sql);

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::vector<SQLHSTMT> statements_;
};

// The SQLSTATE, normalised native code and message of one record.
struct Record {
    std::string sqlstate;
    SQLINTEGER native = 0;
    std::string message;
};
// Record `number` of a handle's diagnostics through SQLGetDiagRec; an
// empty SQLSTATE when there is none.
Record diagnostic(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number = 1);

SQLCHAR* sqlChars(const std::string& text);
SQLCHAR* sqlChars(const char* text);

// A test that leaves the library's process-wide state as it found it: no
// local data source, the recorder off and empty, no fault hook.
class CliTest : public ::testing::Test {
protected:
    void TearDown() override;
};

}  // namespace kvtclitest
