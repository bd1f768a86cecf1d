// The columns, tables and indexes that a control database of an earlier
// release lacks: upgradeControlTables adds the 146 columns of the upgrade
// list one by one, in their order, to the metadata tables and the common
// control tables (ControlTables.h), gives the rows already there a value in
// each, and calls the metadata library between them: the release-3 and
// release-6 tables after the 22nd column, then the release-3 indexes, the
// rebuild of the older tables, the release-3 default objects and the
// migration of the contents after the last. Everything that an upgraded
// database has already counts as done, so the upgrade can run again; a
// column that exists keeps its values.
//
// Nothing here commits or rolls back: the unit of work is the caller's.
// Runs on the process's control connection (the metadata classes that the
// default objects and the migration write use it).
#pragma once

#include <span>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// One column of an upgrade: its table and name as the set-up program
// writes them (unquoted names: their case does not matter), its type text
// ("INT", "SMALLINT", "BIGINT", "INT NOT NULL DEFAULT 0", "VARCHAR(n)",
// "CHAR(n)", "VARCHAR(n) FOR BIT DATA"), and the value that existing rows of
// a number type receive.
struct ColumnAddition {
    const char* table;
    const char* column;
    const char* type;
    int number;
};

// The 146 columns of the upgrade list, in order.
std::span<const ColumnAddition> controlColumnUpgrades();

// ALTER TABLE prefix.table ADD COLUMN column with the type text in the
// dialect's column definition (the binary types are the dialect's binary
// column), then the fill of the rows already there: the number for "INT",
// "SMALLINT" and "BIGINT", the empty text (or empty binary value) for the
// character types, none for any other type. A column that exists (-612)
// is success at once, and its values stay. Otherwise the fill runs whether
// the ALTER succeeded or not, and its result (no row and a change of the
// whole table counting as success) is the result; a type text outside that
// list is refused (2012, -104) before any SQL, as is a name that is no
// identifier.
ZQRC addColumn(ZQOdbcConnect& connection, const ZQSTRING& prefix, const ZQSTRING& table,
               const ZQSTRING& column, const ZQSTRING& typeText, int number);

// The metadata library's routines that the upgrade calls between its
// columns; a test gives others to see the columns alone.
struct ControlTableRoutines {
    ZQRC (*createTables)(ZQOdbcConnect&, const ZQSTRING& prefix);  // createNewTablesR3
    ZQRC (*createIndexes)(ZQOdbcConnect&, const ZQSTRING& prefix); // createNewIndxR3
    ZQRC (*rebuildTables)(ZQOdbcConnect&, const ZQSTRING& prefix); // migrateDataTableR6
    ZQRC (*createObjects)(const ZQSTRING& installPath, const ZQSTRING& prefix);  // createNewObjectsR3
    ZQRC (*migrate)(ZQOdbcConnect&, const ZQSTRING& prefix, const ZQSTRING& database,
                    const ZQSTRING& userId, const ZQSTRING& password,
                    const ZQSTRING& installPath);  // migrateR3
};
const ControlTableRoutines& metadataLibraryRoutines();

// The upgrade, step by step; the first failure ends it and is returned,
// what ran before it stays. The answers that an upgraded database gives
// count as success: a column that exists, a table or index that exists
// (createNewIndxR3 goes on past an index that exists), a row that exists
// (-803) in the rebuild, the default objects and the migration. Success is
// the migration's result. installPath goes to the default objects and the
// migration, database, userId and password to the migration.
ZQRC upgradeControlTables(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                          const ZQSTRING& installPath, const ZQSTRING& database,
                          const ZQSTRING& userId, const ZQSTRING& password,
                          const ControlTableRoutines& routines = metadataLibraryRoutines());
