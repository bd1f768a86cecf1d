// Consistency points: the state of the data object is made durable so that
// a failed load restarts from here. Every page buffer sent before the point
// is written by the buffer manipulators, page 0 and the FSCR page are
// written straight, then the object's file is synced, and only then does
// the control file record the point: a crash after the record finds every
// page it names on disk.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlulbm.h"
#include "sqlulpage.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulpcr.C";
constexpr uint32_t kDph = SQLB_PAGE_HEADER_SIZE;
constexpr uint32_t kArea = kDph + SQLD_DATA_HEADER_SIZE;
constexpr uint32_t kTirPages = 4, kTirFirstFree = 8, kTirLength = SQLD_RECORD_HEADER_SIZE + 16;

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

void trace(const char* text) {
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, std::strlen(text), text);
}

// Page 0's table information record (slot 0), or null when it is not one.
uint8_t* tableInfo(uint8_t* page0, uint32_t pageSize) {
    if (get16(page0) != kDph || get16(page0 + kDph) < 1) return nullptr;
    const uint32_t at = get16(page0 + kArea);
    if (at == 0 || at + kTirLength > pageSize - kArea) return nullptr;
    uint8_t* r = page0 + kArea + at;
    return r[0] == SQLD_RECORD_CONTROL && get16(r + 2) == kTirLength ? r : nullptr;
}

// The table's page count and append hint as the point leaves them.
void noteTablePages(sqlucacb* c, SQLU_PAGE_STATE* ps, bool endOfData) {
    uint8_t* tir = tableInfo(ps->page0, ps->pageSize);
    if (tir == nullptr) return;
    const uint32_t pages = endOfData ? ps->nextPage : ps->boundaryPage;
    if (pages > get32(tir + kTirPages)) put32(tir + kTirPages, pages);
    if (!endOfData) return;
    const sqlulacb* acb = c->pLoadACB;
    const bool packed = acb->loadMode == 'R' && ps->pageFreeReserve == 0 && ps->totalFreePercent == 0;
    put32(tir + kTirFirstFree, packed ? uint32_t(SQLD_NO_FREE_PAGE) : 1u);
}

// A counter the formatters raise while the point is taken.
int64_t counter(const volatile int64_t& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }

// The progress record the point leaves in the control file (32-bit
// counters): rows read, skipped, committed (the input rows a restart reads
// past), loaded and rejected; the rest as the file held it.
void noteProgress(const sqlulacb* acb, int64_t committed, uint8_t* progress) {
    std::memcpy(progress, acb->ctlFileMgr->image() + 48, SQLU_LOAD_PROGRESS_SIZE);
    const int64_t counters[] = {counter(acb->stats.rowsRead), counter(acb->stats.rowsSkipped), committed,
                                counter(acb->stats.rowsLoaded), counter(acb->stats.rowsRejected)};
    for (size_t i = 0; i < sizeof counters / sizeof counters[0]; ++i)
        put32(progress + 4 * i, uint32_t(std::min<int64_t>(counters[i], UINT32_MAX)));
}

void raiseLsn(sqlucacb* c, uint8_t* page) {
    const uint8_t* lsn = c->pLoadACB->loadLSN;
    if (std::memcmp(page + 10, lsn, 6) < 0) std::memcpy(page + 10, lsn, 6);
}

int writeStraight(sqlucacb* c, SQLU_PAGE_STATE* ps, uint8_t* page) {
    raiseLsn(c, page);
    const int rc = sqluDirectWrite(ps->globals, &ps->dataObj, reinterpret_cast<SQLB_PAGE*>(page), 0, nullptr);
    if (rc != 0) sqluReportErrToDiag("sqluDirectWrite() failed.", rc, 0, __LINE__, kModule);
    return rc;
}

int cpMessage(sqlucacb* c, SQLU_PAGE_STATE* ps, int32_t code, const char* token) {
    const char* tokens[] = {token};
    const uint16_t lengths[] = {uint16_t(token ? std::strlen(token) : 0)};
    const int rc = sqlulumw(c, code, token ? 1 : 0, token ? lengths : nullptr, token ? tokens : nullptr, "SQLULCPT",
                            ps->ca, 1);
    if (rc < 0) sqluReportErrToDiag("sqlulumw() failed.", rc, 0, __LINE__, kModule);
    return rc;
}

