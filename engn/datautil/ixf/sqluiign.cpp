// sqluiign: the next IXF record made contiguous across transfer buffers,
// every application record on the way handed to sqluiira.
#include <algorithm>
#include <cstring>

#include "ixfpipe.h"
#include "ixfreport.h"
#include "sqluixfmt.h"

namespace {

constexpr const char* kRoutine = "SQLUIIGN";
constexpr int32_t kBadAppRecord = -3070;

}  // namespace

extern "C" size_t sqluIxfRemaining(const Uiiwa* wa) {
    if (!wa->buffer || !wa->bufferPos) return 0;
    const uint8_t* end = ixf::bufferStart(wa->buffer) + ixf::bufferLength(wa->buffer);
    return wa->bufferPos < end ? static_cast<size_t>(end - wa->bufferPos) : 0;
}

extern "C" void sqluIxfCopyHeld(Uiiwa* wa) {
    for (int32_t r = 0; r < wa->dataRecordCount; ++r) {
        UiiwaDataRecord& record = wa->dataRecords[r];
        if (!record.held) continue;
        std::memcpy(record.area, record.held, record.delivered);
        record.held = nullptr;
    }
}

extern "C" int sqluIxfNextBuffer(Uiiwa* wa, int newInputAllowed, int* getFailed) {
    *getFailed = 0;
    if (wa->buffer) {
        // A data part read in place goes to its area while its bytes are
        // still the reader's.
        sqluIxfCopyHeld(wa);
        SQLU_TBUF* used = wa->buffer;
        wa->buffer = nullptr;
        wa->bufferPos = nullptr;
        wa->bufferEnd = nullptr;
        if (int rc = ixf::putBuffer(wa, used)) return rc;
    }
    SQLU_TBUF* next = nullptr;
    const int rc = ixf::getBuffer(wa, &next);
    if (rc == SQLU_GET_END_OF_DATA) {
        wa->endOfInput = 1;
        return SQLU_IXF_END_OF_DATA;
    }
    if (rc != 0) {
        // A buffer handed with the failure stays with the reader, so that a
        // call made again reads it.
        if (next) {
            wa->buffer = next;
            wa->bufferPos = ixf::bufferStart(next);
            wa->bufferEnd = ixf::bufferStart(next) + ixf::bufferLength(next);
        }
        *getFailed = 1;
        return rc;
    }
    wa->buffer = next;
    wa->bufferPos = ixf::bufferStart(next);
    wa->bufferEnd = ixf::bufferStart(next) + ixf::bufferLength(next);
    if (ixf::bufferInput(next) != wa->inputNumber) {
        // The buffer of the next input stays current for whoever reads it.
        if (!newInputAllowed) {
            wa->endOfInput = 1;
            return SQLU_IXF_END_OF_DATA;
        }
        wa->inputNumber = ixf::bufferInput(next);
    }
    return 0;
}

extern "C" int sqluIxfFillCarry(Uiiwa* wa, size_t upTo, int* getFailed) {
    *getFailed = 0;
    for (;;) {
        const size_t have = static_cast<size_t>(wa->carryLength);
        const size_t take = std::min(upTo - have, sqluIxfRemaining(wa));
        if (take) std::memcpy(wa->carry + have, wa->bufferPos, take);
        wa->bufferPos += take;
        wa->carryLength = static_cast<int32_t>(have + take);
        if (have + take == upTo) return 0;
        if (int rc = sqluIxfNextBuffer(wa, 0, getFailed)) return rc;
    }
}

extern "C" int sqluIxfReadPart(Uiiwa* wa, uint8_t* out, size_t count) {
    for (;;) {
        const size_t take = std::min(count, sqluIxfRemaining(wa));
        if (out && take) std::memcpy(out, wa->bufferPos, take);
        if (out) out += take;
        wa->bufferPos += take;
        count -= take;
        if (count == 0) return 0;
        int getFailed = 0;
        if (int rc = sqluIxfNextBuffer(wa, 0, &getFailed)) return rc;
    }
}

