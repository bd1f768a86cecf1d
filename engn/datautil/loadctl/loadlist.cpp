// The load list of a database: one element per table under load, with its
// owner, so that load query and clean-up see the loads and a new load of a
// table takes over the element of one whose owner has gone.
#include <cstring>

#include "kvtexport.h"
#include "sqlolatch.h"
#include "sqlomem.h"
#include "sqlotime.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqlullst.C";

SQLU_LOAD_LIST_ELEM*& headOf(SQLU_LOAD_ANCHOR* anchor) {
    return reinterpret_cast<SQLU_LOAD_LIST_ELEM*&>(anchor->loadList);
}

uint64_t nowMs() {
    SQLO_TIME t{};
    (void)sqlogmt2(&t);
    return uint64_t(t.seconds) * 1000 + t.microseconds / 1000;
}

// A copy of a name block, with 4 bytes to spare as the list keeps them.
int copyName(const SQLU_NAME_BLOCK* name, SQLU_NAME_BLOCK** out) {
    *out = nullptr;
    const uint16_t length = name ? name->length : 0;
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, sizeof(SQLU_NAME_BLOCK) + length + 4, SQLO_MEM_CLEAR, &block)) return rc;
    *out = static_cast<SQLU_NAME_BLOCK*>(block);
    (*out)->length = length;
    if (length) std::memcpy((*out)->text, name->text, length);
    return 0;
}

void freeNames(SQLU_LOAD_LIST_ELEM* e) {
    if (e->schema) (void)sqlofmblkEx(e->schema);
    if (e->table) (void)sqlofmblkEx(e->table);
    e->schema = e->table = nullptr;
}

bool sameName(const SQLU_NAME_BLOCK* a, const SQLU_NAME_BLOCK* b) {
    const uint16_t la = a ? a->length : 0, lb = b ? b->length : 0;
    return la == lb && (la == 0 || std::memcmp(a->text, b->text, la) == 0);
}

SQLU_LOAD_LIST_ELEM* findIn(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId) {
    for (SQLU_LOAD_LIST_ELEM* e = headOf(anchor); e; e = e->next)
        if (e->poolId == poolId && e->tableId == tableId) return e;
    return nullptr;
}

// A reused element forgets the load it served; its other words stay.
void resetForReuse(SQLU_LOAD_LIST_ELEM* e) {
    freeNames(e);
    e->word1 = 0;
    e->flags = 0;
    e->counter = 0;
    std::memset(e->progress, 0, sizeof e->progress);
    e->liveness = 0;
}

// Fills the element for its new load: 0, or the memory code with the
// element's names left empty.
int fill(SQLU_LOAD_LIST_ELEM* e, uint32_t poolId, uint32_t tableId, const SQLU_NAME_BLOCK* schema,
         const SQLU_NAME_BLOCK* table, uint32_t appId) {
    e->poolId = poolId;
    e->tableId = tableId;
    e->appId = appId;
    e->touchedMs = nowMs();
    int rc = copyName(schema, &e->schema);
    if (rc == 0) rc = copyName(table, &e->table);
    if (rc) {
        (void)sqluReportErrToDiag("Allocate memory for create", rc, 0, __LINE__, kModule);
        freeNames(e);
    }
    return rc;
}

void unlink(SQLU_LOAD_ANCHOR* anchor, SQLU_LOAD_LIST_ELEM* e) {
    if (e->prev) e->prev->next = e->next;
    else headOf(anchor) = e->next;
    if (e->next) e->next->prev = e->prev;
}

}  // namespace

extern "C" int sqlullstFind(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId, int32_t takeLatch,
                            SQLU_LOAD_LIST_ELEM** element) {
    (void)sqloxltcEx(&anchor->loadListLatch);
    *element = findIn(anchor, poolId, tableId);
    if (*element && takeLatch) (void)sqloxltcEx(&(*element)->latch);
    return 0;
}

