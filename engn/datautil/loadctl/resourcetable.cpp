// The resource table of a database: per table, the jobs of the partitioned
// loads that use it, each with three lists of partition numbers, so that a
// summary of the partitions in use on a table can be given.
#include <cstring>

#include "sqlolatch.h"
#include "sqlomem.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqlullst.C";

struct TableElem {
    TableElem* next;
    uint32_t poolId;
    uint32_t tableId;
    SQLO_LATCH latch;
    uint32_t jobCount;
    SQLU_LOAD_JOB* jobs;
};

TableElem*& headOf(SQLU_LOAD_ANCHOR* anchor) { return reinterpret_cast<TableElem*&>(anchor->resourceTable); }

void latchTable(SQLU_LOAD_ANCHOR* anchor, bool exclusive) {
    (void)sqloltchInternal(&anchor->loadListSLatch, exclusive ? SQLO_LATCH_EXCLUSIVE : SQLO_LATCH_SHARED);
}
void unlatchTable(SQLU_LOAD_ANCHOR* anchor) { (void)sqloulatInternal(&anchor->loadListSLatch); }

TableElem* findIn(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId) {
    for (TableElem* t = headOf(anchor); t; t = t->next)
        if (t->poolId == poolId && t->tableId == tableId) return t;
    return nullptr;
}

// The table's element with its own latch in `mode` (null when the table
// has none). The resource latch stays held shared until releaseElem: the
// release of an element's latch still touches it after another thread may
// have taken it, so no element is freed (which takes the resource latch
// exclusively) while a holder is still inside that release.
TableElem* findLatched(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId, uint32_t mode) {
    latchTable(anchor, false);
    TableElem* t = findIn(anchor, poolId, tableId);
    if (t)
        (void)sqloltchInternal(&t->latch, mode);
    else
        unlatchTable(anchor);
    return t;
}

// The element's latch released, then the resource latch its finder kept.
void releaseElem(SQLU_LOAD_ANCHOR* anchor, TableElem* t) {
    (void)sqloulatInternal(&t->latch);
    unlatchTable(anchor);
}

void freeJob(SQLU_LOAD_JOB* job) {
    for (uint16_t* list : job->partitions)
        if (list) (void)sqlofmblkEx(list);
    (void)sqlofmblkEx(job);
}

// A copy of the job and its three lists: 0 or the memory code.
int copyJob(const SQLU_LOAD_JOB& from, uint32_t appId, SQLU_LOAD_JOB** out) {
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, sizeof(SQLU_LOAD_JOB), SQLO_MEM_CLEAR, &block)) return rc;
    auto* job = static_cast<SQLU_LOAD_JOB*>(block);
    job->appId = appId;
    for (int k = 0; k < SQLU_JOB_LISTS; ++k) {
        job->counts[k] = from.partitions[k] ? from.counts[k] : 0;
        if (job->counts[k] == 0) continue;
        void* list = nullptr;
        if (int rc = sqlogmblk(nullptr, job->counts[k] * sizeof(uint16_t), 0, &list)) {
            freeJob(job);
            return rc;
        }
        std::memcpy(list, from.partitions[k], job->counts[k] * sizeof(uint16_t));
        job->partitions[k] = static_cast<uint16_t*>(list);
    }
    *out = job;
    return 0;
}

// The table's element latched exclusively, made when there is none: 0 or
// the memory code.
int tableForJob(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId, TableElem** out) {
    if ((*out = findLatched(anchor, poolId, tableId, SQLO_LATCH_EXCLUSIVE))) return 0;
    latchTable(anchor, true);
    TableElem* t = findIn(anchor, poolId, tableId);
    int rc = 0;
    if (!t) {
        void* block = nullptr;
        if ((rc = sqlogmblk(nullptr, sizeof(TableElem), SQLO_MEM_CLEAR, &block)) == 0) {
            t = static_cast<TableElem*>(block);
            t->poolId = poolId;
            t->tableId = tableId;
            t->next = headOf(anchor);
            headOf(anchor) = t;
        } else {
            (void)sqluReportErrToDiag("Failed to allocate resouce table element", rc, 0, __LINE__, kModule);
        }
    }
    // Kept exclusive until releaseElem, as a finder keeps it shared.
    if (t)
        (void)sqloltchInternal(&t->latch, SQLO_LATCH_EXCLUSIVE);
    else
        unlatchTable(anchor);
    *out = t;
    return rc;
}

uint32_t appIdOf(const sqle_agent_privatecb* agent) { return agent->application->handle; }

}  // namespace

