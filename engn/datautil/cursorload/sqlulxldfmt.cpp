// Transfer rows of a load from a cursor: one fetched row formatted into the
// transfer-row form (sqlulxldrow.h), each value converted into its target
// column's type, LOBs too long for the row replaced by locators (waiting
// for the parsers to free some when the engine has none left).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LdReqDesc.h"
#include "sqldlob.h"
#include "sqloque.h"
#include "sqlr.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlulxld.h"
#include "sqlulxldhold.h"
#include "sqlulxldrow.h"
#include "sqlulxldtypes.h"

namespace {

using namespace sqlulxtype;
using namespace sqlulxrow;

constexpr const char* kModule = "sqlulxldfmt";
constexpr int32_t kColumnTooLong = int32_t(0x8016001A);
constexpr uint32_t kMaterialisePiece = 0x20000;
// The locator wait: a 1780-byte area of capacity 1776, 20 of the queue's
// time unit a round, read option 3.
constexpr size_t kWaitArea = 1780;
constexpr int32_t kWaitTimeout = 20;
constexpr uint32_t kWaitOption = 3;

int fail(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

// The value's bytes are a piece list's when the engine says so.
bool hasPieces(const sqlz_value& v) { return (v.flags & SQLZ_VALUE_PIECE_LIST) && v.data; }

// A CHAR target padded with blanks (0x20) up to its declared length.
void padChar(int32_t targetType, uint8_t* dest, int32_t* length, int32_t declared) {
    if (targetType != SQLV_TYPE_CHAR || *length >= declared) return;
    std::memset(dest + *length, 0x20, size_t(declared - *length));
    *length = declared;
}

}  // namespace

uint64_t sqlulxldValueLength(const sqlz_value* v) {
    if (!hasPieces(*v)) return uint64_t(uint16_t(v->length));
    return sqllfTotalLength(static_cast<const sqllf_cso*>(v->data));
}

int sqlulxldMaterialise(void* relational, const sqlz_value* v, uint8_t* dest, uint64_t length) {
    if (!hasPieces(*v)) {
        std::memcpy(dest, v->data, size_t(length));
        return 0;
    }
    // A scratch sqlca stands for the read; the read position is freed on
    // every path.
    sqlca scratch{};
    sqloinca(&scratch);
    void* position = nullptr;
    int rc = 0;
    for (uint64_t done = 0; done < length && rc == 0;) {
        uint32_t n = uint32_t(length - done < kMaterialisePiece ? length - done : kMaterialisePiece);
        rc = sqlrimso(relational, static_cast<const sqllf_cso*>(v->data), dest + done, &n, done, 2, v->type,
                      &position, 0);
        if (rc == 0 && n == 0) rc = SQLO_CALL_FAILED;  // the value ended before its length
        done += n;
    }
    (void)sqlriFreeMatPos(relational, &position);
    return rc ? fail("sqlrimso", rc, intptr_t(length), __LINE__) : 0;
}

namespace {

// A scalar conversion with the engine's sqlrxciu into `targetType` of
// `declared` length: 0, or the conversion's code with the column failed.
int convertScalar(sqle_agent_privatecb* agent, const sqlz_value& v, int32_t targetType, uint16_t declared,
                  uint8_t* dest, int32_t* length, int32_t* columnError) {
    sqlz_value target{uint16_t(targetType), int16_t(declared), 0, v.codepage, dest};
    const int rc = sqlrxciu(agent ? agent->nls : nullptr, &v, &target);
    if (rc != 0) {
        *columnError = 1;
        return rc;
    }
    if (targetType == SQLV_TYPE_DECIMAL) *length = decimalBytes(declared);
    else if (classOf(targetType) & SQLU_XCLASS_FIXED) *length = targetType == SQLV_TYPE_CHAR ? declared : dateTimeEngine(targetType) ? dateTimeEngine(targetType) : int32_t(uint16_t(target.length));
    else *length = int32_t(uint16_t(target.length));
    return 0;
}

// The varying type that stands for a long or LOB target in a conversion.
int32_t varyingOf(int32_t targetType) {
    return familyOf(targetType) == 2 ? SQLV_TYPE_VARGRAPHIC : SQLV_TYPE_VARCHAR;
}

}  // namespace

extern "C" int sqlulxldConvertValue(sqle_agent_privatecb* agent, const LdReqDesc* request, const sqlz_value* value,
                                    int32_t column, int32_t copyFlag, int32_t targetMax, uint8_t* dest,
                                    int32_t* length, int32_t* locatorNeeded, int32_t* columnError) {
    const sqluTableInfo* info = request->tableInfo;
    const int32_t tt = info->columnTypes[column];
    const uint16_t declared = uint16_t(declaredBytes(tt, info->columnLengths[column]));
    const int32_t st = value->type;
    *locatorNeeded = *columnError = 0;
    const uint64_t sourceLength = isDateTime(st) ? uint64_t(dateTimeText(st)) : sqlulxldValueLength(value);
    // 1. Character and graphic data within the target's most.
    const bool text = (familyOf(st) == 1 || familyOf(st) == 2) && (familyOf(tt) == 1 || familyOf(tt) == 2);
    if (text) {
        const int64_t most = isLob(tt)    ? targetMax
                             : isLong(tt) ? SQLU_XLD_LONG_LENGTH
                             : isDateTime(tt) ? dateTimeText(tt)
                                              : int64_t(declared);
        if (int64_t(sourceLength) > most && !(isDateTime(tt) && sourceLength <= SQLU_XLD_MAX_INLINE_LOB)) {
            *columnError = 1;
            return kColumnTooLong;
        }
    }
    // 2. Long and LOB data.
    if (isLongOrLob(st) || isLongOrLob(tt)) {
        if (isLob(tt) && sourceLength > SQLU_XLD_MAX_INLINE_LOB && targetMax > SQLU_XLD_MAX_INLINE_LOB) {
            *locatorNeeded = 1;
            return 0;
        }
        if (!isLongOrLob(st)) {
            // A date-time source becomes its text first.
            sqlz_value source = *value;
            char textForm[32];
            if (isDateTime(st)) {
                sqlz_value asText{SQLV_TYPE_VARCHAR, int16_t(sizeof textForm), 0, 0, textForm};
                if (int rc = sqlrxciu(agent ? agent->nls : nullptr, value, &asText)) {
                    *columnError = 1;
                    return rc;
                }
                source = asText;
            }
            const int32_t room = targetMax < SQLU_XLD_LONG_LENGTH ? targetMax : SQLU_XLD_LONG_LENGTH;
            const int32_t as = isLongOrLob(tt) ? varyingOf(tt) : tt;
            return convertScalar(agent, source, as, isLongOrLob(tt) ? uint16_t(room) : declared, dest, length,
                                 columnError);
        }
        // A long or LOB source is read whole (within the checks above).
        if (sourceLength > SQLU_XLD_MAX_INLINE_LOB) {
            *columnError = 1;
            return kColumnTooLong;
        }
        if (isDateTime(tt)) {
            std::vector<uint8_t> bytes(size_t(sourceLength) + 1);
            if (int rc = sqlulxldMaterialise(agent, value, bytes.data(), sourceLength)) return rc;
            const sqlz_value asText{SQLV_TYPE_VARCHAR, int16_t(sourceLength), 0, value->codepage, bytes.data()};
            return convertScalar(agent, asText, tt, declared, dest, length, columnError);
        }
        if (int rc = sqlulxldMaterialise(agent, value, dest, sourceLength)) return rc;
        *length = int32_t(sourceLength);
        padChar(tt, dest, length, declared);
        return 0;
    }
    // 3. Scalars: copied as they are, or converted by the engine.
    if (copyFlag) {
        const int32_t fixed = info->columnFixedLengths ? info->columnFixedLengths[column] : 0;
        *length = fixed > 0 ? fixed : int32_t(uint16_t(value->length));
        std::memcpy(dest, value->data, size_t(*length));
        return 0;
    }
    return convertScalar(agent, *value, tt, declared, dest, length, columnError);
}

namespace {

// One column entry being written: where it starts, where its data goes,
// and the end of the room the row has.
struct Entry {
    uint8_t* start;
    uint8_t* end;
    int32_t fixed;
    uint8_t* data() const { return start + (fixed > 0 ? SQLU_XCOL_FLAGS : SQLU_XCOL_FLAGS + SQLU_XCOL_LENGTH); }
    int64_t room() const { return end - data(); }
};

// Waits for the parsers to free locators: 0 to try again, or the error
// that ends the wait.
int waitForLocators(SQLU_CROSS_CB* cb, bool* freed = nullptr) {
    SQLU_XLD_LOCATOR_WAIT* w = cb->locatorWait;
    if (!w || !w->created) return fail("no locator wait queue", SQLR_LOCATOR_LIMIT, 0, __LINE__);
    __atomic_store_n(&w->waiting, 1, __ATOMIC_RELEASE);
    if (cb->agent && sqleqint2(cb->agent)) {
        (void)fail("interrupted while creating locator", SQLU_SQLCODE_INTERRUPTED, 0, __LINE__);
        return SQLU_SQLCODE_INTERRUPTED;
    }
    alignas(4) uint8_t area[kWaitArea] = {};
    put32(area, uint32_t(kWaitArea - 4));
    // Asked whether locators were freed (`freed`): a look, no wait.
    const int rc = sqlorque2(&w->queue, area, kWaitOption, freed ? 0 : kWaitTimeout);
    if (freed) *freed = rc == 0 && get32(area + 4) == SQLU_XLD_LOCATORS_FREED;
    if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) return 0;
    if (rc != 0) return fail("sqlorque2", rc, 0, __LINE__);
    if (get32(area + 4) == SQLU_XLD_LOCATORS_FREED) return 0;
    (void)fail("unexpected message!", SQLU_SQLCODE_LOCATOR_QUEUE, intptr_t(get32(area + 4)), __LINE__);
    return SQLU_SQLCODE_LOCATOR_QUEUE;
}

// A locator for the value: the entry becomes flags 2 and its record.
int putLocator(SQLU_CROSS_CB* cb, const sqlz_value& v, int32_t targetType, Entry& e) {
    if (e.end - e.start < SQLU_XLOC_ENTRY) return fail("row longer than its room", SQLU_SQLCODE_BAD_TRANSFER, 0, __LINE__);
    uint32_t handle = 0;
    for (;;) {
        sqloinca(&cb->fetchSqlca);
        const int rc = sqlrh_create_handle(cb->agent, &v, &handle, uint32_t(targetType));
        if (rc == 0) break;
        if (rc != SQLR_LOCATOR_LIMIT) {
            (void)fail("sqlrh_create_handle", rc, intptr_t(cb->rowsFetched), __LINE__);
            (void)sqluLogErrData("SQLCA: ", &cb->fetchSqlca, sizeof cb->fetchSqlca, 1);
            return rc;
        }
        // Locators of earlier rows of the buffer being filled are freed only
        // once it went: the buffer goes first, the row waits for the next.
        if (cb->bufferLocators > sqlulxldRowLocators(cb)) return SQLU_XLD_LOCATORS_HELD;
        // The agent's loop must go on meanwhile: the row waits held unless
        // a locator was freed already.
        bool freed = false;
        if (int w = waitForLocators(cb, cb->loopDriven ? &freed : nullptr)) return w;
        if (cb->loopDriven && !freed) return SQLU_XLD_LOCATORS_HELD;
    }
    if (int rc = sqlulxldNoteLocator(cb, handle)) {
        sqlca scratch{};
        (void)sqlrh_free_handle(cb->agent, handle, 0, &scratch, 0);
        return fail("locator note", rc, 0, __LINE__);
    }
    put16(e.start, SQLU_XCOL_LOCATOR);
    Locator l;
    l.id1 = uint16_t(handle & 0xFFFF);
    l.id2 = uint16_t(handle >> 16);
    sqlulxrow::putLocator(e.start + SQLU_XCOL_FLAGS, l);
    return 0;
}

}  // namespace

