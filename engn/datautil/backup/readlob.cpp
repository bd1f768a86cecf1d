// The LOB data object of a table (kind 16, sqlubReadLobObject), in 1 KB
// units: the regions that hold data, as the file system records them
// (sqldx_read_LOB_file), read in slot-sized chunks; the gap before a region
// is a hole (kind 23) that carries its size and no bytes. A value of zeros
// is data and travels as data.
#include <algorithm>
#include <cstring>

#include "kvtnumbers.h"
#include "readercommon.h"
#include "sqldlob.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kUnit = SQLUB_LOB_UNIT;
constexpr uint32_t kSector = 512;
constexpr uint32_t kFormatAt = SQLB_PAGE_HEADER_SIZE + 4;  // the version word of the first page's header
constexpr uint32_t kOldFormat = 810;

bool endOfObject(int rc) { return rc == int(SQLO_END_OF_FILE) || rc == int(SQLO_NOT_FOUND); }

int readUnits(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t unit, uint32_t count, void* into,
              uint32_t* done) {
    return sqlubrd::directRead(bm, object, SQLB_UNIT_BLOCKS, unit, count, static_cast<uint8_t*>(into), done);
}

// Whether the object is of an old format: its first page's version word
// below 810. An object without a first page is not.
bool oldFormat(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object) {
    SQLB_PAGE* page = nullptr;
    if (kvtStorageAllocPages(1, bm->pageSize, &page) != 0) return false;
    uint32_t done = 0;
    const uint32_t units = bm->pageSize / kUnit;
    const bool old = readUnits(bm, object, 0, units, page, &done) == 0 && done == units &&
                     [&] {
                         uint32_t format = 0;
                         std::memcpy(&format, reinterpret_cast<uint8_t*>(page) + kFormatAt, sizeof format);
                         return format < kOldFormat;
                     }();
    kvtStorageFreePages(page);
    return old;
}

struct LobRead {
    SQLU_BUFMAN_CB* bm;
    SQLB_OBJECT_DESC* object;
    bool old = false;
    bool wroteData = false;
    bool ended = false;
};

// A hole of `units` units at `start`.
int32_t hole(SQLU_BUFMAN_CB* bm, uint64_t start, uint64_t units) {
    const uint64_t bytes = units * kUnit;
    if (bytes > UINT32_MAX || start > UINT32_MAX) return sqlubrd::reportReason(bm, 30, "5");
    bm->object.type = uint8_t(SQLUB_LOB_HOLE_TYPE);
    bm->object.extraLength = uint32_t(bytes);
    const int32_t rc = sqlubrd::emptyPiece(bm, uint32_t(start));
    bm->object.type = 16;
    bm->object.extraLength = 0;
    return rc;
}

// One region of data, in chunks of whole units as large as the slot.
int32_t region(LobRead& r, uint64_t unit, uint64_t end) {
    SQLU_BUFMAN_CB* bm = r.bm;
    while (unit < end) {
        if (unit > UINT32_MAX) return sqlubrd::reportReason(bm, 40, "5");
        int64_t room = -1;
        uint8_t* data = nullptr;
        if (int32_t rc = sqlubReserveSlot(bm, &room, &data, kUnit)) return rc;
        const uint32_t want = uint32_t(std::min<uint64_t>(uint64_t(room) / kUnit, end - unit));
        uint32_t done = 0;
        const int rc = readUnits(bm, r.object, uint32_t(unit), want, data, &done);
        if (rc != 0 && !endOfObject(rc)) {
            sqlubrd::logRead(bm, 41, "Backup cannot read a LOB object", unit, done, rc);
            sqlubrd::releaseSlot(bm);
            return sqlubrd::reportZrc(bm, 41, rc);
        }
        if (done == 0 && unit == 0 && rc == 0 && !sqlubrd::online(bm)) {
            sqlubrd::releaseSlot(bm);
            return sqlubrd::reportReason(bm, 42, "4");
        }
        if (rc != 0 && unit != 0 && !(r.old && done > 0)) {
            sqlubrd::logRead(bm, 43, "A LOB object ended before its region", unit, done, rc);
            sqlubrd::releaseSlot(bm);
            return sqlubrd::reportReason(bm, 43, "5");
        }
        if (done == 0) {
            sqlubrd::releaseSlot(bm);
            r.ended = true;
            return 0;
        }
        if (int32_t rc2 = sqlubFinishPiece(bm, data, done * kUnit, uint32_t(unit), kUnit, bm->pageSize)) return rc2;
        r.wroteData = true;
        unit += done;
        if (rc != 0) {
            r.ended = true;
            return 0;
        }
    }
    return 0;
}

// An object with no data at all: one piece of 1024 zero bytes.
int32_t zeroUnit(SQLU_BUFMAN_CB* bm) {
    int64_t room = kUnit;
    uint8_t* data = nullptr;
    if (int32_t rc = sqlubReserveSlot(bm, &room, &data, kUnit)) return rc;
    std::memset(data, 0, kUnit);
    return sqlubFinishPiece(bm, data, kUnit, 0, kUnit, bm->pageSize);
}

}  // namespace

int32_t sqlubGetLobObjectSize(uint64_t sectors, uint32_t* units) {
    const uint64_t size = (sectors + 1) * kSector / kUnit;
    if (size > UINT32_MAX) return -1;
    *units = uint32_t(size);
    return 0;
}

int32_t sqlubReadLobObject(SQLU_BUFMAN_CB* bm, SQLD_TCB* tcb, SQLB_OBJECT_DESC* object) {
    uint32_t sectors = 0;
    if (int rc = sqlbGetObjSize(sqlubrd::globals(bm), object, kSector, &sectors)) return sqlubrd::reportZrc(bm, 10, rc);
    if (sqlubGetLobObjectSize(sectors, &bm->object.objectSize) != 0) return sqlubrd::reportReason(bm, 11, "5");
    LobRead r{bm, object};
    r.old = oldFormat(bm, object);
    if (sqlubrd::incremental(bm))
        if (int32_t rc = sqlubrd::emptyPiece(bm, 0)) return rc;
    uint64_t next = 0;
    const uint64_t units = (uint64_t(sectors) * kSector + kUnit - 1) / kUnit;
    while (!r.ended) {
        int64_t start = int64_t(next), length = 0;
        if (!tcb) {
            // No table descriptor: the object whole, its holes read as zeros.
            start = next < units ? int64_t(next) : -1;
            length = int64_t(units - next);
        } else if (int rc = sqldx_read_LOB_file(bm->dbAgent, tcb, &start, &length)) {
            sqlubrd::logRead(bm, 20, "Backup cannot find the regions of a LOB object", next, 0, rc);
            return sqlubrd::reportZrc(bm, 20, rc);
        }
        if (start < 0 || length <= 0) break;
        if (uint64_t(start) > next)
            if (int32_t rc = hole(bm, next, uint64_t(start) - next)) return rc;
        if (int32_t rc = region(r, uint64_t(start), uint64_t(start) + uint64_t(length))) return rc;
        next = uint64_t(start) + uint64_t(length);
    }
    return r.wroteData ? 0 : zeroUnit(bm);
}
