// The consistency point's side of the buffer manipulators: the balancing
// of their chain counts and the barrier that every one of them reaches
// after writing all it was sent before.
#include "sqlosync.h"
#include "sqlulbm.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulbuf.C";

int queueFailed(sqlucacb* c, const char* token, int32_t line) {
    sqluReportErrToDiag("sqlowque() failed.", 0, 0, line, kModule);
    const char* tokens[] = {token};
    const uint16_t lengths[] = {1};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, lengths, tokens, "SQLULCPT", c->pSqlca, 1);
    return SQLU_SQLCODE_QUEUE;
}

// At the buffers' priority: a control message would overtake the chains
// still queued, and the barrier would be reached before they are written.
int sendAtBufferPriority(SQLU_QUEUE_REC* q, uint32_t kind) {
    SQLU_TBUF_ADDR_MSG m{};
    sqlulMsgHeader(&m.head, sizeof m, kind, kvtEduCurrentId());
    return sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_BUFFER);
}

}  // namespace

extern "C" int sqluBalanceBMLists(sqlucacb* c, SQLU_QUEUE_REC* bmQ) {
    sqlulacb* acb = c->pLoadACB;
    const int32_t n = c->queueTable->numBMs;
    const int32_t m = acb->bmListsSinceBalance;
    acb->bmListsSinceBalance = 0;
    if (n <= 1) return 0;
    const int32_t rest = n == 2 ? (m & 1) : m % n;
    if (rest == 0) return 0;
    sqluReportErrToDiag("Num lists & waiters 2BMs currently is: ", m, n - rest, __LINE__, kModule);
    for (int32_t i = 0; i < n - rest; ++i)
        if (sendAtBufferPriority(bmQ, sqluKind::SQLU_BUFADDR_MSG) != 0) return queueFailed(c, "9", __LINE__);
    return 0;
}

extern "C" int sqluFlushBMData(sqlucacb* c, SQLU_QUEUE_REC* bmQ) {
    if (int rc = sqluBalanceBMLists(c, bmQ)) {
        sqluReportErrToDiag("sqluFlushBMData() failed", rc, 0, __LINE__, kModule);
        return rc;
    }
    for (int32_t i = 0; i < c->queueTable->numBMs; ++i)
        if (sendAtBufferPriority(bmQ, sqluKind::SQLU_FLUSH_BMS_MSG) != 0)
            return queueFailed(c, SQLU_QTOKEN_WRITE, __LINE__);
    SQLO_SYNC_OBJ** cp = sqlulSyncSet(c->pLoadACB, SQLU_SYNC_CP);
    if (cp && *cp && sqloSyncUp(*cp) != 0) {
        sqluReportErrToDiag("Sync up failed during consistency point.", 0, 0, __LINE__, kModule);
        return SQLU_SQLCODE_SYSTEM_ERROR;
    }
    return 0;
}
