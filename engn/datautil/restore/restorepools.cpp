// The table-space list and the pool table of an image, restored by the
// first buffer manipulator.
#include "restorepools.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "commonroutines.h"
#include "kvtnumbers.h"
#include "restorebuffer.h"
#include "restorefiles.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqlt.h"
#include "sqlubufman.h"
#include "sqluint.h"

namespace {

// Rebuilds the image's table-space list on the first buffer manipulator and settles which table
// spaces this restore will write. sqludRestorePoolList gathers the section's pieces, converts them
// to entries, and matches those with the caller's names or the target's table spaces, then with an
// incremental chain in progress. What survives is prepared in the engine: rebalancers, the online
// handshake with the agent, and the restore-pending state. The result lives in agent->rst.pools,
// where notRestored marks what is left out, and a copy is saved as the last step.
constexpr uint32_t kFnList = 2351, kFnSave = 2352, kFnTable = 2353;
constexpr uint32_t kStateRestorePending = 0x100;
constexpr uint32_t kMaxPools = 0x8000;

SQLB_GLOBALS* storageOf(SQLU_BUFMAN_CB* bm) { return bm->agent->rst.storage; }

uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// value3 holds the LSN's upper four bytes and value4 its lower two. An id alone is not enough to
// match: the same id with another LSN counts as a different table space.
bool sameLsn(const SQLU_POOL_LIST_ENTRY& a, uint32_t high, uint16_t low) {
    return a.value3 == high && uint16_t(a.value4) == low;
}

// The target's current table space of an id: its name and identity LSN.
bool currentPool(SQLB_GLOBALS* g, uint16_t id, SQLB_POOL_INFO& info, uint32_t& high, uint16_t& low) {
    SQLP_LSN lsn{};
    // A failure of either query counts as no such table space, so matchCurrent leaves that entry
    // out instead of ending the restore.
    if (sqlbQryPool(g, id, &info) != 0 || sqlbGetPoolLifeLSN(g, id, &lsn) != 0) return false;
    sqludLsnParts(lsn.bytes, &high, &low);
    return true;
}

bool tableSpaceRestore(const SQLU_BAGT_CB* a) { return a->restore.restoreType == 4; }
bool historyOnly(const SQLU_BAGT_CB* a) { return a->restore.restoreType == 5; }

// Collects the pieces of one section into `work` (its object size):
// -2530 for a piece of another kind, -2054 for a piece outside the object.
int32_t collectSection(SQLU_BUFMAN_CB* bm, uint8_t kind, std::vector<uint8_t>& work, uint32_t function) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    uint64_t received = 0;
    // The caller has already read the first piece into bm->rst, so only later rounds fetch one. An
    // object of 100 bytes sent as 60 and 40 takes two rounds.
    for (bool first = true;; first = false) {
        if (!first)
            if (const int32_t code = sqludGetNextObject(bm)) return code;
        if (r.kind != kind)
            return sqluSetErrInt(function, 10, 20, &bm->errorRecord, SQLUD_SQLCODE_SECTION, int32_t(r.kind));
        if (first) {
            try {
                // The size comes from the first piece's header, that is from the image, so an
                // allocation failure is reported as an error and not left to escape as an
                // exception.
                work.assign(r.header.objectSize, 0);
            } catch (const std::bad_alloc&) {
                return sqluSetErr(function, 30, 40, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
            }
        }
        // Added in 64 bits: in 32 bits a position of 0xFFFFFFF0 plus a length of 0x20 would wrap
        // to 0x10 and pass the check.
        if (uint64_t(r.header.position) + r.dataLength > work.size())
            return sqluSetErr(function, 50, 60, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        if (r.dataLength) std::memcpy(work.data() + r.header.position, r.data, r.dataLength);
        received += r.dataLength;
        if (received >= work.size()) return 0;
        // An empty piece before the object is full makes no progress, so it counts as damage. An
        // object of size 0 has already returned above.
        if (r.dataLength == 0) return sqluSetErr(function, 70, 80, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    }
}

SQLU_POOL_LIST_ENTRY* allocList(uint32_t count) {
    // At least one element is allocated, so a null result means lack of memory and never an empty
    // list.
    auto* list = new (std::nothrow) SQLU_POOL_LIST_ENTRY[count ? count : 1];
    if (list)
        for (uint32_t i = 0; i < count; ++i) list[i] = SQLU_POOL_LIST_ENTRY{};
    return list;
}

// Takes ownership of the new array and frees the old one; pointers into the old list are invalid
// afterwards.
void replaceList(SQLUD_RESTORE_AGENT& a, SQLU_POOL_LIST_ENTRY* list, uint32_t count) {
    if (a.pools != list) delete[] a.pools;
    a.pools = list;
    a.poolCount = count;
}

// Matches the named table spaces against the image's entries.
void matchNamed(SQLUD_RESTORE_AGENT& a, const SQLU_POOL_LIST_ENTRY* image, uint32_t n, uint16_t level) {
    for (uint32_t i = 0; i < a.poolCount; ++i) {
        SQLU_POOL_LIST_ENTRY& e = a.pools[i];
        const SQLU_POOL_LIST_ENTRY* found = nullptr;
        for (uint32_t k = 0; k < n && !found; ++k)
            if (image[k].poolId == e.poolId && sameLsn(image[k], e.value3, uint16_t(e.value4))) found = &image[k];
        // The image does not hold this table space under the same id and LSN. The entry stays in
        // the list under its name but loses its id, and the restore is marked as partial.
        if (!found) {
            e.poolId = int16_t(SQLUD_NO_POOL);
            e.notRestored = 1;
            a.notAllRestored = 1;
            continue;
        }
        // The assignment below overwrites the whole entry, so the caller's name and the entry's
        // own latch are put aside and put back.
        char name[20];
        std::memcpy(name, e.name, sizeof name);
        const SQLO_LATCH latch = e.latch;
        e = *found;
        std::memcpy(e.name, name, sizeof name);
        e.latch = latch;
        e.notRestored = 0;
        // Without bit 0x800 in the image's level these two values are not used: level 0x0400
        // clears them, level 0x0C00 keeps them.
        if (!(level & 0x800)) e.value5 = e.value6 = 0;
    }
}

// The image's entries against the target's current table spaces.
void matchCurrent(SQLB_GLOBALS* g, SQLU_POOL_LIST_ENTRY* list, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        SQLU_POOL_LIST_ENTRY& e = list[i];
        SQLB_POOL_INFO info{};
        uint32_t high = 0;
        uint16_t low = 0;
        if (currentPool(g, uint16_t(e.poolId), info, high, low) && sameLsn(e, high, low)) {
            // The name in the target is used, not the one in the image, so a table space renamed
            // since the backup still matches by id and LSN.
            std::memcpy(e.name, info.name, sizeof e.name);
            e.notRestored = 0;
        } else {
            e.notRestored = 1;
        }
    }
}

// The chain in progress: the list's entries matched with the ".BRI"'s.
int32_t matchChain(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& a = agent->rst;
    const bool incremental = agent->restore.incrementalBits != 0;
    for (uint32_t i = 0; i < a.poolCount; ++i) {
        SQLU_POOL_LIST_ENTRY& e = a.pools[i];
        if (e.notRestored) continue;
        SQLUD_BRI_ENTRY* chain = nullptr;
        for (uint32_t k = 0; k < a.briCount && !chain; ++k)
            if (a.briEntries[k].poolId == uint16_t(e.poolId) && a.briEntries[k].lsnLow == e.value3 &&
                a.briEntries[k].lsnHigh == uint16_t(e.value4))
                chain = &a.briEntries[k];
        if (chain) {
            e.state3 = chain->firstImage;
            e.chainEntry = chain;
            // Points into a.pools, so that list must not be replaced while the chain's entries are
            // in use.
            chain->link = &e;
            // A table space in the middle of a chain cannot take an image that is not incremental;
            // the error names it.
            if (!incremental)
                return sqluSetErrName(kFnList, 110, 120, &bm->errorRecord, SQLUD_SQLCODE_CHAIN_NOT_INCREMENTAL, e.name);
        } else if (incremental) {
            // An incremental image has nothing to build on for a table space outside the chain.
            e.notRestored = 1;
        }
    }
    // An incremental image continues the chain's restore and takes over its time and type. Any
    // other image gets here only if it shares no restored table space with the chain; the chain is
    // then dropped, and clearing found makes the caller treat this as a new restore.
    if (incremental) {
        a.restoreTime = a.briHeader.restoreTime;
        agent->restore.restoreType = int32_t(a.briHeader.restoreType);
        a.furtherWord = a.briHeader.furtherWord;
    } else {
        a.found = 0;
        sqludFreeBRI(agent);
    }
    return 0;
}

// The online restore: the agent quiesces the table spaces and answers.
int32_t onlineHandshake(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    if (const int rc = sqloPostIPCWaitPost(&a.onlineSignal[0], 0)) return sqluSetErrZrc(kFnList, 130, 140, &bm->errorRecord, rc);
    // Set only after the post succeeded, so it tells that the agent has really been signalled.
    a.onlinePosted = 1;
    int32_t answer = 0;
    const int rc = sqloWaitIPCWaitPost(&a.onlineSignal[1], &answer, -1, 0);
    // An ended pair (the agent failed first) answers as a failure.
    if (rc == SQLO_LATCH_CONFLICT) answer = 1;
    else if (rc != 0) return sqluSetErrZrc(kFnList, 150, 160, &bm->errorRecord, rc);
    if (answer != 0) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFnList, 170, "The agent could not quiesce the table spaces", &answer,
                              sizeof answer, SQLT_LEVEL_ERROR);
        return sqluSetErrInt(kFnList, 180, 190, &bm->errorRecord, -2038, answer);
    }
    return 0;
}

}  // namespace