extern "C" void sqlullstRelease(SQLU_LOAD_ANCHOR* anchor) { (void)sqloxultEx(&anchor->loadListLatch); }

extern "C" int sqlullstCreate(SQLU_LOAD_ANCHOR* anchor, uint32_t poolId, uint32_t tableId,
                              const SQLU_NAME_BLOCK* schema, const SQLU_NAME_BLOCK* table, uint32_t appId,
                              SQLU_LOAD_LIST_ELEM** element) {
    *element = nullptr;
    bool seen = false;
    uint32_t lastLiveness = 0;
    for (;;) {
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(anchor, poolId, tableId, 1, &e);
        if (!e) {
            // Made under the list latch: no second element of the table can
            // come between the look and the push.
            void* block = nullptr;
            int rc = sqlogmblk(nullptr, sizeof(SQLU_LOAD_LIST_ELEM), SQLO_MEM_CLEAR, &block);
            if (rc == 0) {
                e = static_cast<SQLU_LOAD_LIST_ELEM*>(block);
                if ((rc = fill(e, poolId, tableId, schema, table, appId)) == 0) {
                    e->next = headOf(anchor);
                    if (e->next) e->next->prev = e;
                    headOf(anchor) = e;
                    *element = e;
                } else {
                    (void)sqlofmblkEx(e);
                }
            } else {
                (void)sqluReportErrToDiag("Allocate memory for create", rc, 0, __LINE__, kModule);
            }
            sqlullstRelease(anchor);
            return rc;
        }
        bool reuse = false;
        if (e->appId == appId) {
            (void)sqluReportErrToDiag("The same load list element found!", int32_t(appId), 0, __LINE__, kModule);
            reuse = true;
        } else if ((e->flags & SQLU_LLST_KEEP) && e->messageReaders <= 0) {
            // The element of an ended partitioned sub-load, kept only for its
            // report, which no query reads now: the next load of the table
            // does not wait for an owner that will never touch it again.
            (void)sqluReportErrToDiag("Ended load's list element reused!", int32_t(e->appId), 0, __LINE__, kModule);
            reuse = true;
        } else if (!seen || e->liveness != lastLiveness) {
            (void)sqluReportErrToDiag("LOAD list element found while creating!", int32_t(e->appId), int32_t(e->liveness),
                                      __LINE__, kModule);
            seen = true;
            lastLiveness = e->liveness;
        } else if (nowMs() - e->touchedMs >= SQLU_LLST_TAKEOVER_MS) {
            (void)sqluReportErrToDiag("Time out, load list element reuse!", int32_t(e->appId), int32_t(e->liveness),
                                      __LINE__, kModule);
            reuse = true;
        }
        if (reuse) {
            // An ended sub-load's status (done, failed, warnings, build
            // start) is its own: the next load of the table starts without it.
            const bool ended = (e->flags & SQLU_LLST_KEEP) != 0;
            resetForReuse(e);
            if (ended) e->word2 = e->word3 = e->word4 = 0;
            const int rc = fill(e, poolId, tableId, schema, table, appId);
            if (rc == 0) *element = e;
            (void)sqloxultEx(&e->latch);
            sqlullstRelease(anchor);
            return rc;
        }
        (void)sqloxultEx(&e->latch);
        sqlullstRelease(anchor);
        sqlorest(SQLU_LLST_POLL_MS);
    }
}

extern "C" int sqlullstTouch(SQLU_LOAD_ANCHOR* anchor, uint32_t appId, uint32_t poolId, uint32_t tableId) {
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    (void)sqlullstFind(anchor, poolId, tableId, 1, &e);
    sqlullstRelease(anchor);
    if (!e) {
        (void)sqluReportErrToDiag("Failed to find load list element", int32_t(poolId), intptr_t(tableId), __LINE__,
                                  kModule);
        return 0;
    }
    const bool owned = e->appId == appId;
    if (owned) {
        ++e->liveness;
        e->touchedMs = nowMs();
    } else {
        (void)sqluReportErrToDiag("I no longer own this load list element!", int32_t(poolId), intptr_t(tableId),
                                  __LINE__, kModule);
    }
    (void)sqloxultEx(&e->latch);
    return owned ? 1 : 0;
}

