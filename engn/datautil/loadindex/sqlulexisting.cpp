// The rows a table held before the load, re-read for a REBUILD by the
// placing thread (the RIDder, or the one formatter) once its data is
// complete: it asks the agent for a table scan, and the table scanner's
// buffers of pages come back on the RIDder's second input queue; every
// row's keys of every index join the sort beside the load's own. The
// load places rows only on pages from its first page on, which the scan
// never reaches, so each row is keyed once (an MDC load's own blocks are
// passed over by their block-map bits; see BlockStates). The same scan
// gives a RESTART with a copy the pages before its first page, which its
// copy image, written anew, lacks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqldbmap.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlulbm.h"
#include "sqlulcb.h"
#include "sqlulmsgs.h"
#include "sqlulpage.h"
#include "sqlulpipe.h"
#include "sqluloadindex.h"
#include "sqlultbuf.h"
#include "sqluunload.h"

namespace {

constexpr const char* kModule = "sqlulinx.C";
constexpr uint8_t kRecordTypeFlag = 0x10;  // a flag bit of a record's type byte
constexpr uint32_t kSlotBits = 8;          // row id = page << 8 | slot
static_assert(SQLU_OBJECT_HEADER_SIZE == SQLU_TBUF_OBJ_HEADER, "a scanned buffer's pages lie where a page buffer's do");

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

bool opened(int rc) { return rc == 0 || rc == SQLO_QUEUE_OPEN; }

// -2044 with its token "2" (a read) or "3" (a send), in the placing thread's sqlca.
int queueFailure(sqlucacb* c, SQLU_PAGE_STATE* ps, const char* token, int rc) {
    (void)sqluReportErrToDiag("existing-page scan", rc, 0, __LINE__, kModule);
    struct sqlca* ca = ps->ca ? ps->ca : c->pSqlca;
    const char* t[1] = {token};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, "SQLULINI", ca, 1);
    return SQLU_SQLCODE_QUEUE;
}

// An engine reason code into the placing thread's sqlca (one that holds an
// error keeps it): the sqlca's code.
int engineFailure(sqlucacb* c, SQLU_PAGE_STATE* ps, const char* what, int rc) {
    (void)sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    struct sqlca* ca = ps->ca ? ps->ca : c->pSqlca;
    if (ca->sqlcode >= 0) (void)sqlulErrToSqlca(c, ca, "SQLULINX", rc);
    return ca->sqlcode < 0 ? ca->sqlcode : SQLU_SQLCODE_INTERNAL;
}

// The queue records this thread opens for the scan: the agent's queue and
// the RIDder's second input queue, by name.
struct ScanQueues {
    SQLU_QUEUE_REC agent{}, scan{};
    bool agentOpen = false, scanOpen = false;
    ~ScanQueues() {
        if (agentOpen) (void)sqlocque(&agent.desc);
        if (scanOpen) (void)sqlocque(&scan.desc);
    }
};

int openQueue(SQLU_QUEUE_REC* rec, const SQLU_QUEUE_REC* from, uint32_t mode, bool* open) {
    if (from == nullptr) return SQLO_QUEUE_NOT_FOUND;
    std::memcpy(rec->name, from->name, sizeof rec->name);
    rec->type = from->type;
    const int rc = sqloOpenQue(0, &rec->desc, rec->name, mode);
    *open = opened(rc);
    return *open ? 0 : rc;
}

