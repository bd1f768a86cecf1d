// A backup buffer manipulator's table-space rounds (sqlubbuf): the next
// table space taken from the agent's work list under its latch, its
// changed pages flushed, its backup marked, its pages read by the reader of
// its kind, and its BACKUP_IN_PROGRESS state turned off again, also when an
// incremental backup skips it. With no table space left the thread hands
// its buffer on and tells the agent its user data has ended.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "readercommon.h"
#include "sqleagent.h"
#include "sqlolatch.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubrounds.h"

namespace {

// Carries one table space per call of sqlubBackupNextTablespace from the shared work list to the
// end of its round. The thread's block is filled for the table space first, since the readers and
// error reports take their context from it. If modifications are tracked, marking comes before
// reading, because the mark decides whether the table space is read at all. Errors are reported to
// the agent where they occur and also returned. sqlubSetBufManState separately keeps the thread's
// states moving forward.
constexpr uint32_t kFn = SQLUB_FN_BUFMAN;
constexpr uint32_t kFlushPlain = 2, kFlushTracked = 18;
// Negative as an int, so the flush checks must except it by name besides testing for values below
// zero.
constexpr int kFlushTolerated = int(0x80020073);
constexpr uint32_t kFullMark = 256, kIncrementalMark = 512;
constexpr uint32_t kDeltaUnchanged = 0x80;
constexpr uint32_t kRebalancerPaused = 2, kRebalancerResume = 8;
constexpr uint32_t kKindIncremental = 0x10, kKindDelta = 0x30;
constexpr uint32_t kLatchExclusive = SQLO_LATCH_EXCLUSIVE;

// Reading and advancing under one latch keeps two threads from taking the same entry.
SQLU_TBSP_ENTRY* takeNext(SQLU_BAGT_CB* cb) {
    SQLU_WORK_LIST& list = cb->workList;
    (void)sqloxltcEx(&list.latch);
    SQLU_TBSP_ENTRY* entry = list.entries ? list.entries[list.next] : nullptr;
    // The index stops at the closing null entry, so every later caller also finds the list ended.
    if (entry) ++list.next;
    (void)sqloxultEx(&list.latch);
    return entry;
}

// The buffer goes on before the message, so the agent does not hear of the end while this thread
// still holds data. If passing it fails, no end message is sent.
int32_t endOfUserData(SQLU_BUFMAN_CB* bm) {
    if (int32_t rc = sqlubPassBuffer(bm)) return rc;
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 400, "Finished tablespaces\n", nullptr, 0, SQLT_LEVEL_INFO);
    SQLU_END_MSG end{};
    end.head = {sizeof end, sqluKind::SQLU_END_OF_USERDATA_MSG, SQLU_ACTION_BACKUP, bm->eduId};
    if (sqluWriteMsg(&bm->agentQ, &end.head, &bm->queueStats) != 0)
        return sqlubrd::report(bm, sqluSetErrName(kFn, 401, 401, &bm->errorRecord, SQLU_SQLCODE_QUEUE, "3"));
    return 0;
}

// Reads the bytes with the highest first, so 00 00 00 00 12 34 becomes 0x1234.
uint64_t lsnWord(const SQLP_LSN& lsn) {
    uint64_t v = 0;
    for (uint8_t b : lsn.bytes) v = v << 8 | b;
    return v;
}
// The inverse of lsnWord for 48 bits; higher bits are dropped. 0xFFFFFFFFFFFF fills all six bytes
// with FF, the highest position, which the flushes here pass as their limit.
SQLP_LSN lsnOf(uint64_t v) {
    SQLP_LSN lsn{};
    for (int i = 5; i >= 0; --i, v >>= 8) lsn.bytes[i] = uint8_t(v);
    return lsn;
}

// The reference position of an incremental backup: the table space's last
// full backup (kind 0x10) or its last backup of any kind (0x30).
int32_t reference(SQLU_BUFMAN_CB* bm, SQLB_GLOBALS* globals, uint16_t pool) {
    // Cleared each round, so a full backup, which returns just below, does not keep a position
    // from an earlier table space.
    std::memset(bm->reference, 0, sizeof bm->reference);
    const uint32_t kind = bm->agent->request.incremental;
    if (kind != kKindIncremental && kind != kKindDelta) return 0;
    SQLP_LSN position{};
    uint32_t time = 0;
    const int rc = kind == kKindDelta ? sqlbGetLastBackupID(globals, pool, &position, &time)
                                      : sqlbGetFullBackupID(globals, pool, &position, &time);
    if (rc) return sqlubrd::reportZrc(bm, 420, rc);
    std::memcpy(bm->reference, position.bytes, sizeof bm->reference);
    return 0;
}

