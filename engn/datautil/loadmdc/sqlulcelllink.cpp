// A formatter's record list in an MDC load: each record linked through the
// formatter's cell directory next to the records of its cell, so that the
// placing thread meets every cell once per list (one resume of its extent
// per list, not one per row). The formatter's own last record stays the
// one it formatted last (the next slot is taken behind it); the list's
// order is the `next` chain and its logical tail the head's `listTail`.
// Without a directory (it could not be made) records are appended: the
// placing thread finds each row's cell anyway.
#include <new>

#include "sqluint.h"
#include "sqlulfrm.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlulcelldir.C";

struct FormatterCells {
    SQLU_CELL_DIR dir{};
    SQLU_MDC_DIMS dims{};
};

FormatterCells* cellsOf(sqlulFRMCB* frm) { return static_cast<FormatterCells*>(frm->cellDir); }

void append(sqlulFRMCB* frm, SQLU_RECLIST_REC* rec) {
    rec->next = nullptr;
    if (frm->listHead) frm->listHead->listTail->next = rec;
    else frm->listHead = rec;
    frm->listHead->listTail = rec;
}

}  // namespace

extern "C" void sqluMDCFormatterCells(sqlucacb* c, sqlulFRMCB* frm) {
    if (frm->cellDir || !c->mdcTable || !c->tableTCB || !c->tableTCB->dimensionCount) return;
    auto* cells = new (std::nothrow) FormatterCells;
    if (!cells) return;
    const SQLD_TCB* t = c->tableTCB;
    cells->dims.count = t->dimensionCount;
    cells->dims.columns = t->dimensionColumns;
    const SQLRXNLS* nls = frm->agent ? frm->agent->nls : nullptr;
    if (int rc = sqlulCellDirCreate(t, &cells->dims, SQLU_TBUF_DATA_SIZE, nls, &cells->dir)) {
        sqluReportErrToDiag("The cell directory in the formatter hasn't been allocated", rc, frm->number, __LINE__,
                            kModule);
        sqlulCellDirFree(&cells->dir);
        delete cells;
        return;
    }
    frm->cellDir = cells;
}

extern "C" void sqluMDCLinkRecord(sqlulFRMCB* frm, SQLU_RECLIST_REC* rec) {
    FormatterCells* cells = cellsOf(frm);
    frm->listTail = rec;
    // A rejected record keeps its place at the end of the list.
    if (rec->rejected || rec->length <= 4) return append(frm, rec);
    cells->dir.listHead = frm->listHead;
    if (int rc = sqlulCellDirInsert(rec, frm->agent, &cells->dir, &cells->dims, 0)) {
        // The list as it was, the record at its end; its cells start anew.
        sqluReportErrToDiag("The record is not linked to its cell", rc, frm->number, __LINE__, kModule);
        sqlulCellDirClear(cells->dir.buckets, cells->dir.bucketCount);
        append(frm, rec);
        return;
    }
    frm->listHead = cells->dir.listHead;
}

extern "C" void sqluMDCClearCells(sqlulFRMCB* frm) {
    if (FormatterCells* cells = cellsOf(frm)) {
        sqlulCellDirClear(cells->dir.buckets, cells->dir.bucketCount);
        cells->dir.listHead = cells->dir.lastLinked = nullptr;
    }
}

extern "C" void sqluMDCFreeCells(sqlulFRMCB* frm) {
    if (FormatterCells* cells = cellsOf(frm)) {
        sqlulCellDirFree(&cells->dir);
        delete cells;
        frm->cellDir = nullptr;
    }
}
