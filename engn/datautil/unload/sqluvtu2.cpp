// The table steps of an unload: the preparation of the table (its quiesce
// state read under the latches, the table's lock when this table holds
// the quiesce of all its table spaces, else their share quiesce; the
// descriptor fixed and named; the log file of the start; the objects
// flushed), the history entry, and the rollback. Every step marks the
// control block for its end processing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlotime.h"
#include "sqluhist.h"
#include "sqluint.h"
#include "sqluunload.h"
#include "sqluvhf.h"

namespace {

constexpr const char* kProbe = "SQLUVTU2";
constexpr uint32_t kFlushFlag = 0x20;
constexpr int32_t kNoTable = static_cast<int32_t>(0x8004004B);
constexpr int32_t kDeadlock = static_cast<int32_t>(0x80100002), kLockFailed = static_cast<int32_t>(0x8510000A);
constexpr uint32_t kShareBit = 1, kUpdateBit = 2;  // an exclusive quiesce alone gives the X lock

int fail(int rc, sqlca* ca) {
    if (ca->sqlcode >= 0) sqluv_update_sqlca(rc, kProbe, 0, nullptr, ca);
    return rc;
}

// The mode of the quiesce this table holds on the table space under this
// application (0: none).
uint32_t ownQuiesce(const SQLB_POOL_STATE& s, uint16_t poolId, uint16_t tableId, uint32_t application) {
    for (uint32_t k = 0; k < s.quiescerCount && k < SQLB_MAX_QUIESCERS; ++k)
        if (s.quiescers[k].poolId == poolId && s.quiescers[k].tableId == tableId &&
            sqlbQuiescerOf(&s.quiescers[k], application))
            return s.quiescers[k].state;
    return 0;
}

// Steps 2 to 4: the table's lock when it holds the quiesce of every table
// space, else the share quiesce of them (no lock here).
int quiesceOrLock(const char* schema, const char* table, sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                  SQLU_UNLOAD_CB* cb, uint16_t poolId, uint16_t tableId, sqlca* ca) {
    SQLU_UTILITY_WORK& w = cb->work;
    const uint32_t n = std::min<uint32_t>(w.poolCount, SQLU_LOAD_OBJECT_SLOTS);
    if (!w.poolsLatched) {
        sqluvLatchPools(globals, w.poolIds, n);
        w.poolsLatched = 1;
    }
    std::vector<SQLB_POOL_STATE> states(n);
    if (int rc = n ? sqlbGetDatapoolState(globals, w.poolIds, n, states.data()) : 0) return fail(rc, ca);
    bool all = true, share = false, update = false;
    for (uint32_t i = 0; i < n && all; ++i) {
        const uint32_t state = states[i].state & ~uint32_t(SQLB_STATE_TRANSIENT);
        if (state > 7) {
            const int32_t pool = w.poolIds[i], value = int32_t(state);
            const sqluv_sqlca_token tokens[] = {{&pool, SQLUV_TOKEN_INT}, {&value, SQLUV_TOKEN_INT}};
            sqluv_update_sqlca(-3805, kProbe, 2, tokens, ca);
            return -3805;
        }
        const uint32_t mode =
            ownQuiesce(states[i], poolId, tableId, agent->application ? agent->application->handle : 0);
        all = mode != 0;
        share |= mode == kShareBit;
        update |= mode == kUpdateBit;
    }
    if (!all || n == 0) {
        sqluvUnlatchPools(globals, w.poolIds, n);
        w.poolsLatched = 0;
        (void)sqluvqdp(schema, table, SQLU_QUIESCE_NO_HISTORY, sqlo_get_static_data(), ca);
        return ca->sqlcode < 0 ? ca->sqlcode : 0;
    }
    SQLP_LOCK_REQUEST lock{};
    lock.poolId = poolId;
    lock.objectId = tableId;
    lock.kind = uint8_t(SQLP_KIND_TABLE);
    lock.mode = share ? SQLP_MODE_S : update ? SQLP_MODE_U : SQLP_MODE_X;
    lock.duration = SQLP_DURATION_HELD;
    lock.timeout = SQLP_WAIT_LOCKTIMEOUT;
    lock.mark = SQLP_REQUEST_MARK;
    const int rc = sqldLockTable(agent, &lock, 0);
    sqluvUnlatchPools(globals, w.poolIds, n);
    w.poolsLatched = 0;
    if (rc) {
        fail(rc, ca);
        if (rc == kDeadlock || rc == kLockFailed) {
            uint32_t out = 0;
            sqlca scratch{};
            (void)sqluv_rollback(agent, &out, &scratch, 0);
        }
        return rc;
    }
    return 0;
}

// Step 5: the descriptor fixed, with its names.
int fixTable(const char* schema, const char* table, sqle_agent_privatecb* agent, SQLU_UNLOAD_CB* cb,
             uint16_t poolId, uint16_t tableId, sqlca* ca) {
    SQLU_UTILITY_WORK& w = cb->work;
    const int rc = sqldFixTCB(agent, poolId, tableId, 0, 0, &w.tcb);
    if (rc == kNoTable) {
        const int code = sqldSetupSQLCA(rc, int16_t(poolId), int16_t(tableId), 0, schema, uint16_t(strlen(schema)), table,
                                        uint16_t(strlen(table)), "sqldltcb", 1);
        return fail(code, ca);
    }
    if (rc) return fail(rc, ca);
    w.tcbFixed = 1;
    if (w.tcb && !(w.tcb->name && w.tcb->nameLength))
        if (int named = sqldLoadTableName(agent, w.tcb)) return fail(named, ca);
    return 0;
}

// Step 8: the objects that ask for it flushed, between interrupt tests.
int flushObjects(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLU_UNLOAD_CB* cb, sqlca* ca) {
    for (const SQLB_OBJECT_DESC& o : cb->work.objects) {
        if (sqleqint2(agent)) {
            const int32_t code = sqleqfrc(agent) ? -1224 : -2001;
            sqluv_update_sqlca(code, kProbe, 0, nullptr, ca);
            return code;
        }
        if (o.flags & kFlushFlag)
            if (int rc = sqlbFlushObject(&o, 1, globals)) return fail(rc, ca);
    }
    return 0;
}

}  // namespace

