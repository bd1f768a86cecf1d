// The table-space states a load checks, leaves behind and clears again.
#include <vector>

#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluvtld.C";
constexpr uint32_t kQuiescedExclusive = 0x4, kLoadPending = 0x8, kDeletePending = 0x10, kBackupPending = 0x20;

// A null flag marks an answer the caller did not ask for, so it is skipped.
void answer(int32_t* flag, bool value) {
    if (flag) *flag = value ? 1 : 0;
}

bool ownedBy(const SQLB_POOL_STATE& s, uint16_t pool, uint16_t table) {
    return s.pendingOwnerPool == pool && s.pendingOwnerTable == table;
}

// The table's exclusive quiesce held by this application (another
// application's quiesce of the table is not the load's to take over).
bool quiescedExclusiveBy(const SQLB_POOL_STATE& s, uint16_t pool, uint16_t table, uint32_t application) {
    // The scan stops at the array's capacity even when quiescerCount is larger, so it never reads
    // past the entries the state holds.
    for (uint32_t i = 0; i < s.quiescerCount && i < SQLB_MAX_QUIESCERS; ++i)
        if (s.quiescers[i].poolId == pool && s.quiescers[i].tableId == table &&
            s.quiescers[i].state == SQLB_POOL_QUIESCED_EXCLUSIVE && sqlbQuiescerOf(&s.quiescers[i], application))
            return true;
    return false;
}

}  // namespace

// Each answer starts true and a single pool can turn it false, so an empty list (count 0) answers
// 1 to all six questions, "all" and "none" alike. The flags are written only on success; a failed
// call leaves them as the caller set them.
extern "C" int sqluCheckPoolStates(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, uint16_t poolId, uint16_t tableId,
                                   uint32_t count, int32_t* latched, const uint16_t* poolIds,
                                   int32_t* noneBackupPending, int32_t* allDeletePending, int32_t* noneDeletePending,
                                   int32_t* allLoadPending, int32_t* noneLoadPending, int32_t* allQuiescedExclusive) {
    if (!globals || (count && !poolIds)) return SQLO_CALL_FAILED;
    std::vector<SQLB_POOL_STATE> states(count);
    // A nonzero *latched means this function neither takes nor releases the pool latches; a null
    // pointer counts as zero. The value is only read here.
    const bool latchHere = !latched || *latched == 0;
    if (latchHere) sqluvLatchPools(globals, poolIds, count);
    const int rc = count ? sqlbGetDatapoolState(globals, poolIds, count, states.data()) : 0;
    // Released before rc is looked at, so the error return leaves no latch behind; the tests below
    // work on the copied states.
    if (latchHere) sqluvUnlatchPools(globals, poolIds, count);
    if (rc) {
        sqluReportErrToDiag("Failed to obtain pool state.", rc, 0, __LINE__, kModule);
        return rc;
    }
    const uint32_t application = agent && agent->application ? agent->application->handle : 0;
    bool noBackup = true, allDelete = true, noDelete = true, allLoad = true, noLoad = true, allQuiesced = true;
    for (const SQLB_POOL_STATE& s : states) {
        const uint32_t state = s.state & ~uint32_t(SQLB_STATE_TRANSIENT);
        const bool mine = ownedBy(s, poolId, tableId);
        noBackup = noBackup && !(state & kBackupPending);
        // A pending state of another table is no state of ours and no clean pool either.
        allDelete = allDelete && (state & kDeletePending) && mine;
        // Ownership is not asked here: one pool at 0x10 owned by another table makes both
        // allDelete and noDelete false.
        noDelete = noDelete && !(state & kDeletePending);
        allLoad = allLoad && (state & kLoadPending) && mine;
        noLoad = noLoad && !(state & kLoadPending);
        // The state bit alone is not enough; a quiescer entry must also match this table and
        // application.
        allQuiesced = allQuiesced && (state & kQuiescedExclusive) && quiescedExclusiveBy(s, poolId, tableId, application);
    }
    answer(noneBackupPending, noBackup);
    answer(allDeletePending, allDelete);
    answer(noneDeletePending, noDelete);
    answer(allLoadPending, allLoad);
    answer(noneLoadPending, noLoad);
    answer(allQuiescedExclusive, allQuiesced);
    return 0;
}

// Clears the given bits in those listed pools that have at least one of them set. The pending
// owner is not compared.
extern "C" int sqluResetPoolLoadState(sqle_agent_privatecb* agent, uint32_t count, const uint16_t* poolIds,
                                      uint32_t bits) {
    if (!agent || !agent->database || (count && !poolIds)) return SQLO_CALL_FAILED;
    if (count == 0) return 0;
    SQLB_GLOBALS* globals = agent->database->globals;
    std::vector<SQLB_POOL_STATE> states(count);
    sqluvLatchPools(globals, poolIds, count);
    int rc = sqlbGetDatapoolState(globals, poolIds, count, states.data());
    sqluvUnlatchPools(globals, poolIds, count);
    if (rc) return rc;
    std::vector<SQLB_STATE_ENTRY> changes;
    // With bits 0x8 and pool states 0x8, 0 and 0x28, the first and third pools get an entry, each
    // naming only 0x8 to clear.
    for (uint32_t i = 0; i < count; ++i)
        if (states[i].state & bits) {
            SQLB_STATE_ENTRY e{};
            e.poolId = poolIds[i];
            e.clearStates = bits;
            e.operation = SQLB_STATE_CLEAR;
            changes.push_back(e);
        }
    // With nothing to clear, the call succeeds without a state change being requested.
    if (changes.empty()) return 0;
    // The list carries its own end entry, which is also counted in the size passed: the two
    // changes above go out as three entries.
    SQLB_STATE_ENTRY end{};
    end.poolId = SQLB_STATE_END_OF_LIST;
    changes.push_back(end);
    return sqlbTestSetDatapoolState(globals, changes.data(), uint32_t(changes.size()));
}
