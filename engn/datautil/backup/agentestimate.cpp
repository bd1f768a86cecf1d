// The backup agent's size estimate: the fixed part of the image (its
// special sections, the history file, the buffer pool file), the data part
// (an incremental backup's share of it from registry setting 423), the
// estimated sizes and the vendor sessions' size hints. Every figure is
// 64-bit: sizes near 4 GB and thousands of table spaces do not wrap.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sqlb.h"
#include "sqleagent.h"
#include "sqloenv.h"
#include "sqlofile.h"
#include "sqlubackup.h"

namespace {

constexpr uint64_t kFixedBase = 77836;
constexpr uint64_t kPerDefinedSpace = 66048;
constexpr uint64_t kPerEntry = 48;
constexpr uint64_t kHeader = 512;
constexpr uint64_t kSessionRoom = 16384;
constexpr uint64_t kPage = 4096;
constexpr uint64_t kMegabyte = 1048576;

uint64_t roundUp(uint64_t n, uint64_t unit) { return unit ? (n + unit - 1) / unit * unit : n; }

// A file's size, 0 when it cannot be read.
uint64_t fileSize(const std::string& path) {
    SQLO_FHANDLE fh = -1;
    if (sqloopenp(path.c_str(), SQLO_OPEN_READ | SQLO_OPEN_NO_LINK, 0, &fh) != 0) return 0;
    uint32_t high = 0, low = 0, modified = 0, mode = 0;
    const bool ok = sqloFileStats(fh, &high, &low, &modified, &mode) == 0;
    (void)sqloclose(fh);
    return ok ? (uint64_t(high) << 32 | low) : 0;
}

uint64_t bufferPoolFileSize(const char* dbPath) {
    SQLB_BPF_HANDLE* handle = nullptr;
    if (!dbPath[0] || sqlbOpenBPF(1, 0, dbPath, &handle) != 0) return 0;
    uint32_t size = 0;
    const bool ok = sqlbGetBPFSize(handle, &size) == 0;
    (void)sqlbCloseBPF(handle);
    return ok ? size : 0;
}

}  // namespace

int64_t sqlubIncrementalShare(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno || *end != 0) return 0;
    return value;
}

// Whole megabytes rounded up: an image of a few hundred KB is not "0 MB",
// which a caller would read as no image at all.
uint32_t sqlubSizeInMegabytes(uint64_t bytes) {
    return uint32_t(std::min<uint64_t>(bytes / kMegabyte + (bytes % kMegabyte != 0), UINT32_MAX));
}

sqlubEstimateOut sqlubEstimateFigures(const sqlubEstimateIn& in) {
    sqlubEstimateOut out;
    const uint64_t u = in.bufferPages * kPage > kPage ? in.bufferPages * kPage - kPage : kPage;
    uint64_t fixed = kFixedBase + kPerDefinedSpace * in.defined + kPerEntry * in.entries + in.history +
                     kHeader * (in.history / u) + in.bufferPoolFile + kHeader * (in.bufferPoolFile / u);
    out.fixed = roundUp(fixed, u);
    const uint64_t d1 = in.data + kHeader * (in.data / u) + kHeader;
    out.dataPart = in.incremental && in.share > 0 && in.share < 100 ? d1 / 100 * uint64_t(in.share) : d1;
    const uint64_t parallel = in.parallelism * (u / 2);
    const uint64_t e = roundUp(out.dataPart + parallel, kPage);
    const uint64_t e0 = roundUp(d1 + parallel, kPage);
    const uint64_t sessions = in.sessions ? in.sessions : 1;
    const uint64_t hint = roundUp((e + kSessionRoom) / sessions + kPage, kPage);
    out.firstHint = out.fixed + hint;
    out.otherHint = hint;
    out.estimated = out.fixed + kSessionRoom + e + kPage;
    out.fullEstimated = out.fixed + kSessionRoom + e0 + kPage;
    return out;
}

int32_t sqlubEstimateSize(SQLU_BAGT_CB* cb) {
    sqlubEstimateIn in;
    in.bufferPages = cb->request.bufferPages;
    in.entries = cb->tbspCount;
    in.defined = cb->tbspDefined;
    in.history = cb->dbPath[0] ? fileSize(std::string(cb->dbPath) + "/kvtrhist.asc") : 0;
    in.bufferPoolFile = bufferPoolFileSize(cb->dbPath);
    in.data = cb->dataTotal;
    in.parallelism = cb->bufManCount ? cb->bufManCount : 1;
    in.sessions = cb->sessions ? cb->sessions : 1;
    in.incremental = cb->request.incremental != 0;
    char setting[32] = {};
    if (in.incremental && sqloGetEnvUnCached(SQLUB_SETTING_INCREMENTAL_SHARE, setting, sizeof setting) == 0)
        in.share = sqlubIncrementalShare(setting);
    const sqlubEstimateOut out = sqlubEstimateFigures(in);
    cb->estimatedSize = out.estimated;
    cb->fullEstimatedSize = out.fullEstimated;
    cb->firstSessionHint = out.firstHint;
    cb->otherSessionHint = out.otherHint;
    if (cb->sizeOut) *cb->sizeOut = sqlubSizeInMegabytes(out.estimated);
    return 0;
}
