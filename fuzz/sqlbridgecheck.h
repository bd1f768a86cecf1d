// One input for the SQL bridge beside SQLite's own table, and the
// properties it must keep.
//
// The input's bytes choose statements from a small grammar over a fixture
// table (K INTEGER NOT NULL with a unique index, V VARCHAR(8), N INTEGER)
// of twenty rows: SELECTs with conditions on each column (and ORDER BY K),
// COUNT and SUM, INSERTs, UPDATEs of N and DELETEs, each byte a choice.
// Every statement runs on the page store through the bridge and on
// SQLite's own table holding the same rows, inside one unit of work that
// is rolled back at the input's end.
//
// Properties: both accept or both refuse each statement; a SELECT gives the
// same rows (as a multiset, in order where ORDER BY asks); the tables hold
// the same rows after every statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SqlBridgeCheck {
    int statements = 0;   // statements run
    int refused = 0;      // of them refused on both sides
    std::string failure;  // empty when every property held
};

SqlBridgeCheck checkSqlBridgeInput(const std::uint8_t* data, std::size_t size);