// Hands a scanned buffer to the load copy as a page buffer of the data
// object (the copy writer gives it back to the free-buffer queue): true
// when it went (`*rc` the hand-over's result), false when it holds no page
// worth copying and goes back to the free-buffer queue. The pages are the
// ones asked for, from the first one ever written (a DMS extent may begin
// with pages never written, which name no pool page of their own).
bool toCopy(sqlucacb* c, SQLU_PAGE_STATE* ps, SQLU_TBUF* b, uint32_t first, uint32_t count, uint32_t lastPage, int* rc) {
    if (first > lastPage) return false;
    if (count > lastPage - first + 1) count = lastPage - first + 1;
    uint8_t* pages = b->ptrBuffer + SQLU_OBJECT_HEADER_SIZE;
    uint32_t skip = 0;
    while (skip < count && std::all_of(pages + size_t(skip) * ps->pageSize, pages + size_t(skip + 1) * ps->pageSize,
                                       [](uint8_t x) { return x == 0; }))
        ++skip;
    if (skip == count) return false;
    if (skip) std::memmove(pages, pages + size_t(skip) * ps->pageSize, size_t(count - skip) * ps->pageSize);
    count -= skip;
    // The load's own object header in place of the scanner's.
    std::memset(b->ptrBuffer, 0, SQLU_OBJECT_HEADER_SIZE);
    SQLU_OBJ_HEADER_FIELDS h{};
    h.dataOffset = SQLU_TBUF_OBJ_HEADER;
    h.dataLength = count * ps->pageSize;
    h.poolId = ps->dataObj.poolId;
    h.objectId = ps->dataObj.objectId;
    sqlulWriteObjHeader(b->ptrBuffer, &h);
    b->ptrNext = nullptr;
    b->writeToDatabase = 0;
    *rc = sqlulShipPageBuf(c, ps, &ps->dataObj, b, 1, 0);
    return true;
}

// An MDC table's blocks as the scan meets them: the block of the page in
// hand and whether its pages are keyed. A block is keyed when a cell
// holds it (0x80); an INSERT's own blocks (0x10 besides, which its end
// clears) are keyed already as it placed their rows. A RESTART keys them
// as well: the blocks its killed attempt took carry the bit too, and their
// rows were keyed by a sort that is gone; a block key given twice is one
// entry. A table whose blocks in use all carry 0xF0 has no bit left that
// tells a load's block.
struct BlockStates {
    SQLD_TCB* table = nullptr;
    SQLDB_WORK work{};
    bool ready = false, skipOwn = false;
    uint32_t block = UINT32_MAX;
    bool keyed = false;
    int keyedPage(uint32_t page, bool* out) {
        const uint32_t b = page / table->extentSize;
        if (b != block) {
            uint8_t bits = 0;
            const int rc = sqldbBlockBits(&work, b, &bits);
            if (rc != 0 && rc != int(SQLD_RECORD_NOT_FOUND)) return rc;
            block = b;
            keyed = rc == 0 && (bits & 0x80) && !(skipOwn && (bits & 0x10));
        }
        *out = keyed;
        return 0;
    }
};

// The rows keyed by this thread's scan.
thread_local uint64_t t_rowsKeyed = 0;

}  // namespace

void (*sqlulExistingScanHook)(struct sqlucacb* cacb, int32_t stage, uint32_t pages, uint64_t rows) = nullptr;

extern "C" int sqlulAddPageKeys(struct sqlucacb* c, struct SQLU_PAGE_STATE* ps, const uint8_t* page,
                                uint32_t pageNumber) {
    if (c->pLoadACB->loadMode == 'A') return 0;
    SQLD_TCB* t = c->tableTCB;
    thread_local std::vector<sqlz_value> row;
    thread_local std::vector<uint8_t> moved;
    row.resize(t->columnCount);
    uint32_t position = 0;
    const uint8_t* record = nullptr;
    while (sqluNextRecOnPage(page, ps->pageSize, SQLU_NEXTREC_PLAIN_ONLY, &position, &record, nullptr) == 0) {
        const uint32_t rid = pageNumber << kSlotBits | position;
        ++position;
        const uint32_t length = get16(record + 2);
        int rc = 0;
        if (uint8_t(record[0] & ~kRecordTypeFlag) == SQLD_RECORD_POINTER) {
            // A row that moved: its bytes are at the pointer's target, read
            // through the data manager from the row's home.
            moved.resize(ps->pageSize);
            uint32_t got = 0;
            rc = sqldFetchDirect(ps->agent, t, rid, moved.data(), uint32_t(moved.size()), &got);
            if (rc == int(SQLD_RECORD_NOT_FOUND)) continue;  // a move a crash cut short: no row there
            if (rc != 0) return engineFailure(c, ps, "sqldFetchDirect", rc);
            rc = sqlulGenIndexKeys(c, row.data(), rid, moved.data(), got, 0);
        } else {
            rc = sqlulGenIndexKeys(c, row.data(), rid, record + SQLD_RECORD_HEADER_SIZE,
                                   length - SQLD_RECORD_HEADER_SIZE, 0);
        }
        if (rc != 0) return rc;
        ++t_rowsKeyed;
    }
    return 0;
}

