// A sort row, one form in memory and in a spill file: its body's length
// (u32), a length word and a flags word (16 bits each) a column, then the
// non-null values' bytes in column order. Spilling a run writes its rows as
// they are and the merge reads them back the same way; two rows compare by
// sqlvKeyCompareParts over views of their key columns (viewRow).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sqls.h"
#include "sqlz.h"

namespace kvt::sort {

// The bytes a value of `type` with length word `length` holds: the length
// itself for the varying types, the packed length for DECIMAL, the declared
// length for CHAR and GRAPHIC, the type's width otherwise; -1 for a type no
// sort column holds.
int32_t valueBytes(uint16_t type, int16_t length);
// Whether values of the type carry their length in their length word.
bool isVarying(uint16_t type);

// The bytes of each column's non-null value when they do not vary with the
// value (-1 for the varying types).
std::vector<int32_t> fixedBytesOf(const std::vector<SQLS_FIELD>& fields);

inline uint32_t rowBody(const uint8_t* row) {
    uint32_t n;
    std::memcpy(&n, row, 4);
    return n;
}
// A row's bytes, its length word included.
inline size_t rowBytes(const uint8_t* row) { return 4 + size_t(rowBody(row)); }
// The bytes a row whose values hold `dataBytes` bytes takes.
inline size_t rowSize(uint32_t columns, size_t dataBytes) { return 4 + 4 * size_t(columns) + dataBytes; }

// Checks the values against the fields and answers the bytes their data
// take (0 nothing wrong), or SQLS_REQUEST_NOT_VALID.
int measureRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, size_t* dataBytes);
// Writes the row of the values into `row` (rowSize bytes).
void buildRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, uint8_t* row);
// Whether a row read from a spill file (rowBytes of it at hand) is one of
// these fields: each length word that of its field's values, the bytes
// adding up to the body.
bool checkRow(const std::vector<SQLS_FIELD>& fields, const uint8_t* row);
// The values of the first `count` of the row's `columns` columns, their
// data pointing into the row.
void viewRow(const SQLS_FIELD* fields, const int32_t* fixedBytes, uint32_t columns, const uint8_t* row,
             uint32_t count, sqlz_value* out);

}  // namespace kvt::sort
