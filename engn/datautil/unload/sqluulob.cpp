// The LOB scanner sqluulob: the LOB data object of a table read region by
// region (the data the engine's LOB object holds, holes passed over) into
// buffers, each piece behind its own header, cut so that it crosses no
// extent boundary and fits the rest of its buffer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

constexpr const char* kProbe = "SQLUULOB";
constexpr uint32_t kUnit = 1024;
constexpr int32_t kNoMemory = -954;
constexpr uint32_t kProgressPages = 100;
constexpr uint32_t kCompactMarker = 3, kTrailMarker = 9;

bool shortRead(int rc) {
    const uint32_t u = uint32_t(rc);
    return (u >= 0x84020019u && u <= 0x8402001Bu) || u == 0x860F000Au || u == 0x870F0009u;
}

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

struct Lob {
    SQLU_UNLOAD_STATUS* s;
    SQLU_SCAN_REQUEST* r;
    SQLB_GLOBALS* globals;
    const SQLB_OBJECT_DESC* object;  // the LOB data object
    uint32_t pageSize = 0, align = 0, sizePages = 0, pagesSinceMessage = 0;
    uint8_t kind = SQLU_OBJECT_KIND_LOB;
    bool dms = false;
    int64_t pieceStart = 0, pieceLength = 0;  // the rest of the current region

    int fail(int rc) {
        if (s->ca.sqlcode >= 0) (void)sqlulers(&s->ca, kProbe, rc);
        return s->ca.sqlcode < 0 ? s->ca.sqlcode : rc;
    }
};

// Step 1 and 2: the geometry and the object's size from page 0 of the
// LOB allocation object.
int prepare(Lob& l) {
    SQLB_POOL_INFO info{};
    if (int rc = sqlbQryPool(l.globals, l.object->poolId, &info)) return l.fail(rc);
    l.pageSize = info.pageSize;
    l.dms = info.kind == SQLB_POOL_DMS;
    l.kind = l.dms ? SQLU_OBJECT_KIND_LOB_DMS : SQLU_OBJECT_KIND_LOB;
    l.align = l.dms && !l.r->plainRun ? info.pageSize / kUnit * info.extentSize : 0;
    std::vector<uint8_t> page;
    try {
        page.resize(info.pageSize);
    } catch (const std::bad_alloc&) {
        sqluUnloadRecord(l.s, kNoMemory, nullptr);
        return kNoMemory;
    }
    SQLB_DIRECT_IO_CB io{};
    io.object = &l.r->table->lobAllocDesc;
    io.addressing = SQLB_ADDR_OBJECT;
    io.count = 1;
    io.unit = SQLB_UNIT_PAGES;
    io.buffer = page.data();
    io.globals = l.globals;
    if (int rc = sqlbDirectRead(&io)) return l.fail(rc);
    uint32_t units = 0;
    if (int rc = sqluulobObjectSize(page.data(), page.size(), &units)) {
        sqluUnloadRecord(l.s, rc, nullptr);
        return rc;
    }
    l.sizePages = uint32_t(uint64_t(units) * kUnit / info.pageSize);
    return 0;
}

// The next piece: the rest of the current region or the next one; false
// at the object's end (the position finished).
bool nextPiece(Lob& l, int* rc) {
    if (l.pieceLength > 0) return true;
    int64_t start = l.r->position.next, length = 0;
    if ((*rc = sqldx_read_LOB_file(l.r->parent, l.r->table, &start, &length)) != 0) return false;
    if (start < 0 || length <= 0) {
        l.r->position.finished = 1;
        return false;
    }
    l.pieceStart = start;
    l.pieceLength = length;
    l.r->position.next = uint32_t(start + length);
    return true;
}