int sqlulxldPutColumn(SQLU_CROSS_CB* cb, const sqlz_value* value, int32_t copyFlag, int32_t fixedLength,
                      int32_t column, uint8_t** position, uint8_t* end, int32_t* locator, int32_t* columnError) {
    const sqluTableInfo* info = cb->request->tableInfo;
    const int32_t tt = info->columnTypes[column];
    Entry e{*position, end, fixedLength};
    *locator = *columnError = 0;
    if (e.room() < 0) return fail("row longer than its room", SQLU_SQLCODE_BAD_TRANSFER, column, __LINE__);
    int32_t length = 0;
    int32_t needLocator = 0;
    if (cb->fileType == SQLU_XLD_FILETYPE_CLI || copyFlag) {
        const uint64_t n = fixedLength > 0 ? uint64_t(fixedLength)
                                           : isLongOrLob(value->type) ? sqlulxldValueLength(value)
                                                                      : uint64_t(uint16_t(value->length));
        needLocator = isLongOrLob(tt) && n > SQLU_XLD_MAX_INLINE_LOB;
        if (!needLocator) {
            if (int64_t(n) > e.room()) return fail("row longer than its room", SQLU_SQLCODE_BAD_TRANSFER, column, __LINE__);
            if (isLongOrLob(value->type)) {
                if (int rc = sqlulxldMaterialise(cb->agent, value, e.data(), n)) return rc;
            } else {
                std::memcpy(e.data(), value->data, size_t(n));
            }
            length = int32_t(n);
        }
    } else {
        const int32_t declared = declaredBytes(tt, info->columnLengths[column]);
        const int32_t targetMax = isLob(tt)                 ? (cb->lobLengths ? cb->lobLengths[column] : declared)
                                  : isLong(tt)              ? SQLU_XLD_LONG_LENGTH
                                  : tt == SQLV_TYPE_DECIMAL ? decimalBytes(uint16_t(declared))
                                                            : declared;
        // The conversion writes at most this much: the row's room bounds it.
        const int64_t most = fixedLength > 0 ? fixedLength
                             : targetMax < SQLU_XLD_MAX_INLINE_LOB ? targetMax
                                                                   : SQLU_XLD_MAX_INLINE_LOB;
        if (most > e.room()) return fail("row longer than its room", SQLU_SQLCODE_BAD_TRANSFER, column, __LINE__);
        if (int rc = sqlulxldConvertValue(cb->agent, cb->request, value, column, 0, targetMax, e.data(), &length,
                                          &needLocator, columnError))
            return rc;
    }
    if (needLocator) {
        if (int rc = putLocator(cb, *value, tt, e)) return rc;
        *locator = 1;
        *position = e.start + SQLU_XLOC_ENTRY;
        return 0;
    }
    put16(e.start, 0);
    if (fixedLength <= 0) put32(e.start + SQLU_XCOL_FLAGS, uint32_t(length));
    *position = e.data() + (fixedLength > 0 ? fixedLength : length);
    return 0;
}

