// The table spaces of a load that is not recoverable: locked share, marked
// load in progress, and put into backup pending where they are not yet
// (their tables locked share first, so that no unit of work is inside one
// when it becomes unusable until the next backup).
#include <algorithm>
#include <cstring>
#include <vector>

#include "kvtexport.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

constexpr const char* kModule = "sqluvtld.C";
constexpr const char* kProbe = "SQLUVTL2";
constexpr uint32_t kLoadInProgress = 0x20000, kBackupPending = 0x20;
constexpr uint32_t kForceAttribute = 0x400;

SQLP_LOCK_REQUEST request(uint8_t kind, uint16_t pool, uint16_t object, uint32_t attributes) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = pool;
    r.objectId = object;
    r.kind = kind;
    r.mode = SQLP_MODE_S;
    r.duration = SQLP_DURATION_HELD;
    r.attributes = attributes;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

// Sets `bits` on every pool of the list; the two refusals of a state name
// the reason the load's message gives (1 a conflicting state, 4 too many
// quiescers).
int setStates(SQLB_GLOBALS* globals, const std::vector<uint16_t>& pools, uint32_t bits, const char** reason) {
    std::vector<SQLB_STATE_ENTRY> entries;
    for (uint16_t id : pools) {
        SQLB_STATE_ENTRY e{};
        e.poolId = id;
        e.setStates = bits;
        e.operation = SQLB_STATE_SET;
        entries.push_back(e);
    }
    SQLB_STATE_ENTRY end{};
    end.poolId = SQLB_STATE_END_OF_LIST;
    entries.push_back(end);
    const int rc = sqlbTestSetDatapoolState(globals, entries.data(), uint32_t(entries.size()));
    if (rc == SQLB_STATE_CONFLICT) *reason = "1";
    if (rc == SQLB_TOO_MANY_QUIESCERS) *reason = "4";
    return rc;
}

int report(const char* text, int rc) {
    (void)sqluReportErrToDiag(text, rc, 0, __LINE__, kModule);
    return rc;
}

}  // namespace

extern "C" int sqluSetPoolsBackupPending(sqle_agent_privatecb* agent, const sqluTableInfo* info, int force,
                                         const char* actionToken, sqlca* ca) {
    if (!agent || !agent->database || !info || !ca) return SQLO_CALL_FAILED;
    SQLB_GLOBALS* globals = agent->database->globals;
    const uint32_t attributes = force ? kForceAttribute : 0;
    std::vector<uint16_t> pools;
    for (int32_t i = 0; i < info->numTableSpaces && i < SQLU_TABLE_SPACE_IDS; ++i)
        pools.push_back(uint16_t(info->tableSpaceIds[i]));
    const char* reason = nullptr;
    int rc = 0;
    for (uint16_t id : pools) {
        SQLP_LOCK_REQUEST r = request(SQLP_KIND_POOL, id, 0, attributes);
        if ((rc = sqldLockPool(agent, &r, 1)) < 0) {
            report("Failed attempt to lock the pool", rc);
            break;
        }
        rc = 0;
    }
    if (rc == 0 && (rc = setStates(globals, pools, kLoadInProgress, &reason)) != 0 && !reason)
        report("Unable to set load in progress", rc);
    std::vector<uint16_t> notPending;
    if (rc == 0) {
        for (uint16_t id : pools) sqluSetPoolLoadFlag(agent, id);
        std::vector<SQLB_POOL_STATE> states(pools.size());
        sqluvLatchPools(globals, pools.data(), uint32_t(pools.size()));
        rc = sqlbGetDatapoolState(globals, pools.data(), uint32_t(pools.size()), states.data());
        sqluvUnlatchPools(globals, pools.data(), uint32_t(pools.size()));
        if (rc) report("Unable to get tablespace state", rc);
        for (size_t i = 0; rc == 0 && i < pools.size(); ++i)
            if (!(states[i].state & kBackupPending)) notPending.push_back(pools[i]);
    }
    if (rc == 0 && !notPending.empty()) {
        // No unit of work may be inside a table of a pool that becomes backup pending.
        for (size_t i = 0; i < pools.size() && i < 3; ++i) {
            if (std::find(notPending.begin(), notPending.end(), pools[i]) == notPending.end()) continue;
            const sqluTableSpaceContents& c = info->tableSpaceContents[i];
            for (int32_t t = 0; t < c.count && c.ids; ++t) {
                SQLP_LOCK_REQUEST r = request(SQLP_KIND_TABLE, c.ids[t].poolId, c.ids[t].tableId, attributes);
                if (int lock = sqldLockTable(agent, &r, 0); lock < 0)
                    (void)sqluReportErrToDiag("Failed to lock a table of the tablespace", lock, c.ids[t].tableId,
                                              __LINE__, kModule);
            }
        }
        if ((rc = setStates(globals, notPending, kBackupPending, &reason)) != 0 && !reason)
            report("Unable to place tablespace in backup pending", rc);
    }
    if (rc) {
        const bool clean = ca->sqlcode >= 0;
        sqluMapReasonCode(agent, ca, kProbe, rc);
        // A refused state names the action and the reason instead of the code's own token.
        if (clean && reason && ca->sqlcode < 0) {
            const char* token = actionToken ? actionToken : "";
            const uint16_t lengths[] = {uint16_t(std::strlen(token)), 1};
            const char* tokens[] = {token, reason};
            sqlegsca(ca->sqlcode, 2, lengths, tokens, ca);
        }
    }
    return rc;
}
