// The image's pool table: each table space's definition block handed to
// the engine's pool restore, renamed table spaces kept under their current
// names, and the backup history of a chain in progress checked.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "commonroutines.h"
#include "kvtnumbers.h"
#include "restorebuffer.h"
#include "restorefiles.h"
#include "restorepools.h"
#include "sqlb.h"
#include "sqlubufman.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kFnTable = 2353, kFnCheck = 2354;
// This bounds both the block count accepted from the image and the capacity of the buffer used to
// list the target's table spaces.
constexpr uint32_t kMaxPools = 0x8000;

// These helpers build values byte by byte, low byte first, so the block needs no alignment and the
// host's byte order does not matter.
uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Where the fields of a definition block lie, by the image's level.
struct BlockLayout {
    // Apart from size, the block's length, and checked, the length passed to sqlbCheckSum, these
    // are byte offsets from the start of the block.
    uint32_t size, id, name, checksum, checked, pages;
};
// Only the third hex digit of the level decides: 0x0820 masks to 0x800 and takes the 32768-byte
// layout, while 0x0A10 masks to 0xA00 and takes the other one.
BlockLayout layoutOf(uint16_t level) {
    if ((level & 0xF00) < 0x900) return {32768, 4, 6, 0, 680, 432};
    return {SQLB_POOL_BLOCK_SIZE, 8, 10, 4, 1288, 1040};
}

// List ids are signed 16-bit values, so the cast is needed for ids from 0x8000 up. An entry marked
// notRestored counts as not named, which is how a dropped table space stops matching.
bool named(const SQLUD_RESTORE_AGENT& a, uint16_t id) {
    for (uint32_t i = 0; i < a.poolCount; ++i)
        if (uint16_t(a.pools[i].poolId) == id && !a.pools[i].notRestored) return true;
    return false;
}

// Carried across all blocks of one table: found counts the blocks that got past the list filter,
// and mismatch is reported only once the whole table has been read.
struct TableState {
    uint32_t found = 0;
    sqludMismatch mismatch;
};

// One full block at position p.
int32_t handleBlock(SQLU_BUFMAN_CB* bm, uint8_t* block, const BlockLayout& l, uint32_t p, TableState& t) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& a = agent->rst;
    const uint16_t b = u16At(block + l.id);
    // A table-space restore and a chain in progress take just the listed table spaces. Any other
    // restore hands on every slot, empty ones included.
    const bool byList = agent->restore.restoreType == 4 || a.found;
    if (byList && (b == SQLUD_NO_POOL || !named(a, b))) return 0;
    ++t.found;
    // A table space's id must equal its slot in the table, so a block with id 7 in slot 5 ends the
    // restore. Only an empty slot, whose id is 0xFFFF, is exempt.
    if (b != p && !(b == SQLUD_NO_POOL && !byList))
        return sqluSetErrULong(kFnTable, 10, 20, &bm->errorRecord, SQLUD_SQLCODE_SECTION, p);
    // The pages the image holds for the table space: its pool table block's
    // count, or where a backup left that 0, the page count its list of
    // table spaces records (the pool's pages when the backup took it).
    for (uint32_t i = 0; i < a.poolCount; ++i)
        if (uint16_t(a.pools[i].poolId) == b) {
            const uint32_t pages = u32At(block + l.pages);
            a.pools[i].pagesInImage = pages ? pages : a.pools[i].value5;
        }
    // In a chain no definition goes to the engine, since the pool restore was not opened. The
    // check's answer can be ignored here because a failure stays in t.mismatch, which finishTable
    // turns into the error.
    if (a.found) {
        (void)sqludCheckBackupIds(bm, b, block, t.mismatch);
        return 0;
    }
    for (uint32_t i = 0; i < a.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = a.pools[i];
        if (uint16_t(e.poolId) != b || strncmp(e.name, reinterpret_cast<const char*>(block + l.name), 20) == 0) continue;
        // Renamed since the backup: the current name, and the block's checksum anew.
        std::memset(block + l.name, 0, 20);
        // At most 19 bytes go into the zeroed 20-byte field, so the name stays terminated.
        std::memcpy(block + l.name, e.name, strnlen(e.name, 19));
        // The field is cleared before the sum is taken so that the old checksum cannot enter the
        // new one.
        putU32(block + l.checksum, 0);
        putU32(block + l.checksum, sqlbCheckSum(block, l.checked));
    }
    const int rc = sqlbRestorePoolDef(a.storage, p, block, l.size);
    if (rc == 0 || b == SQLUD_NO_POOL) return rc == 0 ? 0 : sqluSetErrZrc(kFnTable, 30, 40, &bm->errorRecord, rc);
    // Tested before the table-space case below, so unavailable containers are never handled by
    // dropping the table space: actions 100 and 101 note the problem and go on, all others fail.
    // The text is filled in either way.
    if (rc == SQLB_CONTAINERS_NOT_AVAILABLE) {
        std::snprintf(a.containersText, sizeof a.containersText, "Unable to get containers for tbs=%d rc=%d", int(b), rc);
        if (agent->firstAction == 100 || agent->firstAction == 101) {
            a.containersProblem = 1;
            return 0;
        }
        return sqluSetErrZrc(kFnTable, 50, 60, &bm->errorRecord, rc);
    }
    // A table-space restore gives up this one table space and continues with the next block, while
    // a database restore fails as a whole.
    if (agent->restore.restoreType == 4) {
        sqludDropPoolFromRestore(bm, b);
        return 0;
    }
    return sqluSetErrZrc(kFnTable, 70, 80, &bm->errorRecord, rc);
}

