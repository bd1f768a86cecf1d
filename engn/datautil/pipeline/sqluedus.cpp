// The load's EDUs as agents of the database, the choice of parallelism
// and the six synchronisation sets the EDUs meet at.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqluedus.C";

const uint32_t kSyncKinds[SQLU_SYNC_COUNT] = {SQLU_SYNC_KIND_FRM_START, SQLU_SYNC_KIND_FRM_HANDOVER,
                                              SQLU_SYNC_KIND_CP,        SQLU_SYNC_KIND_BM_BALANCE,
                                              SQLU_SYNC_KIND_FRM_END,   SQLU_SYNC_KIND_RIDDER_FLUSH};

int makeSet(sqlucacb* c, int32_t index) {
    SQLO_SYNC_OBJ** slot = sqlulSyncSet(c->pLoadACB, index);
    void* block = nullptr;
    const int rc = sqlogmblk(c->pLoadACB->memPool, SQLO_SYNC_OBJ_SIZE, SQLO_MEM_CLEAR, &block);
    if (rc != 0) {
        sqluReportErrToDiag("sync set alloc", rc, index, __LINE__, kModule);
        return rc;
    }
    std::memset(block, 0, SQLO_SYNC_OBJ_SIZE);
    *slot = static_cast<SQLO_SYNC_OBJ*>(block);
    return 0;
}

int initSet(sqlucacb* c, int32_t index) {
    SQLO_SYNC_OBJ* set = *sqlulSyncSet(c->pLoadACB, index);
    const int rc = sqloInitSyncObj(set, sqlulSyncMembers(c, index), kSyncKinds[index]);
    if (rc != 0) sqluReportErrToDiag("sqloInitSyncObj", rc, index, __LINE__, kModule);
    return rc;
}

int makeWaitPosts(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    const int32_t n = c->queueTable->numFormatters;
    void* block = nullptr;
    int rc = sqlogmblk(acb->memPool, sizeof(SQLO_WAITPOST_AREA) * size_t(n), SQLO_MEM_CLEAR, &block);
    if (rc != 0) return rc;
    acb->frmWaitPost = static_cast<SQLO_WAITPOST_AREA*>(block);
    for (int32_t i = 0; i < n && rc == 0; ++i) {
        rc = sqloInitEDUWaitPost(&acb->frmWaitPost[i], 0);
        if (rc == 0) rc = sqloResetIPCWaitPost(&acb->frmWaitPost[i]);
    }
    if (rc != 0) sqluReportErrToDiag("wait/post set-up", rc, 0, __LINE__, kModule);
    return rc;
}

}  // namespace

// -------------------------------------------------- synchronisation sets

extern "C" int sqlulInitEDUSync(sqlucacb* c) {
    for (int32_t i = 0; i < SQLU_SYNC_COUNT; ++i) {
        const int rc = makeSet(c, i);
        if (rc != 0) return rc;
    }
    int32_t n = 0;
    (void)sqlulSetNumFormatters(c, &n);
    if (c->pLoadACB->cursorHasLocators) {
        const int rc = makeWaitPosts(c);
        if (rc != 0) return rc;
    }
    for (int32_t i : {SQLU_SYNC_FRM_START, SQLU_SYNC_FRM_HANDOVER, SQLU_SYNC_FRM_END, SQLU_SYNC_RIDDER_FLUSH}) {
        const int rc = initSet(c, i);
        if (rc != 0) return rc;
    }
    int32_t bms = 0;
    (void)sqlulSetNumBMs(c, &bms);
    for (int32_t i : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE}) {
        const int rc = initSet(c, i);
        if (rc != 0) return rc;
    }
    return 0;
}