extern "C" int sqlullstAddJob(sqle_agent_privatecb* agent, uint32_t poolId, uint32_t tableId,
                              const SQLU_LOAD_JOB* job) {
    if (!agent || !agent->database || !agent->application || !job) return SQLO_CALL_FAILED;
    SQLU_LOAD_ANCHOR* anchor = agent->database;
    TableElem* t = nullptr;
    if (int rc = tableForJob(anchor, poolId, tableId, &t)) return rc;
    const uint32_t appId = appIdOf(agent);
    int rc = 0;
    for (SQLU_LOAD_JOB* j = t->jobs; j && rc == 0; j = j->next)
        if (j->appId == appId) {
            (void)sqluReportErrToDiag("Same app ID found!", int32_t(appId), 0, __LINE__, kModule);
            rc = SQLU_SQLCODE_JOB_EXISTS;
        }
    SQLU_LOAD_JOB* copy = nullptr;
    if (rc == 0 && (rc = copyJob(*job, appId, &copy)) != 0)
        (void)sqluReportErrToDiag("Failed to allocate resouce job element", rc, 0, __LINE__, kModule);
    if (rc == 0) {
        copy->next = t->jobs;
        t->jobs = copy;
        ++t->jobCount;
    }
    releaseElem(anchor, t);
    if (rc == 0) {
        SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
        (void)sqloxltcEx(&e.latch);
        e.flags |= SQLU_APP_HAS_JOB;
        (void)sqloxultEx(&e.latch);
    }
    return rc;
}

extern "C" void sqlullstRemoveJob(sqle_agent_privatecb* agent, uint32_t poolId, uint32_t tableId) {
    if (!agent || !agent->database || !agent->application) return;
    SQLE_APP_UTILITY_ENTRY& entry = agent->application->utility;
    (void)sqloxltcEx(&entry.latch);
    const bool hasJob = entry.flags & SQLU_APP_HAS_JOB;
    entry.flags &= ~uint32_t(SQLU_APP_HAS_JOB);
    (void)sqloxultEx(&entry.latch);
    if (!hasJob) return;
    SQLU_LOAD_ANCHOR* anchor = agent->database;
    TableElem* t = findLatched(anchor, poolId, tableId, SQLO_LATCH_EXCLUSIVE);
    if (!t) {
        (void)sqluReportErrToDiag("Unable to find job in the table element", int32_t(poolId), intptr_t(tableId),
                                  __LINE__, kModule);
        return;
    }
    const uint32_t appId = appIdOf(agent);
    SQLU_LOAD_JOB** link = &t->jobs;
    while (*link && (*link)->appId != appId) link = &(*link)->next;
    if (!*link) {
        (void)sqluReportErrToDiag("Unable to find job in the table element", int32_t(poolId), intptr_t(tableId),
                                  __LINE__, kModule);
        (void)sqluReportErrToDiag("Number of job in the table element", int32_t(t->jobCount), 0, __LINE__, kModule);
        releaseElem(anchor, t);
        return;
    }
    SQLU_LOAD_JOB* gone = *link;
    *link = gone->next;
    freeJob(gone);
    const bool last = --t->jobCount == 0;
    releaseElem(anchor, t);
    if (!last) return;
    // Found again by its ids (another remover may have freed it meanwhile);
    // it goes only when no job came between the two latches.
    latchTable(anchor, true);
    TableElem** at = &headOf(anchor);
    while (*at && !((*at)->poolId == poolId && (*at)->tableId == tableId)) at = &(*at)->next;
    t = *at;
    if (!t) {
        (void)sqluReportErrToDiag("Unable to find the table element after decided to remove it", int32_t(poolId),
                                  intptr_t(tableId), __LINE__, kModule);
    } else {
        (void)sqloltchInternal(&t->latch, SQLO_LATCH_EXCLUSIVE);
        const bool empty = t->jobCount == 0;
        (void)sqloulatInternal(&t->latch);
        if (empty) {
            *at = t->next;
            (void)sqlofmblkEx(t);
        }
    }
    unlatchTable(anchor);
}

extern "C" int sqlullstGetEntry(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId,
                                SQLU_RESOURCE_SUMMARY* summary) {
    std::memset(summary, 0, sizeof *summary);
    TableElem* t = findLatched(anchor, poolId, tableId, SQLO_LATCH_SHARED);
    if (!t) return 0;
    for (const SQLU_LOAD_JOB* j = t->jobs; j; j = j->next)
        for (int k = 0; k < SQLU_JOB_LISTS; ++k) {
            summary->totals[k] += j->counts[k];
            for (uint32_t i = 0; i < j->counts[k]; ++i) {
                const uint16_t n = j->partitions[k][i];
                if (n < SQLU_MAX_PARTITIONS) summary->sets[k][n / 8] |= uint8_t(0x80 >> (n % 8));
            }
        }
    releaseElem(anchor, t);
    return 0;
}

extern "C" void sqlullstClearJobs(SQLU_LOAD_ANCHOR* anchor) {
    latchTable(anchor, true);
    while (TableElem* t = headOf(anchor)) {
        headOf(anchor) = t->next;
        while (SQLU_LOAD_JOB* job = t->jobs) {
            t->jobs = job->next;
            freeJob(job);
        }
        (void)sqlofmblkEx(t);
    }
    unlatchTable(anchor);
}