extern "C" int sqluvtu2(const char* schema, const char* table, sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                        SQLU_UNLOAD_CB* cb, uint16_t poolId, uint16_t tableId, SQLP_LOCK_REQUEST*, sqlca* ca) {
    cb->endProcessing = 1;
    if (int rc = sqlogmt(&cb->startTime)) return fail(rc, ca);
    if (int rc = quiesceOrLock(schema, table, agent, globals, cb, poolId, tableId, ca)) return rc;
    if (int rc = fixTable(schema, table, agent, cb, poolId, tableId, ca)) return rc;
    if (int rc = sqlp_get_log_filepath_for_lsn(agent, 0, cb->logFiles[0])) return fail(rc, ca);
    return flushObjects(agent, globals, cb, ca);
}

extern "C" int sqluvtuHistory(const char* schema, const char* table, const sqlu_media_list* media,
                              sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLU_UNLOAD_CB* cb, sqlca* ca) {
    cb->endProcessing = 1;
    if (int rc = sqlp_get_log_filepath_for_lsn(agent, 1, cb->logFiles[1])) return fail(rc, ca);
    char start[15] = {}, end[15] = {};
    sqluh_gen_timestamp(start, cb->startTime);
    sqluv_gen_timestamp(end, nullptr, nullptr);
    const uint32_t n = std::min<uint32_t>(cb->work.poolCount, SQLU_LOAD_OBJECT_SLOTS);
    return sqluvhf(schema, table, media, cb->logFiles[0], cb->logFiles[1], cb->work.poolIds, n, start, end, agent,
                   globals, ca);
}

extern "C" int sqluvtuRollback(sqle_agent_privatecb* agent, SQLU_UNLOAD_CB* cb, SQLP_LOCK_REQUEST*, sqlca* ca) {
    cb->endProcessing = 1;
    uint32_t out = 0;
    return sqluv_rollback(agent, &out, ca, 0);
}
