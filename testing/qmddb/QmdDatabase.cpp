/*
 * Sets up a control database for a test and gives the test statements and triggers to run on it.
 * The constructor creates the configuration table over a connection of its own, lets
 * ZQConfiguration::init load it, and for the complete schema goes on over the process's
 * connection, which the later calls use too. Set-up errors become exceptions through check(),
 * while most other calls return a ZQRC. The refusing triggers are all built by refuse() under one
 * fixed name and removed by stopRefusing().
 */
#include "QmdDatabase.h"

#include <stdexcept>

#include "FindObject.h"
#include "TestObjects.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "basetables.h"
#include "configurationtable.h"
#include "controlddl.h"
#include "controlindexes.h"

namespace qmdtest {

namespace {
// Turns a return code into an exception, for callers that have no code to return: the constructor
// and setText().
void check(const ZQRC& rc, const char* what) {
    if (rc != 0)
        throw std::runtime_error(std::string(what) + ": " + rc.GetSystemMessage().toAscii().c_str());
}
}  // namespace

QmdDatabase::QmdDatabase(Schema schema) {
    // Both resets come before init, so that nothing from an earlier database in the same process
    // is carried into this one.
    ZQConfiguration::resetForTests();
    FindObject::resetForTests();
    {
        // The configuration table must exist before the configuration loads it.
        ZQOdbcConnect setup;
        check(db_.connect(setup), "connect");
        check(createConfigurationTable(setup, db_.prefix()), "configuration table");
        // Schema::Configuration matches neither this test nor the later one for Complete, so it
        // ends with the configuration table alone.
        if (schema == Schema::Base) {
            check(createBaseTables(setup, db_.prefix()), "base tables");
            check(createTestTables(setup, db_.prefix()), "test tables");
        }
        check(setup.disconnect(), "disconnect");
    }
    check(ZQConfiguration::init(db_.dataSource(), db_.prefix(), db_.userId(), db_.password(), 1),
          "configuration");
    if (schema == Schema::Complete) {
        // On the shared connection, as the set-up program does: recording the
        // identity commits it.
        check(createTables(connection(), prefix()), "control tables");
        check(createIndx(connection(), prefix()), "control indexes");
        check(connection().commit(), "commit");
    }
}

// Members are destroyed after this body, so the ODBC environment is freed while db_ still exists.
QmdDatabase::~QmdDatabase() { ZQOdbc::free(); }

// Looked up at each call rather than kept, so it follows the current environment; the reference
// must not be used after the destructor has freed that environment.
ZQOdbcConnect& QmdDatabase::connection() { return ZQOdbc::getEnv()->connections[0]; }

ZQRC QmdDatabase::exec(const ZQSTRING& sql) { return connection().executeStmt(sql, 1); }

// SQLite takes synchronous only outside a unit of work (inside one it is
// ignored without a word): set with autocommit on, then read back.
bool QmdDatabase::withoutDiskWaits(std::string& settings) {
    if (database().backend() != zqtest::Backend::SQLite) {
        settings = "back end: PostgreSQL, server settings as they are";
        return true;
    }
    ZQOdbcConnect& c = connection();
    ZQRC rc = c.commit();
    if (rc == 0) rc = c.connectOptionAuto();
    if (rc == 0) rc = exec("PRAGMA " + prefix() + ".synchronous = OFF");
    if (rc == 0) rc = c.connectOptionManual();
    if (rc != 0) {
        settings = "synchronous = OFF failed: " + rc.GetSystemMessage().toAscii();
        return false;
    }
    // SQLite gives no error when it ignores the setting, so the value is read back. number()
    // answers -1 on failure, which also makes the result false.
    const long long synchronous = number("PRAGMA " + prefix() + ".synchronous");
    const auto mode = zqtest::queryRows(c, "PRAGMA " + prefix() + ".journal_mode");
    settings = "back end: SQLite, synchronous = ";
    settings += std::to_string(synchronous);
    settings += " (0 is OFF), journal_mode = ";
    settings += mode.empty() ? "?" : mode[0][0];
    // The commit ends the unit of work in which the two settings were read, and its failure counts
    // as a failure of the whole call.
    return synchronous == 0 && c.commit() == 0;
}

// The row waits in a temporary table between the DELETE and the INSERT. SELECT * keeps the column
// order in both directions, so the INSERT needs no column list. Nothing is committed here; that is
// left to the caller.
ZQRC QmdDatabase::moveToEnd(const char* name, const ZQSTRING& id) {
    const ZQSTRING row = " WHERE rztid = '" + id + "'";
    ZQRC rc = exec("CREATE TEMPORARY TABLE zq_moved AS SELECT * FROM " + table(name) + row);
    if (rc == 0) rc = exec("DELETE FROM " + table(name) + row);
    if (rc == 0) rc = exec("INSERT INTO " + table(name) + " SELECT * FROM zq_moved");
    const ZQRC dropped = exec("DROP TABLE zq_moved");
    // An error in moving the row takes precedence over one in dropping the temporary table.
    return rc == 0 ? dropped : rc;
}

void QmdDatabase::setText(const char* name, const ZQSTRING& value) {
    check(ZQConfiguration::getInstance()->setValueString(COMP_QMD, name, value, ""), name);
}

ZQRC QmdDatabase::refuseLinks(const char* event, const char* side, const char* table,
                              const char* name) {
    // In a trigger, a DELETE has its values in OLD and an INSERT in NEW. For an INSERT with side
    // source_rztid the condition looks for a row whose rztid equals NEW.source_rztid and whose
    // name is the given one.
    const std::string row = std::string(event) == "DELETE" ? "OLD" : "NEW";
    // A trigger of an attached SQLite file names the tables of its own file.
    const bool sqlite = db_.backend() == zqtest::Backend::SQLite;
    const ZQSTRING named = sqlite ? ZQSTRING(table) : this->table(table);
    return refuse(event, "relationship",
                  "EXISTS (SELECT 1 FROM " + named + " WHERE rztid = " + ZQSTRING(row) + "." + side +
                      " AND name = '" + name + "')");
}

ZQRC QmdDatabase::refuseDeletes(const char* table, const char* name) { return refuseDeletes(table, "name", name); }

ZQRC QmdDatabase::refuseDeletes(const char* table, const char* column, const char* value) {
    return refuse("DELETE", table, ZQSTRING("OLD.") + column + " = '" + value + "'");
}

ZQRC QmdDatabase::refuseInserts(const char* table, const char* column, const char* value) {
    return refuse("INSERT", table, ZQSTRING("NEW.") + column + " = '" + value + "'");
}

ZQRC QmdDatabase::refuseUpdates(const char* table, const char* name) { return refuseUpdates(table, "name", name); }

// Tests OLD, the value before the change: an update that renames the row away from value is
// refused, and one that gives another row this value is not.
ZQRC QmdDatabase::refuseUpdates(const char* table, const char* column, const char* value) {
    return refuse("UPDATE", table, ZQSTRING("OLD.") + column + " = '" + value + "'");
}

// On SQLite the trigger's name is enough and onTable is not used; PostgreSQL needs the table as
// well.
ZQRC QmdDatabase::stopRefusing(const char* onTable) {
    ZQRC rc;
    if (db_.backend() == zqtest::Backend::SQLite) {
        rc = exec("DROP TRIGGER " + prefix() + ".refuse_link");
    } else {
        rc = exec("DROP TRIGGER refuse_link ON " + table(onTable));
        // The function goes after the trigger, because PostgreSQL refuses to drop a function that
        // a trigger depends on.
        if (rc == 0) rc = exec("DROP FUNCTION " + prefix() + ".refuse_link()");
    }
    if (rc == 0) rc = connection().commit();
    return rc;
}

// The trigger's name is fixed, so a second one clashes with the first until stopRefusing() has
// run. SQLite carries the condition in the trigger's WHEN clause; PostgreSQL needs a function,
// which tests it for each row.
ZQRC QmdDatabase::refuse(const char* event, const char* onTable, const ZQSTRING& test) {
    // The row that the PostgreSQL function returns when it does not refuse. A BEFORE trigger that
    // returns null skips the operation silently, and NEW is null on DELETE, hence OLD there. For
    // an UPDATE, returning NEW keeps the change.
    const std::string row = std::string(event) == "DELETE" ? "OLD" : "NEW";
    ZQRC rc;
    if (db_.backend() == zqtest::Backend::SQLite) {
        rc = exec("CREATE TRIGGER " + prefix() + ".refuse_link BEFORE " + event + " ON " + onTable + " WHEN " +
                  test + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    } else {
        rc = exec("CREATE FUNCTION " + prefix() +
                  ".refuse_link() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF " + test +
                  " THEN RAISE EXCEPTION 'refused by the test'; END IF; RETURN " + ZQSTRING(row) +
                  "; END $$");
        if (rc == 0)
            rc = exec("CREATE TRIGGER refuse_link BEFORE " + ZQSTRING(event) + " ON " + this->table(onTable) +
                      " FOR EACH ROW EXECUTE FUNCTION " + prefix() + ".refuse_link()");
    }
    // Committed so that a rollback in the code under test does not take the trigger away.
    if (rc == 0) rc = connection().commit();
    return rc;
}

}  // namespace qmdtest
