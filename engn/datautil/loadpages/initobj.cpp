// Object initialisation: before the first row the load prepares the
// table's data object by its mode (REPLACE empties it, INSERT appends
// behind its last page, RESTART and TERMINATE resume or undo), fixes the
// start page and the FSCR page that covers it, takes a first consistency
// point and starts the first page.
#include <algorithm>
#include <cstring>

#include "kvtnumbers.h"
#include "sqld.h"
#include "sqldbmap.h"
#include "sqleagent.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlulfrm.h"
#include "sqlulpage.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulini.C";
constexpr const char* kProbe = "SQLULINI";
constexpr uint32_t kDph = SQLB_PAGE_HEADER_SIZE;
constexpr uint32_t kArea = kDph + SQLD_DATA_HEADER_SIZE;
constexpr uint32_t kTirLength = SQLD_RECORD_HEADER_SIZE + 16;
// The control file's state bits the mode decision reads.
constexpr int kBitTerminating = 3, kBitInserting = 9, kBitReplaced = 10, kBitStartSaved = 15;

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

int fail(sqlucacb* c, SQLU_PAGE_STATE* ps, const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    if (rc < 0 && ps->ca && ps->ca->sqlcode >= 0) return sqlulErrToSqlca(c, ps->ca, kProbe, rc);
    return rc;
}

uint8_t* tableInfo(uint8_t* page0, uint32_t pageSize) {
    if (get16(page0) != kDph || get16(page0 + kDph) < 3) return nullptr;
    const uint32_t at = get16(page0 + kArea);
    if (at == 0 || at + kTirLength > pageSize - kArea) return nullptr;
    uint8_t* r = page0 + kArea + at;
    return r[0] == SQLD_RECORD_CONTROL && get16(r + 2) == kTirLength ? r : nullptr;
}

void raiseLsn(const sqlucacb* c, uint8_t* page) {
    const uint8_t* lsn = c->pLoadACB->loadLSN;
    if (std::memcmp(page + 10, lsn, 6) < 0) std::memcpy(page + 10, lsn, 6);
}

int readPage(SQLU_PAGE_STATE* ps, uint8_t* page, uint32_t n) {
    return sqluDirectRead(ps->globals, &ps->dataObj, reinterpret_cast<SQLB_PAGE*>(page), n, 1, SQLB_ADDR_OBJECT, 0, 0);
}

// REPLACE: the object cut to page 0, page 0 saying so, every FSCR entry
// that of an empty page; an MDC table's block map is owed a start afresh
// (see sqlulStartBlockMapAfresh).
int replaceTable(sqlucacb* c, SQLU_PAGE_STATE* ps, uint8_t* tir) {
    if (int rc = sqlbPurgeObject(&ps->dataObj, SQLB_PURGE_DISCARD, ps->globals)) return fail(c, ps, "Cannot purge data obj.", rc);
    if (int rc = sqlbTruncateObject(&ps->dataObj, 1, ps->globals, SQLB_TRUNCATE_RELEASE))
        return fail(c, ps, "sqlulTruncateObj", rc);
    ps->blockMapAfresh = c->mdcTable ? 1 : 0;
    put32(tir + 4, 1);
    put32(tir + 8, uint32_t(SQLD_NO_FREE_PAGE));
    if (uint8_t* e = sqlulFscrEntries(ps->page0, ps->pageSize, 0))
        for (uint32_t i = 1; i < SQLU_FSCR_GROUP; ++i) put16(e + 2 * i, sqlulEmptyPageFree(ps->pageSize));
    const int rc = sqluDirectWrite(ps->globals, &ps->dataObj, reinterpret_cast<SQLB_PAGE*>(ps->page0), 0, nullptr);
    return rc ? fail(c, ps, "Cannot Flush Page0.", rc) : 0;
}

