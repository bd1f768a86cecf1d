// The type table of the row builders and the writes they share.
#include "rowwrite.h"

#include <string.h>

#include <array>
#include <string>

#include "kvtnumbers.h"
#include "sqluint.h"

namespace sqlurow {

const uint8_t* defaultArea(const SQLD_TCB& table) {
    return table.systemDefaults ? table.systemDefaults : sqldSystemDefaults();
}

// The answer points into the default area and is not a copy. The outputs may be set even when the
// result is false, so use them only after true.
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
    // Decimal defaults are aligned to a common end: a packed length of 5 starts 5 bytes before it,
    // and one 16-byte area serves every shorter length.
    if (column.type == SQLV_TYPE_DECIMAL) {
        *bytes = area + SQLD_DEFAULT_DECIMAL_END - *length;
        return *length <= 16;
    }
    *bytes = area + e->defaultSlot;
    // CHAR and GRAPHIC compare over their declared length, within the area's blanks.
    const uint32_t room = column.type == SQLV_TYPE_CHAR      ? uint32_t(SQLD_DEFAULT_DATE - SQLD_DEFAULT_CHAR)
                          : column.type == SQLV_TYPE_GRAPHIC ? uint32_t(SQLD_DEFAULT_DECIMAL_END - 16 - SQLD_DEFAULT_GRAPHIC)
                                                             : *length;
    // Fails for a CHAR or GRAPHIC longer than its part of the area, which would otherwise be
    // compared with the neighbouring defaults.
    return *length <= room;
}

// The length comes from reserve and leaves out the row header; the table's limit is logged as the
// value.
int recordTooLong(const SQLD_TCB& table, uint64_t length) {
    const std::string text = "Record length > Maximum record length. Record length: " + std::to_string(length);
    sqluReportErrToDiag(text.c_str(), SQLD_RECORD_TOO_LONG, intptr_t(table.maxRecordLength), __LINE__, "sqluCodePage");
    return SQLD_RECORD_TOO_LONG;
}

int attribute(uint8_t* record, const SQLD_TCB& table, uint32_t column, uint32_t* running, uint32_t* recordLength,
              uint8_t byte) {
    if (const int rc = reserve(table, *running, 1)) return rc;
    // For value-compression records only. Column 2 at running offset 8 gets its entry at 4,
    // holding 8 with the flag set; the byte goes to 8 and the data continues at 9.
    put16(dataAt(record, 2 * column), *running | SQLD_OFFSET_ATTRIBUTE);
    *dataAt(record, *running) = byte;
    advance(running, recordLength, 1);
    return 0;
}

// Other answers pass unchanged, warnings and 0 included.
int32_t mapStoreAnswer(int32_t rc) {
    return rc == -3531 || rc == -3530 || rc == -3005 ? SQLD_LOB_STORE_STOPPED : rc;
}

uint64_t lobLimit(const SQLD_TCB& table, uint32_t column) {
    const uint16_t type = table.columns[column].type;
    if (type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_LONG_VARGRAPHIC) return SQLU_LONG_FIELD_LIMIT;
    // The descriptor keeps a DBCLOB's maximum in bytes already: twice its
    // declared double-byte characters.
    (void)type;
    // Without LOB descriptors the general maximum applies.
    return table.lobColumns ? table.lobColumns[column].maxLength : SQLD_LOB_MAX_LENGTH;
}

}  // namespace sqlurow
