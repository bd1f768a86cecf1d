// The start of the data restore and the table-space locks.
#include "restoredatastart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bufmaninitiate.h"
#include "kvtnumbers.h"
#include "restorefiles.h"
#include "sqloedu.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "utilqueues.h"
#include "sqlz.h"

namespace {

// Brings the restore from its checks into the data phase, and later releases what that phase used.
// sqludBeginDataRestore records the restore on disk, allocates the transfer buffers and then sets
// the other threads going through their queues in eduList. For an online restore of type 4 it also
// waits for a buffer manipulator, takes the table-space locks and posts the outcome back. Failures
// in that function set the agent's state to 2, and sqludEndDataRestore frees what was set up,
// including a partly finished allocation. The sqludPoolLock methods are a separate wrapper that
// keeps one lock request between calls.
constexpr uint32_t kFnBegin = 2361, kFnLock = 2362, kFnPoolLock = 2363;
constexpr int32_t kInternal = -2038;

// Passes the code through, so an exit can set the state and return the error in one statement.
int32_t failed(SQLU_BAGT_CB* agent, int32_t code) {
    agent->state = 2;
    return code;
}

// Does not check eduList or the index; the caller has to make sure both are valid.
SQLO_QUE_DESC* queueOf(SQLU_BAGT_CB* agent, uint32_t index) { return &agent->eduList[index].queue.handle; }

// The buffer descriptors and their areas, each start aligned to 4096: 0 or -2009.
int32_t allocateBuffers(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (r.bufferCount > SQLUD_MAX_BUFFERS) return sqluSetErr(kFnBegin, 30, 40, &agent->errorRecord, -2009);
    // At least one element is requested, so a count of zero still gives pointers that pass the
    // null test below.
    r.buffers = new (std::nothrow) SQLU_XFER_BUFFER[r.bufferCount ? r.bufferCount : 1];
    // The zeroed entries matter when a later malloc fails: sqludEndDataRestore frees all
    // bufferCount entries, and freeing a null one does nothing.
    r.bufferAreas = new (std::nothrow) uint8_t*[r.bufferCount ? r.bufferCount : 1]();
    if (!r.buffers || !r.bufferAreas) return sqluSetErr(kFnBegin, 50, 60, &agent->errorRecord, -2009);
    // Added in 64 bits so that a large buffer size cannot wrap. The slack has to cover the up to
    // 4095 bytes lost to alignment.
    const uint64_t bytes = uint64_t(r.imageBufferSize) + SQLUD_BUFFER_SLACK;
    for (uint32_t i = 0; i < r.bufferCount; ++i) {
        r.bufferAreas[i] = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
        if (!r.bufferAreas[i]) return sqluSetErr(kFnBegin, 70, 80, &agent->errorRecord, -2009);
        // Rounds up to the next multiple of 4096: an area at 0x12345010 gives 0x12346000, and an
        // aligned one stays where it is. The unrounded pointer is kept in bufferAreas because free
        // needs it.
        const uintptr_t start = (reinterpret_cast<uintptr_t>(r.bufferAreas[i]) + 4095) & ~uintptr_t(4095);
        r.buffers[i].size = r.imageBufferSize;
        r.buffers[i].data = reinterpret_cast<uint8_t*>(start);
    }
    return 0;
}

}  // namespace

