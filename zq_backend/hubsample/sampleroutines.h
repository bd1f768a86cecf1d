// The database routines of the sample set-up program over the state of one
// run: its log, the shared communication area of the administration calls
// and the ODBC handles of the current connection. Each routine writes its
// own log lines and reports its failures (a catalogue message on standard
// output) before it returns a code; none ends the process or undoes
// anything: the run decides.
#pragma once

#include <cstdio>
#include <string>

#include "kvtsqlcli.h"
#include "sqlca.h"

namespace sample {

class SampleSession {
public:
    SampleSession() = default;
    ~SampleSession();
    SampleSession(const SampleSession&) = delete;
    SampleSession& operator=(const SampleSession&) = delete;

    // Opens (replacing) the log at path: 0600, never through a symbolic link.
    bool openLog(const std::string& path);
    void closeLog();
    // Writes a printf-style line to the log when it is open.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Connects to the data source of the database as the process's own
    // store identity, automatic commit off. 0, or the failure's code (the
    // last diagnostic record's native error, else the ODBC result).
    int connectDb(const std::string& database);
    // Creates the tables of a description file, qualified with the sample
    // schema or as written; every table is tried. 0, or the first failure.
    int crtTable(const std::string& path, bool qualify);
    // Imports a DEL data file into a table: the SQL code (0, a positive
    // warning, or a negative error).
    int impTable(const std::string& dataFile, const std::string& table);
    int dropDb(const std::string& database);
    int startInstance();
    int stopInstance();
    // kind 0: the shared area; 1 to 3: the environment, connection or
    // statement handle's diagnostic records.
    int reportSqlError(int kind, SQLHANDLE handle);
    // Prints the catalogue text of code with its tokens; 0, or -1.
    int report(int code, const std::string& t1 = {}, const std::string& t2 = {}, const std::string& t3 = {});

    // Ends the connection's work (commit or roll back), then disconnects and
    // frees the handles; nothing when there is no connection.
    void endConnection(bool commit);
    bool connected() const { return m_dbc != SQL_NULL_HDBC; }

    void setLogFolder(std::string folder) { m_logFolder = std::move(folder); }
    sqlca& area() { return m_ca; }

private:
    std::FILE* m_log = nullptr;
    sqlca m_ca{};
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    std::string m_logFolder;
    std::string m_database;  // of the current connection
};

}  // namespace sample
