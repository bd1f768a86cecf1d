// Multi-row inserts: many rows of one table written with few statements,
// "INSERT INTO t (a, b) VALUES (?,?), (?,?), ...", each statement holding
// as many rows as the back end's limit on parameter markers lets it. A
// writer that needs all its rows or none runs this inside a Savepoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// Binds the columns of row `row` as parameters first, first + 1, ...
using BindRow = std::function<ZQRC(ZQOdbcCursor& statement, unsigned first, std::size_t row)>;

// Inserts rows 0 to rows - 1 of columns values each: head (through
// "VALUES") followed by one group of markers per row. The first failure
// ends it; the statements before it stay in the unit of work. maxRows caps
// the rows of one statement below the parameter limit (for rows of large
// values, whose statement would otherwise grow without bound).
ZQRC insertRows(ZQOdbcConnect& connection, const ZQSTRING& head, unsigned columns,
                std::size_t rows, const BindRow& bind, std::size_t maxRows = SIZE_MAX);

// The rows that one statement of columns values each may hold on the connection.
std::size_t rowsPerInsert(const ZQOdbcConnect& connection, unsigned columns);

}  // namespace qmd