extern "C" int sqlullstRemove(sqle_agent_privatecb* agent, SQLU_LOAD_LIST_ELEM* element) {
    SQLU_LOAD_ANCHOR* anchor = agent ? agent->database : nullptr;
    if (!anchor || !agent->application) return SQLO_CALL_FAILED;
    (void)sqloxltcEx(&anchor->loadListLatch);
    int rc = 0;
    bool listed = false;
    for (SQLU_LOAD_LIST_ELEM* e = headOf(anchor); e && !listed; e = e->next) listed = e == element;
    if (!headOf(anchor)) {
        (void)sqluReportErrToDiag("Load list head null!", 0, 0, __LINE__, kModule);
        rc = SQLO_CALL_FAILED;
    } else if (!element || !listed) {
        (void)sqluReportErrToDiag("Attempted to remove a null!", 0, intptr_t(element), __LINE__, kModule);
        rc = SQLO_CALL_FAILED;
    } else if (element->appId != agent->application->handle && !(element->flags & SQLU_LLST_KEEP)) {
        // Owned by a load that took it over: it is not this agent's to remove.
        // A kept element's load has ended: any clean-up of the table may
        // remove it (a node knows the application by a handle of its own,
        // which a later request of the same application need not get).
        (void)sqluReportErrToDiag("I no longer own this load list element!", int32_t(element->poolId),
                                  intptr_t(element->tableId), __LINE__, kModule);
    } else {
        // A toucher may hold the element's latch: it goes once that is free.
        (void)sqloxltcEx(&element->latch);
        (void)sqloxultEx(&element->latch);
        unlink(anchor, element);
        freeNames(element);
        (void)sqlofmblkEx(element);
    }
    (void)sqloxultEx(&anchor->loadListLatch);
    return rc;
}

extern "C" uint32_t sqlullstCount(SQLU_LOAD_ANCHOR* anchor) {
    (void)sqloxltcEx(&anchor->loadListLatch);
    uint32_t n = 0;
    for (SQLU_LOAD_LIST_ELEM* e = headOf(anchor); e; e = e->next) ++n;
    (void)sqloxultEx(&anchor->loadListLatch);
    return n;
}

extern "C" int sqlullstClear(SQLU_LOAD_ANCHOR* anchor) {
    (void)sqloxltcEx(&anchor->loadListLatch);
    while (SQLU_LOAD_LIST_ELEM* e = headOf(anchor)) {
        headOf(anchor) = e->next;
        freeNames(e);
        (void)sqlofmblkEx(e);
    }
    (void)sqloxultEx(&anchor->loadListLatch);
    return 0;
}

// The database closes, its agents gone: no load of it is left to read or
// take over an element (a kept one of an ended partitioned sub-load
// among them), nor a job of the resource table.
extern "C" KVT_EXPORT void sqluDatabaseClose(sqle_dbcb* db) {
    if (!db) return;
    (void)sqlullstClear(db);
    sqlullstClearJobs(db);
}

extern "C" int sqlullstFindByName(SQLU_LOAD_ANCHOR* anchor, const SQLU_NAME_BLOCK* schema,
                                  const SQLU_NAME_BLOCK* table, SQLU_LOAD_LIST_ELEM** element) {
    (void)sqloxltcEx(&anchor->loadListLatch);
    *element = nullptr;
    for (SQLU_LOAD_LIST_ELEM* e = headOf(anchor); e && !*element; e = e->next)
        if (sameName(e->schema, schema) && sameName(e->table, table)) *element = e;
    return 0;
}
