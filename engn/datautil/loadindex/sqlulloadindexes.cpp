// The load agent's two calls into the index build: before the pipeline
// starts, the sort is set up and the placing thread hands each placed
// row's keys to it (not for DEFERRED, which builds nothing); after every
// EDU has ended, the build phase runs on the agent's thread, and the sort
// ends. The load places rows only on pages from its first page on (an MDC
// load in blocks of its own, or behind a cell's rows in its last block,
// whose block keys are one entry however often given), so the sort holds
// each new row's key once and REBUILD adds the rows before: the placing
// thread re-reads them through the table scanner at the end of its data,
// or (a build restarted without a pipeline) the build reads them through
// the data manager.
#include <vector>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulpage.h"
#include "sqluloadindex.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulinx.C";
// Pages as a build's "pages before the load" that put every row before it
// (row ids are the page shifted by 8).
constexpr uint32_t kEveryPage = 0xFFFFFFu;

bool hasIndexes(const sqlucacb* c) { return c->tableTCB && c->tableTCB->indexCount > 0; }

int32_t requested(const sqlucacb* c) { return c->pOptions ? c->pOptions->indexMode : SQLU_INDEX_AUTOSELECT; }

// The table's column values of the row being keyed, one area per load.
thread_local std::vector<sqlz_value> t_row;

int rowPlaced(sqlucacb* c, const uint8_t* record, uint32_t length, uint32_t rid) {
    t_row.resize(c->tableTCB->columnCount);
    return sqlulGenIndexKeys(c, t_row.data(), rid, record, length, 0);
}

void fillSortArea(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    const SQLD_TCB* t = c->tableTCB;
    acb->sortIndexSet = SQLU_SORT_INDEX_SET{int32_t(t->indexCount), t->indexDefs, nullptr, t};
    acb->sortIndexPageSize = t->indexDesc.objectId ? t->pageSize : 0;
}

int initSort(sqlucacb* c, sqle_agent_privatecb* agent) {
    squeduessentials e{};
    e.agent = agent;
    e.ca = c->pSqlca;
    fillSortArea(c);
    return sqlulSortInit(c, &e, nullptr);
}

// The build's mode: the one requested, AUTOSELECT's choice by the table's
// growth, and REBUILD wherever INCREMENTAL would add the sort's keys to
// trees that do not hold every other row's: a restarted build (its sort is
// empty) or trees marked invalid before the load (a failed or deferred
// build), where the keys already in a half-built tree would come back as
// duplicates of themselves and their rows be deleted.
int32_t buildMode(sqlucacb* c, sqle_agent_privatecb* agent, uint32_t start, uint32_t end, bool restart) {
    int32_t mode = requested(c);
    if (mode == SQLU_INDEX_AUTOSELECT && !restart) {
        const uint64_t s = c->tableTCB->pageSize;
        mode = sqlulAutoSelectIndexMode(c, agent, s * start / 4096, s * end / 4096);
    }
    if (mode != SQLU_INDEX_DEFERRED && (restart || c->pLoadACB->indexInvalidAtStart > 0) && mode != SQLU_INDEX_REBUILD) {
        (void)sqluLogLoadInfo(SQLU_COMPONENT, 0, 1, "Index bad, must rebuild.", nullptr, 0, SQLT_LEVEL_INFO);
        mode = SQLU_INDEX_REBUILD;
    }
    return mode;
}

// The placing thread's end of the data: the mode is chosen now, and a
// REBUILD re-reads the rows the table had through the table scanner while
// the pipeline still runs.
int dataComplete(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    sqlulacb* acb = c->pLoadACB;
    const int32_t mode = buildMode(c, ps->agent, ps->startPage, ps->nextPage, false);
    acb->endOfDataMode = mode;
    if (mode != SQLU_INDEX_REBUILD) return 0;
    return sqlulPrefetchIndexKeys(c, ps);
}

// The index object's invalid flag as it is now (-1 when it cannot be read).
int32_t invalidFlag(sqlucacb* c) {
    if (!c->pDbCB || !c->pDbCB->globals || !c->tableTCB->indexDesc.objectId) return -1;
    SQLB_OBJECT_DESC object = c->tableTCB->indexDesc;
    object.kind = SQLB_OBJ_INDEX;
    int invalid = 0;
    return kvtIndexIsInvalid(c->pDbCB->globals, &object, &invalid) == 0 ? invalid : -1;
}

}  // namespace

extern "C" int sqlulLoadIndexStart(struct sqlucacb* c, struct sqle_agent_privatecb* agent) {
    sqlulacb* acb = c->pLoadACB;
    acb->indexInvalidAtStart = -1;
    if (!hasIndexes(c) || acb->loadMode == 'T') return 0;
    // From the first placed row on, the indexes lack the load's keys: they
    // are marked invalid now, so that a load that fails before its build
    // completed leaves them to be rebuilt.
    acb->indexInvalidAtStart = invalidFlag(c);
    if (int rc = sqlulMarkIndexes(c, 1)) return rc;
    const int32_t mode = requested(c);
    if (mode == SQLU_INDEX_DEFERRED) return 0;
    if (int rc = initSort(c, agent)) return rc;
    acb->rowPlaced = rowPlaced;
    acb->dataComplete = dataComplete;
    return 0;
}

extern "C" int sqlulRestartsInBuild(const struct sqlucacb* c) {
    const SQLU_REQ_STATE* r = c->pReqState;
    return r && r->action == SQLU_ACTION_RESTART && r->restartPhase == 'B' && c->pLoadACB->loadMode == ' ';
}

extern "C" int sqlulLoadIndexes(struct sqlucacb* c, struct sqle_agent_privatecb* agent, int32_t build) {
    sqlulacb* acb = c->pLoadACB;
    if (!build) {
        // A load that failed before its build: the sort and its memory go,
        // the indexes stay marked invalid.
        acb->rowPlaced = nullptr;
        acb->dataComplete = nullptr;
        struct sqlca scratch {};
        if (acb->sortHandle) (void)sqlulSortTerm(c, &scratch);
        return 0;
    }
    // Only a load whose pipeline placed its rows has keys to build from;
    // without indexes the build only ends the load phase and says so.
    const bool restart = !acb->pageState && sqlulRestartsInBuild(c);
    if (acb->loadMode == 'T' || (!acb->pageState && !restart)) return 0;
    acb->rowPlaced = nullptr;
    acb->dataComplete = nullptr;
    // A restarted build's sort is empty: every row of the table is one "before the load".
    const uint32_t start = restart ? kEveryPage : acb->pageState->startPage;
    const uint32_t end = restart ? kEveryPage : acb->pageState->nextPage;
    squeduessentials e{};
    e.agent = agent;
    e.ca = c->pSqlca;
    if (!hasIndexes(c)) return sqlulIndexBuild(c, &e, start, end);
    const int32_t mode = acb->endOfDataMode ? acb->endOfDataMode : buildMode(c, agent, start, end, restart);
    if (mode != SQLU_INDEX_DEFERRED && !acb->sortHandle)
        if (int rc = initSort(c, agent)) return rc;
    SQLU_LOAD_OPTIONS* o = c->pOptions;
    const int32_t saved = o ? o->indexMode : 0;
    if (o) o->indexMode = mode;
    int rc = sqlulIndexBuild(c, &e, start, end);
    if (o) o->indexMode = saved;
    const int term = sqlulSortTerm(c, c->pSqlca);
    if (rc == 0) rc = term;
    if (rc) (void)sqluReportErrToDiag("index build", rc, mode, __LINE__, kModule);
    return rc;
}