extern "C" int sqlulInterruptEDUSync(sqlucacb* c, int32_t result) {
    const int32_t code = (result == 0 || result == 1) ? 0 : SQLU_SYNC_INTERRUPT_CODE;
    int first = 0;
    for (int32_t i = 0; i < SQLU_SYNC_COUNT; ++i) {
        SQLO_SYNC_OBJ* set = *sqlulSyncSet(c->pLoadACB, i);
        if (set == nullptr) continue;
        const int rc = sqloInterruptSyncSet(set, code);
        if (rc != 0 && first == 0) {
            sqluReportErrToDiag("sqloInterruptSyncSet", rc, i, __LINE__, kModule);
            first = rc;
        }
    }
    if (c->identityWaitPost) {
        const int rc = sqloPostIPCWaitPost(static_cast<SQLO_WAITPOST_AREA*>(c->identityWaitPost), code);
        if (rc != 0 && first == 0) first = rc;
    }
    sqlulacb* acb = c->pLoadACB;
    for (int32_t i = 0; acb->frmWaitPost && i < c->queueTable->numFormatters; ++i) {
        const int rc = sqloPostIPCWaitPost(&acb->frmWaitPost[i], code != 0 ? 123 : 0);
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

extern "C" int sqlulTermEDUSync(sqlucacb* c) {
    int first = 0;
    for (int32_t i = 0; i < SQLU_SYNC_COUNT; ++i) {
        SQLO_SYNC_OBJ** slot = sqlulSyncSet(c->pLoadACB, i);
        if (*slot == nullptr) continue;
        const int rc = sqloTermSyncObj(*slot);
        if (rc == 0) {
            (void)sqlofmblkEx(*slot);
            *slot = nullptr;
        } else if (first == 0) {
            sqluReportErrToDiag("sqloTermSyncObj", rc, i, __LINE__, kModule);
            first = rc;
        }
    }
    sqlulacb* acb = c->pLoadACB;
    if (acb->frmWaitPost) {
        for (int32_t i = 0; i < c->queueTable->numFormatters; ++i) (void)sqloTermEDUWaitPost(&acb->frmWaitPost[i]);
        (void)sqlofmblkEx(acb->frmWaitPost);
        acb->frmWaitPost = nullptr;
    }
    return first;
}

extern "C" int sqlulLeaveEDUSync(int32_t* left, SQLO_SYNC_OBJ* set, int32_t index) {
    if (index < 0 || index >= SQLU_SYNC_COUNT) {
        sqluReportErrToDiag("Unexpected SyncObj id", index, 0, __LINE__, kModule);
        return SQLO_CALL_FAILED;
    }
    if (left[index]) return 0;
    left[index] = 1;
    if (set == nullptr) return 0;
    return sqloDecrementSyncObjSet(set);
}

// ------------------------------------------------------------ parallelism

extern "C" int sqlulSetNumFormatters(sqlucacb* c, int32_t* count) {
    sqlulacb* acb = c->pLoadACB;
    const int32_t n = std::max(acb->cpuParallelism, 1);
    acb->formatterCount = n;
    c->queueTable->numFormatters = n;
    *count = n;
    return 0;
}

extern "C" int sqlulSetNumBMs(sqlucacb* c, int32_t* count) {
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    if (acb->numBMsComputed) {
        *count = t->numBMs;
        return 0;
    }
    const int32_t cpu = std::max(acb->cpuParallelism, 1);
    const int16_t requested = c->pOptions ? c->pOptions->diskParallelism : 0;
    int32_t bms = 0;
    if (requested > 0) {
        bms = requested;
        if (bms > 500) {
            char text[160];
            const char* id = sqluCurrentLoadId();
            if (id)
                std::snprintf(text, sizeof text, "LOADID: %.60s Num requested IO subagents very high", id);
            else
                std::snprintf(text, sizeof text, "Num requested IO subagents very high");
            sqluReportErrToDiag(text, bms, 0, __LINE__, kModule);
        }
    } else {
        bms = std::max(cpu / 4 + 1, 1);
        int32_t containers = 0;
        if (sqlulCountContainers(&containers, c) == 0) bms = std::max(bms, containers);
    }
    bms = std::min(bms, std::max(4 * cpu, 50));
    t->numBMs = bms;
    acb->numBMsComputed = 1;
    *count = bms;
    return 0;
}

extern "C" int sqlulCountContainers(int32_t* count, sqlucacb* c) {
    *count = 0;
    sqlulacb* acb = c->pLoadACB;
    if (acb->countContainers) return acb->countContainers(c, count);
    const SQLD_TCB* tcb = c->tableTCB;
    if (tcb == nullptr || c->pDbCB == nullptr || c->pDbCB->globals == nullptr) return 0;
    // The table's table spaces: its data pool and those of its other objects.
    uint16_t pools[4] = {uint16_t(tcb->poolId), 0, 0, 0};
    int32_t n = 1;
    for (const SQLB_OBJECT_DESC* o : {tcb->indexObject, tcb->longObject, tcb->lobAllocObject}) {
        if (o == nullptr) continue;
        const uint16_t id = o->poolId;
        if (std::find(pools, pools + n, id) == pools + n) pools[n++] = id;
    }
    int32_t containers = 0;
    for (int32_t i = 0; i < n; ++i) {
        SQLB_POOL_INFO info{};
        const int rc = sqlbQryPool(c->pDbCB->globals, pools[i], &info);
        if (rc != 0) {
            sqluReportErrToDiag("sqlbQryPool failed!", rc, pools[i], __LINE__, kModule);
            return rc;
        }
        containers += int32_t(info.containerCount);
    }
    *count = containers;
    return 0;
}
