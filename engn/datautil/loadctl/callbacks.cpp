// The commit and rollback callbacks: the engine's drivers call them on the
// agent that ends its unit of work, before the unit's pages are forced
// (commit) or its locks released (rollback). While the application runs a
// load they settle what its entry registers: the first commit moves the
// entry on, the next (the load's end) and a rollback clear it.
#include <algorithm>

#include "kvtexport.h"
#include "sqlolatch.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluappl.C";

bool runsLoad(const sqle_agent_privatecb* agent) {
    return agent && agent->application &&
           (agent->utilityState == SQLE_UTILITY_LOAD || agent->utilityState == SQLE_UTILITY_LOAD_ENDING);
}

bool onCatalogPartition(const sqle_agent_privatecb* agent) {
    return agent->application->node == agent->application->catalogNode;
}

// The partitions' load states in the agent's work area, for an agent
// that serves a request (the callbacks run on its own thread).
constexpr uint32_t kStateFirstCommit = 2, kStateEnded = 0;
void partitionStates(const sqle_agent_privatecb* agent, uint32_t value) {
    if (agent->flags & SQLE_AGENT_FLAG_ACTIVE) sqluSetPartitionLoadState(value);
}

struct Registered {
    uint32_t flags, count, tableId;
    uint16_t pools[SQLU_APP_SLOTS];
};

Registered readEntry(sqle_agent_privatecb* agent) {
    Registered r{};
    SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
    (void)sqloxltcEx(&e.latch);
    r.flags = e.flags;
    r.count = std::min<uint32_t>(e.poolCount, SQLU_APP_SLOTS);
    r.tableId = e.tableId;
    std::copy(e.poolIds, e.poolIds + r.count, r.pools);
    (void)sqloxultEx(&e.latch);
    return r;
}

void firstCommitDone(sqle_agent_privatecb* agent) {
    SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
    (void)sqloxltcEx(&e.latch);
    e.flags = (e.flags & ~uint32_t(SQLU_APP_FIRST_COMMIT)) | SQLU_APP_COMMITTED;
    (void)sqloxultEx(&e.latch);
}

// The load's end: its job leaves the resource table and the entry is cleared.
void endLoad(sqle_agent_privatecb* agent, const Registered& r) {
    if (onCatalogPartition(agent)) sqlullstRemoveJob(agent, r.pools[0], r.tableId);
    sqluClearAppUtilityEntry(agent);
}

}  // namespace

extern "C" KVT_EXPORT int sqluCommitCallBack(void) {
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    if (!runsLoad(agent)) return 0;
    const Registered r = readEntry(agent);
    if (r.count == 0) return 0;
    if (r.flags & SQLU_APP_FIRST_COMMIT) {
        partitionStates(agent, kStateFirstCommit);
        firstCommitDone(agent);
    } else if (r.flags & SQLU_APP_COMMITTED) {
        partitionStates(agent, kStateEnded);
        endLoad(agent, r);
    } else {
        // Neither state a registered load can be in: the entry is corrupt,
        // and finishing a load from it could corrupt the table.
        (void)sqluReportErrToDiag("invalid app cb status!", int32_t(r.flags), 0, __LINE__, kModule);
        sqle_panic("invalid app cb status!");
    }
    return 0;
}

extern "C" KVT_EXPORT int sqluRollBackCallBack(void) {
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    if (!runsLoad(agent)) return 0;
    if (onCatalogPartition(agent)) {
        int32_t released = 0;
        if (int rc = sqluReleaseSysTablesRow(agent, &released); rc < 0)
            (void)sqluReportErrToDiag("Problem unholding systables lock.", rc, 0, __LINE__, kModule);
    }
    const Registered r = readEntry(agent);
    if (r.flags & SQLU_APP_FIRST_COMMIT) partitionStates(agent, SQLU_PARTITION_COMMITTED);
    else if (r.flags & SQLU_APP_COMMITTED) partitionStates(agent, SQLU_PARTITION_ROLLED_BACK);
    if (r.count == 0) return 0;
    int result = 0;
    if (int rc = sqluUnholdLocks(agent); rc < 0)
        (void)sqluReportErrToDiag("Unhold locks failed during rollback", rc, 0, __LINE__, kModule);
    if (int rc = sqluReleaseFileToken(agent); rc != 0) {
        (void)sqluReportErrToDiag("Failed to release file token during rollback", rc, 0, __LINE__, kModule);
        result = rc;
    }
    // One slot that set load in progress means the load set it on all.
    bool loadSet = false;
    for (uint32_t i = 0; i < r.count && !loadSet; ++i) {
        uint32_t value = 0;
        sqluTestPoolLoadFlag(agent, r.pools[i], 1, &value);
        loadSet = value != 0;
    }
    if (loadSet)
        if (int rc = sqluResetPoolLoadState(agent, r.count, r.pools, SQLB_POOL_LOAD_IN_PROGRESS); rc != 0) {
            (void)sqluReportErrToDiag("Reset table space state failed during rollback", rc, 0, __LINE__, kModule);
            if (result == 0) result = rc;
        }
    endLoad(agent, r);
    return result;
}
