// Exact sums of DECIMAL values in the page store's SQL. A DECIMAL of
// precision up to 15 reaches SQLite as a double (sqlvalues.h), which SQLite's
// own SUM adds in binary: 0.1 + 0.2 is not 0.3 there. The page module marks
// such a value with the subtype kDecimalSubtype + its scale; SUM over the
// connection (which replaces SQLite's) adds marked values as scaled
// integers, exactly, and gives their sum as the double nearest it, marked
// with the largest scale it met. A statement gives a marked result as a
// DECIMAL of that scale (statement.cpp). Integers add as SQLite's SUM adds
// them (an overflow fails the statement); any other value (a double, a
// number in text, a marked value that lost its mark in an expression)
// makes the sum a plain double as SQLite's is.
#pragma once

#include <sqlite3.h>

namespace kvt::sql {

// The subtypes of marked DECIMAL values: this base plus the scale (0-31).
inline constexpr unsigned kDecimalSubtype = 0xA0, kDecimalScales = 32;

// The scale of a marked value; -1 for a value without the mark.
int decimalScaleOf(sqlite3_value* v);

// SUM on the connection: SQLITE_OK or SQLite's code.
int registerDecimalSum(sqlite3* db);

}  // namespace kvt::sql
