// sqluiirr: one row of an IXF file read from its data records into the data
// areas, and its values made ready for the formatter; sqluiire ends the
// IXF input.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ixfdigits.h"
#include "ixfpipe.h"
#include "ixfreport.h"
#include "ixfvalues.h"
#include "kvtnumbers.h"
#include "sqluixfmt.h"
#include "sqlz.h"

namespace {

using namespace ixf;

constexpr const char* kRoutine = "SQLUIIRR";
constexpr int32_t kNotD = -3089, kLengthNotDigits = -3090, kLengthRange = -3091, kWrongNumber = -3092,
                  kInterrupted = -3005;
constexpr int32_t kDataMinLength = 9, kDataMaxLength = 32779;
constexpr size_t kNumberAt = 7, kNumberWidth = 3;
constexpr int32_t kFamilyFileWithoutS = 3181, kRowsRead = 3110;

// The common case of readRecord: record `n` lies whole in the current
// buffer with a plain length and number and passes every check; its data
// part goes to its area, or is read in place when it holds all the row
// plan's straight form reads of it, and the read position goes behind it.
// A part read in place stays valid while the buffer is current: the
// buffer is handed back no sooner than the next record that needs the
// next buffer, and that first copies the part into its area; between
// rows the formatter has done with the row before it reads the next one.
// False, with nothing changed, for anything else: the general path then
// reads it and says what is wrong. Traced runs always take the general
// path.
bool wholeRecordInBuffer(Uiiwa* wa, int32_t n, bool skip) {
    if (wa->carryLength != 0 || !wa->buffer || !wa->bufferPos ||
        (SQLT_TRACE_WORD(SQLU_COMPONENT) & (SQLT_TRACE_ENTRY | SQLT_TRACE_EXIT | SQLT_TRACE_ALL)))
        return false;
    const uint8_t* r = wa->bufferPos;
    const uint8_t* end = bufferStart(wa->buffer) + bufferLength(wa->buffer);
    // The length, the type and the number: the first 10 bytes, read as 8
    // and 8 (the second from byte 3 on) within the 14 of a data record's
    // fixed part.
    if (r >= end || size_t(end - r) < kPrefix + kDataFixedPart - 1) return false;
    const size_t left = size_t(end - r);
    const uint64_t head = load64(r), tail = load64(r + 3);
    if (r[kType] != 'D') return false;
    const int32_t length = digitsIn(head, kLengthWidth);
    if (length < kDataMinLength || length > kDataMaxLength || size_t(length) + kLengthWidth > left) return false;
    if (digitsIn(tail >> (8 * (kNumberAt - 3)), kNumberWidth) != n) return false;
    const size_t data = size_t(length - kDataFixedPart);
    UiiwaDataRecord& area = wa->dataRecords[n - 1];
    const size_t copied = (skip || !area.area) ? 0 : std::min<size_t>(data, area.areaLength);
    if (n == 1) ++wa->rowsRead;
    uint8_t* part = const_cast<uint8_t*>(r) + kLengthWidth + kDataFixedPart;
    const bool inPlace = copied && area.holdReach && data >= area.holdReach;
    if (copied && !inPlace) std::memcpy(area.area, part, copied);
    area.held = inPlace ? part : nullptr;
    area.delivered = uint32_t(copied);
    wa->bufferPos = part + data;
    return true;
}

// One data record: its checks, then its data part into the area of
// record `n` (what does not fit passed over), or passed over whole.
int readRecord(Uiiwa* wa, Reporter& report, int32_t n, bool skip, uint8_t** record) {
    if (wholeRecordInBuffer(wa, n, skip)) return 0;
    // This row's part of record n goes to the area, whatever an earlier
    // row left in place.
    wa->dataRecords[n - 1].held = nullptr;
    const int rc = sqluiign(wa, record, kDataFixedPart);
    if (rc != 0) return rc;
    if (n == 1) ++wa->rowsRead;
    const uint8_t* r = *record;
    int32_t length = 0, number = 0;
    int32_t code = 0;
    if (r[kType] != 'D') code = kNotD;
    else if (!readRecordLength(r, &length)) code = kLengthNotDigits;
    else if (length < kDataMinLength || length > kDataMaxLength) code = kLengthRange;
    else if (!readNumber(r + kNumberAt, kNumberWidth, &number) || number != n) code = kWrongNumber;
    if (code) {
        report.say(code);
        return code;
    }
    const size_t data = size_t(length - kDataFixedPart);
    UiiwaDataRecord& area = wa->dataRecords[n - 1];
    const size_t copied = (skip || !area.area) ? 0 : std::min<size_t>(data, area.areaLength);
    // What this row's record filled: no value is read past it.
    area.delivered = 0;
    if (copied) {
        if (int part = sqluIxfReadPart(wa, area.area, copied)) return part;
        area.delivered = uint32_t(copied);
    }
    return sqluIxfReadPart(wa, nullptr, data - copied);
}

}  // namespace

// The general way of a row: each record by readRecord, then prepareRow.
int ixf::generalRow(Uiiwa* wa, int32_t skip, sqlz_value* values, int32_t count, int32_t first) {
    Reporter report(wa, kRoutine, kTraceRows);
    int result = 0;
    bool complete = first > wa->dataRecordCount;
    for (int32_t n = first; n <= wa->dataRecordCount && !wa->endOfInput; ++n) {
        uint8_t* record = nullptr;
        const int rc = readRecord(wa, report, n, skip != 0, &record);
        if (rc == SQLU_IXF_END_OF_DATA) {
            wa->endOfInput = 1;
            break;
        }
        if (rc != 0) {
            if (rc < 0 && (rc > -3089 || rc < -3092)) wa->endOfInput = 1;
            result = rc;
            break;
        }
        complete = n == wa->dataRecordCount;
    }
    if (result == 0 && interrupted(wa)) result = kInterrupted;
    if (wa->endOfInput) {
        inputEnded(wa);
        return report.finish(result < 0 ? result : SQLU_IXF_END_OF_DATA);
    }
    if (result != 0 || skip || !complete) return report.finish(result);
    return report.finish(prepareRow(wa, report, values, count));
}

extern "C" int sqluiirr(Uiiwa* wa, int32_t skip, sqlz_value* values, int32_t count) {
    // The plain way first: records whole in the buffer, then the straight form.
    return skip ? generalRow(wa, skip, values, count, 1) : plainRow(wa, values, count);
}

extern "C" int sqluiire(Uiiwa* wa) {
    Reporter report(wa, "SQLUIIRE", kTraceEnd);
    const sqlulacb* agent = wa->loadCommon ? wa->loadCommon->pLoadACB : nullptr;
    wa->appRecordFlag = agent ? agent->appRecordFlag : 0;
    int result = 0;
    const bool errorHeld = wa->sqlca && wa->sqlca->sqlcode < 0;
    if (wa->writtenByProduct == 1 && wa->appRecordFlag == 0 && !interrupted(wa) && !errorHeld) {
        report.say(kFamilyFileWithoutS);
        result = kFamilyFileWithoutS;
    }
    if (interrupted(wa)) {
        report.say(kInterrupted);
        result = kInterrupted;
    }
    char rows[24];
    const int length = std::snprintf(rows, sizeof rows, "%ld", static_cast<long>(wa->rowsRead));
    const uint16_t l = static_cast<uint16_t>(length);
    const char* t = rows;
    const int written = sqlulumw(wa->loadCommon, kRowsRead, 1, &l, &t, "SQLUIIRE", wa->sqlca, 1);
    if (result >= 0 && written != 0) result = written;
    return report.finish(result);
}
