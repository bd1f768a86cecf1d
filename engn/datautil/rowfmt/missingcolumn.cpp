// The columns a row does not give: the data manager's missing value of
// each, placed as the row's format holds it; and the default of one field
// for the formatter's own row building.
#include <stdio.h>
#include <string.h>

#include <string>

#include "kvtnumbers.h"
#include "rowwrite.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluint.h"

using namespace sqlurow;

namespace {

// A missing value that is to be stored as a long field or LOB.
int storeMissingLong(sqle_agent_privatecb* agent, uint8_t* record, SQLD_TCB& t, uint32_t column,
                     const sqlz_value& v, uint32_t props, uint32_t* running, int32_t* warning, uint32_t slotOffset,
                     uint32_t* recordLength) {
    // Same course as sqldFmtL for a value that comes from the catalog side: reserve, store, then
    // place. The manager is chosen by the type's properties, and both are called with
    // SQLU_STORE_MISSING. A packed row holds an empty value as an attribute, with no store at all.
    const bool packed = compressed(record);
    if (packed && v.length <= 0)
        return attribute(record, t, column, running, recordLength, SQLD_ATTRIBUTE_DEFAULT);
    const bool lf = (props & SQLU_PROP_LONG) != 0;
    const uint32_t room = lf ? SQLD_LONG_DESCRIPTOR_SIZE : SQLD_LOB_DESCRIPTOR_SIZE;
    if (const int rc = reserve(t, *running, room)) return rc;
    uint8_t* dest = dataAt(record, *running);
    const uint32_t length = v.length > 0 ? uint32_t(v.length) : 0;
    int rc = 0;
    if (lf) {
        if (!agent || !agent->lfWorkArea) return SQLO_CALL_FAILED;
        rc = sqldlInsertData(agent->lfWorkArea, storeModeOf(agent->lfWorkArea->loadCommon, SQLU_STORE_MISSING), column,
                             length, v.data, dest);
    } else {
        if (!agent || !agent->lobWorkArea) return SQLO_CALL_FAILED;
        const uint32_t options = t.lobColumns ? t.lobColumns[column].options : 0;
        rc = sqldxCreateLob(agent->lobWorkArea, storeModeOf(agent->lobWorkArea->loadCommon, SQLU_STORE_MISSING), column,
                            length, length, v.data, options, dest);
    }
    rc = mapStoreAnswer(rc);
    if (rc < 0) return rc;
    if (rc == 1) *warning = 1;
    // The reserved room is the maximum; a LOB descriptor's own length at offset 22 decides how far
    // the running offset moves.
    const uint32_t descriptor = lf ? SQLD_LONG_DESCRIPTOR_SIZE : get16(dest + 22);
    if (descriptor > room) return SQLD_BAD_LOB_DESCRIPTOR;
    place(record, column, slotOffset, *running, descriptor);
    advance(running, recordLength, descriptor);
    // A warning has already gone out through *warning, so the caller sees plain success.
    return rc == 1 ? 0 : rc;
}

// Bytes at the running offset, their place recorded.
int storeBytes(uint8_t* record, const SQLD_TCB& t, uint32_t column, const void* bytes, uint32_t length,
               uint32_t* running, uint32_t slotOffset, uint32_t* recordLength) {
    // The room is checked before a byte is written. An empty value copies nothing, so bytes may be
    // null then, yet its place is still recorded.
    if (const int rc = reserve(t, *running, length)) return rc;
    if (length) memcpy(dataAt(record, *running), bytes, length);
    place(record, column, slotOffset, *running, length);
    advance(running, recordLength, length);
    return 0;
}

// True only for a column that compresses defaults and whose bytes match the system default
// exactly. Lengths are compared first, so 2 bytes against a 4-byte default differ without a
// memcmp. A type with no system default ends in a panic.
bool equalsDefault(const SQLD_TCB& t, const SQLD_COLUMN& c, const void* bytes, uint32_t length) {
    if (!(c.flags & SQLD_COLUMN_COMPRESS_DEFAULT)) return false;
    const uint8_t* dflt = nullptr;
    uint32_t dlength = 0;
    if (!systemDefault(t, c, &dflt, &dlength)) {
        char text[48];
        snprintf(text, sizeof text, "Unsupported data type (%d)", int(c.type));
        sqle_panic(text);
    }
    return dlength == length && (length == 0 || memcmp(bytes, dflt, length) == 0);
}

}  // namespace