// One piece behind its header at `used`: the bytes added, 0 for no room.
int readPiece(Lob& l, SQLU_XFER_BUFFER* b, size_t used, size_t* added) {
    const size_t reserve = l.r->outputKind == 3 ? 8 : 0;  // the trailing pair
    const size_t room = b->size > used + SQLU_OBJECT_HEADER_SIZE + reserve ? b->size - used - SQLU_OBJECT_HEADER_SIZE - reserve : 0;
    uint64_t units = std::min<uint64_t>(uint64_t(l.pieceLength), room / kUnit);
    if (l.align) units = std::min<uint64_t>(units, l.align - uint64_t(l.pieceStart) % l.align);
    *added = 0;
    if (units == 0) return 0;
    const uint32_t start = uint32_t(l.pieceStart);
    SQLB_DIRECT_IO_CB io{};
    io.object = const_cast<SQLB_OBJECT_DESC*>(l.object);
    io.addressing = SQLB_ADDR_OBJECT;
    io.count = uint32_t(units);
    io.objectUnit = start;
    io.unit = SQLB_UNIT_BLOCKS;
    io.buffer = b->data + used + SQLU_OBJECT_HEADER_SIZE;
    io.globals = l.globals;
    io.ioFlags = SQLB_IO_SCAN;
    int rc = sqlbDirectRead(&io);
    if (rc && shortRead(rc) && io.done > 0) rc = 0;
    if (rc) {
        (void)sqluLogErrData("DRCB", &io, sizeof io, SQLT_LEVEL_ERROR);
        return l.fail(rc);
    }
    const uint32_t done = rc == 0 && io.done ? io.done : uint32_t(units);
    uint8_t* header = b->data + used;
    if (l.r->outputKind == 3) {
        sqluuCompactHeader(header, kCompactMarker, done * kUnit, start);
    } else {
        uint32_t first = start;
        if (l.dms) {
            uint32_t poolPage = 0;
            const int mapped = sqlbDMSMapObj2Pool(l.globals, l.object, uint32_t(uint64_t(start) * kUnit / l.pageSize), &poolPage);
            if (mapped != 0 && uint32_t(mapped) != 0x8402001Au) return l.fail(mapped);
            first = poolPage;
        }
        sqluuObjectHeader(header, done * kUnit, l.object->objectId, l.kind, first, l.object->poolId);
    }
    l.pieceStart += done;
    l.pieceLength -= done;
    *added = SQLU_OBJECT_HEADER_SIZE + size_t(done) * kUnit;
    const uint32_t pages = uint32_t(uint64_t(done) * kUnit / l.pageSize);
    l.pagesSinceMessage += pages;
    return 0;
}

// Step 4: the buffer filled; a buffer that holds data is complete unless
// the scan is a plain run.
int fill(Lob& l, SQLU_XFER_BUFFER* b) {
    size_t used = 0;
    for (;;) {
        if (!l.r->plainRun && used > 0) break;
        int rc = 0;
        if (!nextPiece(l, &rc)) {
            if (rc) return l.fail(rc);
            break;
        }
        size_t added = 0;
        if ((rc = readPiece(l, b, used, &added))) return rc;
        if (added == 0) break;
        used += added;
    }
    if (l.r->outputKind == 3 && used > 0 && used + 8 <= b->size && used < b->size) {
        put32(b->data + used, kTrailMarker);
        put32(b->data + used + 4, uint32_t(b->size - used - 8));
        used += 8;
    }
    b->used = uint32_t(used);
    return 0;
}

}  // namespace

extern "C" int sqluulob(SQLU_UNLOAD_STATUS* s, SQLU_SCAN_REQUEST* r, SQLO_QUE_DESC* emptyQueue,
                        SQLO_QUE_DESC* fullQueue) {
    if (!r->table || !r->parent || !r->parent->database) return SQLU_SQLCODE_INTERNAL;
    Lob l{s, r, r->parent->database->globals, &r->table->lobDesc};
    if (int rc = prepare(l)) return rc;
    while (!r->position.finished) {
        SQLU_XFER_BUFFER* buffer = nullptr;
        if (int rc = sqluuGetBuffer(&buffer, emptyQueue, s)) return rc;
        const int rc = fill(l, buffer);
        if (rc || buffer->used == 0) {
            buffer->used = 0;
            (void)sqluuPutBuffer(buffer, emptyQueue, s);
            return rc;
        }
        if (int put = sqluuPutBuffer(buffer, fullQueue, s)) return put;
        if (r->outputKind == 3 && l.pagesSinceMessage > kProgressPages) {
            (void)sqluUnloadSendMsg(s, int32_t(uint64_t(r->position.next) * kUnit / l.pageSize), int32_t(l.sizePages), 0, 3);
            l.pagesSinceMessage = 0;
        }
    }
    return s->ca.sqlcode < 0 ? s->ca.sqlcode : 0;
}
