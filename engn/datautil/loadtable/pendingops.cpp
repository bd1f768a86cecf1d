// sqlu_process_pending_operation: the engine hands each pending entry of a
// committed load to it, at the commit (mode 0) and again whenever restart
// recovery (mode 1) or roll-forward (mode 2) meets the commit. The action
// code picks the work and the modes it runs in; an action that does not
// run in the current mode answers 0 and changes nothing.
#include <algorithm>
#include <cstring>

#include "kvtexport.h"
#include "sqlt.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kFunction = 525;
constexpr uint32_t kFailureProbe = 100;
constexpr size_t kAgentDump = 1216;

// The modes an action runs in, as bits 1 << mode; 0: refused with -1042.
constexpr uint32_t M0 = 1, M1 = 2, M2 = 4;
uint32_t modesOf(uint32_t action) {
    switch (action) {
        case SQLU_PENDING_LIFE_LSN:
        case SQLU_PENDING_CLEAR_LOAD_PENDING:
        case SQLU_PENDING_CLEAR_IN_PROGRESS:
        case SQLU_PENDING_BACKUP_PENDING:
        case SQLU_PENDING_HISTORY:
        case SQLU_PENDING_TEMP_FILES:
        case SQLU_PENDING_INDEX_COPY: return M0 | M1;
        case SQLU_PENDING_FLUSH_POOLS:
        case SQLU_PENDING_COPY:
        case SQLU_PENDING_DELETE_PHASE:
        case SQLU_PENDING_NO_COPY: return M2;
        case SQLU_PENDING_RECOVERY_POINTS: return M1 | M2;
        case SQLU_PENDING_PAGE0:
        case SQLU_PENDING_SWITCH_INDEX: return M0 | M1 | M2;
        case SQLU_PENDING_NOTHING: return 0x8;  // known, runs in no mode
        default: return 0;
    }
}

// The bytes each action reads of its entry: a shorter entry is refused
// before anything is read.
uint32_t minimumLength(uint32_t action) {
    switch (action) {
        case SQLU_PENDING_COPY: return SQLU_COPY_ENTRIES_AT;
        case SQLU_PENDING_DELETE_PHASE: return SQLU_DELETE_LIST_AT + SQLU_LIST_SIZE;
        case SQLU_PENDING_TEMP_FILES: return SQLU_FILES_MIN_AT + SQLU_FILES_NAME_SIZE;
        case SQLU_PENDING_PAGE0: return SQLU_P0_META_ROOT_AT + 4;
        case SQLU_PENDING_SWITCH_INDEX: return SQLU_SWITCH_KIND_AT + 4;
        case SQLU_PENDING_INDEX_COPY: return 12;
        case SQLU_PENDING_NOTHING: return 0;
        default: return SQLU_LIST_SIZE;
    }
}

int run(sqle_agent_privatecb* agent, uint32_t action, const uint8_t* entry, uint32_t length, const SQLP_LSN& lsn,
        uint32_t* out, SQLD_RECOV_INFO* recovery) {
    ObjectList list;
    auto withList = [&](uint32_t at) { return readObjectList(entry + at, &list); };
    switch (action) {
        case SQLU_PENDING_LIFE_LSN:
            if (int rc = withList(0)) return rc;
            return sqluChangeObjectsLifeLSN(agent, entry, &lsn, 0, SQLU_LOAD_OBJECT_SLOTS - 1, recovery);
        case SQLU_PENDING_CLEAR_LOAD_PENDING:
        case SQLU_PENDING_CLEAR_IN_PROGRESS:
        case SQLU_PENDING_BACKUP_PENDING: return sqluSetLoadPoolStates(agent, action, entry, &lsn, recovery);
        case SQLU_PENDING_FLUSH_POOLS: return sqluFlushLoadPools(agent, entry, &lsn, recovery);
        case SQLU_PENDING_COPY: return sqluRestoreLoadCopy(agent, entry, length, &lsn, out, recovery);
        case SQLU_PENDING_RECOVERY_POINTS: return sqluLoadRecoveryPoints(agent, entry, &lsn, recovery);
        case SQLU_PENDING_DELETE_PHASE: return sqluRedoLoadDeletePhase(agent, entry, &lsn, recovery);
        case SQLU_PENDING_HISTORY: return sqluCommitLoadHistory(agent, entry, length, &lsn, recovery);
        case SQLU_PENDING_NO_COPY: {
            const int rc = sqluSetNonRecoverablePools(agent, entry, &lsn, recovery);
            *out |= SQLU_PENDING_OUT_NONRECOVERABLE;
            return rc;
        }
        case SQLU_PENDING_TEMP_FILES: return sqluDeleteLoadFiles(agent, entry, &lsn, recovery);
        case SQLU_PENDING_PAGE0: return sqluApplyPage0Update(agent, entry, &lsn, recovery);
        case SQLU_PENDING_SWITCH_INDEX: return sqluSwitchIndexAction(agent, entry, &lsn, recovery);
        case SQLU_PENDING_INDEX_COPY: return sqluIndexCopyAction(agent, entry, &lsn, recovery);
        default: return 0;
    }
}

