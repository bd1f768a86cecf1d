// sqluvtun: one request of an unload's conversation. It checks the
// caller's authority, finds the table, checks the agent's utility state
// against the operation, enters the unload's utility state, locks the
// table once for consecutive requests on it, runs the operation (start,
// history, rollback), rolls a failed unit back, leaves the utility state
// when the unload is over and writes the audit record.
#include <cstring>

#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlr.h"
#include "sqluint.h"
#include "sqluunload.h"

namespace {

constexpr const char* kProbe = "SQLUVTUN";
constexpr uint32_t kAuthorityRequest = 3;
constexpr int32_t kNotFound = -204, kClientData = 3534;
constexpr int32_t kDeadlock = static_cast<int32_t>(0x80100002), kLockFailed = static_cast<int32_t>(0x8510000A);
constexpr int32_t kAuditEvent = 72;
constexpr uint32_t kAuditFlags = 0x80000000u, kAuditFailedReply = 0x140;

// The utility state an operation needs: 0 none, 1 unloading, 2 any; -1 an
// operation outside the table.
int required(uint32_t operation, uint16_t sub) {
    switch (operation) {
    case SQLU_UNLOAD_OP_START: return 0;
    case SQLU_UNLOAD_OP_HISTORY: return 1;
    case SQLU_UNLOAD_OP_ROLLBACK: return 2;
    case SQLU_UNLOAD_OP_COMBINED: return sub == 0 ? 0 : sub == 1 ? 1 : 2;
    default: return -1;
    }
}

void systemError(int32_t value, sqlca* ca) {
    const sqluv_sqlca_token token{&value, SQLUV_TOKEN_INT};
    sqluv_update_sqlca(SQLU_SQLCODE_SYSTEM_ERROR, kProbe, 1, &token, ca);
}

struct Request {
    const char* schema;
    const char* table;
    uint32_t operation;
    const sqlu_media_list* history;
    SQLU_UNLOAD_WORK* work;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlca* ca;
    uint16_t fileId = 0, poolId = 0;
    bool keepState = false;
};

// Step 4's lock, once for consecutive requests on the same table; the
// table spaces of its objects from the catalog's list.
int lockTable(Request& r) {
    SQLU_UNLOAD_WORK& w = *r.work;
    if (w.lastPoolId == r.poolId && w.lastObjectId == r.fileId) return 0;
    uint32_t pool = 0, poolCount = 0;
    uint16_t id = 0, kind = 0, list[4] = {};
    int32_t found = 0, kindU = 0;
    SQLU_TABLE_POOLS pools{};
    if (sqluvQuiesceTableInfo(r.schema, r.table, &pool, &id, &poolCount, &kind, &found, &kindU, list, r.ca) == 0)
        for (uint32_t i = 0; i < poolCount && i < 4 && list[i] != SQLU_POOL_LIST_END; ++i)
            pools.poolIds[pools.count++] = list[i];
    SQLU_UTILITY_WORK& s = w.cb.work;
    const int rc = sqluvLockTable(r.agent, r.poolId, r.fileId, s.poolIds, s.objects, &s.poolCount, 1, 0, 0,
                                  pools.count ? &pools : nullptr);
    if (rc) {
        sqluv_update_sqlca(rc, kProbe, 0, nullptr, r.ca);
        if (rc == kDeadlock || rc == kLockFailed) {
            uint32_t out = 0;
            sqlca scratch{};
            (void)sqluv_rollback(r.agent, &out, &scratch, 0);
        }
        w.done = 1;
        return rc;
    }
    w.lastPoolId = r.poolId;
    w.lastObjectId = r.fileId;
    return 0;
}

// The history step: the entry written, the unload over.
int historyStep(Request& r) {
    (void)sqluvtuHistory(r.schema, r.table, r.history, r.agent, r.globals, &r.work->cb, r.ca);
    r.work->done = 1;
    return r.ca->sqlcode;
}

void runOperation(Request& r) {
    SQLU_UNLOAD_CB* cb = &r.work->cb;
    switch (r.operation) {
    case SQLU_UNLOAD_OP_START:
        (void)sqluvtu2(r.schema, r.table, r.agent, r.globals, cb, r.poolId, r.fileId, nullptr, r.ca);
        break;
    case SQLU_UNLOAD_OP_HISTORY: (void)historyStep(r); break;
    case SQLU_UNLOAD_OP_ROLLBACK: (void)sqluvtuRollback(r.agent, cb, nullptr, r.ca); break;
    case SQLU_UNLOAD_OP_COMBINED:
        if (r.work->subOperation == 0) {
            (void)sqluvtu2(r.schema, r.table, r.agent, r.globals, cb, r.poolId, r.fileId, nullptr, r.ca);
            if (r.ca->sqlcode == 0) (void)historyStep(r);
        } else if (r.work->subOperation == 1) {
            (void)historyStep(r);
        } else {
            systemError(r.work->subOperation, r.ca);
        }
        break;
    default: systemError(int32_t(r.operation), r.ca); break;
    }
}

// Steps 1 to 5; false when the request ends before its operation.
bool prepare(Request& r) {
    sqlca scratch{};
    if (uint32_t(sqlex_get_user_authinfo(r.agent, 0, 1, 1, kAuthorityRequest, 0, r.ca, &scratch)) & SQLEX_AUTH_REFUSED)
        return false;
    (void)sqluvGetTableFid(r.agent, r.schema, r.table, &r.fileId, &r.poolId, nullptr, nullptr, r.ca);
    if (r.ca->sqlcode == kNotFound) r.keepState = true;
    if (r.ca->sqlcode != 0) return false;
    const uint32_t state = r.agent->utilityState;
    if (state != SQLE_UTILITY_NONE && state != SQLU_UTILITY_UNLOADING) r.keepState = true;
    const int need = required(r.operation, r.work->subOperation);
    if ((need == 0 && state != SQLE_UTILITY_NONE) || (need == 1 && state != SQLU_UTILITY_UNLOADING)) r.keepState = true;
    if (need < 0 || r.keepState) {
        const int16_t op = int16_t(r.operation), three = 3;
        const sqluv_sqlca_token tokens[] = {{&op, SQLUV_TOKEN_SHORT}, {&three, SQLUV_TOKEN_SHORT}};
        sqluv_update_sqlca(-3805, kProbe, 2, tokens, r.ca);
        r.keepState = true;
        return false;
    }
    if (state == SQLE_UTILITY_NONE) r.work->savedUtilityState = state;
    r.agent->utilityState = SQLU_UTILITY_UNLOADING;
    return lockTable(r) == 0;
}

}  // namespace

