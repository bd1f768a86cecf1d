// Action 18 in roll-forward: whether the load's copy must be restored.
// The copy entry names the loaded objects and the copy's location; the
// table spaces whose recovery point is the load's start need no copy.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sqlt.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kFlushOption = 1;
constexpr uint32_t kPurgeOption = 16;
constexpr uint32_t kTraceFunction = 519;
constexpr uint32_t kPoolProbe = 720;
constexpr uint16_t kFreeEntry = 0xFFFF;
constexpr size_t kPoolNameSize = 20;
constexpr size_t kRestorePools = (SQLU_RESTORE_LENGTH_AT - SQLU_RESTORE_POOLS_AT) / SQLU_RESTORE_POOL_SIZE;
// A vendor ('A') or other ('O') location names something at byte 4 or 264 of its descriptor.
constexpr size_t kVendorNameAt = 4, kVendorOptionsAt = 264;

thread_local int t_tableUnavailable = 0;

SQLB_OBJECT_DESC slotObject(const uint8_t* slots, int n) {
    SQLB_OBJECT_DESC d{};
    sqluSlotObject(slots, n, &d);
    return d;
}

// The table space's entry of the block, added when missing.
void addPool(uint8_t* block, uint16_t poolId) {
    const uint32_t count = get32(block + SQLU_RESTORE_COUNT_AT);
    for (uint32_t i = 0; i < count; ++i)
        if (get16(block + SQLU_RESTORE_POOLS_AT + i * SQLU_RESTORE_POOL_SIZE) == poolId) return;
    if (count >= kRestorePools) return;
    put16(block + SQLU_RESTORE_POOLS_AT + count * SQLU_RESTORE_POOL_SIZE, poolId);
    put32(block + SQLU_RESTORE_COUNT_AT, count + 1);
}

// Step 2: the objects of the copy written out and dropped from the cache.
int collectPools(sqle_agent_privatecb* agent, const SQLU_AGENT_VIEW& view, const uint8_t* slots, const SQLP_LSN& lsn,
                 uint8_t* block, SQLD_RECOV_INFO* recovery, int32_t* unavailable) {
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
        if (!(sqluSlotFlags(slots, n) & SQLU_SLOT_SELECT)) continue;
        const SQLB_OBJECT_DESC object = slotObject(slots, n);
        int32_t status = 0, replay = 0, comparison = 0;
        int rc = sqluCheckPoolReplay(agent, &lsn, object.poolId, &status, &replay, recovery);
        if (rc == 0 && replay)
            rc = checkObject(agent, lsn, object, status, &replay, &comparison, recovery, unavailable, 1, 0, 1);
        if (rc == 0 && replay) {
            SQLD_TCB* tcb = nullptr;
            SQLB_OBJECT_DESC desc;
            if ((rc = objectDescriptor(agent, object, &desc)) == 0 && (rc = fixTable(agent, object, &tcb)) == 0) {
                rc = sqlbFlushObject(&desc, kFlushOption, view.globals);
                if (rc == 0) rc = sqlbPurgeObject(&desc, kPurgeOption, view.globals);
                (void)sqldUnfixTCB(agent, tcb);  // released after a failed flush or purge as well
            }
            if (rc == 0) addPool(block, object.poolId);
        }
        if (rc) {
            report("Copy restore: object check failed", rc, object.poolId, __LINE__);
            if (int bad = handleBadPool(agent, object.poolId, rc, recovery)) return bad;
        }
    }
    return 0;
}

}  // namespace

extern "C" int sqluTableFoundUnavailable(int value) {
    if (value >= 0) t_tableUnavailable = value;
    return t_tableUnavailable;
}

