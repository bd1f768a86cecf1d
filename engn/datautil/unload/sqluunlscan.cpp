// The unload scanners' shared pieces: the object headers in front of every
// buffer, the buffers taken from and handed to the queues, and the sizes
// and runs of the long-field and LOB objects. Sizes and runs come from
// page data: each is checked before it is used (a page that cannot be
// used is the object's class error -2412, never a division by zero or a
// guess).
#include <algorithm>
#include <cstring>

#include "sqlt.h"
#include "sqluint.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

constexpr int32_t kPageClassError = -2412;
constexpr uint32_t kReadOption = 37;
constexpr int32_t kReadTimeout = 10;
constexpr uint32_t kTerminateKind = 12, kEndOfDataKind = 8, kBufAddrKind = 19;
constexpr uint32_t kTerminateLength = 16;
constexpr uint32_t kBufferPriority = 7, kControlPriority = 15;
constexpr uint32_t kSegmentUnits = 64;
constexpr uint32_t kLobLowVersion = 501, kLobHighVersion = 810;

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// A queue failure: -2044 with its step and the descriptor and message in the log.
int queueFailure(SQLU_UNLOAD_STATUS* s, const char* step, const SQLO_QUE_DESC* queue, const void* message,
                 size_t length) {
    sqluUnloadRecord(s, SQLU_SQLCODE_QUEUE, step);
    if (queue) (void)sqluLogErrData("SQLO_QUE_DESC", queue, sizeof *queue, SQLT_LEVEL_ERROR);
    if (message) (void)sqluLogErrData("SQLU_GENERIC_MW_MSG", message, length, SQLT_LEVEL_ERROR);
    return SQLU_SQLCODE_QUEUE;
}

}  // namespace

extern "C" void sqluuObjectHeader(uint8_t* h, uint32_t dataBytes, uint16_t objectId, uint8_t kind, uint32_t startPage,
                                  uint16_t poolId) {
    std::memset(h, 0, SQLU_OBJECT_HEADER_SIZE);
    std::memcpy(h, SQLU_OBJECT_HEADER_EYE, sizeof SQLU_OBJECT_HEADER_EYE - 1);
    put32(h + 16, SQLU_OBJECT_HEADER_SIZE);
    put32(h + 20, dataBytes);
    h[28] = uint8_t(objectId);
    h[29] = uint8_t(objectId >> 8);
    h[30] = kind;
    put32(h + SQLU_OBJECT_HEADER_START_AT, startPage);
    h[SQLU_OBJECT_HEADER_POOL_AT] = uint8_t(poolId);
    h[SQLU_OBJECT_HEADER_POOL_AT + 1] = uint8_t(poolId >> 8);
}

extern "C" void sqluuCompactHeader(uint8_t* h, uint32_t marker, uint32_t dataBytes, uint32_t startUnit) {
    put32(h, marker);
    put32(h + 4, dataBytes + SQLU_OBJECT_HEADER_SIZE);
    put32(h + 8, startUnit);
    std::memset(h + 12, 0, SQLU_OBJECT_HEADER_SIZE - 12);
}

extern "C" int sqluuGetBuffer(SQLU_XFER_BUFFER** buffer, SQLO_QUE_DESC* queue, SQLU_UNLOAD_STATUS* s) {
    union {
        uint32_t capacity;
        uint8_t bytes[64];
    } area{};
    int rc = 0;
    do {
        area.capacity = sizeof area;
        rc = sqlorque2(queue, &area, kReadOption, kReadTimeout);
    } while (rc == SQLO_TIMED_OUT);
    if (rc != 0) return queueFailure(s, "2", queue, &area, sizeof area);
    const uint32_t kind = get32(area.bytes + 4);
    if (kind == kBufAddrKind) {
        std::memcpy(buffer, area.bytes + 16, sizeof *buffer);
        if (*buffer) (*buffer)->taken = 1;
        return *buffer ? 0 : queueFailure(s, "4", queue, &area, sizeof area);
    }
    if (kind == kTerminateKind) {
        // Put back for the other scanners of the queue.
        put32(area.bytes, kTerminateLength);
        if (sqlowque(queue, &area, kControlPriority) != 0) return queueFailure(s, "3", queue, &area, sizeof area);
        return SQLU_UNLOAD_TERMINATED;
    }
    if (kind == kEndOfDataKind) return SQLU_UNLOAD_END_OF_DATA;
    return queueFailure(s, "4", queue, &area, sizeof area);
}