int32_t sqludBeginDataRestore(SQLU_BAGT_CB* agent, SQLE_UC_INTERFACE* uc) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    SQLU_ERR_REC& record = agent->errorRecord;
    const bool database = agent->restore.restoreType == 0;
    if (database && !r.found) {
        uint32_t flags = 0;
        int rc = sqlpSetDbState(agent->dbPath, 4);
        // The second update runs only if the first succeeded, and dbStateSet is set only after
        // both.
        if (rc == 0) rc = sqlpglhu(agent->dbPath, SQLP_GLHU_UPDATE, &flags);
        if (rc != 0) {
            int32_t reason = 0;
            sqlzGetZRCInfo(rc, nullptr, &reason, nullptr, nullptr);
            return failed(agent, sqluSetErrInt(kFnBegin, 10, 20, &record, SQLUD_SQLCODE_DB_STATE, reason));
        }
        r.dbStateSet = 1;
    }
    // The ".BRG" is on disk, synced, before anything of the database is overwritten.
    if (!r.found && !(agent->restore.restoreType == 4 && r.restoreFlags != 0)) {
        // Not reached when r.found is set, nor for restoreType 4 with nonzero restoreFlags.
        sqlca ca{};
        if (const int rc = sqludCreateBRGFile(agent->dbPath, r.dbName, &ca))
            return failed(agent, sqludStateFileError(agent, kFnBegin, SQLUD_SQLCODE_STATE_FILE, rc, ".BRG"));
    }
    if (const int32_t code = allocateBuffers(agent)) return failed(agent, code);
    // Tested before the first queueOf, which dereferences the list.
    if (!agent->eduList) return failed(agent, sqluSetErr(kFnBegin, 90, 100, &record, SQLU_SQLCODE_QUEUE));
    SQLU_BUF_ADDR_MSG first{};
    first.head.length = 20;
    first.head.kind = sqluKind::SQLU_BUFADDR_MSG;
    first.head.action = 1;
    first.head.sender = kvtEduCurrentId();
    // Only the first buffer's address is sent here, or null when there are no buffers.
    first.buffer = r.bufferCount ? &r.buffers[0] : nullptr;
    if (sqluWriteBufAddr(queueOf(agent, 1), &first, nullptr) != 0)
        return failed(agent, sqluSetErrName(kFnBegin, 110, 120, &record, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
    // The target index lies past the buffer manipulators' entries, which start at 3: with a
    // bufManCount of 2 and acceptedMedia of 1 it is 3 + 2 + 1 = 6.
    SQLU_CTL_MSG goOn{};
    if (sqluSendCtlMsg(queueOf(agent, 3 + agent->bufManCount + uint32_t(r.acceptedMedia)), &goOn.head,
                       sqluKind::SQLU_CONTINUE_MSG, 1, kvtEduCurrentId(), nullptr) != 0)
        return failed(agent, sqluSetErrName(kFnBegin, 130, 140, &record, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
    // The signals must exist before the INITIATE message goes out, since its receiver can reach
    // them through the agent as soon as it reads it.
    for (SQLO_WAITPOST_AREA& signal : r.onlineSignal)
        if (const int rc = sqloInitEDUWaitPost(&signal, 0)) return failed(agent, sqluSetErrRaw(kFnBegin, 150, 160, &record, kInternal, uint32_t(rc)));
    // Tells sqludEndDataRestore that there are signals to end.
    r.onlineSignalsReady = 1;
    SQLU_BUFMAN_INITIATE_MSG initiate{};
    initiate.head.length = sizeof initiate;
    initiate.head.kind = sqluKind::SQLU_INITIATE_MSG;
    initiate.head.action = 1;
    initiate.head.sender = kvtEduCurrentId();
    initiate.agent = agent;
    initiate.furtherWord = agent->furtherWord;
    initiate.bufferSize = r.imageBufferSize;
    if (sqluWriteMsg(queueOf(agent, 3), &initiate.head, nullptr) != 0)
        return failed(agent, sqluSetErrName(kFnBegin, 170, 180, &record, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
    // Other restores need no lock handshake and are finished here.
    if (!(r.online && agent->restore.restoreType == 4)) return 0;
    int32_t posted = 0;
    if (const int rc = sqloWaitIPCWaitPost(&r.onlineSignal[0], &posted, -1, 0))
        return failed(agent, sqluSetErrZrc(kFnBegin, 190, 200, &record, rc));
    if (posted != 0)
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFnBegin, 210, "The buffer manipulator posted a failure", &posted,
                              sizeof posted, SQLT_LEVEL_ERROR);
    // Both outcomes are posted on onlineSignal[1], 0 for success and 1 for failure, so the buffer
    // manipulator is not left waiting when the locks fail.
    const int32_t locked = sqludLockTablespaces(agent, uc);
    if (locked != 0) {
        (void)sqluSetErrInt(kFnBegin, 220, 230, &record, kInternal, locked);
        (void)sqloPostIPCWaitPost(&r.onlineSignal[1], 1);
        return failed(agent, kInternal);
    }
    (void)sqloPostIPCWaitPost(&r.onlineSignal[1], 0);
    return 0;
}

// Stops at the first hard error and does not release the locks already granted. Without uc or an
// engine agent the interface set-up is left out.
int32_t sqludLockTablespaces(SQLU_BAGT_CB* agent, SQLE_UC_INTERFACE* uc) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    sqlca ca{};
    if (uc && agent->engineAgent) {
        const int rc = sqlu_build_UCintfc(agent->engineAgent, nullptr, nullptr, 44, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, &ca, uc, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rc != 0) return sqluSetErrZrc(kFnLock, 10, 20, &agent->errorRecord, rc);
    }
    for (uint32_t i = 0; i < r.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = r.pools[i];
        if (e.notRestored) continue;
        SQLP_LOCK_REQUEST request{};
        request.poolId = uint16_t(e.poolId);
        request.kind = SQLP_KIND_POOL;
        request.mode = SQLP_MODE_IN;
        request.duration = SQLP_DURATION_UNIT;
        request.timeout = SQLP_WAIT_LOCKTIMEOUT;
        if (const int rc = sqldLockPool(agent->engineAgent, &request, 1))
            return sqluSetErrZrc(kFnLock, 30, 40, &agent->errorRecord, rc);
        // The pool lock alone is enough when no lockContents callback is set, or when both found
        // and catalogInvolved hold.
        if ((r.found && r.catalogInvolved) || !r.lockContents) continue;
        const int32_t sqlcode = r.lockContents(r.lockContentsContext, e.name, uint16_t(e.poolId));
        // Being locked out of the tables is tolerated: it is logged as a warning, with the pool
        // state if that can be read, and the loop goes on to the next pool.
        if (sqlcode == SQLUD_SQLCODE_LOCKED_OUT) {
            char text[160];
            uint32_t state = 0;
            std::snprintf(text, sizeof text, "Cannot get table locks during restore.  Table\naccess not allowed.");
            if (sqlbGetPoolState(r.storage, uint16_t(e.poolId), &state) == 0) {
                const size_t n = std::strlen(text);
                // Appends behind the first text within the space left: its 65 characters leave 95
                // of the 160 bytes, terminator included.
                std::snprintf(text + n, sizeof text - n, "%s  Current pool state for\npool %d is 0x%X.\n", "",
                              int(e.poolId), unsigned(state));
            }
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFnLock, 50, text, nullptr, 0, SQLT_LEVEL_WARNING);
            continue;
        }
        // Positive codes are accepted; only negative ones end the restore.
        if (sqlcode < 0) return sqluSetErrInt(kFnLock, 60, 70, &agent->errorRecord, kInternal, sqlcode);
    }
    return 0;
}

// Can be called after a partial start or twice, because the flag and the pointers are cleared.
// bufferCount must be unchanged since the allocation, and no thread may still use the buffers.
void sqludEndDataRestore(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (r.onlineSignalsReady) {
        // Ending the pair wakes a buffer manipulator that still waits on it.
        for (SQLO_WAITPOST_AREA& signal : r.onlineSignal) (void)sqloTermEDUWaitPost(&signal);
        r.onlineSignalsReady = 0;
    }
    if (r.bufferAreas)
        for (uint32_t i = 0; i < r.bufferCount; ++i) std::free(r.bufferAreas[i]);
    delete[] r.bufferAreas;
    delete[] r.buffers;
    r.bufferAreas = nullptr;
    r.buffers = nullptr;
}

// Builds the request in the member because unlock, upgrade and downgrade reuse it. held_ changes
// only on success, and the lock manager's code is returned as it is.
int sqludPoolLock::lock(uint32_t mode, uint8_t attribute) {
    request_ = SQLP_LOCK_REQUEST{};
    request_.poolId = poolId_;
    request_.objectId = objectId_;
    request_.kind = attribute;
    request_.mode = mode;
    request_.duration = SQLP_DURATION_UNIT;
    request_.timeout = SQLP_WAIT_LOCKTIMEOUT;
    const int rc = sqlplrq(agent_, &request_);
    if (rc == 0) {
        held_ = true;
        return 0;
    }
    char text[96];
    std::snprintf(text, sizeof text, "Error getting lock.\nPool id: %d, object id: %d.\n", int(poolId_), int(objectId_));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFnPoolLock, 10, text, &rc, sizeof rc, SQLT_LEVEL_ERROR);
    return rc;
}

int sqludPoolLock::unlock() {
    if (!held_) return 0;
    const int rc = sqlplrl(agent_, &request_);
    if (rc != 0) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFnPoolLock, 20, "Error releasing lock.", &rc, sizeof rc, SQLT_LEVEL_ERROR);
        // held_ stays true, so the release can be tried again.
        return rc;
    }
    held_ = false;
    return 0;
}

// Needs an earlier lock() to have filled in the pool and object ids; held_ is not checked. The new
// mode stays in the request even if the call fails.
int sqludPoolLock::upgrade(uint32_t mode) {
    request_.mode = mode;
    return sqlpUpgradeLock(agent_, &request_);
}

// Changes the mode in the stored request just as upgrade does, so a later unlock passes the
// lowered mode.
int sqludPoolLock::downgrade(uint32_t mode) {
    request_.mode = mode;
    return sqlpDowngradeLock(agent_, &request_);
}
