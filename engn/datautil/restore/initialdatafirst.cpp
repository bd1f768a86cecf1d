// First slice of the restore of the initial sections, until the backup
// run's full version (history decision, compression library, database
// files) takes its place: its definitions are weak, so the full ones win
// the link. It walks the sections in the image's order: the start marker,
// the table-space list and the restore bitmap, the pool table, the
// configuration and the buffer pool file are restored; a compressed
// image's decompression is started with the installed library of the name
// the image gives (the library the image carries is never written or
// loaded); the history, the mirror log header (there is no mirror log) and
// the further files are read and left.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "restorebuffer.h"
#include "restoreinitialdata.h"
#include "restorepools.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlubcompr.h"
#include "sqlomem.h"
#include "sqlubufman.h"
#include "sqluint.h"

#define SQLUD_FIRST_SLICE __attribute__((weak))

namespace {

constexpr uint32_t kFn = SQLUD_FN_BUFMAN;
constexpr uint8_t kStartMarker = 19, kPoolList = 9, kPoolTable = 11, kConfig = 7, kBufferPool = 18,
                  kEndInitial = 31, kLibrary = 27, kComprData = 28;

bool dataKind(uint8_t k) {
    return k <= 4 || k == 6 || k == 8 || k == 12 || k == 13 || (k >= 14 && k <= 17) || k == 23 || k == 24;
}

// The piece's own bytes count (a compressed piece's header gives its
// stored length).
bool lastPiece(const SQLUD_RESTORE_BUFMAN& r) { return uint64_t(r.header.position) + r.dataLength >= r.header.objectSize; }

// Reads every further piece of the current object, calling `each` on each
// (the first included).
template <typename F>
int32_t pieces(SQLU_BUFMAN_CB* bm, uint8_t kind, F each) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    for (;;) {
        if (const int32_t rc = each()) return rc;
        if (lastPiece(r)) return 0;
        if (const int32_t rc = sqludGetNextObject(bm)) return rc;
        if (r.notABuffer) return sqluSetErrName(kFn, 300, 301, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_READ);
        if (r.kind != kind) return sqluSetErrInt(kFn, 302, 303, &bm->errorRecord, SQLUD_SQLCODE_SECTION, r.kind);
    }
}