// Fetches the column's missing value, then settles it in order: null, stored through a manager,
// unpacked, packed. An unpacked row has a fixed slot per column with a trailing null indicator if
// nullable; a packed row gets either an attribute or the bytes at the running offset.
extern "C" int sqluFormatMissingColumn(sqle_agent_privatecb* agent, uint8_t* record, SQLD_TCB* table,
                                       uint32_t column, uint32_t* running, uint32_t slotSize, int32_t* warning,
                                       uint32_t slotOffset, uint32_t* recordLength) {
    SQLD_TCB& t = *table;
    const SQLD_COLUMN& c = t.columns[column];
    const TypeEntry* e = typeEntry(c.type);
    if (!e) return SQLD_INTERNAL_ERROR;
    sqlz_value v{};
    if (const int rc = sqldGetMissingZValue(&t, record, &c, &v, column)) return rc;
    const bool packed = compressed(record);
    uint8_t* slot = dataAt(record, slotOffset);
    // The sum is taken in 64 bits so that a large offset cannot wrap: 4294967290 plus 10 would
    // come out as 4 in 32 bits and pass. It must precede any write through slot.
    if (!packed && slotOffset + uint64_t(slotSize) > t.fixedLength) return SQLD_RECORD_TOO_LONG;
    if (v.flags & SQLZ_VALUE_NULL) {
        // A NOT NULL column's slot has no indicator: its missing value cannot be null.
        if (!nullable(c)) return sqluNullNotAllowed(agent, SQLU_ROUTINE_FORMAT, &t, column);
        if (packed) return attribute(record, t, column, running, recordLength, uint8_t(v.flags & 0xFF));
        // Without this check slotSize - 1 would wrap to a huge memset length. For a slot of 5,
        // bytes 0 to 3 become zero and byte 4, the indicator, becomes 1.
        if (slotSize == 0) return SQLD_INTERNAL_ERROR;
        memset(slot, 0, slotSize - 1);
        slot[slotSize - 1] = 1;
        return 0;
    }
    uint32_t dataLength = slotSize;
    // Clears the null indicator and takes its byte off the data part, so a slot of 5 leaves 4
    // bytes for data. This comes before the long-value branch, which does not touch the indicator
    // itself.
    if (!packed && nullable(c)) {
        slot[slotSize - 1] = 0;
        dataLength = slotSize - 1;
    }
    if (v.flags & SQLZ_VALUE_STORE_LONG)
        return storeMissingLong(agent, record, t, column, v, e->props, running, warning, slotOffset, recordLength);
    // A decimal's byte width comes from the column definition, not from v.length; a negative
    // length of another type counts as empty.
    const uint32_t length = c.type == SQLV_TYPE_DECIMAL ? fixedWidth(c) : v.length > 0 ? uint32_t(v.length) : 0;
    if (!packed) {
        if (e->props & SQLU_PROP_FIXED) {
            // The slot's data part: the value's bytes, no more than the slot holds.
            const uint32_t width = fixedWidth(c) < dataLength ? fixedWidth(c) : dataLength;
            if (v.data && width) memcpy(slot, v.data, width);
            return 0;
        }
        // A varying value's bytes go to the running offset, while the slot needs at least 4 data
        // bytes, even for an empty value.
        if (dataLength < 4) return SQLD_RECORD_TOO_LONG;
        return storeBytes(record, t, column, v.data, length, running, slotOffset, recordLength);
    }
    const bool fixed = (e->props & SQLU_PROP_FIXED) != 0;
    const uint32_t stored = fixed ? fixedWidth(c) : length;
    // Only fixed and varying types are compared with the system default here; long fields and LOBs
    // have their own test for emptiness below.
    if (fixed || (e->props & SQLU_PROP_VARYING))
        if (equalsDefault(t, c, v.data, stored))
            return attribute(record, t, column, running, recordLength, SQLD_ATTRIBUTE_DEFAULT);
    if (e->props & (SQLU_PROP_LONG | SQLU_PROP_LOB)) {
        // An empty descriptor: its length word (8 for a LOB, 0 for a long field) is 0.
        const uint32_t at = (e->props & SQLU_PROP_LOB) ? 8 : 0;
        const auto* d = static_cast<const uint8_t*>(v.data);
        // Or-ing the four bytes tests the length word for zero whatever its byte order. A LOB
        // descriptor shorter than 12 bytes cannot hold that word and is treated as empty.
        if (!d || length < at + 4 || (d[at] | d[at + 1] | d[at + 2] | d[at + 3]) == 0)
            return attribute(record, t, column, running, recordLength, SQLD_ATTRIBUTE_DEFAULT);
    }
    return storeBytes(record, t, column, v.data, stored, running, slotOffset, recordLength);
}

namespace {

// Logs the column number, the field description and the value, dumps the table block, then panics.
// The code is returned only if sqle_panic comes back.
int fieldDefaultFailed(const SQLD_TCB* table, int32_t code, const SQLU_FIELD_DESC* field,
                                     const sqlz_value* value, uint32_t column) {
    sqluReportErrToDiag("Field default not available", code, intptr_t(column), __LINE__, "sqluCodePage");
    const std::string id = "FieldID = " + std::to_string(column);
    sqluLogErrData(id.c_str(), nullptr, 0, SQLT_LEVEL_SEVERE);
    sqluLogErrData("Column:\n", field, sizeof *field, SQLT_LEVEL_SEVERE);
    sqluLogErrData("ZValue:\n", value, sizeof *value, SQLT_LEVEL_SEVERE);
    (void)sqldDumpTCB(table, 1);
    sqle_panic("sqluGetFieldDefault: the column's default cannot be had");
    return code;
}

}  // namespace

// A null default is answered from the field description alone, with no lookup: the value has the
// null flag, no data, and the field's length for a fixed type or 0 otherwise. Other kinds go to
// sqlrGetDefault, and a failure there ends in fieldDefaultFailed.
extern "C" int sqluGetFieldDefault(const SQLD_TCB* table, uint8_t**, uint8_t*, const SQLU_FIELD_DESC* field,
                                   sqlz_value* value, uint32_t column) {
    if (field->defaultKind == SQLU_DEFAULT_NULL || field->defaultKind == SQLU_DEFAULT_NULL2) {
        const TypeEntry* e = typeEntry(field->type);
        *value = sqlz_value{field->type, int16_t(e && (e->props & SQLU_PROP_FIXED) ? field->length : 0),
                            SQLZ_VALUE_NULL, 0, nullptr};
        return 0;
    }
    // A default flagged as coming from the table's set needs missingValues, so its absence is
    // reported under its own code before the lookup is tried.
    if ((field->defaultKind & SQLU_DEFAULT_FROM_SET) && !table->missingValues)
        return fieldDefaultFailed(table, SQLD_DEFAULT_SET_MISSING, field, value, column);
    if (const int rc = sqlrGetDefault(nullptr, table, column, value))
        return fieldDefaultFailed(table, rc, field, value, column);
    return 0;
}
