// A buffer manipulator's set-up as a small agent of its operation, its
// error report to the agent and its tear-down (sqlubmcom). Each set-up step
// that succeeds sets its flag; the tear-down undoes exactly those steps, in
// the reverse order, and never stops at a failure.
#include <cstring>

#include "kvtnumbers.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"
#include "sqleagent.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_BUFMAN;
constexpr const char* kQueueToken = "5";   // -2044: a buffer manipulator's queue would not open
constexpr uint32_t kModeListen = 0, kModeBuffer = 1, kModeAgent = 2;  // sqluOpenQueue's modes
constexpr uint32_t kPacingSize = 24;
constexpr uint32_t kAgentEntryFailed = 6;  // the EDU entry's state when the agent queue would not open
constexpr uint32_t kDbcfgUtilHeap = 55;    // db.cfg's UTIL_HEAP_SZ token
constexpr uint64_t kPoolDefault = 0x10000;
constexpr int64_t kPoolPagesFloor = 16;

int32_t reported(SQLU_BUFMAN_CB* bm, int32_t code) {
    sqlubBufManReportError(bm, code);
    return code;
}

// Steps 1 and 2: the agent queue, then the listen, empty- and full-buffer queues.
int32_t openQueues(SQLU_BUFMAN_CB* bm) {
    if (int rc = sqluOpenQueue(&bm->agentQ, bm->agentQueue, kModeAgent)) {
        // Nothing can reach the agent: the entry says so and the log has it.
        if (bm->eduEntry) bm->eduEntry->queue.flag = int32_t(kAgentEntryFailed);
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, "Buffer manipulator cannot open the agent queue", &rc, sizeof rc,
                        SQLT_LEVEL_SEVERE);
        return sqluSetErrZrc(kFn, 10, 0, &bm->errorRecord, rc);
    }
    bm->setup.agentQueueOpen = 1;
    struct {
        SQLO_QUE_DESC* handle;
        const char* name;
        uint32_t mode;
        uint8_t* flag;
    } const queues[] = {{&bm->listenQ, bm->listenQueue, kModeListen, &bm->setup.listenQueueOpen},
                        {&bm->emptyQ, bm->emptyQueue, kModeBuffer, &bm->setup.emptyQueueOpen},
                        {&bm->fullQ, bm->fullQueue, kModeBuffer, &bm->setup.fullQueueOpen}};
    for (const auto& q : queues) {
        if (sqluOpenQueue(q.handle, q.name, q.mode) != 0)
            return reported(bm, sqluSetErrName(kFn, 20, 20, &bm->errorRecord, SQLU_SQLCODE_QUEUE, kQueueToken));
        *q.flag = 1;
    }
    return 0;
}

int32_t allocate(SQLU_BUFMAN_CB* bm, uint32_t size, void** block, uint32_t probe) {
    if (int rc = sqlogmblk(nullptr, size, 0, block))
        return reported(bm, sqluSetErrInt(kFn, probe, probe, &bm->errorRecord, SQLUB_NO_MEMORY, rc));
    std::memset(*block, 0, size);
    return 0;
}

// Restore: the thread's memory pool, sized from the database's utility heap.
int32_t createPool(SQLU_BUFMAN_CB* bm) {
    int32_t pages = 0;
    if (sqlfGetDbCfg(bm->agent->identity.alias, kDbcfgUtilHeap, &pages, sizeof pages) != 0) pages = 0;
    bm->poolSize = uint32_t(sqlubBufManPoolSize(pages));
    SQLO_MEM_POOL pool = nullptr;
    if (int rc = sqlogmpol2(nullptr, 0, int64_t(bm->poolSize), 0, 0, 0, &pool))
        return reported(bm, sqluSetErrZrc(kFn, 40, 40, &bm->errorRecord, rc));
    bm->pool = pool;
    bm->setup.poolCreated = 1;
    return 0;
}

// Backup: the compression library, then the utility's pacing control. A
// pacing control that cannot be had fails the set-up like any other
// allocation (the engine goes on).
int32_t backupSteps(SQLU_BUFMAN_CB* bm, uint32_t job) {
    if (int32_t rc = sqlubComprSetup(bm)) return rc;
    void* pacing = nullptr;
    if (int32_t rc = allocate(bm, kPacingSize, &pacing, 50)) return rc;
    std::memcpy(pacing, &job, sizeof job);
    bm->pacing = pacing;
    bm->setup.pacingControl = 1;
    return 0;
}

void logTeardown(uint32_t probe, const char* text, int rc) {
    sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, &rc, sizeof rc, SQLT_LEVEL_ERROR);
}

