// What the row formats need of a column's type: where its value lives in a
// standard record (in its slot, or in the varying part behind an offset and
// a length), whether a value-compression record holds it inline (converted
// to the column's type) or as the bytes given (descriptors of long fields,
// LOBs, DATALINK and structured values, the engine's strings), its stored
// width, and its system default's place in the default area.
#pragma once

#include <cstdint>

#include "kvtnumbers.h"
#include "kvtvaluetypes.h"
#include "sqlz.h"

namespace kvt::dm {

enum class Storage : uint8_t {
    Unknown,     // no row holds the type
    Slot,        // fixed length: the value's bytes fill the slot (numbers, dates, CHAR, GRAPHIC, DECIMAL)
    Varying,     // VARCHAR, VARGRAPHIC: converted, stored in the varying part
    Descriptor,  // long field, LOB, DATALINK, structured, engine strings: the bytes as given
};

struct TypeInfo {
    Storage storage = Storage::Unknown;
    bool longOrLob = false;     // a long field or LOB: an empty one is the system default
    bool lob = false;           // a LOB (its descriptor's length word at 8; a long field's at 0)
    int16_t defaultSlot = -1;   // the system default's offset in the default area, -1 none
    uint8_t width = 0;          // a FIXED type's stored width (valuetypes.def), else 0
};

namespace detail {

constexpr uint8_t fixedWidth(uint16_t type) { return uint8_t(kvtValueTypeBytes(type)); }

constexpr TypeInfo describe(uint16_t type) {
    const uint8_t w = fixedWidth(type);
    switch (type) {
    case SQLV_TYPE_SMALLINT:
    case SQLV_TYPE_INTEGER:
    case SQLV_TYPE_BIGINT:
        return {Storage::Slot, false, false, SQLD_DEFAULT_INTEGER, w};
    case SQLV_TYPE_DOUBLE:
        return {Storage::Slot, false, false, SQLD_DEFAULT_DOUBLE, w};
    case SQLV_TYPE_REAL:
        return {Storage::Slot, false, false, SQLD_DEFAULT_REAL, w};
    case SQLV_TYPE_DECIMAL:
        return {Storage::Slot, false, false, SQLD_DEFAULT_DECIMAL_END, w};
    case SQLV_TYPE_CHAR:
        return {Storage::Slot, false, false, SQLD_DEFAULT_CHAR, w};
    case SQLV_TYPE_GRAPHIC:
        return {Storage::Slot, false, false, SQLD_DEFAULT_GRAPHIC, w};
    case SQLV_TYPE_DATE:
    case SQLV_TYPE_TIMESTAMP:
        return {Storage::Slot, false, false, SQLD_DEFAULT_DATE, w};
    case SQLV_TYPE_TIME:
        return {Storage::Slot, false, false, SQLD_DEFAULT_TIME, w};
    case SQLV_TYPE_VARCHAR:
    case SQLV_TYPE_VARGRAPHIC:
        return {Storage::Varying, false, false, SQLD_DEFAULT_VARYING, w};
    case SQLV_TYPE_LONG_VARCHAR:
    case SQLV_TYPE_LONG_VARGRAPHIC:
        return {Storage::Descriptor, true, false, SQLD_DEFAULT_LONG, w};
    case SQLV_TYPE_BLOB:
    case SQLV_TYPE_CLOB:
    case SQLV_TYPE_DBCLOB:
        return {Storage::Descriptor, true, true, SQLD_DEFAULT_LOB, w};
    case SQLV_TYPE_CSTRING:
    case SQLV_TYPE_LSTRING:
    case SQLV_TYPE_GSTRING:
    case SQLV_TYPE_STRUCTURED:
    case SQLV_TYPE_DATALINK:
        return {Storage::Descriptor, false, false, -1, w};
    default:
        return {};
    }
}

// The type codes fall in three groups of fewer than 32 (from 0, 256 and
// 512): a table of them answers per column and row without a search.
inline constexpr uint32_t kTypeGroupSize = 32, kTypeGroups = 3;

struct TypeTable {
    TypeInfo entries[kTypeGroups * kTypeGroupSize];
    constexpr TypeTable() : entries{} {
        for (uint32_t g = 0; g < kTypeGroups; ++g)
            for (uint32_t i = 0; i < kTypeGroupSize; ++i)
                entries[g * kTypeGroupSize + i] = describe(uint16_t(g << 8 | i));
    }
};

inline constexpr TypeTable kTypes{};

#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning) \
    static_assert((code >> 8) < kTypeGroups && (code & 0xFF) < kTypeGroupSize, #name " lies outside the type table");
#define KVT_TYPENAME(...)
#define KVT_NUMBER(...)
#include "valuetypes.def"
#undef KVT_VALUETYPE
#undef KVT_TYPENAME
#undef KVT_NUMBER

}  // namespace detail

inline TypeInfo typeInfo(uint16_t type) {
    const uint32_t group = type >> 8, index = type & 0xFF;
    if (group >= detail::kTypeGroups || index >= detail::kTypeGroupSize) return {};
    return detail::kTypes.entries[group * detail::kTypeGroupSize + index];
}

inline bool nullable(const SQLD_COLUMN& column) { return (column.flags & SQLD_COLUMN_NULLABLE) != 0; }

// The bytes a slot-stored value of the column takes (its declared length,
// its packed length, or its type's width).
inline uint32_t slotDataWidth(const SQLD_COLUMN& column) {
    switch (column.type) {
    case SQLV_TYPE_DECIMAL:
        return uint32_t(sqlzPackedLength(column.length & 0xFF));
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_GRAPHIC:
        return column.length > 0 ? uint32_t(column.length) : 0;
    default:
        return typeInfo(column.type).width;
    }
}

// The size of a column's slot in the standard record's fixed part: its data
// width (4 for offset and length outside the slot), and the null byte.
inline uint32_t slotSize(const SQLD_COLUMN& column) {
    const uint32_t data = typeInfo(column.type).storage == Storage::Slot ? slotDataWidth(column) : 4;
    return data + (nullable(column) ? 1 : 0);
}

// The column's system default in the area: its bytes and their length
// (a DECIMAL's packed length at the end of its slot; a long field's or LOB's
// descriptor behind its 4-byte header; VARCHAR's empty value); false when
// the type has none.
bool systemDefault(const uint8_t* area, const SQLD_COLUMN& column, const uint8_t** bytes, uint32_t* length);

}  // namespace kvt::dm
