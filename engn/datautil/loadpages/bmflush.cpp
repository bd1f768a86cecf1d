// The buffer manipulators' hand-over of written buffers: back to the
// free-buffer queue for the producers, or on to the load copy, and the
// write of a whole chain of RIDder page buffers.
#include <cstring>

#include "sqlulbm.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulbuf.C";

int queueFailed(sqlulBMCB* bm, const char* token, int32_t line) {
    sqluReportErrToDiag("Error: ", SQLU_SQLCODE_QUEUE, 0, line, kModule);
    const char* tokens[] = {token};
    const uint16_t lengths[] = {1};
    (void)sqlulumw(bm->cacb, SQLU_SQLCODE_QUEUE, 1, lengths, tokens, "SQLULBUF", &bm->ca, 1);
    return SQLU_SQLCODE_QUEUE;
}

struct FlagLatch {
    explicit FlagLatch(SQLU_TBUF* b) : latch(&b->writeFlagLatch) { (void)sqloxltcEx(latch); }
    ~FlagLatch() { (void)sqloxultEx(latch); }
    SQLO_LATCH* latch;
};

// A buffer to be copied goes to the copy, unless the copy no longer runs
// (return-all) or there is no copy queue: then it is an ordinary free buffer.
bool toCopy(const sqlulBMCB* bm, const SQLU_TBUF* b) { return b->writeToCopy && !bm->returnAll && bm->copyQ; }

uint32_t dataLengthOf(const SQLU_TBUF* b) {
    SQLU_OBJ_HEADER_FIELDS h;
    sqlulReadObjHeader(b->ptrBuffer, &h);
    return h.dataLength;
}

// Writes the buffers from `first` up to `end` (not included): one buffer by
// its own request; several, whose pages follow one another, by one request
// over their pages in place (a gathered write of the buffers' data areas).
int writeRun(sqlulBMCB* bm, SQLU_TBUF* first, SQLU_TBUF* end, uint32_t pageSize) {
    sqluSetCurrentBuf(bm, first);
    if (first->ptrNext == end) return sqluWriteBufToDB(bm);
    // Each buffer's header is checked as its own write would check it.
    SQLB_WRITE_PIECE pieces[SQLU_BM_GATHER_BYTES / 4096];
    uint32_t count = 0, pages = 0;
    for (SQLU_TBUF* x = first; x != end; x = x->ptrNext) {
        sqluSetCurrentBuf(bm, x);
        SQLB_DIRECT_IO_CB one{};
        if (int rc = sqluSetDirectWriteCB(bm, pageSize, &one)) return rc;
        if (count == sizeof pieces / sizeof pieces[0]) return SQLU_SQLCODE_INTERNAL;  // never: a run holds at most 1 MB
        pieces[count++] = {one.buffer, uint32_t(one.count * pageSize)};
        pages += one.count;
    }
    sqluSetCurrentBuf(bm, first);
    if (int rc = sqluSetDirectWriteCB(bm, pageSize, &bm->request)) return rc;
    bm->request.count = pages;
    const int rc = sqlbDirectWriteGather(&bm->request, pieces, count);
    if (rc == 0) return 0;
    const int32_t code = sqlulErrToSqlca(bm->cacb, &bm->ca, "sqluWriteBufToDB", rc);
    return bm->ca.sqlcode < 0 ? bm->ca.sqlcode : code;
}

}  // namespace

extern "C" int sqlulBMFlushBuffer(sqlulBMCB* bm) {
    SQLU_TBUF* b = bm->currentBuf;
    if (!b) return 0;
    bool copy = false;
    {
        FlagLatch hold(b);
        b->writeToDatabase = 0;
        copy = toCopy(bm, b);
        if (!copy) b->writeToCopy = 0;
    }
    // One place only: the copy's receivers or the producers, never both.
    SQLU_QUEUE_REC* target = copy ? bm->copyQ : bm->freeQ;
    if (sqlulPutBuff(bm->cacb, b, target, nullptr) != 0) {
        b->state = SQLU_TBUF_HELD;
        return queueFailed(bm, SQLU_QTOKEN_WRITE, __LINE__);
    }
    bm->currentBuf = nullptr;
    bm->header = nullptr;
    return 0;
}

extern "C" int sqluSetCBitsAndWriteBuf(sqlulBMCB* bm, SQLU_TBUF* chain) {
    if (!chain) return 0;
    SQLU_OBJ_HEADER_FIELDS first;
    sqlulReadObjHeader(chain->ptrBuffer, &first);
    // The data object's descriptor holds its pool's page size; the pool is
    // asked only without one (the query counts the pool's pages).
    uint32_t pageSize = bm->dataObj ? bm->dataObj->pageSize : 0;
    SQLB_POOL_INFO pool{};
    if (pageSize == 0 && sqlbQryPool(bm->globals, bm->dataObj ? bm->dataObj->poolId : first.poolId, &pool) == 0)
        pageSize = pool.pageSize;
    if (pageSize == 0) pageSize = 4096;
    sqluSetBufChkSums(bm, chain, pageSize);
    for (SQLU_TBUF* b = chain; b;) {
        // The run of buffers whose pool pages follow one another from b:
        // one write of their pages side by side, then each handed on.
        SQLU_TBUF* end = b->ptrNext;
        uint32_t bytes = dataLengthOf(b);
        for (SQLU_TBUF* last = b; end && sqluBufFollows(bm, last, end, pageSize, bytes); last = end, end = end->ptrNext)
            bytes += dataLengthOf(end);
        int rc = writeRun(bm, b, end, pageSize);
        for (SQLU_TBUF* x = b; x != end;) {
            SQLU_TBUF* next = x->ptrNext;  // the buffer may be reused once it is handed on
            x->ptrNext = nullptr;
            if (rc == 0) {
                sqluSetCurrentBuf(bm, x);
                rc = sqlulBMFlushBuffer(bm);
            }
            x = next;
        }
        if (rc != 0) {
            sqluReportErrToDiag("Error: ", rc, 0, __LINE__, kModule);
            return rc;
        }
        b = end;
    }
    return 0;
}
