// The page stage of a load that runs the real placement and buffer
// manipulators: the column flags of the table's columns for the
// formatters, and the page state of the table's data object (object
// initialisation: the load's mode, page 0, the first consistency point and
// the first page), made before any formatter starts and freed at the end.
#include "sqlulpage.h"
#include "sqluvld.h"

namespace {

// The page state's pages and MDC stage, the column flags it made and its block.
void freeStage(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    sqlulFreePageState(ps);
    if (ps->ownColumnFlags) {
        if (c->columnFlags == ps->ownColumnFlags) c->columnFlags = nullptr;
        (void)sqlofmblkEx(ps->ownColumnFlags);
    }
    (void)sqlofmblkEx(ps);
}

}  // namespace

extern "C" int sqlulStartPageStage(sqlucacb* c, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    const SQLD_TCB* t = c->tableTCB;
    if (!t || !c->pDbCB) return SQLU_SQLCODE_INTERNAL;
    void* block = nullptr;
    if (sqlogmblk(acb->memPool, sizeof(SQLU_PAGE_STATE), SQLO_MEM_CLEAR, &block) != 0) return SQLU_SQLCODE_NO_MEMORY;
    auto* ps = static_cast<SQLU_PAGE_STATE*>(block);
    block = nullptr;
    if (!c->columnFlags && t->columnCount) {
        if (sqlogmblk(acb->memPool, sizeof(sqluColumnFlags) * t->columnCount, SQLO_MEM_CLEAR, &block) != 0) {
            (void)sqlofmblkEx(ps);
            return SQLU_SQLCODE_NO_MEMORY;
        }
        auto* flags = static_cast<sqluColumnFlags*>(block);
        for (uint32_t i = 0; i < t->columnCount; ++i)
            flags[i] = {(t->columns[i].flags & SQLD_COLUMN_NULLABLE) ? uint32_t(SQLU_COLUMN_NULLABLE) : 0u, 1208u, 1200u};
        c->columnFlags = flags;
        ps->ownColumnFlags = flags;
    }
    ps->freeQ = c->queueTable->freeQ;
    ps->bmQ = c->queueTable->bmQ;
    ps->agent = c->pAgentCB;
    if (int rc = sqlulInitObjects(c, ps, ca)) {
        freeStage(c, ps);
        return rc;
    }
    acb->pageState = ps;
    return 0;
}

extern "C" void sqlulEndPageStage(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    if (acb) sqlulEndLongObjects(c);
    if (!acb || !acb->pageState) return;
    freeStage(c, acb->pageState);
    acb->pageState = nullptr;
}
