// Include columns of the index keys a load builds: the columns a unique
// index carries after its ordering parts. They follow the key's prefix in
// definition order, each as an optional length byte (varying types), an
// optional null byte (nullable columns) and its data; a null fixed-length
// value keeps its data bytes, as zeros, so every key of an index has the
// same layout. Reads and writes stay inside the key buffer: a key too short
// for its include columns is refused, never overrun.
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "sqlulcb.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluinxinc.C";

bool isVarying(uint16_t type) { return type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_VARGRAPHIC; }

// The data bytes of a value of the column: packed digits for a decimal
// (its precision in the declared length's low byte), else the declared length.
uint32_t fixedBytes(const SQLD_IDEF_KEY& key) {
    if (key.type == SQLV_TYPE_DECIMAL) return uint32_t(sqlzPackedLength(key.length & 0xFF));
    return key.length > 0 ? uint32_t(key.length) : 0;
}

uint32_t prefixOf(const SQLD_IDEF* def, int longPrefix) {
    return longPrefix && !(def->flags & SQLU_IDEF_SHORT_PREFIX) ? SQLU_KEY_LONG_PREFIX : SQLU_KEY_PREFIX;
}

// The ordering parts come first; the include columns follow them.
uint32_t orderingParts(const SQLD_IDEF* def) {
    uint32_t n = 0;
    while (n < def->keyCount && !(def->keys[n].flags & SQLD_IDEF_KEY_INCLUDE)) ++n;
    return n;
}

bool nullable(const SQLD_TCB* table, const SQLD_IDEF_KEY& key) {
    return key.column < table->columnCount && (table->columns[key.column].flags & SQLD_COLUMN_NULLABLE);
}

// The descriptor of the include column as a table column: its type, its
// declared length and whether it may be null.
SQLD_COLUMN columnOf(const SQLD_TCB* table, const SQLD_IDEF_KEY& key) {
    SQLD_COLUMN c{};
    c.type = key.type;
    c.length = key.length;
    c.flags = nullable(table, key) ? uint16_t(SQLD_COLUMN_NULLABLE) : uint16_t(0);
    return c;
}

int tooShort(const char* what, uint32_t needed, uint32_t room) {
    (void)sqluReportErrToDiag(what, SQLO_AREA_TOO_SMALL, 336, __LINE__, kModule);
    sqltData(uint32_t(SQLU_COMPONENT) << 16 | 336, 336, sizeof needed, &needed);
    sqltData(uint32_t(SQLU_COMPONENT) << 16 | 336, 337, sizeof room, &room);
    return SQLO_AREA_TOO_SMALL;
}

}  // namespace

extern "C" KVT_EXPORT int sqluGetIncColsFromKeydata(key_data_info* key, const SQLD_IDEF* def, int longPrefix,
                                                    int column, sqlz_value* values) {
    if (column != -1 && column != 0) return 0;  // only the whole key carries them
    if (!key || !def || !values || !key->table || def->keyCount > SQLD_IDEF_MAX_KEYS) return SQLO_CALL_FAILED;
    const uint32_t first = orderingParts(def);
    uint32_t at = prefixOf(def, longPrefix);
    for (uint32_t i = first; i < def->keyCount; ++i) {
        const SQLD_IDEF_KEY& k = def->keys[i];
        sqlz_value& v = values[i];
        v.type = k.type;
        v.codepage = key->table->codepage;
        uint32_t bytes = fixedBytes(k);
        v.length = k.length;
        if (isVarying(k.type)) {
            if (at + 1 > key->length) return tooShort("Key data too short for its include columns", at + 1, key->length);
            bytes = key->data[at++];
            v.length = int16_t(bytes);
        }
        v.flags = 0;
        if (nullable(key->table, k)) {
            if (at + 1 > key->length) return tooShort("Key data too short for its include columns", at + 1, key->length);
            v.flags = key->data[at++] & (SQLZ_VALUE_NULL | SQLZ_VALUE_INDICATOR_BITS);
        }
        if (bytes > key->length - at) return tooShort("Key data too short for its include columns", at + bytes, key->length);
        if (!(v.flags & SQLZ_VALUE_NULL) && bytes) {
            if (!v.data) return SQLO_CALL_FAILED;
            std::memcpy(v.data, key->data + at, bytes);
        }
        at += bytes;  // a null fixed-length value still has its bytes
    }
    return 0;
}

