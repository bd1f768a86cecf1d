// sqluiira: an application record of an IXF file. Records of this product
// family are checked against the header; an 'S' record sets the load-wide
// flag, 'E' ends the data and 'C' continues the data in the next file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ixfpipe.h"
#include "ixfreport.h"
#include "sqluixfmt.h"

namespace {

constexpr const char* kRoutine = "SQLUIIRA";
constexpr int32_t kNotDigits = -3078;
constexpr int32_t kBadLength = -3070;
constexpr int32_t kWrongDateTime = -3314;
constexpr int32_t kBadContinuation = -3521;

// The identifiers whose records are examined (their first six characters).
bool ofThisFamily(const uint8_t* identifier) {
    return std::memcmp(identifier, "KVT   ", ixf::app::kFamilyWidth) == 0 ||
           std::memcmp(identifier, "DBM   ", ixf::app::kFamilyWidth) == 0;
}

bool identifierIs(const uint8_t* identifier, const char* text) {
    const size_t n = std::strlen(text);
    if (std::memcmp(identifier, text, n) != 0) return false;
    // A shorter identifier is blank-padded in its 12 bytes.
    for (size_t i = n; i < ixf::app::kIdentifierWidth; ++i)
        if (identifier[i] != ' ') return false;
    return true;
}

// The smallest record length of a kind (0: none), or -1 for 'S', whose
// length is checked exactly.
int32_t minimumLength(uint8_t kind, const uint8_t* identifier) {
    switch (kind) {
        case 'E': return 28;
        case 'D': return 338;
        case 'C': return 34;
        case 'S': return -1;
        case 'I':
            if (identifierIs(identifier, "KVT    02.00")) return 1077;
            if (identifierIs(identifier, "KVT    01.00") || identifierIs(identifier, "DBM    01.00") ||
                identifierIs(identifier, "DBM   01.00"))
                return 409;
            return 0;
        default: return 0;
    }
}

// Takes a body of `body` bytes behind the prefix: the first kBodyKept bytes
// contiguous (in place or in the carry-over area), the rest passed over.
// *kept gets the bytes of the record (prefix included) that may be read.
int takeBody(Uiiwa* wa, uint8_t** record, int64_t body, size_t* kept) {
    const size_t keep = static_cast<size_t>(std::min<int64_t>(body, ixf::app::kBodyKept));
    *kept = ixf::kPrefix + keep;
    if (*record != wa->carry && sqluIxfRemaining(wa) >= keep) {
        wa->bufferPos += keep;
    } else {
        if (*record != wa->carry) {
            std::memcpy(wa->carry, *record, ixf::kPrefix);
            wa->carryLength = ixf::kPrefix;
        }
        *record = wa->carry;
        int getFailed = 0;
        if (int rc = sqluIxfFillCarry(wa, ixf::kPrefix + keep, &getFailed)) return rc;
    }
    int64_t rest = body - static_cast<int64_t>(keep);
    while (rest > 0) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(rest, sqluIxfRemaining(wa)));
        wa->bufferPos += step;
        rest -= static_cast<int64_t>(step);
        if (rest == 0) break;
        int getFailed = 0;
        if (int rc = sqluIxfNextBuffer(wa, 0, &getFailed)) return rc;
    }
    return 0;
}

