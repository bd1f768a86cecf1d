// The writes the row builders and the column formatters share: the type
// table, where a column's place is recorded, the attribute entries of a
// value-compression record, and the room check before every write.
#pragma once

#include <stdint.h>

#include <array>

#include "kvtnumbers.h"
#include "kvtvaluetypes.h"
#include "sqlurowfmt.h"

namespace sqlurow {

// What the row builders need of a type code.
struct TypeEntry {
    uint16_t code;
    uint32_t props;
    int16_t defaultSlot;  // its system default's place in the default area, -1 none
};

namespace detail {
constexpr uint32_t kFixedInline = SQLU_PROP_FIXED | SQLU_PROP_INLINE;
constexpr uint32_t kVaryingChar = SQLU_PROP_VARYING | SQLU_PROP_INLINE | SQLU_PROP_CHARACTER;

inline constexpr TypeEntry kTypes[] = {
    {.code = SQLV_TYPE_SMALLINT, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_INTEGER},
    {.code = SQLV_TYPE_INTEGER, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_INTEGER},
    {.code = SQLV_TYPE_DECIMAL, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_DECIMAL_END},
    {.code = SQLV_TYPE_DOUBLE, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_DOUBLE},
    {.code = SQLV_TYPE_REAL, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_REAL},
    {.code = SQLV_TYPE_BIGINT, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_INTEGER},
    {.code = SQLV_TYPE_CHAR, .props = kFixedInline | SQLU_PROP_CHARACTER, .defaultSlot = SQLD_DEFAULT_CHAR},
    {.code = SQLV_TYPE_VARCHAR, .props = kVaryingChar, .defaultSlot = SQLD_DEFAULT_VARYING},
    {.code = SQLV_TYPE_CSTRING, .props = SQLU_PROP_VARYING | SQLU_PROP_CHARACTER, .defaultSlot = -1},
    {.code = SQLV_TYPE_LSTRING, .props = SQLU_PROP_VARYING | SQLU_PROP_CHARACTER, .defaultSlot = -1},
    {.code = SQLV_TYPE_LONG_VARCHAR, .props = SQLU_PROP_LONG | SQLU_PROP_CHARACTER, .defaultSlot = SQLD_DEFAULT_LONG},
    {.code = SQLV_TYPE_DATE, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_DATE},
    {.code = SQLV_TYPE_TIME, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_TIME},
    {.code = SQLV_TYPE_TIMESTAMP, .props = kFixedInline, .defaultSlot = SQLD_DEFAULT_DATE},
    {.code = SQLV_TYPE_BLOB, .props = SQLU_PROP_LOB | SQLU_PROP_CHARACTER, .defaultSlot = SQLD_DEFAULT_LOB},
    {.code = SQLV_TYPE_CLOB, .props = SQLU_PROP_LOB | SQLU_PROP_CHARACTER, .defaultSlot = SQLD_DEFAULT_LOB},
    {.code = SQLV_TYPE_STRUCTURED, .props = SQLU_PROP_STRUCTURED, .defaultSlot = -1},
    {.code = SQLV_TYPE_DATALINK, .props = SQLU_PROP_DATALINK, .defaultSlot = -1},
    {.code = SQLU_TYPE_FIXED271, .props = SQLU_PROP_FIXED, .defaultSlot = -1},
    {.code = SQLV_TYPE_GRAPHIC, .props = kFixedInline | SQLU_PROP_CHARACTER, .defaultSlot = SQLD_DEFAULT_GRAPHIC},
    {.code = SQLV_TYPE_VARGRAPHIC, .props = kVaryingChar, .defaultSlot = SQLD_DEFAULT_VARYING},
    {.code = SQLV_TYPE_LONG_VARGRAPHIC, .props = SQLU_PROP_LONG | SQLU_PROP_CHARACTER,
     .defaultSlot = SQLD_DEFAULT_LONG},
    {.code = SQLV_TYPE_DBCLOB, .props = SQLU_PROP_LOB | SQLU_PROP_CHARACTER, .defaultSlot = SQLD_DEFAULT_LOB},
    {.code = SQLV_TYPE_GSTRING, .props = SQLU_PROP_VARYING | SQLU_PROP_CHARACTER, .defaultSlot = -1},
    {.code = SQLU_TYPE_LOB517, .props = SQLU_PROP_LOB | SQLU_PROP_CHARACTER, .defaultSlot = -1},
};

// The entries by code: a lookup per column and row without a search.
inline constexpr uint16_t kCodes = SQLU_TYPE_LOB517 + 1;
inline constexpr std::array<int8_t, kCodes> kIndex = [] {
    std::array<int8_t, kCodes> index{};
    index.fill(-1);
    for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i) index[kTypes[i].code] = int8_t(i);
    return index;
}();

}  // namespace detail