// Reads the six bytes with the highest first: 00 00 01 02 03 04 gives high 0x00000102 and low
// 0x0304.
void sqludLsnParts(const uint8_t lsn[6], uint32_t* high, uint16_t* low) {
    *high = uint32_t(lsn[0]) << 24 | uint32_t(lsn[1]) << 16 | uint32_t(lsn[2]) << 8 | lsn[3];
    *low = uint16_t(lsn[4] << 8 | lsn[5]);
}

int32_t sqludSavePoolList(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& a = agent->rst;
    // The copy is complete before the old one is freed, so running out of memory leaves the
    // earlier saved list intact.
    SQLU_POOL_LIST_ENTRY* copy = allocList(a.poolCount);
    if (!copy) return sqluSetErr(kFnSave, 10, 20, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    for (uint32_t i = 0; i < a.poolCount; ++i) copy[i] = a.pools[i];
    delete[] a.savedPools;
    a.savedPools = copy;
    a.savedCount = a.poolCount;
    a.savedWord = uint32_t(a.listGiven);
    return 0;
}

int32_t sqludRestorePoolList(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& a = agent->rst;
    const uint16_t level = bm->rst.level;
    std::vector<uint8_t> work;
    if (const int32_t code = collectSection(bm, SQLUD_KIND_POOL_LIST, work, kFnList)) return code;
    // A negative count means that the section's size does not fit the entry layout of this level.
    const int32_t n = sqluPoolListCount(uint32_t(work.size()), level);
    if (n < 0) return sqluSetErr(kFnList, 20, 30, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    const uint32_t named = a.listGiven ? a.poolCount : 0;
    SQLU_POOL_LIST_ENTRY* image = allocList(uint32_t(n) + named);
    if (!image) return sqluSetErr(kFnList, 40, 50, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    sqludConvertPoolList(image, work.data(), level, uint32_t(n));
    SQLB_GLOBALS* g = storageOf(bm);

    // A database or history restore outside a chain takes all the image's table spaces, even if a
    // list was given, and returns here without the matching, handshake and pending state below.
    if ((agent->restore.restoreType == 0 || historyOnly(agent)) && !a.found) {
        for (int32_t i = 0; i < n; ++i) image[i].notRestored = 0;
        a.notAllRestored = 0;
        replaceList(a, image, uint32_t(n));
        if (!historyOnly(agent))
            if (const int rc = sqlbDestroyRebalancers(g)) return sqluSetErrZrc(kFnList, 60, 70, &bm->errorRecord, rc);
        return sqludSavePoolList(agent);
    }
    if (a.listGiven) {
        matchNamed(a, image, uint32_t(n), level);
        // matchNamed copied the entries by value, so nothing refers to this array any more. In the
        // other branch the agent takes it over.
        delete[] image;
    } else {
        replaceList(a, image, uint32_t(n));
        matchCurrent(g, a.pools, a.poolCount);
    }
    // Has to come before the steps below: it can leave out more entries, and it can clear found,
    // which decides whether the pending state is set.
    if (a.found)
        if (const int32_t code = matchChain(bm)) return code;
    for (uint32_t i = 0; i < a.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = a.pools[i];
        uint32_t state = 0;
        // A table space whose rebalancer state cannot be read is passed over, not treated as an
        // error.
        if (e.notRestored || sqlbGetRebalancerState(g, uint16_t(e.poolId), &state) != 0 || state != 1) continue;
        if (const int rc = sqlbTriggerRebalancer(g, uint16_t(e.poolId), 16))
            return sqluSetErrZrc(kFnList, 80, 90, &bm->errorRecord, rc);
    }
    // The agent must have quiesced the table spaces before their states are forced and their pages
    // purged.
    if (a.online)
        if (const int32_t code = onlineHandshake(bm)) return code;
    if (tableSpaceRestore(agent) && !a.found && a.poolCount > 0) {
        for (uint32_t i = 0; i < a.poolCount; ++i) {
            const SQLU_POOL_LIST_ENTRY& e = a.pools[i];
            if (e.notRestored) continue;
            SQLB_STATE_ENTRY entry[2] = {};
            entry[0].poolId = uint16_t(e.poolId);
            entry[0].setStates = kStateRestorePending;
            entry[0].operation = SQLB_STATE_FORCE;
            // Terminator of the request: each call changes a single table space, and the second
            // entry ends the list.
            entry[1].poolId = SQLB_STATE_END_OF_LIST;
            int rc = sqlbTestSetDatapoolState(g, entry, 2);
            // Online, the table control blocks and the buffered pages still describe the old
            // contents. They are dropped once the state is set, and the first failing step skips
            // the rest.
            if (rc == 0 && a.online) rc = sqldDelTCBsInPool(agent->engineAgent, uint16_t(e.poolId));
            if (rc == 0 && a.online) rc = sqlbPurgePool(g, uint16_t(e.poolId), 0);
            if (rc) return sqluSetErrZrc(kFnList, 100, 105, &bm->errorRecord, rc);
        }
    }
    // Saved last, so that the copy carries the final ids, names and notRestored marks.
    return sqludSavePoolList(agent);
}