extern "C" int sqlulScanExistingPages(struct sqlucacb* c, struct SQLU_PAGE_STATE* ps, int32_t option,
                                      uint32_t lastPage) {
    if (lastPage == 0) return 0;
    if (sqlulExistingScanHook) sqlulExistingScanHook(c, 0, lastPage, uint64_t(option));
    t_rowsKeyed = 0;
    squeduinfo* t = c->queueTable;
    ScanQueues q;
    if (int rc = openQueue(&q.agent, t->pAgentEDU ? t->pAgentEDU->queue : nullptr, SQLO_QUE_OPEN_WRITE, &q.agentOpen))
        return queueFailure(c, ps, "3", rc);
    if (int rc = openQueue(&q.scan, t->ridScanQ, SQLO_QUE_OPEN_READ, &q.scanOpen)) return queueFailure(c, ps, "2", rc);
    // The request: 0, the last page, the option.
    struct {
        SQLU_MSG_HEAD head;
        int32_t words[3];
    } m{};
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_START_TABLE_SCAN_MSG, kvtEduCurrentId());
    m.words[1] = int32_t(lastPage);
    m.words[2] = option;
    if (int rc = sqlowque(&q.agent.desc, &m, SQLU_MSG_PRIORITY_CONTROL)) {
        sqlulDumpLoadBlocks(c, sizeof *c);
        return queueFailure(c, ps, "3", rc);
    }
    struct sqlca* ca = ps->ca ? ps->ca : c->pSqlca;
    const SQLD_TCB* tcb = c->tableTCB;
    // Object initialisation's scan (option 0) runs for the copy; it keys
    // the rows only as a REBUILD's scan: an INCREMENTAL build would offer
    // the trees keys they hold.
    const bool keys = tcb && tcb->indexCount > 0 && !(c->pOptions && c->pOptions->indexMode == SQLU_INDEX_DEFERRED) &&
                      (option != 0 || c->pLoadACB->endOfDataMode == SQLU_INDEX_REBUILD);
    uint32_t pages = 0;
    int result = 0;
    BlockStates blocks;
    if (c->mdcTable && keys && tcb->extentSize) {
        blocks.table = c->tableTCB;
        blocks.skipOwn = c->pLoadACB->loadMode == 'I' && !(tcb->flags2 & SQLD_TCB2_MDC_ALL_BITS);
        if (int rc = sqldbInitWork(ps->agent, blocks.table, &blocks.work)) result = engineFailure(c, ps, "sqldbInitWork", rc);
        blocks.ready = result == 0;
    }
    const bool copyOnRestart = c->pLoadACB->copyRequested && c->pLoadACB->loadMode == ' ' && ps->copyQ != nullptr;
    for (;;) {
        SQLU_TBUF* b = nullptr;
        int rc = sqlulGetBuff(c, &b, &q.scan, ca);
        if (rc == SQLU_GET_END_OF_DATA) break;
        if (rc == SQLU_RC_STOPPED || rc == SQLU_RC_ABORTED || rc == SQLU_RC_DEFERRED_TERMINATE) return result ? result : rc;
        if (rc != 0 || b == nullptr) return result ? result : queueFailure(c, ps, "2", rc);
        // The buffer: the scanner's 512-byte object header, then its run.
        const uint8_t* header = b->ptrBuffer;
        const uint32_t used = uint32_t(b->usedSize);
        const uint8_t kind = header[30];
        const uint32_t first = get32(header + SQLU_OBJECT_HEADER_START_AT);
        const uint32_t count = used > SQLU_OBJECT_HEADER_SIZE ? (used - SQLU_OBJECT_HEADER_SIZE) / ps->pageSize : 0;
        if (std::memcmp(header, SQLU_OBJECT_HEADER_EYE, sizeof SQLU_OBJECT_HEADER_EYE - 1) != 0 ||
            (kind != 0 && kind != SQLU_OBJECT_KIND_DATA_DMS) || uint32_t(b->bufferSize) < used) {
            sqlulDumpTbufHeader(b);
            rc = queueFailure(c, ps, "2", 0);
        }
        for (uint32_t i = 0; rc == 0 && result == 0 && keys && i < count; ++i) {
            const uint8_t* page = header + SQLU_OBJECT_HEADER_SIZE + size_t(i) * ps->pageSize;
            // Pages past the table's last are not the table's: the scan stops at the last page asked for.
            if (first + i > lastPage) break;
            if (blocks.ready) {
                bool keyed = false;
                if (int bad = blocks.keyedPage(first + i, &keyed)) {
                    rc = engineFailure(c, ps, "sqldbBlockBits", bad);
                    break;
                }
                if (!keyed) continue;
            }
            if (int bad = sqlbcres(reinterpret_cast<const SQLB_PAGE*>(page), &ps->dataObj, 0, ps->globals))
                rc = engineFailure(c, ps, "sqlbcres", bad);
            else
                rc = sqlulAddPageKeys(c, ps, page, first + i);
            ++pages;
        }
        // A RESTART that makes a copy hands the pages on to the copy: the
        // copy image of a restarted load is written anew, and the pages
        // the earlier attempt placed are on disk only. Otherwise the
        // buffer goes back empty to the free-buffer queue.
        if (rc == 0 && copyOnRestart && toCopy(c, ps, b, first, count, lastPage, &rc)) {
            if (rc != 0 && result == 0) result = rc;
            continue;
        }
        b->usedSize = 0;
        if (ps->freeQ && sqlulPutBuff(c, b, ps->freeQ, nullptr) != 0 && rc == 0) rc = queueFailure(c, ps, "3", 0);
        if (rc != 0 && result == 0) result = rc;
        // After a failure the rest of the scan is drained, so that every buffer comes back.
    }
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, sizeof pages, &pages);
    if (sqlulExistingScanHook) sqlulExistingScanHook(c, 1, pages, t_rowsKeyed);
    return result;
}

