/*
 * Maps a column's type to its storage, its slot's size and its system default. typeInfo makes the
 * basic choice; slotSize builds on it, and sqldLayoutColumns adds up the slot sizes to give each
 * column its offset in a record's fixed part. On the default side, sqldSystemDefaults hands out
 * one constant area, and systemDefault finds a column's bytes inside such an area without copying
 * them. The area's constructor and typeInfo's offsets must therefore agree on where each default
 * lies.
 */
#include "rowtypes.h"

#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqlr.h"

namespace kvt::dm {

namespace {

// The stored width of each FIXED type of valuetypes.def.
uint32_t fixedWidth(uint16_t type) {
    // valuetypes.def expands to one case per value type, so two types with the same code would not
    // compile; the other two macros expand to nothing here.
    switch (type) {
#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning) \
    case code:                                                                                     \
        return bytes;
#define KVT_TYPENAME(...)
#define KVT_NUMBER(...)
#include "valuetypes.def"
#undef KVT_VALUETYPE
#undef KVT_TYPENAME
#undef KVT_NUMBER
    }
    return 0;
}

// The system default area, built once: each type group's default at the
// offset the row formats compare and read it from.
struct DefaultArea {
    uint8_t bytes[SQLD_SYSTEM_DEFAULT_SIZE] = {};
    DefaultArea() {
        // The fill runs up to the date's offset, so the CHAR default has to lie directly before
        // the date's.
        std::memset(bytes + SQLD_DEFAULT_CHAR, ' ', SQLD_DEFAULT_DATE - SQLD_DEFAULT_CHAR);
        // 0001-01-01 and 00.00.00.000000 behind it: the timestamp's default
        // holds the date's and the time's.
        const uint8_t date[4] = {0x00, 0x01, 0x01, 0x01};
        std::memcpy(bytes + SQLD_DEFAULT_DATE, date, sizeof date);
        for (int i = SQLD_DEFAULT_GRAPHIC; i + 1 < SQLD_DEFAULT_DECIMAL_END - SQLR_MAX_DECIMAL_BYTES; i += 2)
            bytes[i + 1] = ' ';  // the double-byte blank, big-endian
        // Packed zeros are read right-aligned, so one sign byte serves each length: a 3-byte
        // decimal reads 00 00 0C.
        bytes[SQLD_DEFAULT_DECIMAL_END - 1] = 0x0C;  // zero of any packed length: zero digits, plus
        // The length sits in the second half of the 4-byte header, where systemDefault reads it
        // back.
        put16(SQLD_DEFAULT_LONG + 2, SQLD_LONG_DESCRIPTOR_SIZE);
        put16(SQLD_DEFAULT_LOB + 2, SQLD_LOB_DESCRIPTOR_SIZE);
        put16(SQLD_DEFAULT_LOB + 4 + 22, SQLD_LOB_DESCRIPTOR_SIZE);
    }
    // Stores the low byte first whatever the host's byte order, matching the shifts in
    // systemDefault.
    void put16(int at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
};

static_assert(SQLD_DEFAULT_LOB + 4 + SQLD_LOB_DESCRIPTOR_SIZE == SQLD_SYSTEM_DEFAULT_SIZE,
              "the LOB default ends the area");
static_assert(SQLD_DEFAULT_GRAPHIC + 254 == SQLD_DEFAULT_DECIMAL_END - SQLR_MAX_DECIMAL_BYTES,
              "127 double-byte blanks end where the longest decimal zero starts");

}  // namespace

TypeInfo typeInfo(uint16_t type) {
    switch (type) {
    case SQLV_TYPE_SMALLINT:
    case SQLV_TYPE_INTEGER:
    case SQLV_TYPE_BIGINT:
        return {Storage::Slot, false, false, SQLD_DEFAULT_INTEGER};
    case SQLV_TYPE_DOUBLE:
        return {Storage::Slot, false, false, SQLD_DEFAULT_DOUBLE};
    case SQLV_TYPE_REAL:
        return {Storage::Slot, false, false, SQLD_DEFAULT_REAL};
    // Unlike the other offsets, this one marks the end of the default, from which systemDefault
    // counts back.
    case SQLV_TYPE_DECIMAL:
        return {Storage::Slot, false, false, SQLD_DEFAULT_DECIMAL_END};
    case SQLV_TYPE_CHAR:
        return {Storage::Slot, false, false, SQLD_DEFAULT_CHAR};
    case SQLV_TYPE_GRAPHIC:
        return {Storage::Slot, false, false, SQLD_DEFAULT_GRAPHIC};
    case SQLV_TYPE_DATE:
    case SQLV_TYPE_TIMESTAMP:
        return {Storage::Slot, false, false, SQLD_DEFAULT_DATE};
    case SQLV_TYPE_TIME:
        return {Storage::Slot, false, false, SQLD_DEFAULT_TIME};
    case SQLV_TYPE_VARCHAR:
    case SQLV_TYPE_VARGRAPHIC:
        return {Storage::Varying, false, false, SQLD_DEFAULT_VARYING};
    case SQLV_TYPE_LONG_VARCHAR:
    case SQLV_TYPE_LONG_VARGRAPHIC:
        return {Storage::Descriptor, true, false, SQLD_DEFAULT_LONG};
    case SQLV_TYPE_BLOB:
    case SQLV_TYPE_CLOB:
    case SQLV_TYPE_DBCLOB:
        return {Storage::Descriptor, true, true, SQLD_DEFAULT_LOB};
    case SQLV_TYPE_CSTRING:
    case SQLV_TYPE_LSTRING:
    case SQLV_TYPE_GSTRING:
    case SQLV_TYPE_STRUCTURED:
    case SQLV_TYPE_DATALINK:
        return {Storage::Descriptor, false, false, -1};
    // An unlisted type gets the member defaults: Storage::Unknown, which sqldLayoutColumns
    // refuses, and no default slot.
    default:
        return {};
    }
}

uint32_t slotDataWidth(const SQLD_COLUMN& column) {
    switch (column.type) {
    case SQLV_TYPE_DECIMAL:
        return uint32_t(sqlzPackedLength(column.length & 0xFF));
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_GRAPHIC:
        // A length of zero or below counts as 0, so a negative one can't turn into a huge unsigned
        // width.
        return column.length > 0 ? uint32_t(column.length) : 0;
    default:
        return fixedWidth(column.type);
    }
}

// A nullable CHAR(10) takes 11 bytes; a nullable VARCHAR takes 5, whatever its declared length.
uint32_t slotSize(const SQLD_COLUMN& column) {
    const uint32_t data = typeInfo(column.type).storage == Storage::Slot ? slotDataWidth(column) : 4;
    return data + (nullable(column) ? 1 : 0);
}

// `bytes` and `length` count only when the result is true: a refusal for size comes after both
// were set.
bool systemDefault(const uint8_t* area, const SQLD_COLUMN& column, const uint8_t** bytes, uint32_t* length) {
    const TypeInfo info = typeInfo(column.type);
    if (info.defaultSlot < 0) return false;
    if (info.longOrLob) {
        const uint8_t* slot = area + info.defaultSlot;
        *bytes = slot + 4;
        *length = uint32_t(slot[2] | slot[3] << 8);
        return true;
    }
    if (info.storage == Storage::Varying) {
        *bytes = area + info.defaultSlot;
        *length = 0;
        return true;
    }
    *length = slotDataWidth(column);
    if (column.type == SQLV_TYPE_DECIMAL) {
        *bytes = area + SQLD_DEFAULT_DECIMAL_END - *length;
        // A longer decimal would begin among the double-byte blanks before the zero digits.
        return *length <= SQLR_MAX_DECIMAL_BYTES;
    }
    // CHAR and GRAPHIC compare over their declared length, at most the
    // blanks the area holds.
    *bytes = area + info.defaultSlot;
    const uint32_t room = column.type == SQLV_TYPE_CHAR ? SQLD_DEFAULT_DATE - SQLD_DEFAULT_CHAR
                          : column.type == SQLV_TYPE_GRAPHIC
                              ? uint32_t(SQLD_DEFAULT_DECIMAL_END - SQLR_MAX_DECIMAL_BYTES - SQLD_DEFAULT_GRAPHIC)
                              : *length;
    // For the remaining types room equals the length, so only CHAR and GRAPHIC can fail here.
    return *length <= room;
}

}  // namespace kvt::dm

extern "C" KVT_EXPORT const uint8_t* sqldSystemDefaults(void) {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // pointer.
    static const kvt::dm::DefaultArea area;
    return area.bytes;
}

// Slots follow each other in column order without alignment gaps: a nullable CHAR(10), a VARCHAR
// and a CHAR(3), the last two not nullable, get offsets 0, 11 and 15, and `fixedLength` 18. On an
// error `fixedLength` stays unset, though earlier columns may already have new offsets.
extern "C" KVT_EXPORT int sqldLayoutColumns(SQLD_COLUMN* columns, uint32_t count, uint16_t* fixedLength) {
    if (!columns || !fixedLength || count == 0 || count > SQLD_MAX_COLUMNS) return SQLD_INTERNAL_ERROR;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (kvt::dm::typeInfo(columns[i].type).storage == kvt::dm::Storage::Unknown) return SQLD_INTERNAL_ERROR;
        columns[i].offset = uint16_t(offset);
        offset += kvt::dm::slotSize(columns[i]);
        // Checked after each addition, so the next column's offset fits its 16 bits; a total of
        // exactly 65535 still passes.
        if (offset > 0xFFFF) return SQLD_RECORD_TOO_LONG;
    }
    *fixedLength = uint16_t(offset);
    return 0;
}
