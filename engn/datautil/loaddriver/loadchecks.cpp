// sqluCheckLoadRequest: the checks of a table-level request before it
// starts, restarts or terminates, in their order; from the sixth on the
// table is locked and its descriptor fixed, and both go again on every
// path. The check of the table space named for index work.
#include <cstring>
#include <initializer_list>

#include "sqluvtld.h"
#include "sqlp.h"
#include "sqlz.h"

namespace {

constexpr const char* kProbe = "SQLUVTLD";
constexpr const char* kPoolProbe = "SQLUVUTS";
constexpr const char* kModule = "sqluvtld.C";
constexpr uint32_t kLockMode = SQLP_MODE_SIX, kAttrForce = 0x400;
constexpr uint32_t kOnlineDescriptorBits = 0xff00;

int setTokens(sqlca* ca, int32_t sqlcode, std::initializer_list<const char*> tokens, const char* probe = kProbe) {
    uint16_t lengths[4] = {};
    const char* t[4] = {};
    int n = 0;
    for (const char* token : tokens) {
        lengths[n] = uint16_t(std::strlen(token));
        t[n++] = token;
    }
    sqlegsca(sqlcode, n, lengths, t, ca);
    if (probe) sqluCopyProbe(ca->sqlerrp, probe);
    return sqlcode;
}

// Steps 3 to 5: the restart phase against the load mode.
int phaseRules(SQLU_LOAD_DRIVER_OPTIONS* o, sqlca* ca) {
    char& p = o->restartPhase;
    if (p == ' ' || p == '\0') p = 'A';
    bool ok = true;
    if (o->mode == SQLU_LDMODE_RESTART) {
        if (p == 'D') o->mode = SQLU_LDMODE_DELETE;
        else ok = p == 'L' || p == 'B' || p == 'A';
    } else if (o->mode == SQLU_LDMODE_DELETE || o->mode == SQLU_LDMODE_DELETE_NEW) {
        ok = p != 'B';
        if (p == 'A') p = 'L';
    } else {
        ok = p != 'D' && p != 'B';
        if (p == 'A') p = 'L';
    }
    return ok ? 0 : setTokens(ca, SQLU_SQLCODE_OPTION, {"restartphase"});
}

bool statsOptionKnown(char c) { return c && std::strchr(" ABDEITXY", c) != nullptr; }

struct Check {
    sqle_agent_privatecb* agent;
    sqlu_loadapi_load_cb* lb;
    SQLU_LOAD_DRIVER_OPTIONS* o;
    char action;
    const char* schema;
    const char* table;
    uint16_t pool, tableId;
    sqlca* ca;
    SQLD_TCB* tcb = nullptr;
    SQLP_LOCK_REQUEST lock{};
    bool heldBefore = false;

