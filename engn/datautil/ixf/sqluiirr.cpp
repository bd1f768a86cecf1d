// sqluiirr: one row of an IXF file read from its data records into the data
// areas, and its values made ready for the formatter; sqluiire ends the
// IXF input.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ixfpipe.h"
#include "ixfreport.h"
#include "ixfrowplan.h"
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

// Eight bytes from `p`, the first lowest.
inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The value of the decimal digits in the low `width` bytes of `w` (the
// first digit lowest, width 1 to 8), or -1 when one of them is no digit.
// All digits are tested and summed at once.
inline int32_t digitsIn(uint64_t w, size_t width) {
    const uint64_t keep = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
    const uint64_t threes = 0x3030303030303030ull & keep, highs = 0xF0F0F0F0F0F0F0F0ull & keep;
    w &= keep;
    // Every high nibble 3, and no low nibble above 9: with all high nibbles
    // 3, adding 6 to each byte carries into the next nibble only past 9.
    if ((w & highs) != threes || ((w + (0x0606060606060606ull & keep)) & highs) != threes) return -1;
    // Left-aligned digits, then pairs, fours and eights added up in place.
    uint64_t d = (w - threes) << (8 * (8 - width));
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
    d = (d * 10000 + (d >> 32)) & 0x00000000FFFFFFFFull;
    return int32_t(d);
}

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

// Whether rows may take the plain way: the straight form of a plan made
// for these values, and no trace (traced runs take the general path).
inline const IxfRowPlan* plainPlan(const Uiiwa* wa, const sqlz_value* values, int32_t count) {
    const IxfRowPlan* plan = wa->rowPlan;
    if (!plan || !plan->straight || plan->values != values || plan->count != count || wa->endOfInput ||
        (SQLT_TRACE_WORD(SQLU_COMPONENT) & (SQLT_TRACE_ENTRY | SQLT_TRACE_EXIT | SQLT_TRACE_ALL)))
        return nullptr;
    return plan;
}

// The plain way of a row's records: each record that lies whole in the
// current buffer, with its length in six digits, its type and its number
// as the plan expects and a length in range, is taken at once as
// wholeRecordInBuffer takes it. The number of the first record it did not
// take (past the last when it took them all); the general path reads from
// there and says what is wrong.
int32_t plainRecords(Uiiwa* wa, const IxfRowPlan& plan) {
    if (wa->carryLength != 0 || !wa->buffer || !wa->bufferPos) return 1;
    const uint8_t* const end = bufferStart(wa->buffer) + bufferLength(wa->buffer);
    const int32_t records = wa->dataRecordCount;
    UiiwaDataRecord* const areas = wa->dataRecords;
    uint8_t* r = wa->bufferPos;
    int32_t n = 1;
    for (; n <= records; ++n) {
        // The length, the type and the number: the first 10 of the 14
        // bytes of a data record's fixed part.
        if (r > end || size_t(end - r) < kLengthWidth + kDataFixedPart) break;
        uint32_t word;
        std::memcpy(&word, r + kType, sizeof word);
        const int32_t length = digitsIn(load64(r), kLengthWidth);
        if (word != plan.recordWords[n - 1] || length < kDataMinLength || length > kDataMaxLength ||
            size_t(length) + kLengthWidth > size_t(end - r))
            break;
        const size_t data = size_t(length - kDataFixedPart);
        UiiwaDataRecord& area = areas[n - 1];
        const size_t copied = area.area ? std::min<size_t>(data, area.areaLength) : 0;
        uint8_t* part = r + kLengthWidth + kDataFixedPart;
        const bool inPlace = copied && area.holdReach && data >= area.holdReach;
        if (copied && !inPlace) std::memcpy(area.area, part, copied);
        area.held = inPlace ? part : nullptr;
        area.delivered = uint32_t(copied);
        r = part + data;
        wa->bufferPos = r;
        if (n == 1) ++wa->rowsRead;
    }
    return n;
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

extern "C" int sqluiirr(Uiiwa* wa, int32_t skip, sqlz_value* values, int32_t count) {
    // The plain way: records whole in the buffer, then the straight form.
    int32_t first = 1;
    const IxfRowPlan* plain = skip ? nullptr : plainPlan(wa, values, count);
    if (plain) {
        first = plainRecords(wa, *plain);
        if (first > wa->dataRecordCount) {
            if (interrupted(wa)) return kInterrupted;
            if (straightRow(wa, *plain, values)) return 0;
        }
    }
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