// Looked up per column and row: inline, without a search.
inline const TypeEntry* typeEntry(uint16_t type) {
    if (type >= detail::kCodes || detail::kIndex[type] < 0) return nullptr;
    return &detail::kTypes[detail::kIndex[type]];
}

inline void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

inline bool compressed(const uint8_t* record) { return record[0] == SQLD_FORMAT_VALUE_COMPRESSION; }
inline uint8_t* dataAt(uint8_t* record, uint32_t at) { return record + SQLD_ROW_HEADER_SIZE + at; }
inline bool nullable(const SQLD_COLUMN& c) { return (c.flags & SQLD_COLUMN_NULLABLE) != 0; }

// The bytes a fixed value of the column takes in a record (its packed
// length, its declared length, or its type's width).
inline uint32_t fixedWidth(const SQLD_COLUMN& c) {
    if (c.type == SQLV_TYPE_DECIMAL) return uint32_t(sqlzPackedLength(c.length & 0xFF));
    if (c.type == SQLV_TYPE_CHAR || c.type == SQLV_TYPE_GRAPHIC) return c.length > 0 ? uint32_t(c.length) : 0;
    const uint32_t width = kvtValueTypeBytes(c.type);
    return width ? width : (c.length > 0 ? uint32_t(c.length) : 0);
}
// The column's system default and its length; false for a type without one.
bool systemDefault(const SQLD_TCB& table, const SQLD_COLUMN& column, const uint8_t** bytes, uint32_t* length);
// The default area of the table.
const uint8_t* defaultArea(const SQLD_TCB& table);

// SQLD_RECORD_TOO_LONG with the diagnostic "Record length > Maximum record
// length." and the length.
int recordTooLong(const SQLD_TCB& table, uint64_t length);
// 0 when `n` more bytes at the running offset stay within the table's
// maximum record length; else recordTooLong.
inline int reserve(const SQLD_TCB& table, uint32_t running, uint64_t n) {
    return running + n <= table.maxRecordLength ? 0 : recordTooLong(table, running + n);
}
// Records a column's data at the running offset: the standard slot's
// offset and length, or the value-compression offset entry.
inline void place(uint8_t* record, uint32_t column, uint32_t slotOffset, uint32_t running, uint32_t length) {
    if (compressed(record)) {
        put16(dataAt(record, 2 * column), running);
        return;
    }
    put16(dataAt(record, slotOffset), running);
    put16(dataAt(record, slotOffset + 2), length);
}
// A value-compression attribute entry of one byte at the running offset.
int attribute(uint8_t* record, const SQLD_TCB& table, uint32_t column, uint32_t* running, uint32_t* recordLength,
              uint8_t byte);
// Advances both running counters.
inline void advance(uint32_t* running, uint32_t* recordLength, uint32_t n) {
    *running += n;
    *recordLength += n;
}
// A store's answer that stopped the load (-3531, -3530, -3005) as
// SQLD_LOB_STORE_STOPPED.
int32_t mapStoreAnswer(int32_t rc);
// The limit of a LOB or long-field column.
uint64_t lobLimit(const SQLD_TCB& table, uint32_t column);
// A work area the load set up (its loadCommon is the load's common area)
// stores in load mode: the managers hand the bytes to the load's transfer
// buffers instead of writing them themselves.
inline uint32_t storeModeOf(const void* loadCommon, uint32_t mode) { return loadCommon ? SQLD_STORE_LOAD : mode; }

}  // namespace sqlurow