// Must follow reference(), whose result it logs for an incremental backup.
void logStart(SQLU_BUFMAN_CB* bm) {
    char text[64];
    std::snprintf(text, sizeof text, "Backing up tablespace %s\n", bm->tbspName);
    const bool incremental = bm->agent->request.incremental != 0;
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 430, text, incremental ? bm->reference : nullptr,
                          incremental ? sizeof bm->reference : 0, SQLT_LEVEL_INFO);
}

int32_t readTablespace(SQLU_BUFMAN_CB* bm, SQLU_TBSP_ENTRY* e) {
    SQLB_GLOBALS* globals = sqlubrd::globals(bm);
    bm->pageSize = e->pageSize;
    bm->extentSize = e->extentSize;
    SQLB_POOL_INFO info{};
    // A failed query is not an error here; the reader then works with one container.
    bm->containers = sqlbQryPool(globals, e->poolId, &info) == 0 ? info.containerCount : 1;
    if (int32_t rc = reference(bm, globals, e->poolId)) return rc;
    logStart(bm);
    switch (e->poolClass) {
    case SQLB_POOL_SMS: return sqlubBackupTablespaceObjects(bm);
    case SQLB_POOL_DMS: return sqlubReadDMSTablespace(bm);
    default:
        return sqlubrd::report(bm, sqluSetErrULongText(kFn, 440, 440, &bm->errorRecord, SQLUB_READER_FAILED,
                                                        e->poolClass, "1"));
    }
}

// BACKUP_IN_PROGRESS off and a paused rebalancer resumed.
int32_t endRound(SQLU_BUFMAN_CB* bm, SQLU_TBSP_ENTRY* e) {
    SQLB_GLOBALS* globals = sqlubrd::globals(bm);
    // The second element only marks the end of the list.
    SQLB_STATE_ENTRY clear[2] = {};
    clear[0].poolId = e->poolId;
    clear[0].clearStates = SQLB_POOL_BACKUP_IN_PROGRESS;
    clear[0].operation = SQLB_STATE_CLEAR;
    clear[1].poolId = SQLB_STATE_END_OF_LIST;
    if (int rc = sqlbTestSetDatapoolState(globals, clear, 2)) return sqlubrd::reportZrc(bm, 450, rc);
    // Reached only once the state is really off; after a failed clear the entry still shows it as
    // set.
    e->stateSet = 0;
    uint32_t state = 0;
    if (sqlbGetRebalancerState(globals, e->poolId, &state) == 0 && state == kRebalancerPaused)
        if (int rc = sqlbTriggerRebalancer(globals, e->poolId, kRebalancerResume)) return sqlubrd::reportZrc(bm, 451, rc);
    return 0;
}

}  // namespace

// The caller must have set e->logPosition. Failures come back as raw codes for the caller to
// report. Once the latch is held, each step runs only if the one before succeeded, and there is no
// early return, so the unlatch at the end is always reached.
int32_t sqlubMarkTablespaceBackup(SQLU_BUFMAN_CB* bm, SQLU_TBSP_ENTRY* e) {
    SQLB_GLOBALS* globals = sqlubrd::globals(bm);
    if (int rc = sqlbLatchPool(globals, e->poolId, kLatchExclusive)) return rc;
    int rc = 0;
    const SQLP_LSN position = lsnOf(e->logPosition);
    SQLP_LSN old{};
    uint32_t count = 0;
    SQLB_POOL_INFO info{};
    rc = sqlbGetPoolBackupLSN(globals, e->poolId, &old, &count);
    if (rc == 0) rc = sqlbQryPool(globals, e->poolId, &info);
    if (rc == 0) {
        const uint32_t kind = bm->agent->request.incremental;
        const uint32_t bits = info.flags & SQLB_TRACK_MASK;
        // No tracking bits means nothing to save for either incremental kind. Bits of exactly 0x80
        // skip a delta (0x30) but not an incremental (0x10). A full backup, kind 0, is never
        // skipped.
        if (kind != 0 && (bits == 0 || (kind == kKindDelta && bits == kDeltaUnchanged))) e->toBackUp = 0;
        // The counter and position are stored even for a table space that is skipped; only the
        // flags below depend on toBackUp.
        e->backupCounter = count + 1;
        rc = sqlbSetPoolBackupLSN(globals, e->poolId, &position, e->backupCounter);
        if (rc == 0 && e->toBackUp)
            rc = sqlbSetTbspaceFlagsForBackup(globals, e->poolId, kind ? kIncrementalMark : kFullMark);
        if (rc == 0) rc = sqlbWritePool(globals, e->poolId);
    }
    if (rc == 0) {
        // This flush runs with the pool latch still held. Its failure is logged but leaves rc at
        // 0, so the mark stands.
        const SQLP_LSN all = lsnOf(0xFFFFFFFFFFFFull);
        if (int f = sqlbFlush(&all, kFlushTracked, e->poolId); f < 0 && f != kFlushTolerated)
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 460, "Cannot flush a marked table space", &f, sizeof f,
                                  SQLT_LEVEL_ERROR);
    }
    (void)sqlbUnlatchPool(globals, e->poolId);
    return rc;
}