namespace {

// The 7-byte prefix of the next record: in place when the buffer holds it,
// else assembled at the start of the carry-over area.
int nextPrefix(Uiiwa* wa, ixf::Reporter& report, uint8_t** record) {
    if (wa->carryLength == 0 && sqluIxfRemaining(wa) >= ixf::kPrefix) {
        *record = wa->bufferPos;
        wa->bufferPos += ixf::kPrefix;
        return 0;
    }
    int getFailed = 0;
    const int rc = sqluIxfFillCarry(wa, ixf::kPrefix, &getFailed);
    if (rc == SQLU_IXF_END_OF_DATA || rc == SQLU_IXF_CALL_AGAIN) return rc;
    if (rc != 0) {
        if (!getFailed) return rc;
        report.say1(SQLU_SQLCODE_INTERNAL, kRoutine, std::strlen(kRoutine));
        return SQLU_SQLCODE_INTERNAL;
    }
    *record = wa->carry;
    int32_t length = 0;
    if (wa->carry[ixf::kType] == 'A' && !ixf::readRecordLength(wa->carry, &length)) {
        report.say(kBadAppRecord);
        return kBadAppRecord;
    }
    return 0;
}

// The `body` bytes after the prefix: in place, or behind the prefix in the
// carry-over area.
int recordBody(Uiiwa* wa, uint8_t** record, size_t body) {
    const bool inCarry = *record == wa->carry;
    if (!inCarry && sqluIxfRemaining(wa) >= body) {
        wa->bufferPos += body;
        return 0;
    }
    if (!inCarry) {
        std::memcpy(wa->carry, *record, ixf::kPrefix);
        wa->carryLength = ixf::kPrefix;
    }
    int getFailed = 0;
    if (int rc = sqluIxfFillCarry(wa, ixf::kPrefix + body, &getFailed)) return rc;
    *record = wa->carry;
    return 0;
}

// The record handed back last: its type becomes 'A' so that the next call
// reads a fresh prefix (only while it still lies where it was returned).
void markConsumed(Uiiwa* wa, uint8_t* record) {
    if (!record || wa->carryLength) return;
    const bool inCarry = record == wa->carry;
    const bool inBuffer = wa->buffer && record >= ixf::bufferStart(wa->buffer) && record + ixf::kPrefix <= wa->bufferPos;
    if (inCarry || inBuffer) record[ixf::kType] = 'A';
}

}  // namespace

extern "C" int sqluiign(Uiiwa* wa, uint8_t** record, int32_t wanted) {
    ixf::Reporter report(wa, kRoutine, ixf::kTraceFetch);
    markConsumed(wa, *record);
    const size_t body = wanted > 1 ? static_cast<size_t>(wanted - 1) : 0;
    if (ixf::kPrefix + body > SQLU_IXF_CARRY_SIZE) return report.finish(SQLU_SQLCODE_INTERNAL);
    // A record assembled in part before the buffer source asked to be
    // called again goes on where it stopped.
    const bool resumed = wa->carryLength >= static_cast<int32_t>(ixf::kPrefix);
    uint8_t* found = resumed ? wa->carry : nullptr;
    while (!resumed) {
        int rc = nextPrefix(wa, report, &found);
        if (rc != 0) {
            if (rc != SQLU_IXF_CALL_AGAIN) wa->carryLength = 0;
            return report.finish(rc);
        }
        if (found[ixf::kType] != 'A') break;
        rc = sqluiira(wa, found, 1);
        wa->carryLength = 0;
        if (rc < 0 || rc == SQLU_IXF_END_OF_DATA) return report.finish(rc);
    }
    const int rc = recordBody(wa, &found, body);
    if (rc == SQLU_IXF_CALL_AGAIN) return report.finish(rc);
    wa->carryLength = 0;
    if (rc != 0) return report.finish(rc);
    *record = found;
    return report.finish(0);
}