    int lockAndFix();
    int online();
    int afterFix();
    void release(int* rc);
};

// Step 6. A lock the agent holds already (the load's own, across its
// commits) is left as it is: only a lock this check took is released.
int Check::lockAndFix() {
    SQLP_LOCK_REQUEST query{};
    query.poolId = pool;
    query.objectId = tableId;
    query.kind = SQLP_KIND_TABLE;
    query.mode = SQLP_MODE_SIX;
    query.duration = SQLP_DURATION_INSTANT;
    query.mark = SQLP_REQUEST_MARK;
    if (sqlplrq(agent, &query) >= 0) heldBefore = query.heldMode != 0;
    lock.kind = SQLP_KIND_TABLE;
    lock.mode = kLockMode;
    lock.duration = SQLP_DURATION_UNIT;
    lock.attributes = o->table.force == 1 ? kAttrForce : 0;
    lock.mark = SQLP_REQUEST_MARK;
    const uint16_t sl = uint16_t(schema ? std::strlen(schema) : 0), tl = uint16_t(table ? std::strlen(table) : 0);
    if (int rc = sqldLockTableFixTCB(agent, pool, tableId, 0, kLockMode, 2, 4, 0x4000, 0xF000, 0, 0x1000, schema, sl,
                                     table, tl, &lock, &tcb)) {
        tcb = nullptr;
        sqluMapReasonCode(agent, ca, kProbe, rc);
        return rc;
    }
    return 0;
}

// Steps 7 to 9.
int Check::online() {
    if (o->table.online != 1) return 0;
    if (tcb->objectFlags & kOnlineDescriptorBits) return setTokens(ca, SQLU_SQLCODE_ONLINE, {"4"});
    // The engine keeps a table's index object as its descriptor's object.
    const bool indexed = tcb->indexObject != nullptr || (tcb->objectFlags & SQLD_TCB_OBJ_INDEX);
    if (indexed && !(tcb->flags & SQLD_TCB_TYPE2_INDEXES))
        return setTokens(ca, SQLU_SQLCODE_NOT_TYPE2, {"3"});
    if ((tcb->flags & SQLD_TCB_LOAD_MARK) && !(tcb->flags & SQLD_TCB_ONLINE_LOAD))
        return setTokens(ca, SQLU_SQLCODE_ONLINE, {"3"});
    return 0;
}

// Steps 7 to 17.
int Check::afterFix() {
    if (int rc = online()) return rc;
    if (o->indexWorkPool && o->indexWorkCount >= 1) {
        SQLB_GLOBALS* g = nullptr;
        (void)kvtAgentDatabase(agent, nullptr, 0, &g, nullptr);
        if (int rc = sqluCheckIndexWorkPool(o->indexWorkPool, tcb->pageSize, g, ca)) return rc;
    }
    if (o->mode == SQLU_LDMODE_RESTART && (tcb->flags & SQLU_TCB_RFW_STOPPED))
        return setTokens(ca, SQLU_SQLCODE_RFW_STOPPED, {}, nullptr);
    if (o->mode == SQLU_LDMODE_RESTART && o->restartPhase == 'A') {
        const uint32_t state = agent->utilityState;
        if (int rc = sqluDetermineRestartPhase(agent, pool, tableId, o, tcb, ca)) return rc;
        // The delete phase runs in the load's unit with the index build, so
        // restart recovery takes both back: a TERMINATE of a load stopped in
        // it ends the load as one stopped in the build phase, and a RESTART
        // builds the indexes again and runs the delete phase whole.
        if ((action == 'T' || action == ' ') && o->mode == SQLU_LDMODE_DELETE_NEW) {
            o->mode = SQLU_LDMODE_RESTART;
            o->secondMode = 0;
            o->restartPhase = 'B';
            agent->utilityState = state;
        }
    }
    if (!statsOptionKnown(o->statsOpt)) return setTokens(ca, SQLU_SQLCODE_OPTION, {"statsopt"});
    if (o->statsOpt != ' ' && action != 'R' && action != 'A') {
        if (action == 'I') return setTokens(ca, SQLU_SQLCODE_STATS_ACTION, {"STATISTICS", "INSERT "});
        if (action == ' ') return setTokens(ca, SQLU_SQLCODE_STATS_ACTION, {"STATISTICS", "RESTART"});
        return setTokens(ca, SQLU_SQLCODE_STATS_ACTION, {"STATISTICS"});
    }
    if (o->zeroOrOne > 1) o->zeroOrOne = 0;
    if (o->dataBuffer != 0 && (o->dataBuffer < SQLU_DATA_BUFFER_MIN || o->dataBuffer > SQLU_DATA_BUFFER_MAX))
        return setTokens(ca, SQLU_SQLCODE_OPTION, {"DATA BUFFER"});
    if (o->indexingMode > 3) return setTokens(ca, SQLU_SQLCODE_OPTION, {"indexing_mode"});
    return 0;
}

// The fix and the lock of step 6 go, whatever the outcome; a failed
// release becomes the result when nothing failed before.
void Check::release(int* rc) {
    if (tcb) (void)sqldUnfixTCB(agent, tcb);
    tcb = nullptr;
    if (heldBefore) return;
    const int released = sqlplrl(agent, &lock);
    if (released < 0 && released != int(SQLP_LOCK_NOT_HELD)) {
        if (ca->sqlcode >= 0) sqluMapReasonCode(agent, ca, kProbe, released);
        if (*rc == 0) *rc = released;
    }
}

}  // namespace

int sqluCheckIndexWorkPool(uint16_t poolId, uint32_t tablePageSize, SQLB_GLOBALS* globals, sqlca* ca) {
    SQLB_POOL_INFO info{};
    if (!globals || sqlbQryPool(globals, poolId, &info) != 0 || !(info.flags & SQLU_POOL_INDEX_WORK))
        return setTokens(ca, SQLU_SQLCODE_INDEX_POOL, {"2"}, kPoolProbe);
    if (info.pageSize != tablePageSize) return setTokens(ca, SQLU_SQLCODE_INDEX_POOL, {"3"}, kPoolProbe);
    return 0;
}

int sqluCheckLoadRequest(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat, SQLU_LOAD_DRIVER_OPTIONS* options,
                         char action, const char* schema, const char* table, uint16_t poolId, uint16_t tableId,
                         sqlca* ca) {
    if (!agent || !options || !ca) return SQLO_CALL_FAILED;
    if (options->copyYes && sqlpIsRfwRecoverable(agent) != 1) return setTokens(ca, SQLU_SQLCODE_NO_COPY_DB, {});
    if (options->mode == SQLU_LDMODE_RESTART_NOCHECK) return 0;
    if (int rc = phaseRules(options, ca)) return rc;
    Check k{agent, lifeboat, options, action, schema, table, poolId, tableId, ca};
    if (int rc = k.lockAndFix()) return rc;
    int rc = k.afterFix();
    k.release(&rc);
    if (rc) sqluReportErrToDiag("load request check", rc, options->mode, __LINE__, kModule);
    return rc;
}
