// The load's table-scan EDU "kvtltsc": the table scanner of the unload run
// over the load's own transfer buffers. It takes empty page buffers from
// the free-buffer queue, fills each with a run of the data object's pages
// behind the object header, and hands it to the RIDder's second input
// queue; at the end it tells the agent (SQLU_EDU_END_MSG with its result,
// or its error), whose answer ends the RIDder's scan with an end of data.
#include <cstring>

#include "kvtnumbers.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulfrm.h"
#include "sqlultbuf.h"
#include "sqluunload.h"

namespace {

constexpr const char* kProbe = "SQLUUTSC";
constexpr const char* kModule = "sqlultsc.C";

bool opened(int rc) { return rc == 0 || rc == SQLO_QUEUE_OPEN; }

// The queues of the scan, each a load queue record of its own opened by name.
struct ScanQueues {
    sqlucacb* common = nullptr;
    SQLU_QUEUE_REC agent{}, output{}, free{};
    bool open[3] = {};
};

bool openOne(SQLU_QUEUE_REC* rec, const char* name, uint32_t mode, bool* open) {
    if (name == nullptr) return false;
    std::strncpy(rec->name, name, sizeof rec->name - 1);
    *open = opened(sqloOpenQue(0, &rec->desc, rec->name, mode));
    return *open;
}

// The load's buffers for the scanner: an empty page buffer from the
// free-buffer queue (its data area holds the object header, then the
// pages on a 4 KB boundary), and a filled or unused one handed on.
int takeLoadBuffer(void* context, SQLO_QUE_DESC*, SQLU_UNLOAD_STATUS* s, SQLU_SCAN_BUFFER* b) {
    auto* q = static_cast<ScanQueues*>(context);
    SQLU_TBUF* buf = nullptr;
    struct sqlca ca;
    sqloinca(&ca);
    const int rc = sqlulGetBuff(q->common, &buf, &q->free, &ca);
    if (rc == 0 && buf != nullptr) {
        *b = SQLU_SCAN_BUFFER{buf, buf->ptrBuffer, uint32_t(buf->bufferSize > 0 ? buf->bufferSize : 0)};
        return 0;
    }
    // A terminate stays in the free-buffer queue for the load's other readers.
    if (rc == SQLU_RC_STOPPED || rc == SQLU_RC_ABORTED) return SQLU_UNLOAD_TERMINATED;
    if (rc == SQLU_GET_END_OF_BUFFERS || rc == SQLU_GET_END_OF_DATA) return SQLU_UNLOAD_END_OF_DATA;
    sqluUnloadRecord(s, SQLU_SQLCODE_QUEUE, "2");
    return SQLU_SQLCODE_QUEUE;
}

int handOnLoadBuffer(void* context, SQLO_QUE_DESC* queue, SQLU_UNLOAD_STATUS* s, SQLU_SCAN_BUFFER* b, uint32_t used) {
    auto* q = static_cast<ScanQueues*>(context);
    auto* buf = static_cast<SQLU_TBUF*>(b->handle);
    buf->usedSize = int32_t(used);
    SQLU_QUEUE_REC* to = queue == &q->free.desc ? &q->free : &q->output;
    if (sqlulPutBuff(q->common, buf, to, nullptr) == 0) return 0;
    sqluUnloadRecord(s, SQLU_SQLCODE_QUEUE, "3");
    return SQLU_SQLCODE_QUEUE;
}

}  // namespace

extern "C" void sqlulTSCMain(void* block, uint32_t size) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const auto* p = static_cast<const SQLU_EDU_PARMS*>(block);
    auto* parms = static_cast<SQLU_TSC_PARMS*>(p->context);
    if (parms == nullptr || parms->common == nullptr || parms->object == nullptr) return;
    const int attach = sqlocshr2(p->memSet, 0);
    if (attach != 0 && attach != SQLO_ALREADY_ATTACHED) {
        (void)sqluReportErrToDiag("sqlocshr2", attach, 0, __LINE__, kModule);
        return;
    }
    ScanQueues q;
    q.common = parms->common;
    SQLU_UNLOAD_STATUS status;
    sqluUnloadStatusInit(&status, kProbe, uint32_t(parms->senderKind), kvtEduCurrentId(), &q.agent.desc);
    const bool agentOpen = openOne(&q.agent, parms->agentQName, SQLO_QUE_OPEN_WRITE, &q.open[0]);
    const bool ready = agentOpen && openOne(&q.output, parms->outputQName, SQLO_QUE_OPEN_WRITE, &q.open[1]) &&
                       openOne(&q.free, parms->freeQName, SQLO_QUE_OPEN_READ_WRITE, &q.open[2]);
    if (!agentOpen) status.agentQueue = nullptr;
    if (!ready) sqluUnloadRecord(&status, SQLU_SQLCODE_QUEUE, "5");
    const SQLU_SCAN_BUFFERS buffers{&q, takeLoadBuffer, handOnLoadBuffer};
    SQLU_SCAN_REQUEST r{};
    r.object = *parms->object;
    r.parent = parms->appContext;
    r.emptyQueueName = parms->freeQName;
    r.fullQueueName = parms->outputQName;
    r.agentQueueName = parms->agentQName;
    r.bufferSize = uint32_t(parms->bufferSize > 0 ? parms->bufferSize : 0);
    r.lastPage = parms->scanLimit;
    r.scannerId = uint32_t(parms->senderKind);
    r.buffers = &buffers;
    const int rc = ready ? sqluutsc(&status, &r, &q.free.desc, &q.output.desc) : status.ca.sqlcode;
    if (parms->status) {
        parms->status[0] = rc;
        parms->status[1] = status.ca.sqlcode;
    }
    if (rc != 0 && rc != SQLU_UNLOAD_TERMINATED)
        (void)sqluReportErrToDiag("Termination of the table scanner failed", rc, status.ca.sqlcode, __LINE__, kModule);
    if (agentOpen) {
        if (status.ca.sqlcode < 0) (void)sqluUnloadSendError(&status, status.ca.sqlcode);
        else (void)sqluUnloadSendStatus(&status, rc);
    }
    for (int i = 0; i < 3; ++i) {
        SQLU_QUEUE_REC* rec = i == 0 ? &q.agent : i == 1 ? &q.output : &q.free;
        if (q.open[i]) (void)sqlocque(&rec->desc);
    }
    if (attach == 0) (void)sqlodshr(p->memSet);
}
