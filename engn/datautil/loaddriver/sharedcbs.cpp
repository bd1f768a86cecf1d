// The agent's control blocks for the load's threads. The load's threads
// each attach an engine agent of their own to the load's agent
// (sqluEDUAgentInit), and this engine keeps no data-manager or relational
// block private to an agent that they would need, so the move to shared
// memory is what is left of it here: the agent's cached table entry of the
// table dropped, so that every thread fixes the one descriptor the catalog
// builds, and the move recorded in the lifeboat so that it is undone once
// and a second move changes nothing. A partitioned instance, or one in its
// second parallel mode, shares the blocks already: nothing is done.
#include "sqluvtld.h"

namespace {

constexpr const char* kModule = "sqlushar.C";

bool sharedAlready(const sqle_agent_privatecb* agent) {
    const sqle_instancecb* i = agent ? agent->instance : nullptr;
    return i && (i->partitioned || (i->parallelFlags & 0x2));
}

}  // namespace

int sqluMoveCBsToShared(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat, sqlca* ca) {
    if (!agent || !lifeboat || sharedAlready(agent)) return 0;
    if (lifeboat->sharedCBFlags != 0) {
        sqluReportErrToDiag("Error: bSharedCBs flag is non-zero.", int32_t(lifeboat->sharedCBFlags), 0, __LINE__,
                            kModule);
        return 0;
    }
    if (int rc = sqldRemoveCachedTableEntry(agent, uint16_t(lifeboat->poolId), uint16_t(lifeboat->objectId));
        rc != 0 && rc != int(SQLD_TCB_NOT_FOUND)) {
        sqluReportErrToDiag("Unable to clean out cached dms data.", rc, 0, __LINE__, kModule);
        sqluMapReasonCode(agent, ca, "SQLUSHAR", rc);
        return ca->sqlcode < 0 ? ca->sqlcode : rc;
    }
    lifeboat->sharedCBFlags = SQLU_SHARED_SAVED;
    return 0;
}

int sqluMoveCBsToPrivate(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat, sqlca*) {
    if (!agent || !lifeboat || sharedAlready(agent)) return 0;
    lifeboat->sharedCBFlags &= ~uint32_t(SQLU_SHARED_DM_APP | SQLU_SHARED_DM_TRAN | SQLU_SHARED_RDS_APP |
                                         SQLU_SHARED_SAVED);
    return 0;
}
