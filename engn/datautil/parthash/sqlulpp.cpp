// The input pre-parser: cuts a full transfer buffer after its last whole
// record, keeps the partial rest in the input file's carry area and puts it
// in front of the file's next buffer, so that every buffer the media
// controller queues holds whole records.
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqlu_header.h"
#include "sqluint.h"
#include "sqluRecordFormat.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kTrace = (uint32_t(SQLU_COMPONENT) << 16) | 990;
constexpr const char* kModule = "sqlulpp";
constexpr uint32_t kIxfLengthField = 6;

int report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

// The carried bytes just before the data start.
void putCarry(SQLU_XFER_BUFFER* b, sqlulppCarry* carry) {
    if (!carry->present || carry->length == 0) {
        carry->present = 0;
        carry->length = 0;
        return;
    }
    b->data -= carry->length;
    std::memcpy(b->data, carry->data, carry->length);
    b->used += carry->length;
    carry->length = 0;
    carry->present = 0;
}

// The bytes from `from` on into the carry area; a rest that does not fit
// ends the load (its length in the diagnostic) and nothing is copied.
int carryRest(SQLU_XFER_BUFFER* b, sqlulppCarry* carry, uint32_t from) {
    const uint32_t n = b->used - from;
    if (n > SQLULPP_CARRY_BYTES) {
        char text[96];
        std::snprintf(text, sizeof text, "Partial record longer than the carry area: %u bytes", n);
        return report(text, SQLULPP_RECORD_TOO_LONG, 0, __LINE__);
    }
    if (n) std::memcpy(carry->data, b->data + from, n);
    carry->length = n;
    carry->present = n ? 1 : 0;
    b->used = from;
    return 0;
}

void clearTable(sqlulppPiece* table, int32_t pieces, SQLU_XFER_BUFFER* b) {
    for (int32_t i = 0; i < pieces; ++i) table[i] = {nullptr, nullptr, b, 0};
}

int delimited(SQLU_XFER_BUFFER* b, sqlulppCarry* carry, sqlusRecordBoundary* state, int32_t* endOfData) {
    // The carried bytes lead this buffer, so every scan starts afresh.
    state->set(b->data, b->used, 0);
    state->state = SQLUS_SCAN_FIELD_START;
    state->endOfData = 0;
    (void)sqlusFindRecordBoundary(state);
    const uint32_t complete = state->noBoundary ? 0 : state->complete;
    const bool eof = complete > 0 && !state->chars.ignoreEof && b->data[complete - 1] == SQLUS_EOF_CHAR;
    if (eof) {
        *endOfData = 1;
        b->used = complete;
        return 0;
    }
    return carryRest(b, carry, complete);
}

int fixedLength(int32_t pieces, uint32_t r, int32_t header, SQLU_XFER_BUFFER* b, sqlulppPiece* table,
                sqlulppCarry* carry) {
    uint32_t skipped = 0;
    if (header) (void)sqlu_header_skip(b, &skipped);
    const uint32_t L = b->used, C = L - L % r;
    const uint32_t records = L / r, per = (records + uint32_t(pieces) - 1) / uint32_t(pieces);
    const uint32_t target = r * per < L ? r * per : L;
    clearTable(table, pieces, b);
    int rc = 0;
    if (C > 0) {
        uint32_t start = 0;
        for (int32_t i = 0; i < pieces && start < C; ++i) {
            const uint32_t end = start + target - 1 < C - 1 ? start + target - 1 : C - 1;
            table[i].start = b->data + start;
            table[i].end = b->data + end;
            table[i].last = end == C - 1;
            start = end + 1;
        }
        rc = carryRest(b, carry, C);
    } else if (L == 0) {
        table[0].start = b->data;
        table[0].last = 1;
    } else {
        rc = carryRest(b, carry, 0);  // no whole record: all of it waits for the next buffer
    }
    if (header) (void)sqlu_header_unskip(b, skipped);
    return rc;
}