// A chain in progress: every ".BRI" entry this image does not hold gets a
// list entry of the target's current table space, handled through the
// chain, so that the file keeps all table spaces of the chain.
int32_t appendChainEntries(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    // Work goes on in a copy, so the agent's list and the links into it stay valid until the new
    // array has been allocated.
    std::vector<SQLU_POOL_LIST_ENTRY> list(a.pools, a.pools + a.poolCount);
    for (uint32_t k = 0; k < a.briCount; ++k) {
        SQLUD_BRI_ENTRY& chain = a.briEntries[k];
        // An entry with a link already has its place in the list, and a second one would duplicate
        // the table space.
        if (chain.link) continue;
        SQLU_POOL_LIST_ENTRY e{};
        SQLB_POOL_INFO info{};
        SQLP_LSN lsn{};
        // If the query fails the name stays empty, but the entry is still added so that the chain
        // keeps the table space.
        if (sqlbQryPool(a.storage, chain.poolId, &info) == 0) std::memcpy(e.name, info.name, sizeof e.name);
        (void)sqlbGetPoolLifeLSN(a.storage, chain.poolId, &lsn);
        uint32_t high = 0;
        uint16_t low = 0;
        sqludLsnParts(lsn.bytes, &high, &low);
        e.poolId = int16_t(chain.poolId);
        e.value3 = high;
        e.value4 = int16_t(low);
        e.notRestored = 1;
        e.state2 = 1;
        e.state3 = chain.firstImage;
        // The link back is not set yet, because the vector may still move its elements. It is set
        // when the entries reach their final array.
        e.chainEntry = &chain;
        list.push_back(e);
    }
    if (list.size() == a.poolCount) return 0;
    auto* grown = new (std::nothrow) SQLU_POOL_LIST_ENTRY[list.size()];
    if (!grown) return sqluSetErr(kFnTable, 310, 320, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    for (size_t i = 0; i < list.size(); ++i) {
        grown[i] = list[i];
        // The links of the chain's entries follow the list to its new place.
        if (auto* chain = static_cast<SQLUD_BRI_ENTRY*>(grown[i].chainEntry)) chain->link = &grown[i];
    }
    delete[] a.pools;
    a.pools = grown;
    a.poolCount = uint32_t(list.size());
    return 0;
}

// After the last block: the checks and the lists that follow from them.
int32_t finishTable(SQLU_BUFMAN_CB* bm, TableState& t) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& a = agent->rst;
    SQLB_GLOBALS* g = a.storage;
    // The list asked for table spaces but not one block matched it. An empty list is no error
    // here.
    if ((agent->restore.restoreType == 4 || a.found) && a.poolCount > 0 && t.found == 0)
        return sqluSetErr(kFnTable, 90, 100, &bm->errorRecord, SQLUD_SQLCODE_NO_TABLESPACE);
    // This comes before the list is extended, so a chain whose history disagrees leaves the
    // agent's list at its old length.
    if (t.mismatch.poolId != SQLUD_NO_POOL) {
        char name[20] = {}, when[16] = {};
        (void)sqlbGetPoolName(t.mismatch.poolId, name, g);
        // The backup id is taken as seconds since the epoch and shown in local time as fourteen
        // digits, year first, which with the terminator fit the 16 bytes.
        const time_t seconds = time_t(t.mismatch.backupId);
        struct tm local{};
        localtime_r(&seconds, &local);
        std::snprintf(when, sizeof when, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        return sqluSetErr2Text(kFnTable, 110, 120, &bm->errorRecord, SQLUD_SQLCODE_HISTORY_MISMATCH, name, when);
    }
    if (a.found)
        if (const int32_t code = appendChainEntries(bm)) return code;
    const sqluMediaHeaderFields image = [&] {
        sqluMediaHeaderFields f;
        if (bm->mediaHeader) sqluGetMediaHeader(*bm->mediaHeader, f);
        return f;
    }();
    if (agent->restore.restoreType != 0 || image.imageKind != 3) return 0;
    // A database restore of a table-space image: every other table space of
    // the target is listed as absent from the image.
    std::vector<SQLB_POOL_INFO> current(kMaxPools);
    uint32_t count = 0;
    if (const int rc = sqlbQryPools(g, current.data(), kMaxPools, &count)) return sqluSetErrZrc(kFnTable, 130, 140, &bm->errorRecord, rc);
    std::vector<SQLU_POOL_LIST_ENTRY> list(a.pools, a.pools + a.poolCount);
    for (uint32_t i = 0; i < count; ++i) {
        bool held = false;
        // The search covers entries added by earlier rounds as well, so a table space gets at most
        // one entry.
        for (const auto& e : list) held = held || uint16_t(e.poolId) == current[i].poolId;
        if (held) continue;
        SQLU_POOL_LIST_ENTRY e{};
        std::memcpy(e.name, current[i].name, sizeof e.name);
        e.poolId = int16_t(current[i].poolId);
        SQLP_LSN lsn{};
        (void)sqlbGetPoolLifeLSN(g, current[i].poolId, &lsn);
        uint32_t high = 0;
        uint16_t low = 0;
        sqludLsnParts(lsn.bytes, &high, &low);
        e.value3 = high;
        e.value4 = int16_t(low);
        // These entries are marked through state1, whereas those added for a chain set state2.
        // Both kinds carry notRestored.
        e.state1 = 1;
        e.notRestored = 1;
        list.push_back(e);
    }
    auto* grown = new (std::nothrow) SQLU_POOL_LIST_ENTRY[list.size()];
    if (!grown) return sqluSetErr(kFnTable, 150, 160, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    for (size_t i = 0; i < list.size(); ++i) grown[i] = list[i];
    // The old array is released only after the copy, and an allocation failure above leaves it in
    // place with its count.
    delete[] a.pools;
    a.pools = grown;
    a.poolCount = uint32_t(list.size());
    return 0;
}

int32_t readBlocks(SQLU_BUFMAN_CB* bm, const BlockLayout& l, TableState& t) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    // The size is taken from the first piece and kept, since fetching the next object replaces the
    // header.
    const uint32_t total = r.header.objectSize;
    if (total % l.size != 0 || total / l.size > kMaxPools)
        return sqluSetErr(kFnTable, 170, 180, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    // Pieces need not end on block boundaries, so each block is assembled here. With 32768-byte
    // blocks and a first piece of 40000 bytes, slot 0 is handled at once and 7232 bytes wait; the
    // next 25536 bytes complete slot 1.
    std::vector<uint8_t> block(l.size);
    uint64_t at = 0;  // bytes of the object received
    for (;;) {
        if (r.kind != SQLUD_KIND_POOL_TABLE)
            return sqluSetErrInt(kFnTable, 190, 200, &bm->errorRecord, SQLUD_SQLCODE_SECTION, int32_t(r.kind));
        // Each piece must start exactly where the last one ended and stay within the object. The
        // sum is 64 bits wide, so it cannot wrap.
        if (r.header.position != at || at + r.dataLength > total)
            return sqluSetErr(kFnTable, 210, 220, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        for (uint32_t used = 0; used < r.dataLength;) {
            const uint32_t inBlock = uint32_t(at % l.size);
            const uint32_t take = std::min(r.dataLength - used, l.size - inBlock);
            std::memcpy(block.data() + inBlock, r.data + used, take);
            used += take;
            at += take;
            if (at % l.size == 0)
                if (const int32_t code = handleBlock(bm, block.data(), l, uint32_t(at / l.size - 1), t)) return code;
        }
        if (at >= total) return 0;
        // An empty piece before the end would bring no progress, so it counts as damage. A table
        // of size 0 has already returned above with no block handled.
        if (r.dataLength == 0) return sqluSetErr(kFnTable, 230, 240, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        if (const int32_t code = sqludGetNextObject(bm)) return code;
    }
}

}  // namespace

// The entry is only flagged, not removed, so the array, its count and pointers into it stay as
// they are.
void sqludDropPoolFromRestore(SQLU_BUFMAN_CB* bm, uint16_t poolId) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    for (uint32_t i = 0; i < a.poolCount; ++i)
        if (uint16_t(a.pools[i].poolId) == poolId) a.pools[i].notRestored = 1;
}

int32_t sqludCheckBackupIds(SQLU_BUFMAN_CB* bm, uint16_t poolId, const uint8_t* block, sqludMismatch& mismatch) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& a = agent->rst;
    for (uint32_t i = 0; i < a.poolCount; ++i)  // a temporary table space passes
        if (uint16_t(a.pools[i].poolId) == poolId && a.pools[i].value2 == 0x50) return 1;
    SQLP_LSN position{};
    uint32_t full = 0, last = 0;
    (void)sqlbGetFullBackupID(a.storage, poolId, &position, &full);
    (void)sqlbGetLastBackupID(a.storage, poolId, &position, &last);
    // Without a given list, a target whose full and last backup ids both equal those of a chain
    // entry passes at once, and its list entries are marked as not restored.
    if (!a.listGiven)
        for (uint32_t k = 0; k < a.briCount; ++k) {
            const SQLUD_BRI_ENTRY& e = a.briEntries[k];
            if (e.poolId != poolId || e.fullBackupId != full || e.lastBackupId != last) continue;
            for (uint32_t i = 0; i < a.poolCount; ++i)
                if (uint16_t(a.pools[i].poolId) == poolId) a.pools[i].notRestored = 1, a.pools[i].state2 = 1;
            return 1;
        }
    sqluMediaHeaderFields image;
    if (bm->mediaHeader) sqluGetMediaHeader(*bm->mediaHeader, image);
    const uint32_t blockFull = u32At(block + 1148), blockLast = u32At(block + 1152);
    uint32_t disagreeing = 0;
    bool pass = false;
    // Both incremental kinds need the same full backup and a last id other than 0. With equal full
    // ids, a target's last of 2000 and a block's last of 3000 pass for 0x10 but fail for 0x30,
    // which wants equality. Other images compare the target's full id with the image's own backup
    // time.
    switch (image.incremental) {
    case 0x30: pass = full == blockFull && last != 0 && last == blockLast; disagreeing = last; break;
    case 0x10: pass = full == blockFull && last != 0 && blockLast >= last; disagreeing = last; break;
    default: pass = full == image.backupTime; disagreeing = full; break;
    }
    if (pass) return 1;
    // The smallest disagreeing id wins and a tie keeps the first table space: 5000, 3000, 4000
    // leaves 3000. A negative id means nothing is recorded yet.
    if (mismatch.backupId < 0 || int64_t(disagreeing) < mismatch.backupId) {
        mismatch.backupId = disagreeing;
        mismatch.poolId = poolId;
    }
    (void)kFnCheck;
    return 0;
}

int32_t sqludRestorePoolTable(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& a = agent->rst;
    const BlockLayout l = layoutOf(bm->rst.level);
    TableState t;
    // This restore type takes nothing from the table. It stops with the section's last piece still
    // current, as readBlocks does, so the caller finds the same position either way.
    if (agent->restore.restoreType == 5) {
        std::vector<uint8_t> skipped;
        for (;;) {  // read through the section
            if (bm->rst.kind != SQLUD_KIND_POOL_TABLE)
                return sqluSetErrInt(kFnTable, 250, 260, &bm->errorRecord, SQLUD_SQLCODE_SECTION, int32_t(bm->rst.kind));
            if (uint64_t(bm->rst.header.position) + bm->rst.dataLength >= bm->rst.header.objectSize) return 0;
            if (const int32_t code = sqludGetNextObject(bm)) return code;
        }
    }
    // Cleared for each table, so a problem noted for an earlier one does not carry over.
    a.containersProblem = 0;
    // The run mode (the agent rewrites its current action with each message).
    const bool tolerate = agent->firstAction == 100 || agent->firstAction == 101;
    bool opened = false;
    if (!a.found) {
        const uint32_t mode = agent->restore.restoreType == 4 ? SQLB_RESTORE_TABLESPACE : SQLB_RESTORE_DATABASE;
        if (const int rc = sqlbOpenPoolRestore(a.storage, uint32_t(a.online), mode, tolerate, uint32_t(a.rollForward), 0))
            return sqluSetErrZrc(kFnTable, 270, 280, &bm->errorRecord, rc);
        opened = true;
    }
    // The definitions taken in place go into the pool table with one write
    // (a pool replaced by one of other storage is written as it is made).
    const bool together = opened && kvtStorageBeginPoolChanges(a.storage) == 0;
    int32_t code = readBlocks(bm, l, t);
    if (code == 0) code = finishTable(bm, t);
    // A begun set of changes is ended even after a failure, and before the pool restore is closed.
    // Its own error is recorded only if nothing failed earlier, so the first cause is the one
    // reported.
    if (together)
        if (const int rc = kvtStorageEndPoolChanges(a.storage); rc != 0 && code == 0)
            code = sqluSetErrZrc(kFnTable, 330, 340, &bm->errorRecord, rc);
    if (opened) {
        const uint32_t blocks = bm->rst.header.objectSize / l.size;
        // The close learns whether everything succeeded and, if so, how many slots the table had:
        // 98304 bytes in 32768-byte blocks give 3. After a failure it gets 0.
        const int rc = sqlbClosePoolRestore(a.storage, code == 0, code == 0 ? blocks : 0);
        if (rc != 0 && code == 0) code = sqluSetErrZrc(kFnTable, 290, 300, &bm->errorRecord, rc);
    }
    return code;
}