void takeOptions(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    const SQLD_TCB* tcb = c->tableTCB;
    ps->minRecordLength = int32_t(tcb->minRecordLength);
    if (const sqluFileTModOptions* m = c->fileTypeMods) {
        ps->pageFreeReserve = m->pageFreeSpace > 0 ? m->pageFreeSpace : 0;
        ps->totalFreePercent = m->totalFreeSpace > 0 ? m->totalFreeSpace : 0;
    }
    if (const SQLU_LOAD_OPTIONS* o = c->pOptions) {
        ps->saveCount = o->saveCount;
        ps->rowCountLimit = o->rowCountLimit;
    }
}

}  // namespace

extern "C" uint64_t sqlulLifeLsnOf(uint64_t p) { return p + 16 * (p / 4080) + 12; }

extern "C" void sqlulFillFSCR(SQLU_PAGE_STATE* ps, uint32_t startPage) {
    const uint32_t first = startPage % SQLU_FSCR_GROUP;
    uint8_t* e = sqlulFscrEntries(ps->fscrPage, ps->pageSize, ps->fscrPageNumber);
    if (first == 0 || e == nullptr) return;
    const uint32_t empty = get16(ps->fscrPage + 2) - SQLD_DATA_HEADER_SIZE;
    for (uint32_t i = first; i < SQLU_FSCR_GROUP; ++i) put16(e + 2 * i, empty);
}

extern "C" int sqlulStartBlockMapAfresh(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    if (!ps->blockMapAfresh) return 0;
    ps->blockMapAfresh = 0;
    SQLDB_WORK work{};
    int rc = sqldbInitWork(ps->agent, c->tableTCB, &work);
    if (rc == 0) rc = sqldbTruncate(&work, 1);
    return rc ? fail(c, ps, "Cannot initialise the block map.", rc) : 0;
}

extern "C" void sqlulFreePageState(SQLU_PAGE_STATE* ps) {
    // An MDC stage a failed load left behind.
    sqluMDCRidderFree(ps);
    if (ps->fscrPage && ps->fscrPage != ps->page0) kvtStorageFreePages(reinterpret_cast<SQLB_PAGE*>(ps->fscrPage));
    if (ps->page0) kvtStorageFreePages(reinterpret_cast<SQLB_PAGE*>(ps->page0));
    ps->fscrPage = ps->page0 = nullptr;
}

