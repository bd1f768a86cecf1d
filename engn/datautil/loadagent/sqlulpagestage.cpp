// The page stage of a load that runs the real placement and buffer
// manipulators: the column flags of the table's columns for the
// formatters (and for an IXF input, whose reader converts from the file's
// code pages, the database's code pages), and the page state of the table's data object (object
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
    if (ps->ownCodePages) {
        if (c->codePages == ps->ownCodePages) c->codePages = nullptr;
        (void)sqlofmblkEx(ps->ownCodePages);
    }
    (void)sqlofmblkEx(ps);
}

// The database's code pages for an IXF input: its data are Unicode (1208,
// graphic 1200), the code pages the column flags give every column.
int ixfCodePages(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    if (c->codePages || !c->pOptions || c->pOptions->fileType != '3') return 0;
    void* block = nullptr;
    if (sqlogmblk(c->pLoadACB->memPool, sizeof(sqluCodePageBlock), SQLO_MEM_CLEAR, &block) != 0)
        return SQLU_SQLCODE_NO_MEMORY;
    auto* cp = static_cast<sqluCodePageBlock*>(block);
    cp->inputCodePage = cp->databaseCodePage = cp->databaseSingleByte = 1208;
    cp->databaseDoubleByte = 1200;
    c->codePages = cp;
    ps->ownCodePages = cp;
    return 0;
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
    if (ixfCodePages(c, ps) != 0) {
        freeStage(c, ps);
        return SQLU_SQLCODE_NO_MEMORY;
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
