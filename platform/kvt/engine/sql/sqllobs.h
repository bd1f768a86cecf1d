// LOB and long-field columns of the bridge's virtual tables: values read
// whole for SQLite (up to SQLite's longest value), and stored through the
// LOB and long-field managers before the row that holds their descriptor.
// A row's values go when the row goes or when an UPDATE replaces them; the
// unit of work's rollback finds them as they were (the managers reuse
// freed space only after the unit ended).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pagemodule.h"

namespace kvt::sql {

bool isLob(uint16_t type);
// The bytes of a LOB value: plain, a piece list in memory, or a piece list
// of one SQLLF_CSO_HANDLE piece (the handle's value in block `relational`).
int lobValueBytes(void* relational, const sqlz_value& v, std::string& out);
// The stored value (its descriptor) as SQLite's result.
int lobToSqlite(PageTable& t, sqlite3_context* ctx, const ColumnType& c, const sqlz_value& v);
// SQLite's value stored as a new value of column `column`: `out` gets its descriptor.
int lobToEngine(PageTable& t, uint32_t column, sqlite3_value* v, EngineValue& out);
// The values of row `rid` that its delete frees.
int lobsOfRowGo(PageTable& t, uint32_t rid);
// The values of row `rid` in the columns that `values` replace.
int lobsReplaced(PageTable& t, uint32_t rid, const std::vector<SQLD_VALUE>& values);
// A whole text from one code page into another (sqlocpcv).
int convertText(const std::string& text, uint32_t from, uint32_t to, std::string& out);

// Fills in the generated columns of a row that the statement did not give
// (gencolumns.cpp): their expressions over the row's other values.
int generateColumns(PageTable& t, bool insert, uint32_t rid, std::vector<EngineValue>& held,
                    std::vector<SQLD_VALUE>& values);

}  // namespace kvt::sql
