// The writes the row builders and the column formatters share: the type
// table, where a column's place is recorded, the attribute entries of a
// value-compression record, and the room check before every write.
#pragma once

#include <stdint.h>

#include "sqlurowfmt.h"

namespace sqlurow {

// What the row builders need of a type code.
struct TypeEntry {
    uint16_t code;
    uint32_t props;
    int16_t defaultSlot;  // its system default's place in the default area, -1 none
};
const TypeEntry* typeEntry(uint16_t type);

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
uint32_t fixedWidth(const SQLD_COLUMN& column);
// The column's system default and its length; false for a type without one.
bool systemDefault(const SQLD_TCB& table, const SQLD_COLUMN& column, const uint8_t** bytes, uint32_t* length);
// The default area of the table.
const uint8_t* defaultArea(const SQLD_TCB& table);

// 0 when `n` more bytes at the running offset stay within the table's
// maximum record length; else SQLD_RECORD_TOO_LONG with the diagnostic
// "Record length > Maximum record length.".
int reserve(const SQLD_TCB& table, uint32_t running, uint64_t n);
// Records a column's data at the running offset: the standard slot's
// offset and length, or the value-compression offset entry.
void place(uint8_t* record, uint32_t column, uint32_t slotOffset, uint32_t running, uint32_t length);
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

}  // namespace sqlurow