int32_t config(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    const uint32_t size = r.header.objectSize;
    delete[] a.restoredConfig;
    a.restoredConfig = new (std::nothrow) uint8_t[size ? size : 1]();
    if (!a.restoredConfig) return sqluSetErr(kFn, 310, 311, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    a.restoredConfigSize = size;
    return pieces(bm, kConfig, [&]() -> int32_t {
        if (uint64_t(r.header.position) + r.dataLength > size)
            return sqluSetErr(kFn, 312, 313, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        std::memcpy(a.restoredConfig + r.header.position, r.data, r.dataLength);
        return 0;
    });
}

int32_t bufferPool(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const bool write = bm->agent->restore.restoreType == 0 && !bm->agent->rst.found;
    SQLB_BPF_HANDLE* h = nullptr;
    if (write && sqlbOpenBPF(0x10000, 2, bm->agent->dbPath, &h) != 0)
        return sqluSetErrULongText(kFn, 320, 321, &bm->errorRecord, SQLUD_SQLCODE_FILE, 2, "BUFFER.POOL.FILE");
    const int32_t rc = pieces(bm, kBufferPool, [&]() -> int32_t {
        if (h && sqlbWriteBPFAsBlk(h, r.header.position, r.dataLength, r.data) != 0)
            return sqluSetErrULongText(kFn, 322, 323, &bm->errorRecord, SQLUD_SQLCODE_FILE, 4, "BUFFER.POOL.FILE");
        return 0;
    });
    if (h && sqlbCloseBPF(h) != 0 && rc == 0)
        return sqluSetErrULongText(kFn, 324, 325, &bm->errorRecord, SQLUD_SQLCODE_FILE, 3, "BUFFER.POOL.FILE");
    return rc;
}

int32_t section(SQLU_BUFMAN_CB* bm, uint8_t kind) {
    switch (kind) {
    case kPoolList: {
        const int32_t rc = sqludRestorePoolList(bm);
        if (rc == 0) sqludBuildRestoreBitmap(bm);
        return rc;
    }
    case kPoolTable: return sqludRestorePoolTable(bm);
    case kConfig: return config(bm);
    case kBufferPool: return bufferPool(bm);
    default:
        return pieces(bm, kind, [] { return int32_t(0); });
    }
}

// The library's object: its name only (its pieces are passed over unread,
// so none is decompressed before decompression starts).
int32_t library(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    (void)sqludReadObjHeader(bm);
    const char* name = r.header.name;
    if (!name[0] || std::strpbrk(name, "/\\") || std::strstr(name, ".."))
        return sqluSetErr(kFn, 360, 361, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    SQLU_COMPR_AGENT& c = bm->agent->compression;
    sqloxltcEx(&bm->agent->latch);
    std::snprintf(c.storedLibrary, sizeof c.storedLibrary, "%s", name);
    sqloxultEx(&bm->agent->latch);
    for (uint8_t kind = kLibrary; kind == kLibrary;) {
        r.positioned = 0;
        if (const int32_t rc = sqludFindNextHeader(bm, &kind)) return rc;
        if (r.notABuffer) return sqluSetErrName(kFn, 362, 363, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_READ);
    }
    return 0;
}

// The compression data: the library's options and its saved block.
int32_t comprData(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    std::vector<uint8_t> bytes;
    const int32_t rc = pieces(bm, kComprData, [&]() -> int32_t {
        if (uint64_t(r.header.position) + r.dataLength > r.header.objectSize || r.header.objectSize > (1u << 24))
            return sqluSetErr(kFn, 370, 371, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        if (bytes.size() < r.header.objectSize) bytes.resize(r.header.objectSize);
        std::memcpy(bytes.data() + r.header.position, r.data, r.dataLength);
        return 0;
    });
    if (rc) return rc;
    sqluComprHead head;
    if (sqluGetComprHead(bytes.data(), bytes.size(), head) != 0)
        return sqluSetErr(kFn, 372, 373, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    SQLU_COMPR_AGENT& c = bm->agent->compression;
    auto* saved = new (std::nothrow) uint8_t[head.length ? head.length : 1];
    if (!saved) return sqluSetErr(kFn, 374, 375, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    std::memcpy(saved, bytes.data() + 16, head.length);
    sqloxltcEx(&bm->agent->latch);
    delete[] c.imageSavedBlock;
    c.imageSavedBlock = saved;
    c.imageSavedLength = head.length;
    c.imageOptions = head.options;
    c.imageChecksum = head.flags;
    sqloxultEx(&bm->agent->latch);
    return 0;
}

// Decompression for this thread when the image is compressed.
int32_t startDecompression(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    // The agent marked the request compressed when it took the image's
    // first header, before any buffer manipulator heard of the image.
    if (!agent->rst.run || !agent->rst.run->compressed || bm->compr.contextOpen) return 0;
    bm->bufferSize = bm->rst.imageTransferSize ? bm->rst.imageTransferSize : agent->rst.transferSize;
    if (const int32_t rc = sqlubComprSetup(bm)) return rc;
    bm->compr.checksumFlag = uint8_t(agent->compression.imageChecksum != 0);
    return 0;
}

int32_t sendInitComplete(SQLU_BUFMAN_CB* bm) {
    struct {
        SQLU_MSG_HEAD head;
        uint8_t rest[140];
    } m{};
    m.head = {sizeof m, sqluKind::SQLU_INIT_COMP_MSG, 1, bm->eduId};
    if (sqluWriteMsg(&bm->agentQ, &m.head, &bm->queueStats) != 0)
        return sqluSetErrName(kFn, 340, 341, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE);
    bm->rst.state = 2;
    return 0;
}

}  // namespace

SQLUD_FIRST_SLICE void sqludBuildRestoreBitmap(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    std::memset(bm->rst.restoreBitmap, 0, sizeof bm->rst.restoreBitmap);
    for (uint32_t i = 0; i < a.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = a.pools[i];
        if (e.notRestored) {
            a.notAllRestored = 1;
            continue;
        }
        const uint32_t n = uint16_t(e.poolId);
        if (n < 0x8000) bm->rst.restoreBitmap[n / 8] |= uint8_t(0x80 >> (n & 7));
    }
}

SQLUD_FIRST_SLICE int32_t sqludRestoreInitialData(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    for (;;) {
        uint8_t kind = 0;
        if (const int32_t rc = sqludFindNextHeader(bm, &kind)) return rc;
        if (r.notABuffer) return sqluSetErrName(kFn, 350, 351, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_READ);
        if (dataKind(kind)) break;
        if (kind == kLibrary) {
            if (const int32_t rc = library(bm)) return rc;
            continue;
        }
        // What follows the compression data may be stored compressed; so
        // may the compression data itself when it shrank (its decompression
        // then starts without the image's options and saved block).
        (void)sqludReadObjHeader(bm);
        if (kind != kStartMarker && (kind != kComprData || bm->rst.compressed))
            if (const int32_t rc = startDecompression(bm)) return rc;
        if (const int32_t rc = sqludGetNextObject(bm)) return rc;
        if (kind == kComprData) {
            if (const int32_t rc = comprData(bm)) return rc;
            continue;
        }
        if (kind == kStartMarker) continue;
        if (const int32_t rc = section(bm, kind)) return rc;
        if (kind == kEndInitial) break;
    }
    return sendInitComplete(bm);
}

SQLUD_FIRST_SLICE int32_t sqludBufManContinue(SQLU_BUFMAN_CB* bm) {
    sqludBuildRestoreBitmap(bm);
    return startDecompression(bm);
}

SQLUD_FIRST_SLICE int32_t sqludBufManFinish(SQLU_BUFMAN_CB* bm) {
    bm->rst.state = 6;
    return 0;
}

SQLUD_FIRST_SLICE int32_t sqludSetRestoreInProgress(SQLU_BUFMAN_CB*, int32_t) { return 0; }