// The size of the IXF record at `p` (its six-character length plus the
// field): 0 or -3090 / -3091.
int ixfRecordSize(const uint8_t* p, uint32_t* size) {
    char digits[kIxfLengthField + 1];
    std::memcpy(digits, p, kIxfLengthField);
    digits[kIxfLengthField] = 0;
    const char* at = digits;
    while (*at == '0') ++at;
    long value = 0;
    int used = 0;
    if (!*at || std::sscanf(at, "%ld%n", &value, &used) != 1 || at[used] != 0)
        return report("IXF preparser: invalid IXF record length.", SQLU_PREPARSE_DATA_ENDED, 0, __LINE__);
    const long total = value + long(kIxfLengthField);
    if (total < 0) return report("IXF preparser: rec length < 0 in IXF data.", SQLU_PREPARSE_DATA_ENDED_2, value, __LINE__);
    if (total > long(SQLULPP_IXF_MAX_RECORD))
        return report("IXF preparser: IXF record length out of range.", SQLU_PREPARSE_DATA_ENDED_2, value, __LINE__);
    *size = uint32_t(total);
    return 0;
}

int ixf(int32_t pieces, SQLU_XFER_BUFFER* b, sqlulppPiece* table, sqlulppCarry* carry) {
    const uint32_t L = b->used;
    clearTable(table, pieces, b);
    uint32_t size = 0;
    if (L < kIxfLengthField + 1) return carryRest(b, carry, 0);
    if (int rc = ixfRecordSize(b->data, &size)) return rc;
    if (size > L) return carryRest(b, carry, 0);  // not even one record: all carried
    uint32_t target = L / uint32_t(pieces) < L - 1 ? L / uint32_t(pieces) : L - 1;
    int32_t piece = 0;
    uint32_t pos = 0;
    table[0].start = b->data;
    for (;;) {
        const uint32_t end = pos + size - 1, next = end + 1;
        if (end >= target || next == L) {
            table[piece].end = b->data + end;
            if (next == L || piece + 1 == pieces) {
                table[piece].last = 1;
                if (next == L) return 0;
            }
        }
        if (b->data[next] == 0) {  // NUL padding: the data end with this record
            table[piece].end = b->data + end;
            table[piece].last = 1;
            b->used = next;
            return 0;
        }
        if (end >= target && piece + 1 < pieces) {
            table[++piece].start = b->data + next;
            target = 2 * target < L - 1 ? 2 * target : L - 1;
        }
        uint32_t nextSize = 0;
        const bool shortRest = L - next < kIxfLengthField + 1;
        if (!shortRest)
            if (int rc = ixfRecordSize(b->data + next, &nextSize)) return rc;
        if (shortRest || nextSize > L - next) {
            // The next record is not whole here: it leads the next buffer.
            if (table[piece].start == b->data + next) {
                table[piece].start = nullptr;
                --piece;
            }
            table[piece].end = b->data + end;
            table[piece].last = 1;
            return carryRest(b, carry, next);
        }
        pos = next;
        size = nextSize;
    }
}

}  // namespace

extern "C" int sqlulppParse(int32_t pieces, uint8_t fileType, uint32_t recordLength, int32_t header,
                            SQLU_XFER_BUFFER* buffer, sqlulppPiece* table, sqlulppCarry* carry,
                            struct sqlusRecordBoundary* state, int32_t* endOfData) {
    *endOfData = 0;
    if (carry->reset) {
        carry->reset = 0;
        carry->present = 0;
        carry->length = 0;
    }
    sqlulppPiece one[1];
    if (!table || pieces < 1) {
        table = one;
        pieces = 1;
    }
    // A buffer that is not full is its file's last: passed whole.
    const bool last = buffer->used < buffer->size;
    putCarry(buffer, carry);
    if (last && fileType != '6') {
        if (state) {
            state->complete = state->partial = state->noBoundary = 0;
            state->state = SQLUS_SCAN_FIELD_START;
        }
        return 0;
    }
    switch (fileType) {
    case '1':
        if (!state) return report("Preparser: no record state", -999, 0, __LINE__);
        return delimited(buffer, carry, state, endOfData);
    case '4':
        if (recordLength > 0) return fixedLength(pieces, recordLength, header, buffer, table, carry);
        if (!state) return report("Preparser: no record state", -999, 0, __LINE__);
        return delimited(buffer, carry, state, endOfData);
    case '3': return ixf(pieces, buffer, table, carry);
    case '6':
        *endOfData = buffer->used == 0 || !(buffer->data[0] & 1);
        return 0;
    default: return report("Unexpected source data type!", -999, fileType, __LINE__);
    }
}