void logFailure(sqle_agent_privatecb* agent, int mode, uint32_t action, const uint8_t* entry, uint32_t length,
                const SQLP_LSN& lsn, int32_t rc, SQLD_RECOV_INFO* recovery) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFunction, kFailureProbe, "Pending operation of a load failed", nullptr, 0,
                          SQLT_LEVEL_SEVERE);
    (void)sqluLogErrData("LSN", lsn.bytes, sizeof lsn.bytes, SQLT_LEVEL_SEVERE);
    (void)sqluLogErrData("penAction", &action, sizeof action, SQLT_LEVEL_SEVERE);
    (void)sqluLogErrData("reason code", &rc, sizeof rc, SQLT_LEVEL_SEVERE);
    if (entry) (void)sqluLogErrData("pending entry", entry, length, SQLT_LEVEL_SEVERE);
    // The engine's recovery agent is a handle without fields: nothing to dump.
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    if (agent && !view.recoveryAgent)
        (void)sqlt_logerr_dump(SQLU_COMPONENT, kFunction, kFailureProbe, "ACB", agent,
                               std::min(kAgentDump, sizeof *agent), SQLT_LEVEL_SEVERE);
    if (mode == SQLP_REC_MODE_ROLLFORWARD && recovery) {
        (void)sqlt_logerr_dump(SQLU_COMPONENT, kFunction, kFailureProbe, "LRSCB", recovery, sizeof *recovery,
                               SQLT_LEVEL_SEVERE);
        recovery->outcome = SQLU_RFW_FAILED;
    }
}

}  // namespace

extern "C" KVT_EXPORT int sqlu_process_pending_operation(sqle_agent_privatecb* agent, uint32_t action, void* entry,
                                                         const SQLP_LSN* lsn, void* element, uint32_t* out,
                                                         void* recoveryInfo) {
    uint32_t scratch = 0;
    if (!out) out = &scratch;
    *out = 0;
    // The engine's recovery information spans its whole replay (the
    // roll-forward's outcome word among it): kept as given; a call
    // without one works on its own.
    SQLD_RECOV_INFO own{};
    auto* recovery = static_cast<SQLD_RECOV_INFO*>(recoveryInfo);
    if (!recovery) {
        (void)sqldInitRecovInfo(&own);
        recovery = &own;
    }
    const int mode = sqlpRecMode(agent);
    const auto* bytes = static_cast<const uint8_t*>(entry);
    const uint32_t length = element ? get16(static_cast<const uint8_t*>(element) + 4) : 0;
    const SQLP_LSN at = lsn ? *lsn : SQLP_LSN{};
    const uint32_t modes = modesOf(action);
    int rc = 0;
    if (modes == 0 || action < SQLU_PENDING_FIRST || action > SQLU_PENDING_LAST) {
        rc = SQLU_SQLCODE_NOT_HANDLED;
    } else if (modes & (1u << mode)) {
        rc = (!bytes || length < minimumLength(action)) ? int(SQLU_RC_BAD_LOAD_RECORD)
                                                         : run(agent, action, bytes, length, at, out, recovery);
    }
    if (rc < 0) logFailure(agent, mode, action, bytes, length, at, rc, recovery);
    if (rc > 0 && mode != SQLP_REC_MODE_NORMAL && rc != SQLU_RC_RESTORE_COPY) rc = 0;
    return rc;
}
