// The statement rule of the control-database migration: every migration
// statement runs directly on the caller's connection, and the SQL codes
// that mean "nothing to do" for it count as success: no row found or
// changed (100) always, and the codes the statement names (513, the
// statement changed a whole table; -803, the row is there already). Any
// other failure comes back unchanged. The migration functions and the
// set-up program call this, so that every statement is judged alike.
//
// Statements are fixed texts of the system's own; a name in them (the
// schema prefix, a table) goes through migrationTable, and a value read
// from the database or given by a caller is bound (a cursor), never pasted.
// PostgreSQL rolls back only the failed statement, so a tolerated failure
// leaves the unit of work usable. Nothing here commits or rolls back: the
// unit of work is the caller's.
#pragma once

#include <initializer_list>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// The engine's codes that a migration statement may tolerate.
inline constexpr int kMigrationWholeTable = 513;
inline constexpr int kMigrationDuplicate = -803;

// Whether rc is success under the rule: 0, no data, or one of tolerated.
bool migrationTolerates(const ZQRC& rc, std::initializer_list<int> tolerated);

// "prefix.table" for a migration statement, both names through the
// dialect's identifier check; a refused name is the dialect's failure.
ZQRC migrationTable(const ZQOdbcConnect& connection, const ZQSTRING& prefix,
                    const ZQSTRING& table, ZQSTRING& sql);

}  // namespace qmd

// Runs the statement (ZQOdbcConnect::executeStmt, every outcome but plain
// success a failure) and applies the rule.
ZQRC runMigrationStatement(ZQOdbcConnect& connection, const ZQSTRING& statement,
                           std::initializer_list<int> tolerated = {});