extern "C" int sqluuPutBuffer(SQLU_XFER_BUFFER* buffer, SQLO_QUE_DESC* queue, SQLU_UNLOAD_STATUS* s) {
    buffer->taken = 0;
    SQLU_BUF_ADDR_MSG m{};
    m.head = {uint32_t(sizeof m - 4), kBufAddrKind, 0, s->threadId};
    m.buffer = buffer;
    if (sqlowque(queue, &m, kBufferPriority) != 0) return queueFailure(s, "3", queue, &m, sizeof m);
    return 0;
}

// ------------------------------------------------------------ long fields

extern "C" uint32_t sqluulngGroupPages(uint32_t pageSize) {
    switch (pageSize) {
    case 2048: return 43 * 64 / 4;
    case 4096: return 90 * 64 / 8;
    case 8192: return 180 * 64 / 16;
    case 16384: return 360 * 64 / 32;
    case 32768: return 720 * 64 / 64;
    default: return 0;
    }
}

extern "C" int sqluulngObjectSize(const uint8_t* unit0, size_t length, uint32_t unitsPerPage, uint32_t* units) {
    if (!unit0 || length < 2 || unitsPerPage == 0) return kPageClassError;
    const uint32_t o = get16(unit0);
    if (size_t(o) + 26 > length) return kPageClassError;
    const uint32_t n = get32(unit0 + o + 4), m = get16(unit0 + o + 24);
    if (m == 0) return kPageClassError;
    const uint64_t pages = uint64_t(n / m + (n % m ? 1 : 0)) + uint64_t(kSegmentUnits / unitsPerPage) * n;
    const uint64_t total = pages * unitsPerPage;
    if (total > UINT32_MAX) return kPageClassError;
    *units = uint32_t(total);
    return 0;
}

extern "C" int sqluulngNextRun(const SQLU_LNG_GEOMETRY* g, int32_t plainRun, SQLU_SCAN_POSITION* p,
                               SQLU_SCAN_RUN* run) {
    if (p->finished || g->unitsPerRead == 0 || g->unitsPerPage == 0 || p->next >= g->size) {
        p->finished = 1;
        return 1;
    }
    uint64_t start = p->next, end = start + g->unitsPerRead;  // end: one past the run
    if (!plainRun) {
        const uint64_t group = uint64_t(g->groupPages + 1) * g->unitsPerPage;
        const uint64_t groupStart = start / group * group;
        // An allocation page is not data: a run starts right behind it.
        if (start < groupStart + g->unitsPerPage) start = groupStart + g->unitsPerPage;
        end = std::min(start + g->unitsPerRead, groupStart + group);
        if (g->extentUnits) end = std::min(end, (start / g->extentUnits + 1) * g->extentUnits);
    }
    if (start >= g->size) {
        p->finished = 1;
        return 1;
    }
    run->start = uint32_t(start);
    run->last = end >= g->size;
    end = std::min<uint64_t>(end, g->size);
    run->count = uint32_t(end - start);
    if (run->last) p->finished = 1;
    else p->next = uint32_t(end);
    return 0;
}

// ------------------------------------------------------------ LOBs

extern "C" int sqluulobObjectSize(const uint8_t* page0, size_t length, uint32_t* units) {
    if (!page0 || length < 2) return kPageClassError;
    // The page's body: its kind, the object's version, the size field and
    // (from version 501 on) the unit's size.
    const uint32_t o = get16(page0);
    if (size_t(o) + 16 > length) return kPageClassError;
    const uint32_t version = get32(page0 + o + 4), size = get32(page0 + o + 8), unit = get32(page0 + o + 12);
    uint64_t total = 0;
    if (version < kLobLowVersion) total = size;
    else if (version <= kLobHighVersion) total = uint64_t(size) * unit;
    else return kPageClassError;
    if (total > UINT32_MAX) return kPageClassError;
    *units = uint32_t(total);
    return 0;
}
