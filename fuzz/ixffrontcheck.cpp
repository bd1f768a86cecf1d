// The rules of one fuzz input of the IXF front (see ixffrontcheck.h).
#include "ixffrontcheck.h"

#include <algorithm>
#include <set>

#include "ixffeed.h"
#include "sqlomem.h"
#include "sqluixfmt.h"

namespace {

// The codes sqluiirp may answer; any other is a failure. Membership alone does not mean success:
// the fetch runs only for a result of 0 or above.
const std::set<int> kFrontCodes = {
    0,     3050,  3151,  3152,  3154,  3155,  3156,  3157,  3158,  3159,  3160,  3161,  3162,  3164,  3165,
    -332,  -334,  -2038, -3011, -3012, -3025, -3054, -3055, -3056, -3057, -3058, -3059, -3060, -3061, -3062, -3063,
    -3064, -3066, -3067, -3068, -3069, -3070, -3071, -3072, -3073, -3074, -3075, -3076, -3077, -3078, -3079,
    -3080, -3081, -3082, -3083, -3084, -3085, -3314, -3517, -3521};
// 0 belongs here because the fetch loop can also stop without an error, on a record length it
// cannot use or at kMaxFetches.
const std::set<int> kFetchCodes = {0, 100, -2038, -3070, -3078, -3314, -3521};
// Memory of one front: the columns' descriptions and arrays, and data
// areas of at most the column count times the largest area.
constexpr uint64_t kMemoryBound = 1024ull * (sizeof(IxfColumn) + 1024) + 1024ull * 100000 + sizeof(Uiiwa);
// Bounds the fetch loop at 1048576 turns. Reaching it is no failure.
constexpr size_t kMaxFetches = 1 << 20;

}  // namespace

IxfFrontCheck checkIxfFrontInput(const std::uint8_t* data, std::size_t size) {
    IxfFrontCheck check;
    if (size < 4) return check;
    // The added 1 keeps the size above zero: bytes 0x20 0x00 give 8192 % 8192 + 1 = 1, and 0x1F
    // 0xFF give 8192.
    const size_t bufferSize = 1 + ((size_t(data[0]) << 8 | data[1]) % 8192);
    const std::string file(reinterpret_cast<const char*>(data + 4), size - 4);
    zqtest::IxfFeed feed;
    feed.setForceIn(data[2] & 1);
    if (data[2] & 2) feed.setTarget(850, 850, 0);
    // A file of 1000 bytes with a cut byte of 64 is split at 250. Since the byte is at most 255, a
    // cut that is asked for in a non-empty file leaves a second part with at least one byte.
    const size_t cut = data[3] ? file.size() * data[3] / 256 : file.size();
    feed.addInput(file.substr(0, cut), bufferSize);
    if (cut < file.size()) feed.addInput(file.substr(cut), bufferSize);
    feed.end();
    Uiiwa* wa = nullptr;
    check.frontResult = sqluiirp(&feed.cb, &feed.formatter, &wa, nullptr, 0, &feed.ca, 1);
    if (!kFrontCodes.count(check.frontResult)) check.failure = "front: " + std::to_string(check.frontResult);
    if (wa && check.failure.empty()) {
        if (wa->ixfColumnCount16 > SQLU_IXF_MAX_COLUMNS) check.failure = "more than 1024 columns";
        uint64_t poolSize = 0, used = 0;
        (void)sqloGetPoolInfo(wa->pool, &poolSize, &used);
        if (used > kMemoryBound) check.failure = "memory: " + std::to_string(used);
    }
    if (wa && check.failure.empty() && check.frontResult >= 0) {
        uint8_t* record = nullptr;
        for (size_t n = 0; n < kMaxFetches; ++n) {
            check.fetchResult = sqluiign(wa, &record, ixf::kDataFixedPart);
            // Tested before the result, so the carry-over length must also be in range after a
            // fetch that failed.
            if (wa->carryLength < 0 || wa->carryLength > SQLU_IXF_CARRY_SIZE) check.failure = "carry-over length";
            if (check.fetchResult != 0 || !check.failure.empty()) break;
            ++check.dataRecords;
            // The rest of the record, as the data record reader takes it.
            int32_t length = 0;
            // A length below the fixed part would turn the size_t difference below into a huge
            // count, so the loop ends here with fetchResult still 0.
            if (!ixf::readRecordLength(record, &length) || length < ixf::kDataFixedPart) break;
            check.fetchResult = sqluIxfReadPart(wa, nullptr, size_t(length - ixf::kDataFixedPart));
            if (check.fetchResult != 0) break;
        }
        if (check.failure.empty() && !kFetchCodes.count(check.fetchResult))
            check.failure = "fetch: " + std::to_string(check.fetchResult);
    }
    // Runs after a failure too. The held buffer goes back first, because its address is read from
    // the work area that sqluiirpFree releases.
    if (wa) {
        const bool held = wa->buffer != nullptr;
        if (held) (void)sqlulPutBuff(&feed.cb, wa->buffer, feed.formatter.returnQueue, nullptr);
        sqluiirpFree(wa);
    }
    // Every buffer read was handed back (the ones never read wait on the queue).
    if (check.failure.empty() && feed.takeReturned() > feed.buffersWritten()) check.failure = "a buffer handed back twice";
    return check;
}
