// A database-managed table space as one stream of pool pages
// (sqlubReadDMSTablespace): from page 0 to the high-water mark in reads as
// large as the slot, straight from the containers; an incremental backup
// keeps the pages changed since its reference position and every page of
// an extent that a long-field or LOB object owns.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "readercommon.h"
#include "sqlomem.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

// An online backup takes the table space's lock before the high-water mark is read and checked; an
// incremental one then maps the long-object extents. Only after that is the object descriptor set
// up and the page loop started, which fills one slot at a time and either finishes it as one piece
// or hands it to storeRuns. Once the lock is granted, failures are kept in one result instead of
// returning, so that control reaches the release at the end.
constexpr int32_t kHighWaterPastCount = int32_t(0x85020021);
constexpr uint32_t kLockAttribute = 111;  // the table space's online object lock
constexpr uint32_t kLockMode = 5;
constexpr const char* kObjectName = "DMS.TABLESPACE.DATA";

// Owns the extent bitmap the engine hands out and frees it on destruction; in a full backup it
// stays empty. Bits run from the high end of each byte: extent 10 is byte 1, mask 0x20. An extent
// past the map's length counts as unmarked.
struct LongMap {
    uint8_t* bits = nullptr;
    uint32_t length = 0;
    ~LongMap() {
        if (bits) (void)sqlofmblkEx(bits);
    }
    bool marked(uint64_t extent) const {
        return extent / 8 < length && (bits[extent / 8] & (0x80u >> (extent % 8))) != 0;
    }
};

// The online backup's lock of the table space, released on every path.
struct PoolLock {
    sqle_agent_privatecb* agent = nullptr;
    SQLP_LOCK_REQUEST request{};
    bool held = false;
    // The caller has to call this itself on leaving. The flag is cleared before the engine call,
    // so a second release does nothing even when the first failed.
    int release() {
        if (!held) return 0;
        held = false;
        return sqlplrl(agent, &request);
    }
};

int32_t readPages(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* pool, uint32_t hwm, const LongMap& map) {
    const uint32_t ps = bm->pageSize;
    const bool incremental = sqlubrd::incremental(bm);
    for (uint32_t start = 0; start < hwm;) {
        int64_t room = -1;
        uint8_t* data = nullptr;
        if (int32_t rc = sqlubReserveSlot(bm, &room, &data, ps)) return rc;
        const uint32_t pages = uint32_t(std::min<uint64_t>(uint64_t(room) / ps, hwm - start));
        // The first three extents are read plainly; parallel I/O beyond.
        void* handle = uint64_t(start) > 3ull * bm->extentSize ? bm->parallelIO : nullptr;
        uint32_t first = 0, read = 0;
        if (int rc = sqlbDirectReadBlock(pool, start, pages, data, handle, &first, &read, sqlubrd::globals(bm))) {
            sqlubrd::logRead(bm, 40, "Backup cannot read the pages of a table space", start, pages, rc);
            sqlubrd::releaseSlot(bm);
            return sqlubrd::reportZrc(bm, 41, rc);
        }
        // A read that succeeds with no pages ends the stream without an error.
        if (read == 0) {
            sqlubrd::releaseSlot(bm);
            return 0;
        }
        if (!incremental) {
            if (int32_t rc = sqlubFinishPiece(bm, data, read * ps, first, ps, ps)) return rc;
        } else {
            // At least 1, to keep the division defined. With extents of 32 pages, index 5 of a
            // read from page 64 is page 69, in extent 2; if that extent is marked, the page's LSN
            // is not looked at.
            const uint32_t extent = std::max<uint32_t>(bm->extentSize, 1);
            auto changed = [&](uint32_t i, const uint8_t* page) {
                return map.marked((uint64_t(first) + i) / extent) || sqlubrd::pageChanged(bm, page);
            };
            if (int32_t rc = sqlubrd::storeRuns(bm, data, read, first, changed, nullptr)) return rc;
        }
        // Advances by what was read, not by what was asked for, so a short read is continued at
        // the next page.
        start = first + read;
    }
    return 0;
}

}  // namespace

int32_t sqlubReadDMSTablespace(SQLU_BUFMAN_CB* bm) {
    SQLB_GLOBALS* globals = sqlubrd::globals(bm);
    const uint16_t poolId = uint16_t(bm->object.pool);
    SQLB_OBJECT_DESC pool{};
    PoolLock lock;
    lock.agent = bm->dbAgent;
    if (sqlubrd::online(bm)) {
        lock.request.poolId = poolId;
        lock.request.kind = uint8_t(kLockAttribute);
        lock.request.mode = kLockMode;
        lock.request.duration = SQLP_DURATION_UNIT;
        lock.request.timeout = SQLP_WAIT_NO_LIMIT;
        lock.request.mark = SQLP_REQUEST_MARK;
        // A refused lock leaves held false, so this failure can return at once.
        if (int rc = sqlplrq(lock.agent, &lock.request)) {
            sqlubrd::logRead(bm, 10, "Backup cannot lock a table space", 0, 0, rc);
            return sqlubrd::reportZrc(bm, 10, rc);
        }
        lock.held = true;
    }
    int32_t result = 0;
    uint32_t hwm = 0;
    LongMap map;
    if (int rc = sqlbHighWaterMark(globals, poolId, &hwm)) {
        sqlubrd::logRead(bm, 20, "Backup cannot read a table space's high-water mark", 0, 0, rc);
        result = sqlubrd::reportZrc(bm, 20, rc);
    } else if (bm->tbsp && hwm > bm->tbsp->pages) {
        sqlubrd::logRead(bm, 21, "The high-water mark grew past the table space's pages", hwm, bm->tbsp->pages,
                         kHighWaterPastCount);
        result = sqlubrd::reportZrc(bm, 21, kHighWaterPastCount);
    } else if (sqlubrd::incremental(bm) && (result = sqlbMapLongObjectExtents(globals, poolId, &map.bits,
                                                                             &map.length)) != 0) {
        // The engine's code has to be logged before the next statement replaces it with the mapped
        // one.
        sqlubrd::logRead(bm, 30, "Backup cannot map a table space's long-object extents", 0, 0, result);
        result = sqlubrd::reportZrc(bm, 30, result);
    } else {
        bm->object.type = uint8_t(SQLUB_DMS_OBJECT_TYPE);
        bm->object.objectNumber = 0;
        bm->object.objectSize = 0;
        std::memset(bm->object.name, 0, sizeof bm->object.name);
        std::snprintf(bm->object.name, sizeof bm->object.name, "%s", kObjectName);
        pool.poolId = pool.tablePoolId = poolId;
        if (int rc = sqlbSetupObjDesc(&pool, globals)) result = sqlubrd::reportZrc(bm, 35, rc);
        else result = readPages(bm, &pool, hwm, map);
    }
    // Only a negative release code is reported, and only when nothing failed earlier; otherwise
    // the first error stands.
    if (int rc = lock.release(); rc < 0 && result == 0) result = sqlubrd::reportZrc(bm, 50, rc);
    return result;
}