namespace {

// The scan reads pages 1 to the last existing page; page 0 holds no rows,
// nor does the rest of an MDC table's first block.
bool pagesBefore(const sqlucacb* c, const SQLU_PAGE_STATE* ps) {
    const uint32_t least = c->mdcTable && c->tableTCB->extentSize ? c->tableTCB->extentSize : 1;
    return ps->startPage > least;
}

}  // namespace

extern "C" int sqlulPrefetchIndexKeys(struct sqlucacb* c, struct SQLU_PAGE_STATE* ps) {
    sqlulacb* acb = c->pLoadACB;
    if (acb->existingKeysSorted) return 0;
    // The scan a RESTART owes its copy is this one, keys and copy in one
    // pass, with object initialisation's option.
    if (pagesBefore(c, ps))
        if (int rc = sqlulScanExistingPages(c, ps, ps->copyScanOwed ? 0 : 1, ps->startPage - 1)) {
            (void)sqluReportErrToDiag("Error calling prefetching index keys.", rc, 0, __LINE__, kModule);
            return rc;
        }
    ps->copyScanOwed = 0;
    acb->existingKeysSorted = 1;
    return 0;
}

extern "C" int sqlulScanOwedCopyPages(struct sqlucacb* c, struct SQLU_PAGE_STATE* ps) {
    if (!ps->copyScanOwed) return 0;
    ps->copyScanOwed = 0;
    if (!pagesBefore(c, ps)) return 0;
    const int rc = sqlulScanExistingPages(c, ps, 0, ps->startPage - 1);
    if (rc) (void)sqluReportErrToDiag("Error scanning the pages before the restart for its copy.", rc, 0, __LINE__, kModule);
    return rc;
}
