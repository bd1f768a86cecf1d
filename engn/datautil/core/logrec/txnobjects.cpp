// The loaded-object list of the agent's current transaction, and the test
// of conditional recovery that reads it.
#include "kvtexport.h"
#include "loadrecords.h"

namespace {

// Record kinds that conditional recovery always replays.
bool alwaysReplayed(uint8_t kind) { return kind == 6 || kind == 7 || kind == 10; }

}  // namespace

extern "C" void sqluResetTxnLoadObjects(sqle_agent_privatecb* agent) {
    if (SQLP_TENTRY* entry = sqlpGetTransactionEntry(agent)) entry->loadedCount = 0;
}

extern "C" void sqluAddTxnLoadObjects(sqle_agent_privatecb* agent, const uint8_t* slots, uint16_t poolId) {
    SQLP_TENTRY* entry = sqlpGetTransactionEntry(agent);
    if (!entry) return;
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
        SQLB_OBJECT_DESC object;
        sqluSlotObject(slots, n, &object);
        if ((sqluSlotFlags(slots, n) & SQLU_SLOT_SKIP) || object.poolId != poolId) continue;
        if (entry->loadedCount >= SQLU_LOAD_OBJECT_SLOTS) return;  // the list holds six pairs
        entry->loadedObjects[entry->loadedCount++] = {object.poolId, object.objectId};
    }
}

extern "C" KVT_EXPORT int sqluPlayLogRecIfCondRecovery(const SQLP_TENTRY* transaction, const void* body) {
    const auto* b = static_cast<const uint8_t*>(body);
    const size_t size = SQLUF_cond_object.offset + SQLUF_cond_object.width;
    uint8_t kind = 0;
    uint16_t pool = 0, object = 0;
    (void)kvtGet8(b, size, SQLUF_cond_kind, &kind);
    if (alwaysReplayed(kind) || !transaction) return 1;
    (void)kvtGet16(b, size, SQLUF_cond_pool, &pool);
    (void)kvtGet16(b, size, SQLUF_cond_object, &object);
    const uint32_t count = transaction->loadedCount < 6 ? transaction->loadedCount : 6;
    for (uint32_t i = 0; i < count; ++i)
        if (transaction->loadedObjects[i].poolId == pool && transaction->loadedObjects[i].objectId == object) return 0;
    return 1;
}