extern "C" int sqluRestoreLoadCopy(sqle_agent_privatecb* agent, const uint8_t* entry, uint32_t length,
                                   const SQLP_LSN* lsn, uint32_t* out, SQLD_RECOV_INFO* recovery) {
    if (recovery && (recovery->outcome & SQLU_RFW_STOP_MASK)) return 0;
    const SQLU_AGENT_VIEW view = [&] {
        SQLU_AGENT_VIEW v;
        sqluAgentView(agent, &v);
        return v;
    }();
    ObjectList list;
    if (int rc = readObjectList(entry + SQLU_COPY_LIST_AT, &list)) return rc;
    std::vector<uint8_t> block;
    try {
        block.assign(size_t(length) + SQLU_RESTORE_BLOCK_EXTRA, 0);
    } catch (const std::bad_alloc&) {
        return SQLU_RC_SEVERE;
    }
    for (size_t i = 0; i < kRestorePools; ++i) put16(block.data() + SQLU_RESTORE_POOLS_AT + i * SQLU_RESTORE_POOL_SIZE, kFreeEntry);
    put32(block.data() + SQLU_RESTORE_LENGTH_AT, length);
    std::memcpy(block.data() + SQLU_RESTORE_ENTRY_AT, entry, length);
    int32_t unavailable = 0;
    int rc = collectPools(agent, view, list.slots, *lsn, block.data(), recovery, &unavailable);
    // Needed when the load began elsewhere than a table space's recovery point.
    const SQLP_LSN start = getLsn(entry + SQLU_COPY_START_LSN_AT);
    bool needed = false;
    const uint32_t pools = get32(block.data() + SQLU_RESTORE_COUNT_AT);
    for (uint32_t i = 0; rc == 0 && i < pools; ++i) {
        uint8_t* e = block.data() + SQLU_RESTORE_POOLS_AT + i * SQLU_RESTORE_POOL_SIZE;
        const uint16_t pool = get16(e);
        char name[kPoolNameSize + 1] = {};
        SQLP_LSN point{};
        int p = sqlbGetPoolName(pool, name, view.globals);
        if (p == 0) p = sqlbGetPoolRecoveryLSN(view.globals, pool, &point);
        if (p) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kTraceFunction, kPoolProbe, "pool ID", &pool, sizeof pool,
                                  SQLT_LEVEL_ERROR);
            rc = handleBadPool(agent, pool, p, recovery);
            continue;
        }
        std::memcpy(e + 2, name, kPoolNameSize);
        if (isZero(start) || compareLsn(start, point) != 0) needed = true;
    }
    // Without a location only a vendor's or another product's copy can be restored.
    if (rc == 0 && needed && get32(entry + SQLU_COPY_COUNT_AT) == 0) {
        const char type = char(get32(entry + SQLU_COPY_MEDIA_TYPE_AT));
        const bool names = length > SQLU_COPY_ENTRIES_AT + kVendorOptionsAt &&
                           (entry[SQLU_COPY_ENTRIES_AT + kVendorNameAt] || entry[SQLU_COPY_ENTRIES_AT + kVendorOptionsAt]);
        needed = (type == 'A' || type == 'O') && names;
    }
    if (rc == 0) {
        (void)sqluTableFoundUnavailable(unavailable ? 1 : 0);
        char line[48];
        std::snprintf(line, sizeof line, "Table found unavail? %d", int(unavailable));
        traceLine(kTraceFunction, 1, line);
    }
    if (rc) {
        report("Exit of sqluRestoreLoadCopy", rc, pools, __LINE__);
        if (recovery) recovery->outcome = SQLU_RFW_FAILED;
        return rc;
    }
    char exitLine[64];
    std::snprintf(exitLine, sizeof exitLine, "Exit of sqluRestoreLoadCopy %d %u", needed ? SQLU_RC_RESTORE_COPY : 0,
                  unsigned(pools));
    traceLine(kTraceFunction, 2, exitLine);
    if (needed) {
        if (recovery) recovery->outcome = SQLU_RFW_COPY_NEEDED;
        return SQLU_RC_RESTORE_COPY;
    }
    *out |= SQLU_PENDING_OUT_NO_COPY;
    return 0;
}
