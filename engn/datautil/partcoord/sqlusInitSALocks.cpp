// The init sub-agent's resource locks: the lock of kind 'n' (partitioning)
// or 'N' (pre-partitioning) on the table, held across the load's units of
// work on the node, which keeps a second load of the table from
// partitioning or pre-partitioning there at the same time.
#include <stdio.h>
#include <string.h>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqlp.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusInitSA.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusInitSA";
constexpr int32_t kInvalidType = -3012;

// The lock of `type` on the request's table. Exclusive, since the lock
// exists only to keep loads of the table apart (two intent-exclusive
// holders would both be granted); no wait, since the other load may run
// for hours and this one is refused instead.
bool lockOf(const LdReqDesc* request, uint32_t type, SQLP_LOCK_REQUEST* lock) {
    if (type != SQLUS_RESOURCE_PARTITIONING && type != SQLUS_RESOURCE_PREPART) return false;
    const sqluTableInfo* info = request ? request->tableInfo : nullptr;
    *lock = {};
    lock->poolId = uint16_t(info ? info->poolId : 0);
    lock->objectId = uint16_t(info ? info->objectId : 0);
    lock->kind = type == SQLUS_RESOURCE_PARTITIONING ? SQLP_KIND_LOAD_N : SQLP_KIND_LOAD_BIG_N;
    lock->mode = SQLP_MODE_X;
    lock->duration = SQLP_DURATION_HELD;
    lock->attributes = SQLP_ATTR_CATALOG;
    lock->timeout = SQLP_WAIT_NONE;
    lock->mark = SQLP_REQUEST_MARK;
    return true;
}

// The load in the application's utility entry: the held bits and the
// release of the locks at the load's end read the table from it.
void recordLoad(sqle_agent_privatecb* agent, const LdReqDesc* request) {
    const sqluTableInfo* info = request ? request->tableInfo : nullptr;
    if (!agent || !agent->application || !info) return;
    const uint16_t pools[1] = {uint16_t(info->poolId)};
    sqluSetAppUtilityState(agent, 0, uint32_t(info->objectId), 1, pools, 0, 0, 0);
}

int refused(int rc, uint8_t kind, sqlca* ca) {
    (void)sqluReportErrToDiag("Failed to lock partitioning resource. This may indicate an attempt to concurrently "
                              "execute multiple loads from the same node.",
                              rc, kind, __LINE__, kModule);
    char token[16];
    snprintf(token, sizeof token, "%d", rc);
    const uint16_t length = uint16_t(strlen(token));
    const char* tokens[1] = {token};
    if (ca) (void)sqlulumw(nullptr, SQLUS_RC_LOAD_RUNNING, 1, &length, tokens, SQLUS_INIT_PROBE, ca, 1);
    return SQLUS_RC_LOAD_RUNNING;
}

}  // namespace

int sqlusLockLoadResource(sqle_agent_privatecb* agent, const LdReqDesc* request, uint32_t type, sqlca* ca) {
    sqlusTraceScope trace(sqlusTracePoint(3151));
    SQLP_LOCK_REQUEST lock;
    if (!lockOf(request, type, &lock)) {
        (void)sqluReportErrToDiag("Invalid resource type", kInvalidType, int32_t(type), __LINE__, kModule);
        return trace.exit(kInvalidType);
    }
    recordLoad(agent, request);
    if (int rc = sqlplrq(agent, &lock); rc < 0) return trace.exit(refused(rc, lock.kind, ca));
    SQLP_LOCK_REQUEST hold = lock;
    hold.attributes = SQLP_ATTR_HOLD;
    if (int rc = sqlplhld(agent, &hold); rc < 0) {
        (void)sqluReportErrToDiag("Failed to hold partitioning lock", rc, lock.kind, __LINE__, kModule);
        (void)sqlplrl(agent, &lock);
        return trace.exit(rc);
    }
    sqluSetAppUtilityFlag(agent, type == SQLUS_RESOURCE_PARTITIONING ? SQLU_HELD_LOAD_N : SQLU_HELD_LOAD_BIG_N);
    return trace.exit(0);
}

int sqlusReleaseLoadResource(sqle_agent_privatecb* agent, const LdReqDesc* request, uint32_t type) {
    SQLP_LOCK_REQUEST lock;
    if (!lockOf(request, type, &lock)) return kInvalidType;
    (void)sqluTestAppUtilityFlag(agent, 1, type == SQLUS_RESOURCE_PARTITIONING ? SQLU_HELD_LOAD_N : SQLU_HELD_LOAD_BIG_N);
    const int rc = sqlplrl(agent, &lock);
    return rc < 0 ? rc : 0;
}
