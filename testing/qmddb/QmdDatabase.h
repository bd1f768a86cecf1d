// Test support: a fresh control database (zq_testdb) with the configuration
// loaded through ZQConfiguration::init on the process's control-database
// connection (manual commit) and, as asked, the persistence base's tables
// and the test classes' tables, or the whole metadata schema with its
// indexes, or no more than the configuration table; committed. The ODBC
// environment is freed when the object goes away.
//
// The process-wide state of the libraries starts afresh with each database,
// as in a new process: the configuration holds only what init loaded, and
// the find cache is read from this database on its first use.
#pragma once

#include <string>

#include "ControlDatabase.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "queries.h"

namespace qmdtest {

class QmdDatabase {
public:
    enum class Schema {
        Base,           // createBaseTables and the test classes' tables
        Complete,       // createTables and createIndx
        Configuration,  // the configuration table alone
    };

    // Throws std::runtime_error when the database cannot be set up.
    explicit QmdDatabase(Schema schema = Schema::Base);
    ~QmdDatabase();
    QmdDatabase(const QmdDatabase&) = delete;
    QmdDatabase& operator=(const QmdDatabase&) = delete;

    const zqtest::ControlDatabase& database() const { return db_; }
    const ZQSTRING& prefix() const { return db_.prefix(); }
    // The process's control-database connection.
    ZQOdbcConnect& connection();
    // "prefix.table"
    ZQSTRING table(const char* name) const { return prefix() + "." + name; }

    // Runs a statement on the control connection; no data counts as success.
    ZQRC exec(const ZQSTRING& sql);
    // The number that a one-column query answers (-1 when it fails).
    long long number(const ZQSTRING& sql) { return zqtest::queryNumber(connection(), sql); }
    // For benchmarks, which measure the code and not the disk: on SQLite,
    // commits that do not wait for the disk (synchronous = OFF, read back);
    // other back ends keep their server's settings. Commits what the
    // connection holds. settings says what the back end runs with, or what
    // failed; false when the setting did not take effect.
    bool withoutDiskWaits(std::string& settings);
    // Deletes the row of the id from the object table and inserts it again,
    // so that a scan of the table meets it after every other row: data that
    // a query without an ORDER BY would not give back in id order.
    ZQRC moveToEnd(const char* table, const ZQSTRING& id);
    // Sets a text of component QMD in memory.
    void setText(const char* name, const ZQSTRING& value);
    // A trigger that refuses, with an error, every `event` ("INSERT" or
    // "DELETE") of a relationship row whose `side` ("source_rztid" or
    // "target_rztid") is the id of a row of `table` named `name`; committed.
    // One such trigger per database.
    ZQRC refuseLinks(const char* event, const char* side, const char* table, const char* name);
    // A trigger that refuses, with an error, every DELETE of a row of
    // `table` named `name`; committed. One refusing trigger per database,
    // this one or refuseLinks's.
    ZQRC refuseDeletes(const char* table, const char* name);
    // The same for a row whose `column` holds `value`.
    ZQRC refuseDeletes(const char* table, const char* column, const char* value);
    // A trigger that refuses, with an error, every INSERT into `table` of a
    // row whose `column` holds `value`; committed. One refusing trigger per
    // database.
    ZQRC refuseInserts(const char* table, const char* column, const char* value);
    // The same for a row named `name`.
    ZQRC refuseInserts(const char* table, const char* name) { return refuseInserts(table, "name", name); }
    // A trigger that refuses, with an error, every UPDATE of a row of
    // `table` named `name`; committed. One refusing trigger per database.
    ZQRC refuseUpdates(const char* table, const char* name);
    // The same for a row whose `column` holds `value`.
    ZQRC refuseUpdates(const char* table, const char* column, const char* value);
    // Drops the refusing trigger that one of those above made on
    // `onTable` ("relationship" for refuseLinks); committed.
    ZQRC stopRefusing(const char* onTable);

private:
    // The refusing trigger: `event` on `onTable` fails where `test` (a
    // condition on the row OLD or NEW) holds.
    ZQRC refuse(const char* event, const char* onTable, const ZQSTRING& test);

    zqtest::ControlDatabase db_;
};

}  // namespace qmdtest