extern "C" uint32_t sqluvtun(const char* schema, const char* table, uint32_t operation, const sqlu_media_list* history,
                             SQLU_UNLOAD_WORK* work, SQLO_STATIC_DATA* staticData, sqlca* ca) {
    auto* agent = staticData ? static_cast<sqle_agent_privatecb*>(staticData->agent) : nullptr;
    if (!ca) return SQLU_UNLOAD_REPLY_ERROR;
    if (!agent || !agent->database || !work || !schema || !table) {
        systemError(0, ca);
        return SQLU_UNLOAD_REPLY_ERROR;
    }
    Request r{schema, table, operation, history, work, agent, agent->database->globals, ca};
    if (prepare(r)) runOperation(r);
    uint32_t reply = 0;
    if (ca->sqlcode < 0 && !r.keepState) work->done = 1;
    if (work->done) {
        sqluvSetUtilityStatus(agent, r.globals, &work->cb.work, 0);
        reply |= SQLU_UNLOAD_REPLY_DONE;
    }
    if (ca->sqlcode != 0) {
        reply |= SQLU_UNLOAD_REPLY_ERROR;
        if (ca->sqlcode != kClientData && !r.keepState && (sqluvLogStarted(agent) || sqluvAnySlotInUse(agent))) {
            uint32_t out = 0;
            sqlca scratch{};
            (void)sqluv_rollback(agent, &out, &scratch, 0);
        }
    }
    if (work->done) agent->utilityState = work->savedUtilityState;
    if (ca->sqlcode == -902 || ca->sqlcode == SQLU_SQLCODE_NOT_HANDLED) reply |= SQLU_UNLOAD_REPLY_SEVERE;
    if (sqluAuditWanted(ca->sqlcode)) {
        uint32_t audit = 0;
        (void)sqlex_aud_rec_func(0, ca->sqlcode, kAuditFlags, kAuditEvent, nullptr, &audit, ca);
        if (audit & SQLEX_AUDIT_FAILED) reply |= kAuditFailedReply;
    }
    return reply;
}
