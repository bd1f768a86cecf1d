// The routines the engine's rollback, restart and roll-forward call for a
// load's log records: replay and undo of the load start record, redo of its
// compensation record, and undo of the temporary-file record.
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "loadrecords.h"
#include "sqlt.h"

namespace {

constexpr const char* kModule = "sqluvppo";
constexpr uint32_t kFixMode = 0x20;
constexpr uint32_t kLoadStartProbe = 100;
const char* const kWorkingFileSuffixes[] = {".msg", ".CT1", ".CT2", ".min", ".rid", ".dlr"};

void report(const char* message, int32_t number, int line) {
    (void)sqluReportErrToDiag(message, number, 0, line, kModule);
}

bool isVersion2(const void* body, uint32_t length) {
    return body && length >= 4 && std::memcmp(body, "LD02", 4) == 0;
}

// The engine's recovery information, or a local one when it gives none
// (what the records note accumulates over the engine's whole replay, so a
// given one is never cleared here).
struct RecoveryInfo {
    explicit RecoveryInfo(void* given) : info(static_cast<SQLD_RECOV_INFO*>(given)) {
        if (!info) {
            (void)sqldInitRecovInfo(&local);
            info = &local;
        }
    }
    SQLD_RECOV_INFO local;
    SQLD_RECOV_INFO* info;
};

// The table's data object as the record names it: pool and table id, the rest zero.
SQLB_OBJECT_DESC tableReference(const SQLU_LOAD_START& ls) {
    SQLB_OBJECT_DESC ref{};
    ref.poolId = ref.tablePoolId = ls.poolId;
    ref.objectId = ref.tableObjectId = ls.tableId;
    return ref;
}

void clearLoadMark(SQLD_TCB* tcb) { __atomic_fetch_and(&tcb->flags2, ~uint32_t(SQLU_TCB_LOAD_MARK), __ATOMIC_SEQ_CST); }

bool inRollForward(sqle_agent_privatecb* agent) { return sqlpRecMode(agent) == SQLP_REC_MODE_ROLLFORWARD; }

// Checks and marks one table space of a load start record in replay.
int replayPool(sqle_agent_privatecb* agent, const SQLU_LOAD_START& ls, uint16_t poolId, const SQLP_LSN* lsn,
               SQLD_RECOV_INFO* recovery, int32_t* poolStatus) {
    int32_t replay = 0;
    if (const int rc = sqluCheckPoolReplay(agent, lsn, poolId, poolStatus, &replay, recovery); rc < 0) return rc;
    if (!replay) return 0;
    if (inRollForward(agent)) sqluAddTxnLoadObjects(agent, ls.slots, poolId);
    if (const int rc = sqlpSetPoolDirtyInTran(agent, nullptr, poolId)) return rc;
    if (!ls.version2) return 0;  // a version-1 record names no objects to check
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
        SQLB_OBJECT_DESC object;
        sqluSlotObject(ls.slots, n, &object);
        if ((sqluSlotFlags(ls.slots, n) & SQLU_SLOT_SKIP) || object.poolId != poolId) continue;
        SQLP_LSN life{};
        int32_t comparison = 0, objectReplay = 0;
        const int rc = sqluCheckObjectReplay(agent, lsn, &object, &life, &comparison, *poolStatus, &objectReplay,
                                             recovery, nullptr, 1, 0, 0);
        if (rc < 0) return rc;
    }
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqluProcessLoadStartLogRcd(sqle_agent_privatecb* agent, const void* body, uint32_t length,
                                                     const SQLP_LSN* lsn, void* recoveryInfo) {
    SQLU_LOAD_START ls;
    int rc = sqluReadLoadStartBody(body, length, &ls);
    int32_t poolStatus = 0;
    if (rc == 0) {
        RecoveryInfo recovery(recoveryInfo);
        sqluResetTxnLoadObjects(agent);
        for (int32_t i = 0; i < ls.poolCount && rc == 0; ++i)
            rc = replayPool(agent, ls, ls.poolIds[i], lsn, recovery.info, &poolStatus);
    }
    if (rc < 0) {
        (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_START_REPLAY, kLoadStartProbe,
                              "sqluProcessLoadStartLogRcd", &rc, sizeof rc, SQLT_LEVEL_ERROR);
        if (poolStatus)
            (void)sqluLogErrData("Unable to process load start log record", &poolStatus, sizeof poolStatus,
                                 SQLT_LEVEL_ERROR);
    }
    return rc;
}

extern "C" KVT_EXPORT int sqluUndoLoadStartLogRecord(sqle_agent_privatecb* agent, const void* body, uint32_t length,
                                                     const SQLP_LSN*, void* recoveryInfo) {
    if (!isVersion2(body, length)) return 0;
    SQLU_LOAD_START ls;
    if (const int rc = sqluReadLoadStartBody(body, length, &ls)) {
        report("malformed load start log record", rc, __LINE__);
        return rc;
    }
    RecoveryInfo recovery(recoveryInfo);
    int32_t undo = 0;
    (void)sqluCheckPoolUndo(agent, ls.poolId, &undo, recovery.info);
    if (!undo) return 0;
    const SQLB_OBJECT_DESC ref = tableReference(ls);
    SQLD_TCB* tcb = nullptr;
    SQLB_OBJECT_DESC* desc = nullptr;
    const int fixed = sqldFixTCBObj(agent, &ref, &tcb, &desc, kFixMode);
    if (fixed == int(SQLD_TCB_NOT_FOUND) && sqlpRecMode(agent) == SQLP_REC_MODE_RESTART) {
        // Restart recovery runs before the catalog opens: no descriptor of the
        // table is in memory yet, so none carries the load's mark; the
        // compensation record is all the undo leaves.
        const SQLP_LR_PART part{0, 0, length, body};
        SQLP_LSN compensation{};
        const int rc = sqlpWriteLR(agent, 0, 0, SQLU_LR_LOAD_START_COMP, 2, length, &part, 0, &compensation);
        if (rc) report("Failed writing load start comp LR", rc, __LINE__);
        return rc;
    }
    if (fixed) {
        report("Fix TCB failed", fixed, __LINE__);
        return fixed;
    }
    int rc = 0;
    if (!(desc->flags & SQLB_DESC_UNAVAILABLE)) {
        const SQLP_LR_PART part{0, 0, length, body};
        SQLP_LSN compensation{};
        rc = sqlpWriteLR(agent, 0, 0, SQLU_LR_LOAD_START_COMP, 2, length, &part, 0, &compensation);
        if (rc) {
            report("Failed writing load start comp LR", rc, __LINE__);
        } else {
            clearLoadMark(tcb);
            if (inRollForward(agent)) rc = sqluMarkPage0Undone(agent, desc, &compensation);
        }
    }
    (void)sqldUnfixTCB(agent, tcb);
    return rc;
}

extern "C" KVT_EXPORT int sqluRedoLoadStartCompensationLR(sqle_agent_privatecb* agent, const void* body,
                                                          uint32_t length, const SQLP_LSN* lsn, void* recoveryInfo) {
    if (!isVersion2(body, length)) return 0;
    SQLU_LOAD_START ls;
    if (const int rc = sqluReadLoadStartBody(body, length, &ls)) {
        report("malformed load start compensation log record", rc, __LINE__);
        return rc;
    }
    RecoveryInfo recovery(recoveryInfo);
    int32_t poolStatus = 0, replay = 0, unavailable = 0;
    if (const int rc = sqluCheckPoolReplay(agent, lsn, ls.poolId, &poolStatus, &replay, recovery.info); rc < 0)
        return rc;
    if (!replay) return 0;
    const SQLB_OBJECT_DESC ref = tableReference(ls);
    SQLP_LSN life{};
    int32_t comparison = 0;
    replay = 0;
    if (const int rc = sqluCheckObjectReplay(agent, lsn, &ref, &life, &comparison, poolStatus, &replay, recovery.info,
                                             &unavailable, 1, 1, 0);
        rc < 0)
        return rc;
    if (!replay || unavailable) return 0;
    SQLD_TCB* tcb = nullptr;
    SQLB_OBJECT_DESC* desc = nullptr;
    if (const int rc = sqldFixTCBObj(agent, &ref, &tcb, &desc, kFixMode)) {
        report("Fix TCB failed", rc, __LINE__);
        return rc;
    }
    clearLoadMark(tcb);
    const int rc = inRollForward(agent) ? sqluMarkPage0Undone(agent, desc, lsn) : 0;
    (void)sqldUnfixTCB(agent, tcb);
    return rc;
}

// The working files first, then the folders; the location file goes with
// its folder (sqluRemoveTempDirs reads it to find the working folder, so
// it may not be deleted before).
extern "C" KVT_EXPORT int sqluUndoLoadLocLR(sqle_agent_privatecb* agent, const void* body) {
    uint16_t poolId = 0, tableId = 0;
    if (sqluReadLoadLocBody(body, 4, &poolId, &tableId) != 0) return 0;
    char base[SQLU_NAME_SIZE];
    if (sqluReadLocFile(base, poolId, tableId, agent) != 0) return 0;
    for (const char* suffix : kWorkingFileSuffixes) {
        char name[SQLU_NAME_SIZE + 8];
        std::snprintf(name, sizeof name, "%s%s", base, suffix);
        (void)sqlodelete(name, 0);
    }
    (void)sqluRemoveTempDirs(1, 1, agent, poolId, tableId);
    char loc[SQLU_NAME_SIZE];
    sqluBuildLocFileName(loc, poolId, tableId, agent);
    (void)sqlodelete(loc, 0);
    return 0;
}

