// sqluiirr: one row of an IXF file read from its data records into the data
// areas, and its values made ready for the formatter; sqluiire ends the
// IXF input.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ixfpipe.h"
#include "ixfreport.h"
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

// One data record: its checks, then its data part into the area of
// record `n` (what does not fit passed over), or passed over whole.
int readRecord(Uiiwa* wa, Reporter& report, int32_t n, bool skip, uint8_t** record) {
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
    const UiiwaDataRecord& area = wa->dataRecords[n - 1];
    const size_t copied = (skip || !area.area) ? 0 : std::min<size_t>(data, area.areaLength);
    if (copied) {
        if (int part = sqluIxfReadPart(wa, area.area, copied)) return part;
    }
    return sqluIxfReadPart(wa, nullptr, data - copied);
}

// A float of either zero is stored as positive zero.
void positiveZero(sqlz_value& v) {
    if (v.type == SQLV_TYPE_DOUBLE) {
        double d;
        std::memcpy(&d, v.data, sizeof d);
        if (d == 0.0) std::memset(v.data, 0, sizeof d);
    } else if (v.type == SQLV_TYPE_REAL) {
        float f;
        std::memcpy(&f, v.data, sizeof f);
        if (f == 0.0f) std::memset(v.data, 0, sizeof f);
    }
}

// The sign half byte of a packed decimal in the engine's two forms; digits
// as signs are left for the conversion to refuse.
void packedSign(sqlz_value& v) {
    const int32_t bytes = ((v.length & 0xFF) + 2) / 2;
    uint8_t* p = static_cast<uint8_t*>(v.data);
    uint8_t& last = p[bytes - 1];
    const uint8_t sign = last & 0x0F;
    if (sign == 0x0A || sign == 0x0C || sign == 0x0E || sign == 0x0F) {
        last = uint8_t((last & 0xF0) | 0x0C);
    } else if (sign == 0x0B || sign == 0x0D) {
        last = uint8_t((last & 0xF0) | 0x0D);
        bool zero = (last & 0xF0) == 0;
        for (int32_t i = 0; zero && i < bytes - 1; ++i) zero = p[i] == 0;
        if (zero) last = 0x0C;
    }
}

// The values of a complete row as the plan of the column matcher says.
void prepare(Uiiwa* wa, sqlz_value* values, int32_t count) {
    for (int32_t b = 0; b < count; ++b) {
        sqlz_value& v = values[b];
        v.length = static_cast<int16_t>(wa->presetLength ? wa->presetLength[b] : v.length);
        const int16_t* indicator = wa->nullIndicator ? wa->nullIndicator[b] : nullptr;
        if (indicator) {
            int16_t flag;
            std::memcpy(&flag, indicator, sizeof flag);
            v.flags = static_cast<uint16_t>(flag == -1 ? (v.flags | SQLZ_VALUE_NULL) : (v.flags & ~SQLZ_VALUE_NULL));
        }
    }
    for (int32_t k = 0; k < wa->copyCount; ++k) {
        const int16_t* indicator = wa->copyNull ? wa->copyNull[k] : nullptr;
        int16_t flag = 0;
        if (indicator) std::memcpy(&flag, indicator, sizeof flag);
        if (flag != -1) std::memcpy(wa->copyTarget[k], wa->copySource[k], size_t(wa->copyLength[k]));
    }
    for (int32_t b = 0; b < count; ++b) {
        sqlz_value& v = values[b];
        if (v.flags & SQLZ_VALUE_NULL) continue;
        const int32_t prefix = wa->prefixSize ? wa->prefixSize[b] : 0;
        if (prefix == 2 || prefix == 4) {
            uint8_t* at = static_cast<uint8_t*>(v.data);
            const uint32_t n = prefix == 2 ? uint32_t(at[0] | at[1] << 8)
                                           : uint32_t(at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24);
            const bool doubled = v.type == SQLV_TYPE_VARGRAPHIC || v.type == SQLV_TYPE_LONG_VARGRAPHIC ||
                                 v.type == SQLV_TYPE_DBCLOB;
            v.length = static_cast<int16_t>(doubled ? 2 * n : n);
            v.data = at + prefix;
        } else if (wa->sourceLength && wa->sourceLength[b]) {
            v.length = static_cast<int16_t>(wa->sourceLength[b]);
        }
        if (v.type == SQLV_TYPE_DOUBLE || v.type == SQLV_TYPE_REAL) positiveZero(v);
        if (v.type == SQLV_TYPE_DECIMAL) packedSign(v);
    }
}

}  // namespace

extern "C" int sqluiirr(Uiiwa* wa, int32_t skip, sqlz_value* values, int32_t count) {
    Reporter report(wa, kRoutine, kTraceRows);
    int result = 0;
    bool complete = false;
    for (int32_t n = 1; n <= wa->dataRecordCount && !wa->endOfInput; ++n) {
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
    prepare(wa, values, count);
    return report.finish(result);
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
