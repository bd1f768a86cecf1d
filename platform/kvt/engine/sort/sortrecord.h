// A sort row in memory and in a spill file. In memory a row is its value
// headers (one sqlz_value a column, the data addresses pointing behind
// them) and then the values' bytes, so that two rows compare by
// sqlvKeyCompareParts without decoding. In a spill file a row is its length
// (u32), a length word and flags word (16 bits each) a column, then the
// bytes; reading it back makes the memory form again.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The memory form's size of a row whose values hold `dataBytes` bytes.
inline size_t memoryRowSize(uint32_t columns, size_t dataBytes) {
    return (columns * sizeof(sqlz_value) + dataBytes + 7) & ~size_t(7);
}

// Checks the values against the fields and answers the bytes their data
// take (0 nothing wrong), or SQLS_REQUEST_NOT_VALID.
int measureRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, size_t* dataBytes);
// Writes the memory form of the values into `row` (memoryRowSize bytes).
void buildRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, uint8_t* row);

// The spill form of a memory row appended to `out`.
void encodeRow(uint32_t columns, const uint8_t* row, std::vector<uint8_t>& out);
// The spill form's size of a memory row.
size_t encodedSize(uint32_t columns, const uint8_t* row);
// A row of the spill form (`length` bytes after its length word) made
// memory form in `row` (resized): false when the bytes do not add up.
bool decodeRow(const std::vector<SQLS_FIELD>& fields, const uint8_t* bytes, size_t length,
               std::vector<uint8_t>& row);

inline const sqlz_value* valuesOf(const uint8_t* row) { return reinterpret_cast<const sqlz_value*>(row); }

}  // namespace kvt::sort