uint16_t word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The first bytes of the next file must open an application record of this
// family with the header's date and time and the file numbers (ended,
// ended + 1, 0); the rest of that record is passed over.
int continueInNextFile(Uiiwa* wa, ixf::Reporter& report) {
    char expected[8];
    std::snprintf(expected, sizeof expected, "%03u", (wa->fileNumber + 1) % 1000u);
    auto refuse = [&]() {
        report.say1(kBadContinuation, expected, 3);
        return kBadContinuation;
    };
    if (sqluIxfRemaining(wa) >= ixf::app::kContinuationHead) return refuse();
    // The continuation record is assembled in the carry-over area; the
    // buffers of the next input are expected here.
    wa->carryLength = 0;
    size_t have = 0;
    while (have < ixf::app::kContinuationHead) {
        const size_t take = std::min(ixf::app::kContinuationHead - have, sqluIxfRemaining(wa));
        std::memcpy(wa->carry + have, wa->bufferPos, take);
        wa->bufferPos += take;
        have += take;
        if (have == ixf::app::kContinuationHead) break;
        int getFailed = 0;
        const int rc = sqluIxfNextBuffer(wa, 1, &getFailed);
        if (rc == SQLU_IXF_END_OF_DATA) return refuse();
        if (rc != 0) return rc;
    }
    const uint8_t* head = wa->carry;
    int32_t length = 0;
    if (!ixf::readRecordLength(head, &length)) {
        report.say(kNotDigits);
        return kNotDigits;
    }
    if (head[ixf::kType] != 'A' || !ofThisFamily(head + ixf::app::kIdentifier) ||
        std::memcmp(head + ixf::app::kDate, wa->fileDate, sizeof wa->fileDate) != 0 ||
        std::memcmp(head + ixf::app::kTime, wa->fileTime, sizeof wa->fileTime) != 0 ||
        word(head + ixf::app::kFileEnded) != wa->fileNumber || word(head + ixf::app::kFileNext) != wa->fileNumber + 1 ||
        word(head + ixf::app::kFileZero) != 0)
        return refuse();
    if (length < 34) {
        report.say(kBadLength);
        return kBadLength;
    }
    wa->fileNumber += 1;
    int64_t rest = static_cast<int64_t>(length) + 6 - static_cast<int64_t>(ixf::app::kContinuationHead);
    while (rest > 0) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(rest, sqluIxfRemaining(wa)));
        wa->bufferPos += step;
        rest -= static_cast<int64_t>(step);
        if (rest == 0) break;
        int getFailed = 0;
        if (int rc = sqluIxfNextBuffer(wa, 0, &getFailed)) return rc;
    }
    return 0;
}

int examine(Uiiwa* wa, uint8_t* record, ixf::Reporter& report) {
    int32_t length = 0;
    if (!ixf::readRecordLength(record, &length)) {
        report.say(kNotDigits);
        return kNotDigits;
    }
    if (length < ixf::app::kMinLength) {
        report.say(kBadLength);
        return kBadLength;
    }
    size_t kept = 0;
    if (int rc = takeBody(wa, &record, length - 1, &kept)) return rc;
    const uint8_t* identifier = record + ixf::app::kIdentifier;
    if (!ofThisFamily(identifier)) return 0;
    // Fields the record is too short to hold count as different.
    const uint8_t kind = kept > ixf::app::kKind ? record[ixf::app::kKind] : 0;
    if (kept < ixf::app::kTime + sizeof wa->fileTime ||
        std::memcmp(record + ixf::app::kDate, wa->fileDate, sizeof wa->fileDate) != 0 ||
        std::memcmp(record + ixf::app::kTime, wa->fileTime, sizeof wa->fileTime) != 0) {
        report.say(kWrongDateTime);
        return kWrongDateTime;
    }
    const int32_t minimum = minimumLength(kind, identifier);
    const bool badLength = minimum < 0 ? (length != 111 && length != 436) : length < minimum;
    if (badLength) {
        report.say(kBadLength);
        return kBadLength;
    }
    if (kind == 'S' && length == 111) ixf::setAppRecordFlag(wa);
    if (kind == 'E') {
        wa->endOfInput = 1;
        ixf::inputEnded(wa);
        return SQLU_IXF_END_OF_DATA;
    }
    if (kind == 'C') return continueInNextFile(wa, report);
    return 0;
}

}  // namespace

extern "C" int sqluiira(Uiiwa* wa, uint8_t* record, int32_t mode) {
    (void)mode;  // the record fetch's mode 1 is the only one
    ixf::Reporter report(wa, kRoutine, ixf::kTraceApp);
    const int rc = examine(wa, record, report);
    return report.finish(rc);
}
