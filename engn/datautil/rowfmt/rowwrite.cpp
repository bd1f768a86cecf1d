// The type table of the row builders and the writes they share.
#include "rowwrite.h"

#include <string.h>

#include <array>
#include <string>

#include "kvtnumbers.h"
#include "sqluint.h"

namespace sqlurow {

namespace {

constexpr uint32_t kFixedInline = SQLU_PROP_FIXED | SQLU_PROP_INLINE;
constexpr uint32_t kVaryingChar = SQLU_PROP_VARYING | SQLU_PROP_INLINE | SQLU_PROP_CHARACTER;

constexpr TypeEntry kTypes[] = {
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
constexpr uint16_t kCodes = SQLU_TYPE_LOB517 + 1;
constexpr std::array<int8_t, kCodes> kIndex = [] {
    std::array<int8_t, kCodes> index{};
    index.fill(-1);
    for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i) index[kTypes[i].code] = int8_t(i);
    return index;
}();

// The stored width of a fixed type, from valuetypes.def (0: its declared length).
constexpr uint32_t typeWidth(uint16_t type) {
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

}  // namespace

const TypeEntry* typeEntry(uint16_t type) {
    if (type >= kCodes || kIndex[type] < 0) return nullptr;
    return &kTypes[kIndex[type]];
}

uint32_t fixedWidth(const SQLD_COLUMN& c) {
    if (c.type == SQLV_TYPE_DECIMAL) return uint32_t(sqlzPackedLength(c.length & 0xFF));
    if (c.type == SQLV_TYPE_CHAR || c.type == SQLV_TYPE_GRAPHIC) return c.length > 0 ? uint32_t(c.length) : 0;
    const uint32_t width = typeWidth(c.type);
    return width ? width : (c.length > 0 ? uint32_t(c.length) : 0);
}

const uint8_t* defaultArea(const SQLD_TCB& table) {
    return table.systemDefaults ? table.systemDefaults : sqldSystemDefaults();
}

bool systemDefault(const SQLD_TCB& table, const SQLD_COLUMN& column, const uint8_t** bytes, uint32_t* length) {
    const TypeEntry* e = typeEntry(column.type);
    if (!e || e->defaultSlot < 0) return false;
    const uint8_t* area = defaultArea(table);
    if (e->props & (SQLU_PROP_LONG | SQLU_PROP_LOB)) {
        // A 4-byte header whose second word is the descriptor's length.
        *bytes = area + e->defaultSlot + 4;
        *length = get16(area + e->defaultSlot + 2);
        return true;
    }
    if (e->props & SQLU_PROP_VARYING) {
        *bytes = area + e->defaultSlot;
        *length = 0;
        return true;
    }
    *length = fixedWidth(column);
    if (column.type == SQLV_TYPE_DECIMAL) {
        *bytes = area + SQLD_DEFAULT_DECIMAL_END - *length;
        return *length <= 16;
    }
    *bytes = area + e->defaultSlot;
    // CHAR and GRAPHIC compare over their declared length, within the area's blanks.
    const uint32_t room = column.type == SQLV_TYPE_CHAR      ? uint32_t(SQLD_DEFAULT_DATE - SQLD_DEFAULT_CHAR)
                          : column.type == SQLV_TYPE_GRAPHIC ? uint32_t(SQLD_DEFAULT_DECIMAL_END - 16 - SQLD_DEFAULT_GRAPHIC)
                                                             : *length;
    return *length <= room;
}

int reserve(const SQLD_TCB& table, uint32_t running, uint64_t n) {
    if (running + n <= table.maxRecordLength) return 0;
    const std::string text = "Record length > Maximum record length. Record length: " + std::to_string(running + n);
    sqluReportErrToDiag(text.c_str(), SQLD_RECORD_TOO_LONG, intptr_t(table.maxRecordLength), __LINE__, "sqluCodePage");
    return SQLD_RECORD_TOO_LONG;
}

void place(uint8_t* record, uint32_t column, uint32_t slotOffset, uint32_t running, uint32_t length) {
    if (compressed(record)) {
        put16(dataAt(record, 2 * column), running);
        return;
    }
    put16(dataAt(record, slotOffset), running);
    put16(dataAt(record, slotOffset + 2), length);
}

int attribute(uint8_t* record, const SQLD_TCB& table, uint32_t column, uint32_t* running, uint32_t* recordLength,
              uint8_t byte) {
    if (const int rc = reserve(table, *running, 1)) return rc;
    put16(dataAt(record, 2 * column), *running | SQLD_OFFSET_ATTRIBUTE);
    *dataAt(record, *running) = byte;
    advance(running, recordLength, 1);
    return 0;
}

int32_t mapStoreAnswer(int32_t rc) {
    return rc == -3531 || rc == -3530 || rc == -3005 ? SQLD_LOB_STORE_STOPPED : rc;
}

uint64_t lobLimit(const SQLD_TCB& table, uint32_t column) {
    const uint16_t type = table.columns[column].type;
    if (type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_LONG_VARGRAPHIC) return SQLU_LONG_FIELD_LIMIT;
    // The descriptor keeps a DBCLOB's maximum in bytes already: twice its
    // declared double-byte characters.
    (void)type;
    return table.lobColumns ? table.lobColumns[column].maxLength : SQLD_LOB_MAX_LENGTH;
}

}  // namespace sqlurow
