// sqluvLockTable: the table's lock for a load step, with the table's six
// object descriptors and the list of its table spaces.
#include <algorithm>

#include "kvtnumbers.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kLockAttribute = 0x40000000;
constexpr uint32_t kObjectInOwnPool = 0x20;

// The table spaces: the given list, else the data object's pool and the
// pools of the descriptors that mark one of their own, each once.
uint32_t poolList(const SQLB_OBJECT_DESC* objects, const SQLU_TABLE_POOLS* info, uint16_t* poolIds) {
    uint32_t count = 0;
    auto add = [&](uint16_t id) {
        if (count < SQLU_LOAD_OBJECT_SLOTS && std::find(poolIds, poolIds + count, id) == poolIds + count)
            poolIds[count++] = id;
    };
    if (info) {
        for (uint16_t i = 0; i < info->count && i < SQLU_LOAD_OBJECT_SLOTS; ++i) add(info->poolIds[i]);
    } else {
        add(objects[0].poolId);
        for (int n = 1; n < SQLU_LOAD_OBJECT_SLOTS; ++n)
            if (objects[n].objectId && (objects[n].flags & kObjectInOwnPool)) add(objects[n].poolId);
    }
    poolIds[count] = SQLU_POOL_LIST_END;
    return count;
}

}  // namespace

extern "C" int sqluvLockTable(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t objectId, uint16_t* poolIds,
                              SQLB_OBJECT_DESC* objects, uint32_t* count, int32_t instant, int32_t force,
                              int32_t subLoad, const SQLU_TABLE_POOLS* tableInfo) {
    SQLP_LOCK_REQUEST lock{};
    lock.poolId = poolId;
    lock.objectId = objectId;
    lock.kind = uint8_t(SQLP_KIND_TABLE);
    lock.duration = instant ? SQLP_DURATION_UNIT : SQLP_DURATION_HELD;
    // The step only needs the table to stay while its descriptors are read:
    // the engine's mode that excludes nothing, the intent-none mode for a
    // partitioned sub-load (it keeps the table from being dropped).
    lock.mode = subLoad ? SQLP_MODE_IN : SQLP_MODE_NONE;
    lock.attributes = kLockAttribute | (force ? uint32_t(SQLP_ATTR_FORCE) : 0);
    lock.timeout = SQLP_WAIT_LOCKTIMEOUT;
    const bool marked = !(agent->utilityState & SQLE_UTILITY_TABLE_LOCK);
    if (marked) agent->utilityState |= SQLE_UTILITY_TABLE_LOCK;
    int rc = sqldLockTable(agent, &lock, 0);
    if (marked) agent->utilityState &= ~uint32_t(SQLE_UTILITY_TABLE_LOCK);
    if (rc) return rc;
    SQLD_TCB* tcb = nullptr;
    rc = sqldFixTCB(agent, poolId, objectId, 0, 0, &tcb);
    if (rc == 0) {
        rc = sqldGetTableObjects(agent, tcb, objects);
        (void)sqldUnfixTCB(agent, tcb);
    }
    if (rc == 0) *count = poolList(objects, tableInfo, poolIds);
    if (instant) (void)sqldUnlockTable(agent, &lock);
    return rc;
}
