// What the row formats need of a column's type: where its value lives in a
// standard record (in its slot, or in the varying part behind an offset and
// a length), whether a value-compression record holds it inline (converted
// to the column's type) or as the bytes given (descriptors of long fields,
// LOBs, DATALINK and structured values, the engine's strings), its stored
// width, and its system default's place in the default area.
#pragma once

#include <cstdint>

#include "kvtnumbers.h"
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
};

TypeInfo typeInfo(uint16_t type);

// The bytes a slot-stored value of the column takes (its declared length,
// its packed length, or its type's width).
uint32_t slotDataWidth(const SQLD_COLUMN& column);

// The size of a column's slot in the standard record's fixed part: its data
// width (4 for offset and length outside the slot), and the null byte.
uint32_t slotSize(const SQLD_COLUMN& column);

inline bool nullable(const SQLD_COLUMN& column) { return (column.flags & SQLD_COLUMN_NULLABLE) != 0; }

// The column's system default in the area: its bytes and their length
// (a DECIMAL's packed length at the end of its slot; a long field's or LOB's
// descriptor behind its 4-byte header; VARCHAR's empty value); false when
// the type has none.
bool systemDefault(const uint8_t* area, const SQLD_COLUMN& column, const uint8_t** bytes, uint32_t* length);

}  // namespace kvt::dm