extern "C" int sqlulxldFormatRow(SQLU_CROSS_CB* cb, const sqlz_value* values, uint8_t* row, int32_t* rowLength) {
    // The row never grows past the cross section's row length, which also
    // sizes the staging row.
    uint8_t* const end = row + cb->rowLength;
    if (cb->rowLength < SQLU_XROW_HEADER) return fail("row length below its header", SQLU_SQLCODE_BAD_TRANSFER, 0, __LINE__);
    uint8_t* at = row + SQLU_XROW_HEADER;
    uint16_t status = SQLU_XROW_FORMATTED;
    uint8_t* previous = nullptr;  // the last locator entry
    for (int32_t i = 0; i < cb->columnCount; ++i) {
        const sqlz_value& v = values[cb->sourcePositions[i] - 1];
        const int32_t column = cb->targetColumns[i];
        if (v.flags & SQLZ_VALUE_NULL) {
            if (end - at < SQLU_XCOL_FLAGS) return fail("row longer than its room", SQLU_SQLCODE_BAD_TRANSFER, i, __LINE__);
            put16(at, SQLU_XCOL_NULL);
            at += SQLU_XCOL_FLAGS;
            continue;
        }
        uint8_t* const start = at;
        int32_t locator = 0, columnError = 0;
        const int rc = sqlulxldPutColumn(cb, &v, cb->copyFlags ? cb->copyFlags[i] : 0,
                                         cb->fixedLengths ? cb->fixedLengths[i] : 0, column, &at, end, &locator,
                                         &columnError);
        if (rc != 0 && columnError) {
            // The row travels as a rejected row naming the column.
            put16(row, SQLU_XROW_REJECTED);
            put32(row + 2, uint32_t(column + 1));
            *rowLength = SQLU_XROW_HEADER;
            return 0;
        }
        if (rc == SQLU_XLD_LOCATORS_HELD) return rc;
        if (rc != 0) {
            char rows[24];
            std::snprintf(rows, sizeof rows, "%" PRIu64, cb->rowsFetched);
            (void)sqluReportErrToDiag(rows, rc, i, __LINE__, kModule);
            return rc;
        }
        if (locator) {
            status |= SQLU_XROW_LOCATORS;
            if (previous) {
                put32(previous + SQLU_XCOL_FLAGS + 4, SQLU_XLOC_DISTANCE(previous, start));
                put32(previous + SQLU_XCOL_FLAGS + 8, uint32_t(i));
            }
            previous = start;
        }
    }
    if (previous) put16(previous + SQLU_XCOL_FLAGS + 12, SQLU_XLOC_LAST);
    put16(row, status);
    *rowLength = int32_t(at - row);
    put32(row + 2, uint32_t(*rowLength));
    return 0;
}