extern "C" KVT_EXPORT int sqluPutIncColValue(const SQLD_COLUMN* column, sqluIncColsPos* pos, const sqlz_value* value) {
    if (!column || !pos || !value || !pos->buffer) return SQLO_CALL_FAILED;
    const bool isNull = value->flags & SQLZ_VALUE_NULL;
    uint32_t bytes = 0;
    if (isVarying(column->type)) {
        bytes = isNull ? 0 : uint32_t(value->length < 0 ? 0 : value->length);
        if (bytes > 0xFF) return tooShort("Include column longer than its length byte", bytes, 0xFF);
    } else {
        SQLD_IDEF_KEY k{};
        k.type = column->type;
        k.length = column->length;
        bytes = fixedBytes(k);
    }
    const uint32_t needed = (isVarying(column->type) ? 1 : 0) + ((column->flags & SQLD_COLUMN_NULLABLE) ? 1 : 0) + bytes;
    if (pos->offset > pos->room || needed > pos->room - pos->offset)
        return tooShort("Key buffer too short for its include columns", pos->offset + needed, pos->room);
    uint8_t* out = pos->buffer + pos->offset;
    if (isVarying(column->type)) *out++ = uint8_t(bytes);
    if (column->flags & SQLD_COLUMN_NULLABLE) *out++ = uint8_t(value->flags & (SQLZ_VALUE_NULL | SQLZ_VALUE_INDICATOR_BITS));
    if (isNull || !value->data)
        std::memset(out, 0, bytes);
    else
        std::memcpy(out, value->data, bytes);
    pos->offset += needed;
    return 0;
}

extern "C" KVT_EXPORT int sqluBuildIncColsKeydata(sqlucacb* cacb, sqluIncColsPos* pos, const sqlz_value* values,
                                                  const SQLD_IDEF* def, int longPrefix) {
    if (!cacb || !cacb->tableTCB || !pos || !values || !def || def->keyCount > SQLD_IDEF_MAX_KEYS)
        return SQLO_CALL_FAILED;
    pos->offset = prefixOf(def, longPrefix);
    for (uint32_t i = orderingParts(def); i < def->keyCount; ++i) {
        pos->column = i;
        const SQLD_COLUMN column = columnOf(cacb->tableTCB, def->keys[i]);
        if (int rc = sqluPutIncColValue(&column, pos, &values[i])) {
            (void)sqluReportErrToDiag("sqluPutIncColValue failed", rc, 336, __LINE__, kModule);
            return rc;
        }
    }
    return 0;
}

extern "C" KVT_EXPORT int sqluAnyIndexHasIncCols(sqlucacb* cacb, sqlca*) {
    if (!cacb || !cacb->tableTCB || !cacb->pLoadACB) return SQLO_CALL_FAILED;
    // A fixed table descriptor's index list does not change under its fixer.
    const SQLD_TCB* table = cacb->tableTCB;
    long scanned = 0;
    for (uint32_t i = 0; i < table->indexCount; ++i) {
        ++scanned;
        if (orderingParts(&table->indexDefs[i]) < table->indexDefs[i].keyCount) {
            cacb->pLoadACB->indexHasIncludeCols = 1;
            break;
        }
    }
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) {
        char text[500];
        std::snprintf(text, sizeof text, "%s %ld, %ld,  Detected in file: %s, line %d", "Num inx scanned", scanned, 0L,
                      kModule, 380);
        sqltData(uint32_t(SQLU_COMPONENT) << 16 | 380, 380, std::strlen(text), text);
    }
    return 0;
}
