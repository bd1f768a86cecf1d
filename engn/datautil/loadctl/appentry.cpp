// The application utility entry: the load an application runs, kept in its
// application block under the entry's latch, which the commit and rollback
// of the application's units read to finish or undo the load's effects.
#include <algorithm>
#include <cstring>

#include "sqlolatch.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

// Keeps, in each application block, one record of the load that the application runs. Registration
// stores the load's token, table and pool list; the per-pool flags are then found by a pool's
// position in that list, so setting one before its pool is registered has no effect. Every access
// goes through underLatch, and an agent without an application makes each call do nothing.
// Clearing the entry wipes the registration, after which another load can register.
constexpr const char* kModule = "sqluappl.C";

SQLE_APP_UTILITY_ENTRY* entryOf(sqle_agent_privatecb* agent) {
    return agent && agent->application ? &agent->application->utility : nullptr;
}

// Runs `body` on the entry under its latch; nothing without one.
template <class Body>
void underLatch(sqle_agent_privatecb* agent, Body body) {
    SQLE_APP_UTILITY_ENTRY* e = entryOf(agent);
    // A `return` inside a body leaves only the lambda, so the latch is still released. The body
    // has to return normally, because the release is a plain statement after it.
    if (!e) return;
    (void)sqloxltcEx(&e->latch);
    body(*e);
    (void)sqloxultEx(&e->latch);
}

// The slot of a pool among the registered ones, or -1.
int slotOf(const SQLE_APP_UTILITY_ENTRY& e, uint16_t poolId) {
    // The stored count is bounded again here, so the scan stays inside the slot arrays. If a pool
    // is listed twice, the first slot answers for it.
    const uint32_t n = std::min<uint32_t>(e.poolCount, SQLU_APP_SLOTS);
    for (uint32_t i = 0; i < n; ++i)
        if (e.poolIds[i] == poolId) return int(i);
    return -1;
}

// The thread's unique token as the entry keeps it: 70 bytes, zero-filled.
void currentToken(char (&token)[sizeof(SQLE_APP_UTILITY_ENTRY::loadName)]) {
    // The whole array is compared with memcmp at registration, so the bytes behind a short id must
    // be zero. At most size - 1 bytes are copied, which keeps a final zero; without an id the
    // token stays all zero.
    std::memset(token, 0, sizeof token);
    if (const char* id = sqluCurrentLoadId()) std::memcpy(token, id, strnlen(id, sizeof token - 1));
}

}  // namespace

extern "C" void sqluSetAppUtilityState(sqle_agent_privatecb* agent, uint32_t online, uint32_t tableId,
                                       uint32_t poolCount, const uint16_t* poolIds, uint16_t catalogTableId,
                                       uint16_t catalogPoolId, uint16_t filePoolId) {
    char token[sizeof(SQLE_APP_UTILITY_ENTRY::loadName)];
    currentToken(token);
    underLatch(agent, [&](SQLE_APP_UTILITY_ENTRY& e) {
        // The same load may register again: its token matches and the fields below are simply
        // overwritten.
        if ((e.flags & SQLU_APP_REGISTERED) && std::memcmp(e.loadName, token, sizeof token) != 0) {
            // Another load's entry that nobody cleared: going on would
            // finish or undo that load's effects as this one's.
            (void)sqluReportErrToDiag("stale app cb!", int32_t(e.flags), 0, __LINE__, kModule);
            (void)sqluLogErrData("app cb load name", e.loadName, sizeof e.loadName, SQLT_LEVEL_SEVERE);
            (void)sqluLogErrData("unique token", token, sizeof token, SQLT_LEVEL_SEVERE);
            sqle_panic("stale app cb!");
        }
        std::memcpy(e.loadName, token, sizeof token);
        // Other flag bits stay. The commit callback tests the first-commit bit before the
        // committed one, so a repeated registration starts again at the first commit.
        e.flags |= SQLU_APP_REGISTERED | SQLU_APP_FIRST_COMMIT;
        e.poolCount = std::min<uint32_t>(poolCount, SQLU_APP_SLOTS);
        // Pools beyond the slots are dropped and unused slots become 0: a count of 2 with ids 5
        // and 9 stores 5, 9, 0 and so on. The flag arrays and the held locks are not touched here.
        for (uint32_t i = 0; i < SQLU_APP_SLOTS; ++i) e.poolIds[i] = i < e.poolCount && poolIds ? poolIds[i] : 0;
        e.tableId = tableId;
        e.online = online;
        e.catalogTableId = catalogTableId;
        e.catalogPoolId = catalogPoolId;
        e.filePoolId = filePoolId;
        // Zero means that no token is held, which sqluReleaseFileToken takes as nothing to do.
        e.fileToken = 0;
    });
}