void closeQueue(SQLO_QUE_DESC* q, uint8_t* flag, uint32_t probe, int32_t* last) {
    if (!*flag) return;
    if (int rc = sqluCloseQueue(q)) {
        logTeardown(probe, "Buffer manipulator cannot close a queue", rc);
        *last = rc;
    }
    *flag = 0;
}

// A restore's manipulator 0, and every manipulator of a load-copy restore,
// tells the agent it has finished.
void sendEnd(SQLU_BUFMAN_CB* bm, int32_t* last) {
    uint32_t kind = 0;
    int32_t value = 0;
    if (bm->action == 1 && bm->number == 0) kind = sqluKind::SQLU_END_OF_RESTORE_MSG, value = SQLU_ACTION_RESTORE;
    else if (bm->action == 3) kind = sqluKind::SQLU_END_OF_COPY_MSG, value = SQLU_ACTION_LOAD_COPY_RESTORE;
    else return;
    SQLU_END_MSG end{};
    end.head = {sizeof end, kind, value, bm->eduId};
    if (int rc = sqluWriteMsg(&bm->agentQ, &end.head, &bm->queueStats)) {
        logTeardown(70, "Buffer manipulator cannot send its end message", rc);
        *last = rc;
    }
}

}  // namespace

uint64_t sqlubBufManPoolSize(int64_t configured) {
    return configured > kPoolPagesFloor ? uint64_t(configured) * 4096u : kPoolDefault;
}

int32_t sqlubBufManInit(SQLU_BUFMAN_CB* bm, uint32_t job) {
    if (int32_t rc = openQueues(bm)) return rc;
    void* descriptor = nullptr;
    if (int32_t rc = allocate(bm, SQLU_OBJECT_DESCRIPTOR_SIZE, &descriptor, 30)) return rc;
    bm->objectDescriptor = static_cast<uint8_t*>(descriptor);
    bm->setup.descriptorAllocated = 1;
    if (bm->action != 0) return createPool(bm);
    return backupSteps(bm, job);
}

void sqlubBufManReportError(SQLU_BUFMAN_CB* bm, int32_t code) {
    SQLU_ERROR_MSG msg{};
    const int32_t value = bm->action == 0 ? SQLU_ACTION_BACKUP
                          : bm->action == 3 ? SQLU_ACTION_LOAD_COPY_RESTORE
                                            : SQLU_ACTION_RESTORE;
    msg.head = {sizeof msg, sqluKind::SQLU_ERROR_MSG, value, bm->eduId};
    std::memcpy(msg.reserved, &bm->errorWord, sizeof bm->errorWord);
    std::memcpy(msg.reserved + 4, &bm->errorPool, sizeof bm->errorPool);
    msg.condition = code;
    msg.ca = bm->errorRecord.ca;
    if (!bm->setup.agentQueueOpen) {
        logTeardown(60, "Buffer manipulator has no agent queue for its error", code);
    } else if (int rc = sqluWriteMsg(&bm->agentQ, &msg.head, &bm->queueStats)) {
        logTeardown(61, "Buffer manipulator cannot send its error to the agent", rc);
    }
    bm->state = SQLU_BM_STATE_FAILED;
}

int32_t sqlubBufManTerm(SQLU_BUFMAN_CB* bm) {
    int32_t last = 0;
    SQLU_BUFMAN_SETUP& s = bm->setup;
    if (s.pacingControl) (void)sqlofmblkEx(bm->pacing), bm->pacing = nullptr, s.pacingControl = 0;
    sqlubComprTerm(bm);
    if (s.poolCreated) {
        if (int rc = sqlofpol(static_cast<SQLO_MEM_POOL>(bm->pool))) logTeardown(40, "Cannot free the pool", rc), last = rc;
        bm->pool = nullptr;
        s.poolCreated = 0;
    }
    if (s.descriptorAllocated) (void)sqlofmblkEx(bm->objectDescriptor), bm->objectDescriptor = nullptr;
    s.descriptorAllocated = 0;
    closeQueue(&bm->fullQ, &s.fullQueueOpen, 51, &last);
    closeQueue(&bm->emptyQ, &s.emptyQueueOpen, 52, &last);
    closeQueue(&bm->listenQ, &s.listenQueueOpen, 53, &last);
    if (s.agentQueueOpen) {
        sendEnd(bm, &last);
        closeQueue(&bm->agentQ, &s.agentQueueOpen, 54, &last);
    }
    if (bm->eduEntry) sqluEduPostEnded(&bm->eduEntry->signals);
    return last;
}
