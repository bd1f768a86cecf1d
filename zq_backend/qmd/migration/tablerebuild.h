// The rebuild of control tables whose definition changed between releases:
// a table gets the columns of its current definition (controlddl.h) and
// keeps its rows. Its rows go into a twin (the table's name followed by
// "T"), made with the current definition; the table is dropped, made again
// under its own name, the rows come back, the twin goes.
//
// The copies name their columns: the current definition's columns that the
// old table has, in both copies; a column the old table lacks takes its
// default. Each table's rebuild is one unit inside the caller's unit of work
// (a savepoint): a failure anywhere in it leaves the table as it was, and a
// twin that an interrupted run left behind is dropped before the new twin
// is made. Nothing here commits or rolls back the caller's work.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// One table that a rebuild knows: its name, as the set-up program names
// it, and the operation that makes it (and its twin) with the current
// definition.
struct RebuildableTable {
    const char* name;
    ZQRC (*create)(ZQOdbcConnect&, const ZQSTRING& prefix, const ZQSTRING& table);
};

// The 28 tables, in the order migrateDataTableR6 rebuilds them.
std::span<const RebuildableTable> rebuildableTables();

// Runs one statement of a rebuild under the statement rule
// (runMigrationStatement); a test gives one of its own to fail a statement.
using RebuildStatement =
    std::function<ZQRC(ZQOdbcConnect&, const ZQSTRING&, std::initializer_list<int>)>;

// The rebuild of one table, and of all 28 with the new control-database
// id and the indexes, with run for their statements.
ZQRC rebuildTable(ZQOdbcConnect& c, const ZQSTRING& prefix, const ZQSTRING& table,
                  const RebuildStatement& run);
ZQRC rebuildControlTables(ZQOdbcConnect& c, const ZQSTRING& prefix, const RebuildStatement& run);

}  // namespace qmd

// Rebuilds one table of rebuildableTables (the name compared exactly); 3142
// for any other name, which changes nothing. Code 0, or the first failure.
ZQRC MoveDataCreateNewTableR6(ZQOdbcConnect* connection, const char* prefix, const char* table);

// When the configuration value QMD/CONTROLDATABASEID is "MIGRATE", or there
// is none (or it cannot be read), rebuilds the 28 tables in order (null
// transname values of ATTRIBUTE become empty texts first), stores the time
// of the rebuild's end (TimeStamp text form) as the new value, inside the
// caller's unit of work, and makes the indexes of the control tables again,
// one that exists counting as made. Any other value: nothing, and the
// read's result. Code 0, or the first failure; the tables rebuilt before it
// stay rebuilt, and the value stays as it was.
ZQRC migrateDataTableR6(ZQOdbcConnect* connection, const char* prefix);