extern "C" void sqluGetAppUtilityState(sqle_agent_privatecb* agent, uint32_t* online, uint32_t* tableId,
                                       uint32_t* poolCount, uint16_t* poolIds, uint16_t* catalogTableId,
                                       uint16_t* catalogPoolId, uint16_t* filePoolId) {
    // Each output may be null. Without an application none is written, so callers must set their
    // own defaults first.
    underLatch(agent, [&](SQLE_APP_UTILITY_ENTRY& e) {
        const uint32_t n = std::min<uint32_t>(e.poolCount, SQLU_APP_SLOTS);
        if (online) *online = e.online;
        if (tableId) *tableId = e.tableId;
        if (poolCount) *poolCount = n;
        // The end mark follows the n ids, so the caller's array needs room for SQLU_APP_SLOTS + 1
        // entries.
        if (poolIds) {
            std::copy(e.poolIds, e.poolIds + n, poolIds);
            poolIds[n] = SQLU_POOL_LIST_END;
        }
        if (catalogTableId) *catalogTableId = e.catalogTableId;
        if (catalogPoolId) *catalogPoolId = e.catalogPoolId;
        if (filePoolId) *filePoolId = e.filePoolId;
    });
}

extern "C" void sqluSetAppUtilityFlag(sqle_agent_privatecb* agent, uint32_t bits) {
    // The same word carries the catalog-row bit of the row lock functions, so bits are added and
    // never assigned over it.
    underLatch(agent, [bits](SQLE_APP_UTILITY_ENTRY& e) { e.heldLocks |= bits; });
}

extern "C" uint32_t sqluTestAppUtilityFlag(sqle_agent_privatecb* agent, int32_t clear, uint32_t bits) {
    uint32_t set = 0;
    underLatch(agent, [&](SQLE_APP_UTILITY_ENTRY& e) {
        // Without registered pools the answer is 0 and nothing is cleared, even if bits are set.
        if (e.poolCount == 0) return;
        set = e.heldLocks & bits;
        // Only the asked bits go: with heldLocks 6 and bits 3 the call returns 2 and leaves 4.
        if (clear) e.heldLocks &= ~bits;
    });
    return set;
}

extern "C" void sqluSetPoolLoadFlag(sqle_agent_privatecb* agent, uint16_t poolId) {
    underLatch(agent, [poolId](SQLE_APP_UTILITY_ENTRY& e) {
        if (int slot = slotOf(e, poolId); slot >= 0) e.loadFlags[slot] = 1;
    });
}

extern "C" void sqluSetPoolLockFlag(sqle_agent_privatecb* agent, uint16_t poolId) {
    underLatch(agent, [poolId](SQLE_APP_UTILITY_ENTRY& e) {
        if (int slot = slotOf(e, poolId); slot >= 0) e.lockFlags[slot] = 1;
    });
}

extern "C" void sqluTestPoolLoadFlag(sqle_agent_privatecb* agent, uint16_t poolId, int32_t reset, uint32_t* value) {
    // Set ahead of the lookup, so an unregistered pool or a missing application reads as 0.
    if (value) *value = 0;
    underLatch(agent, [&](SQLE_APP_UTILITY_ENTRY& e) {
        const int slot = slotOf(e, poolId);
        if (slot < 0) return;
        if (value) *value = e.loadFlags[slot];
        // Reading and resetting under one latch means that of two resetting callers only one sees
        // the 1.
        if (reset) e.loadFlags[slot] = 0;
    });
}

extern "C" uint32_t sqluTestPoolLockFlag(sqle_agent_privatecb* agent, int32_t clear, uint16_t poolId) {
    uint32_t value = 0;
    underLatch(agent, [&](SQLE_APP_UTILITY_ENTRY& e) {
        const int slot = slotOf(e, poolId);
        if (slot < 0) return;
        value = e.lockFlags[slot];
        if (clear) e.lockFlags[slot] = 0;
    });
    return value;
}

extern "C" int sqluReleaseFileToken(sqle_agent_privatecb* agent) {
    int rc = 0;
    underLatch(agent, [&](SQLE_APP_UTILITY_ENTRY& e) {
        if (e.fileToken == 0) return;
        SQLB_GLOBALS* globals = agent->database ? agent->database->globals : nullptr;
        // The token is forgotten only after a successful release, so a failed one can be tried
        // again. Clearing the entry wipes the token without releasing it, so this call has to come
        // first, as in the rollback callback.
        if ((rc = sqlbReleaseFileToken(globals, e.fileToken, e.filePoolId)) == 0) e.fileToken = 0;
    });
    return rc;
}

extern "C" void sqluClearAppUtilityEntry(sqle_agent_privatecb* agent) {
    underLatch(agent, [](SQLE_APP_UTILITY_ENTRY& e) {
        // Everything but the latch, which is held here: the name before
        // it, the fields from the flags on after it.
        std::memset(e.loadName, 0, sizeof e.loadName);
        // The range runs from the flags to the end of the entry, so a field added behind them is
        // cleared without a change here. Such fields must be plain data for which zero bytes mean
        // empty.
        auto* from = reinterpret_cast<char*>(&e.flags);
        std::memset(from, 0, size_t(reinterpret_cast<char*>(&e + 1) - from));
    });
}