// The body of the point; the caller resets the state on every path.
int takePoint(sqlucacb* c, SQLU_PAGE_STATE* ps, int32_t kind) {
    sqlulacb* acb = c->pLoadACB;
    const bool endOfData = kind != SQLU_CP_SAVECOUNT;
    // (d) At the end of the data the last page buffer goes with the others.
    if (endOfData && ps->currentBuf) {
        SQLU_TBUF* b = ps->currentBuf;
        ps->currentBuf = nullptr;
        SQLU_OBJ_HEADER_FIELDS h;
        sqlulReadObjHeader(b->ptrBuffer, &h);
        h.dataLength = ps->pageSize * uint32_t(ps->pageCount + 1);
        sqlulWriteObjHeader(b->ptrBuffer, &h);
        b->writeToDatabase = 1;
        b->bufClass = SQLU_TBUF_CLASS_PAGES;
        b->ptrNext = nullptr;
        if (ps->chainHead) ps->chainTail->ptrNext = b;
        else ps->chainHead = b;
        ps->chainTail = b;
    }
    KVT_KILLPOINT("loadcp.begin");
    // Whatever waits in the chain goes before the barrier: past it, every
    // page sent is written.
    if (int rc = sqluSendBMList(c, ps)) return rc;
    if (int rc = sqluFlushBMData(c, ps->bmQ)) {
        sqluReportErrToDiag("sqluFlushBMData failed", rc, 0, __LINE__, kModule);
        return rc;
    }
    KVT_KILLPOINT("loadcp.flushed");
    // The FSCR page's entry of the current page, then the FSCR page and page 0 straight.
    if (ps->currentPage) {
        if (uint8_t* e = sqlulFscrEntries(ps->fscrPage, ps->pageSize, ps->fscrPageNumber)) {
            const uint32_t slots = get16(ps->currentPage + kDph);
            const uint32_t free = slots >= SQLD_MAX_SLOTS ? 0 : get16(ps->currentPage + kDph + 2);
            e[2 * (ps->currentPageNumber % SQLU_FSCR_GROUP)] = uint8_t(free);
            e[2 * (ps->currentPageNumber % SQLU_FSCR_GROUP) + 1] = uint8_t(free >> 8);
        }
    }
    if (ps->fscrPage != ps->page0) {
        if (int rc = writeStraight(c, ps, ps->fscrPage)) return rc;
    }
    KVT_KILLPOINT("loadcp.fscr");
    noteTablePages(c, ps, endOfData);
    if (int rc = writeStraight(c, ps, ps->page0)) return rc;
    KVT_KILLPOINT("loadcp.page0");
    if (endOfData)
        if (int rc = sqlulCopyFinalPages(c, ps)) return rc;
    char rows[24];
    // The input rows behind the point: at the end every row read (a
    // restart's skipped ones among them); before, the rows placed or
    // rejected ahead of the boundary page's first row (the formatters have
    // read and rejected further), and a restart's rows of its first run.
    const int64_t before = acb->loadMode == ' ' && c->pOptions ? int64_t(c->pOptions->restartCount) : 0;
    const int64_t read = counter(acb->stats.rowsRead), rejected = counter(acb->stats.rowsRejected),
                  skipped = counter(acb->stats.rowsSkipped);
    const int64_t committed = endOfData ? std::max<int64_t>(read, counter(acb->stats.rowsLoaded) + rejected + skipped)
                                        : before + ps->linesAtBoundary + skipped;
    std::snprintf(rows, sizeof rows, "%" PRId64, committed);
    if (int rc = cpMessage(c, ps, SQLU_MSG_CP_ROWS, rows); rc < 0) return rc;
    // The buffered writes complete, then every file the manipulators wrote
    // since the last point is synced, page 0 and the FSCR page with them.
    if (int rc = sqluFlushBufferedIO(ps->agent, c->tableTCB, 1, nullptr,
                                     reinterpret_cast<const sqluBufferedIOFlags*>(acb->dioFlags));
        rc < 0) {
        sqluReportErrToDiag("sqluFlushBufferedIO", rc, 0, __LINE__, kModule);
        return rc;
    }
    if (int rc = sqlbFlushObject(&ps->dataObj, 0, ps->globals)) {
        sqluReportErrToDiag("sqlbFlushObject", rc, 0, __LINE__, kModule);
        return rc;
    }
    if (int rc = sqlulLongPoint(c)) return rc;
    KVT_KILLPOINT("loadcp.synced");
    const uint32_t boundary = endOfData ? ps->nextPage : ps->boundaryPage;
    if (acb->ctlFileMgr) {
        uint8_t progress[SQLU_LOAD_PROGRESS_SIZE];
        noteProgress(acb, committed, progress);
        if (int rc = acb->ctlFileMgr->writeConsistencyPoint(ps->page0, sqlulLongPage0ToSave(c, 0),
                                                             sqlulLongPage0ToSave(c, 1), boundary, uint32_t(kind),
                                                             progress, 1, 0))
            return rc;
        // The live copy a load query reads, and the phase lines write back.
        if (SQLU_LOAD_LIST_ELEM* e = acb->pListElt) {
            (void)sqloxltcEx(&e->latch);
            std::memcpy(e->progress, progress, sizeof e->progress);
            (void)sqloxultEx(&e->latch);
        }
    }
    ps->cpBoundaryPage = boundary;
    ++ps->consistencyPoints;
    KVT_KILLPOINT("loadcp.recorded");
    if (int rc = cpMessage(c, ps, SQLU_MSG_CP_DONE, nullptr); rc < 0) return rc;
    trace("DL CmtPt3");
    return 0;
}

}  // namespace

extern "C" int sqlulpcrPutBuf(sqlucacb* c, SQLU_PAGE_STATE* ps, int32_t kind, int32_t commit) {
    (void)commit;
    sqlulacb* acb = c->pLoadACB;
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, sizeof ps->boundaryPage, &ps->boundaryPage);
    trace("Starting LOAD consistency point");
    // A terminate with reason 2 that comes meanwhile finds state 1 and
    // turns it into 2: the point completes, then the load ends.
    (void)sqloxltcEx(&acb->cpLatch);
    acb->cpState = kind == SQLU_CP_END_DEFERRED ? 2 : 1;
    (void)sqloxultEx(&acb->cpLatch);
    int rc = takePoint(c, ps, kind);
    (void)sqloxltcEx(&acb->cpLatch);
    const int32_t state = acb->cpState;
    acb->cpState = 0;
    (void)sqloxultEx(&acb->cpLatch);
    if (rc == 0 && state == 2) rc = SQLU_RC_DEFERRED_TERMINATE;
    if (rc < 0 && rc != SQLU_RC_DEFERRED_TERMINATE && ps->ca && ps->ca->sqlcode >= 0)
        rc = sqlulErrToSqlca(c, ps->ca, "SQLULCPT", rc);
    return rc;
}
