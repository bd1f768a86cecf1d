// The divisor check of the load's generated-column section: SQLite gives
// NULL for a division by zero, where the engine's arithmetic fails the
// statement with -802. An expression with a division is read by the DDL
// parser and written for SQLite with each divisor passed through the
// section's own function kvt_divisor, which fails the run for a zero; an
// expression without one (or one the writer cannot write) stays as stored.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kvt::sql {

// The SQLite text of a generated column's expression (the catalog's text
// without its "AS (...)") over the table's columns `columns`, named as the
// section's SELECT names them.
std::string divisorCheckedExpression(const std::string& expression, const std::vector<std::string>& columns);

// kvt_divisor on the connection: SQLITE_OK or SQLite's code.
int registerDivisorCheck(sqlite3* db);

// Whether the connection's last failed step was a division by zero.
bool failedOnZeroDivisor(sqlite3* db);

}  // namespace kvt::sql
