// The buffer manipulators' hand-over of written buffers: back to the
// free-buffer queue for the producers, or on to the load copy, and the
// write of a whole chain of RIDder page buffers.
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
        SQLU_TBUF* next = b->ptrNext;  // the buffer may be reused once it is handed on
        b->ptrNext = nullptr;
        sqluSetCurrentBuf(bm, b);
        int rc = sqluWriteBufToDB(bm);
        if (rc == 0) rc = sqlulBMFlushBuffer(bm);
        if (rc != 0) {
            sqluReportErrToDiag("Error: ", rc, 0, __LINE__, kModule);
            return rc;
        }
        b = next;
    }
    return 0;
}