extern "C" int sqlulInitObjects(sqlucacb* c, SQLU_PAGE_STATE* ps, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    ps->ca = ca;
    ps->globals = c->pDbCB->globals;
    ps->dataObj = c->tableTCB->dataObject;
    if (int rc = sqlbSetupObjDesc(&ps->dataObj, ps->globals)) return fail(c, ps, "sqlbSetupObjDesc", rc);
    ps->pageSize = ps->dataObj.pageSize;
    ps->extentSize = ps->dataObj.extentSize ? ps->dataObj.extentSize : 32;
    ps->extentMode = ps->dataObj.poolType == SQLB_POOL_DMS;
    takeOptions(c, ps);
    SQLB_PAGE* block = nullptr;
    if (kvtStorageAllocPages(1, ps->pageSize, &block) != 0) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, kProbe, ca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    ps->page0 = reinterpret_cast<uint8_t*>(block);
    ps->fscrPage = ps->page0;
    // The direct writes must not meet a changed copy in the buffer pool.
    if (int rc = sqlbPurgeObject(&ps->dataObj, 0, ps->globals)) return fail(c, ps, "sqlbPurgeObject", rc);
    if (int rc = readPage(ps, ps->page0, 0)) return fail(c, ps, "Failed to read page 0 of DAT", rc);
    // A restart goes on from the last point the control file recorded: its
    // image of page 0, not the disk's, which a kill between the point's
    // page 0 write and its record leaves ahead of the rows it counts.
    if (acb->loadMode == ' ' && acb->ctlFileMgr && sqlulCtlBit(acb, kBitStartSaved))
        if (int rc = acb->ctlFileMgr->readDatPage0(ps->page0, ps->pageSize))
            return fail(c, ps, "Failed to read page 0 of DAT from the control file", rc);
    raiseLsn(c, ps->page0);
    uint8_t* tir = tableInfo(ps->page0, ps->pageSize);
    if (tir == nullptr) return fail(c, ps, "page 0 of DAT", SQLD_BAD_DATA_PAGE);
    const char mode = acb->loadMode;
    if (mode == 'T' && acb->ctlFileMgr == nullptr) acb->ctlBits |= uint64_t(1) << kBitTerminating;
    bool replace = false;
    switch (mode) {
    case 'R': replace = true; break;
    case 'T': replace = sqlulCtlBit(acb, kBitReplaced) != 0; break;
    case ' ': replace = sqlulCtlBit(acb, kBitReplaced) && !sqlulCtlBit(acb, kBitStartSaved); break;
    case 'I': break;
    default: {
        const char* token = "Unsupported load mode";
        (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, kProbe, ca, 1);
        return SQLU_SQLCODE_INTERNAL;
    }
    }
    if (replace) {
        if (int rc = replaceTable(c, ps, tir)) return rc;
    }
    const uint32_t start = replace ? 1 : std::max<uint32_t>(get32(tir + 4), 1);
    ps->startPage = ps->nextPage = start;
    acb->startPage = start;
    // A TERMINATE that keeps the table re-creates the data object behind
    // the start page: the pages a failed attempt placed there and the
    // extents it took ahead go back to the table space. (An MDC table's
    // blocks lie anywhere in the object; its TERMINATE is the MDC load's.)
    if (mode == 'T' && !replace && !c->mdcTable) {
        const int rc = ps->dataObj.poolType == SQLB_POOL_DMS ? sqlbDMSTruncateObject(&ps->dataObj, start, ps->globals)
                                                             : sqlbSMSTruncateObject(&ps->dataObj, start, ps->globals);
        if (rc) return fail(c, ps, "sqlulTruncateObj", rc);
    }
    ps->resumed = mode == ' ' && !replace && ps->extentMode && !c->mdcTable ? 1 : 0;
    // The FSCR page of the group the start page lies in.
    const uint32_t fscr = (start - 1) / SQLU_FSCR_GROUP * SQLU_FSCR_GROUP;
    ps->fscrPageNumber = fscr;
    if (fscr != 0) {
        if (kvtStorageAllocPages(1, ps->pageSize, &block) != 0) {
            (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, kProbe, ca, 1);
            return SQLU_SQLCODE_NO_MEMORY;
        }
        ps->fscrPage = reinterpret_cast<uint8_t*>(block);
        if (int rc = readPage(ps, ps->fscrPage, fscr)) return fail(c, ps, "FSCR page", rc);
        raiseLsn(c, ps->fscrPage);
    }
    if (mode == 'T' && !replace) sqlulFillFSCR(ps, start);
    if (int rc = sqlulInitLongObjects(c, replace ? 1 : 0, ca)) return rc;
    if (mode == 'T') return 0;
    // One consistency point with no buffer, then the first page.
    if (int rc = sqlulpcrPutBuf(c, ps, SQLU_CP_SAVECOUNT, 1)) return rc;
    if (int rc = sqluCreateAndInitPage(c, ps)) return rc;
    ps->rowsAtBoundary = ps->rowsAtLastCp = 0;
    // A RESTART that makes a copy writes its copy image anew, while the
    // pages its earlier attempt placed up to its last consistency point
    // are on disk only: the copy is owed the pages before the start page.
    // The placing thread scans them (the scan needs the agent's loop, which
    // runs only once the pipeline does), in the REBUILD's scan or at the
    // end of its data.
    ps->copyScanOwed = acb->copyRequested && mode == ' ' && !replace && sqlulCtlBit(acb, kBitStartSaved) &&
                       (sqlulCtlBit(acb, kBitInserting) || sqlulCtlBit(acb, kBitReplaced));
    return 0;
}
