// The table driver's run of one request on the agent: the state check,
// the constraint check, the agent's utility state and the application's
// status, a kind-9 RESTART turned into a TERMINATE, the preparation of the
// table (sqlulapr: lock and table-space list, the application utility
// entry, the table-space states, the operation by kind and mode), the
// first commit, the load of the partition, the commit-or-rollback
// decision, the error line, the end of the partition and the state reset.
#include <cstdio>
#include <cstring>
#include <string>

#include "sqlt.h"
#include "sqluvtld.h"
#include "sqlz.h"

namespace {

constexpr const char* kProbe = "SQLUVTLD";
constexpr const char* kModule = "sqluvtld.C";
constexpr uint32_t kFunctionDriver = 547, kFunctionPrepare = 1261;
constexpr size_t kLine = 304;
constexpr uint32_t kConstraintBits = 0xfff000, kConstraintInsert = 0x20000;
constexpr int32_t kSqlForced = -1224, kSqlBadState = -2008, kSqlInternal = -901;
constexpr int32_t kSqlConstraints = -3806, kSqlCommitDone = 3107, kSqlTermForced = -902, kSqlSevere = -1042;
constexpr int32_t kNeitherA = 3532, kNeitherB = 3534;
constexpr int32_t kDeadlock = int32_t(0x80100002), kLockListFull = int32_t(0x8510000A);

// A failed step: its message and probe, logged once as "Load Error: ".
struct Message {
    const char* text = nullptr;
    uint32_t probe = 0;
    void set(const char* t, uint32_t p) {
        if (!text) {
            text = t;
            probe = p;
        }
    }
};

void logLoadError(const Message& m, uint32_t function, const sqlu_loadapi_load_cb* lb) {
    if (!m.text) return;
    char line[kLine + 1];
    std::snprintf(line, sizeof line, "Load Error: %s", m.text);
    (void)sqlt_logerr_str(SQLU_COMPONENT, function, m.probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
    if (lb) (void)sqluvDumpLifeboat(lb, function, m.probe);
}

void setTokens(sqlca* ca, int32_t sqlcode, std::initializer_list<std::string> tokens) {
    uint16_t lengths[3] = {};
    const char* t[3] = {};
    int n = 0;
    for (const std::string& token : tokens) {
        lengths[n] = uint16_t(token.size());
        t[n++] = token.c_str();
    }
    sqlegsca(sqlcode, n, lengths, t, ca);
    sqluCopyProbe(ca->sqlerrp, kProbe);
}

bool knownKind(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 5 || kind == 9 || kind == 10;
}

// Whether a known kind (and, for kind 5, its mode) fits the agent's state.
bool fits(int32_t kind, int16_t mode, uint32_t state) {
    const bool none = state == SQLE_UTILITY_NONE, load = state == SQLE_UTILITY_LOAD,
               ending = state == SQLE_UTILITY_LOAD_ENDING;
    switch (kind) {
        case 0:
        case 1: return none;
        case 2:
        case 10: return load;
        case 9: return none || load || ending;
        default: break;
    }
    switch (mode) {
        case SQLU_LDMODE_NEW:
        case SQLU_LDMODE_RESTART_NOCHECK:
        case SQLU_LDMODE_RESTART:
        case SQLU_LDMODE_DELETE_NEW: return none;
        case SQLU_LDMODE_CONTINUE:
        case SQLU_LDMODE_DELETE: return load || ending;
        default: return false;
    }
}

bool knownMode(int16_t mode) {
    return mode == 0 || mode == 1 || mode == 4 || mode == 5 || mode == 6 || mode == 8;
}

struct Driver {
    SQLU_LOAD_DRIVER_REQ& r;
    sqle_agent_privatecb* agent;
    sqlu_loadapi_load_cb* lb;
    sqlca* ca;
    Message m;
    int32_t rc = 0;
    uint32_t flags = 0;
    bool stateSet = false;
    bool stateRefused = false;
    // One node's part of a partitioned load: its load sub-agent keeps the
    // agent's state and ends the partition itself.
    bool partitionOnly = false;

    void checkState();
    void setUtilityState();
    void turnIntoTerminate();
    int prepare();
    int loadTable();
    int rebuildBeforeDelete();
    void commitOrRollback();
    void resetState();
    uint32_t run();
};

void Driver::checkState() {
    if (sqluCheckDriverState(r.kind, r.options.mode, agent->utilityState, ca) == 0) return;
    rc = ca->sqlcode;
    stateRefused = true;
    m.set("Invalid parm.", 20);
    if (r.kind != SQLU_LDKIND_TABLE) r.refused = 1;
}

// Step 5: the agent loads; the application's status says so.
void Driver::setUtilityState() {
    const bool deleting = r.kind == SQLU_LDKIND_TABLE &&
                          (r.options.mode == SQLU_LDMODE_DELETE_NEW || r.options.mode == SQLU_LDMODE_DELETE);
    agent->utilityState = deleting ? SQLE_UTILITY_LOAD_ENDING : SQLE_UTILITY_LOAD;
    stateSet = true;
    if (r.newLoad && agent->application) {
        lb->oldAppStatus = agent->application->status;
        agent->application->status = SQLU_APP_STATUS_LOADING;
        sqluStampUnitOfWork(agent);
    }
}

// Step 6: kind 9 with the RESTART action is a TERMINATE of the table.
void Driver::turnIntoTerminate() {
    SQLU_LOAD_DRIVER_OPTIONS& o = r.options;
    o.table.sourceList = nullptr;
    o.statsOpt = ' ';
    o.phase[0] = o.phase[1] = 4;
    o.mode = SQLU_LDMODE_RESTART;
    r.action = 'T';
    r.copy = 0;
    r.kind = SQLU_LDKIND_TABLE;
}

// sqluLoadTable: the operation by kind and mode.
int Driver::loadTable() {
    SQLU_LOAD_DRIVER_OPTIONS& o = r.options;
    SQLB_GLOBALS* globals = agent->database ? agent->database->globals : nullptr;
    SQLP_LSN start{};
    switch (r.kind) {
        case SQLU_LDKIND_POOLS_START:
            return sqluLoadPoolsStart(r.schema, r.table, r.action, r.copy, agent, globals, lb, r.poolId, r.tableId,
                                      r.mediaHeader, &start, ca);
        case SQLU_LDKIND_POOLS_RESTART:
            return sqluLoadPoolsRestartStart(r.schema, r.table, r.action, r.copy, agent, globals, lb, r.poolId,
                                             r.tableId, r.mediaHeader, &start, ca);
        case SQLU_LDKIND_POOLS_END: {
            uint32_t out = 0;
            return sqluLoadPoolsEnd(r.schema, r.table, r.copy, o.table.sourceList, nullptr, 0, agent, globals, lb,
                                    r.mediaHeader, &out, ca);
        }
        case SQLU_LDKIND_ABORT:
        case SQLU_LDKIND_ROLLBACK: {
            uint32_t out = 0;
            return sqluLoadPoolsAbort(agent, globals, lb, &out, r.kind, ca);
        }
        case SQLU_LDKIND_TABLE: break;
        default:
            setTokens(ca, kSqlInternal, {std::to_string(r.kind)});
            return kSqlInternal;
    }
    if (o.mode != SQLU_LDMODE_RESTART_NOCHECK) {
        if (int c = sqluCheckLoadRequest(agent, lb, &o, r.action, r.schema, r.table, r.poolId, r.tableId, ca)) {
            lb->doCleanup = 1;
            return c;
        }
    }
    int32_t pending = 0;
    SQLB_GLOBALS* g = agent->database ? agent->database->globals : nullptr;
    if (o.mode == SQLU_LDMODE_NEW || o.mode == SQLU_LDMODE_RESTART_NOCHECK || o.mode == SQLU_LDMODE_RESTART) {
        if (int c = sqluMoveCBsToShared(agent, lb, ca)) {
            m.set("Failed to move private cb's to shared mem.", 50);
            return c;
        }
    }
    switch (o.mode) {
        case SQLU_LDMODE_NEW: {
            SQLP_LSN lsn{};
            const int c = sqluLoadTableStart(r.schema, r.table, &o.table, r.action, r.copy, agent, g, lb, r.poolId,
                                             r.tableId, r.indexCopyPool, &lsn, ca, &pending);
            if (c == 0 && ca->sqlcode == 0 && r.catalogCa.sqlcode) *ca = r.catalogCa;
            return c;
        }
        case SQLU_LDMODE_CONTINUE:
            return 0;
        case SQLU_LDMODE_RESTART_NOCHECK:
        case SQLU_LDMODE_RESTART: {
            const int c = sqluLoadTableRestartStart(r.schema, r.table, &o, r.action, r.copy, agent, g, lb, r.poolId,
                                                    r.tableId, r.indexCopyPool, ca, &pending);
            if (c == 0 && ca->sqlcode == 0 && r.catalogCa.sqlcode) *ca = r.catalogCa;
            return c;
        }
        case SQLU_LDMODE_DELETE:
        case SQLU_LDMODE_DELETE_NEW: {
            const int c = sqluLoadTableRestartDelete(r.schema, r.table, &o, agent, g, lb, r.poolId, r.tableId,
                                                     r.mediaHeader, ca);
            return c != 0 ? c : rebuildBeforeDelete();
        }
        default:
            setTokens(ca, kSqlInternal, {std::to_string(o.mode)});
            return kSqlInternal;
    }
}

// The delete phase runs in the load's unit with the index build, so the
// kill that stopped it took both back at restart recovery, while the rows
// the load placed stayed: after its set-up the delete-phase restart runs
// as a restart in the build phase, which builds the indexes again and runs
// the delete phase whole after them (each refused row goes once).
int Driver::rebuildBeforeDelete() {
    SQLU_LOAD_DRIVER_OPTIONS& o = r.options;
    o.mode = SQLU_LDMODE_RESTART;
    o.secondMode = 0;
    o.restartPhase = 'B';
    r.action = ' ';
    agent->utilityState = SQLE_UTILITY_LOAD;
    if (int c = sqluMoveCBsToShared(agent, lb, ca)) {
        m.set("Failed to move private cb's to shared mem.", 50);
        return c;
    }
    return 0;
}

// sqlulapr: the table locked and its table spaces listed, the load
// recorded in the application utility entry, no table space backup
// pending asked, then the operation.
int Driver::prepare() {
    Message pm;
    int c = 0;
    if (lb->poolId != r.poolId || lb->objectId != r.tableId || lb->poolCount == 0) {
        uint32_t count = 0;
        c = sqluvLockTable(agent, r.poolId, r.tableId, lb->poolIds, lb->objects, &count, 1, r.options.table.force == 1,
                           0, nullptr);
        if (c) {
            sqluv_update_sqlca(c, kProbe, 0, nullptr, ca);
            pm.set(c == kDeadlock || c == kLockListFull ? "Deadlock detected or lock list full."
                                                        : "Failed to get object list for table.",
                   c == kDeadlock || c == kLockListFull ? 30 : 35);
            logLoadError(pm, kFunctionPrepare, lb);
            return c;
        }
        lb->poolCount = count;
        lb->poolId = r.poolId;
        lb->objectId = r.tableId;
    }
    sqluSetAppUtilityState(agent, r.options.table.online, r.tableId, lb->poolCount, lb->poolIds,
                           r.options.indexWorkPool, r.indexCopyPool, 0);
    int32_t latched = 0;
    r.noneBackupPending = 1;
    SQLB_GLOBALS* g = agent->database ? agent->database->globals : nullptr;
    if ((c = sqluCheckPoolStates(agent, g, r.poolId, r.tableId, lb->poolCount, &latched, lb->poolIds,
                                 &r.noneBackupPending, nullptr, nullptr, nullptr, nullptr, nullptr))) {
        sqluReportErrToDiag("Check tablespace error", c, 0, __LINE__, kModule);
        sqluv_update_sqlca(c, kProbe, 0, nullptr, ca);
        pm.set("error checking tablespace", 40);
    } else if ((c = loadTable()) != 0) {
        pm.set("Error loading table.", 50);
    }
    logLoadError(pm, kFunctionPrepare, lb);
    return c;
}

// Step 12 and 13.
void Driver::commitOrRollback() {
    const int32_t code = ca->sqlcode;
    const int32_t loadRc = r.loadRc;
    if (code == kNeitherA || code == kNeitherB) return;
    if ((loadRc == SQLU_LDRC_WAIT || loadRc == SQLU_LDRC_LATER) && rc >= 0 && code >= 0) return;
    const bool table = r.kind == SQLU_LDKIND_TABLE || r.kind == SQLU_LDKIND_POOLS_END;
    if (table && (code >= 0 || loadRc == SQLU_LDRC_FIRST)) {
        sqlca commit;
        sqloinca(&commit);
        uint32_t out = 0;
        const int c = sqluv_commit(agent, &out, &commit, 0);
        if (c != 0 || commit.sqlcode < 0) {
            m.set("Commit failed.", 70);
            // Part of the load may be permanent: the table stays load
            // pending, for a RESTART or TERMINATE to settle.
            setTokens(ca, kSqlInternal, {"Commit failed."});
        } else if (r.kind == SQLU_LDKIND_TABLE) {
            r.tableInfoFlags |= SQLU_TABINFO_COMMITTED;
        }
        return;
    }
    if (code < 0) {
        sqlca rollback;
        sqloinca(&rollback);
        uint32_t out = 0;
        (void)sqluv_rollback(agent, &out, &rollback, 0);
        if (rollback.sqlcode < 0) {
            sqluReportErrToDiag("Rollback err", rollback.sqlcode, 0, __LINE__, kModule);
            sqluLogErrData("Rollback sqlca", &rollback, sizeof rollback, SQLT_LEVEL_ERROR);
        }
        return;
    }
    if (!(r.options.flags & SQLU_LDOPT_SUBLOAD)) {
        int32_t released = 0;
        if (sqluReleaseSysTablesRow(agent, &released) < 0)
            sqluReportErrToDiag("Problem unholding systables lock.", 0, 0, __LINE__, kModule);
    }
}

// Step 16.
void Driver::resetState() {
    agent->utilityState = SQLE_UTILITY_NONE;
    // A load continued over several calls saved the status at its first.
    if ((r.newLoad || r.continueAction) && agent->application) {
        agent->application->status = lb->oldAppStatus;
        sqluStampUnitOfWork(agent);
    }
    flags |= SQLU_REPLY_SETUP_FAILED;
}

uint32_t Driver::run() {
    if (!partitionOnly) checkState();
    if (rc == 0 && r.kind != SQLU_LDKIND_TABLE) {
        const uint32_t constraints = r.tableState & kConstraintBits;
        if (constraints != 0 && !(constraints == kConstraintInsert && r.action == 'I')) {
            setTokens(ca, kSqlConstraints, {std::to_string(r.kind)});
            rc = kSqlConstraints;
            m.set("All table contraints are not off!", 15);
        }
    }
    if (rc == 0) setUtilityState();
    if (rc == 0 && r.kind == SQLU_LDKIND_ABORT && r.action == ' ') turnIntoTerminate();
    if (rc == 0 && !lb->arrayContinues) {
        if (sqleqfrc(agent)) {
            setTokens(ca, kSqlForced, {});
            rc = kSqlForced;
            m.set("Agent was forced.", 42);
        } else if ((rc = prepare()) != 0) {
            m.set("Error acquiring partition resources.", 50);
        }
    }
    if (rc == 0 && r.newLoad && r.kind == SQLU_LDKIND_TABLE && ca->sqlcode >= 0 && r.options.phase[0] != 6) {
        // A node's part of a partitioned load commits its start alone: the
        // catalog row's lock is the coordinator's, held on the catalog node.
        if (partitionOnly) {
            uint32_t out = 0;
            if ((rc = sqluv_commit(agent, &out, ca, 0)) != 0 || ca->sqlcode < 0) {
                if (rc == 0) rc = ca->sqlcode;
                m.set("Error during initial Load commit processing.", 60);
            }
        } else if ((rc = sqluInitialLoadCommit(agent, &r.rowLock, ca)) != 0) {
            m.set("Error during initial Load commit processing.", 60);
        }
    }
    if (rc == 0 && ca->sqlcode >= 0 && r.kind == SQLU_LDKIND_TABLE) {
        if ((rc = sqlulptn(&r, agent, lb)) < 0) m.set("Error loading partition.", 60);
    }
    if (r.kind == SQLU_LDKIND_TABLE) r.refused = 0;
    if (rc != 0 && ca->sqlcode == 0) {
        sqluReportErrToDiag("sqlca not set, but rc set -- setting sqlca.", rc, 0, __LINE__, kModule);
        sqluv_update_sqlca(rc, kProbe, 0, nullptr, ca);
    }
    if (!r.refused) commitOrRollback();
    logLoadError(m, kFunctionDriver, lb);
    // A request refused for the agent's state finds another load on the
    // agent (one that continues across calls or units): its lifeboat and
    // state are that load's, so nothing of them is released or reset.
    int32_t reset = 0;
    if (!partitionOnly && !lb->arrayContinues && !stateRefused) sqlucptn(&r, agent, lb, &reset);
    if (!partitionOnly && (reset || (stateSet && !lb->arrayContinues))) resetState();
    if (ca->sqlcode == kSqlTermForced || ca->sqlcode == kSqlSevere) flags |= SQLU_REPLY_SEVERE;
    if (ca->sqlcode == 0 && r.catalogCa.sqlcode != 0) ca->sqlcode = kSqlCommitDone;
    if (sqluAuditWanted(ca->sqlcode)) {
        // The audit records of this engine are kept by its own audit layer;
        // nothing asks the driver for the 0x140 reply.
    }
    if (ca->sqlcode != 0) flags |= SQLU_REPLY_ERROR;
    return flags;
}

}  // namespace

int sqluCheckDriverState(int32_t kind, int16_t mode, uint32_t state, sqlca* ca) {
    const bool modeKnown = kind != SQLU_LDKIND_TABLE || knownMode(mode);
    if (knownKind(kind) && modeKnown && fits(kind, mode, state)) return 0;
    if (knownKind(kind) && modeKnown) {
        setTokens(ca, kSqlBadState, {});
        return kSqlBadState;
    }
    setTokens(ca, SQLU_SQLCODE_LOAD_ACTION, {std::to_string(kind), "3"});
    return SQLU_SQLCODE_LOAD_ACTION;
}

uint32_t sqluLoadDriverRun(SQLU_LOAD_DRIVER_REQ* request, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lifeboat) {
    if (!request || !agent || !lifeboat || !request->ca) return SQLU_REPLY_FAILED;
    Driver d{*request, agent, lifeboat, request->ca};
    return d.run();
}

uint32_t sqluLoadDriverRunPartition(SQLU_LOAD_DRIVER_REQ* request, sqle_agent_privatecb* agent,
                                    sqlu_loadapi_load_cb* lifeboat) {
    if (!request || !agent || !lifeboat || !request->ca) return SQLU_REPLY_FAILED;
    Driver d{*request, agent, lifeboat, request->ca};
    d.partitionOnly = true;
    return d.run();
}