// Returns 0 after a finished round, which keeps the caller's loop reading, and SQLUB_ROUNDS_ENDED
// when the list is empty. Other values are errors; the reports made here also set the thread's
// failed state, which the loop checks.
int32_t sqlubBackupNextTablespace(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* cb = bm->agent;
    SQLU_TBSP_ENTRY* e = takeNext(cb);
    if (!e) {
        if (int32_t rc = endOfUserData(bm)) return rc;
        return SQLUB_ROUNDS_ENDED;
    }
    bm->tbsp = e;
    std::snprintf(bm->tbspName, sizeof bm->tbspName, "%s", e->name);
    bm->object = sqluboh{};
    bm->object.pool = e->poolId;
    bm->object.online = uint16_t(cb->request.online);
    // Set before the first step that can fail, as the error message to the agent carries this pool
    // id.
    bm->errorPool = e->poolId;
    const SQLP_LSN all = lsnOf(0xFFFFFFFFFFFFull);
    const int flushed = sqlbFlush(&all, cb->trackModifications ? kFlushTracked : kFlushPlain, e->poolId);
    if (flushed < 0 && flushed != kFlushTolerated) return sqlubrd::reportZrc(bm, 410, flushed);
    if (cb->trackModifications) {
        // The log's head is read after the flush and becomes the position that the mark stores.
        SQLP_LSN head{};
        int rc = sqlpGetHeadLSN(bm->dbAgent, &head);
        if (rc == 0) {
            e->logPosition = lsnWord(head);
            rc = sqlubMarkTablespaceBackup(bm, e);
        }
        if (rc) return sqlubrd::reportZrc(bm, 411, rc);
    }
    // The mark just above may have cleared toBackUp, so it must not be tested earlier.
    if (e->toBackUp) {
        if (int32_t rc = readTablespace(bm, e)) return rc;
    } else {
        char text[80];
        std::snprintf(text, sizeof text, "Incremental backup skipping tablespace %s", e->name);
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 435, text, nullptr, 0, SQLT_LEVEL_INFO);
    }
    return endRound(bm, e);
}

// A request must be strictly above the highest state so far, so a repeat is refused too: with a
// highest of 5, 6 is accepted and 5 is not. Going back to waiting does not pass through here and
// leaves the highest unchanged.
int32_t sqlubSetBufManState(SQLU_BUFMAN_CB* bm, int32_t* state, int32_t requested) {
    if (requested > bm->highestState) {
        *state = bm->highestState = requested;
        return 0;
    }
    // Copied before *state is overwritten, so the log shows the state the thread was in.
    const int32_t words[4] = {*state, requested, bm->highestState, int32_t(bm->lastKind)};
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 470, "Incorrect BM state transition\n", words, sizeof words,
                          SQLT_LEVEL_ERROR);
    // Besides telling the agent, this marks the thread failed; the done state set next ends its
    // loop.
    sqlubBufManReportError(bm, sqluSetErrName(kFn, 471, 471, &bm->errorRecord, SQLU_SQLCODE_QUEUE, "4"));
    *state = SQLUB_BM_DONE;
    return SQLU_SQLCODE_QUEUE;
}
