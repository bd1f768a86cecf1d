// The formatter's side of the RIDder: handing a record list on, telling
// the RIDder that the data is complete and asking it to wait until it has
// placed everything. With one formatter there is no RIDder: the formatter
// places its lists itself with the RIDder module's placement (or the agent
// block's placement hook, which tests put in its place).
#include <cstring>

#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"
#include "sqlulpage.h"

namespace {

constexpr const char* kModule = "sqlulrid.C";
constexpr uint32_t kTraceRid = (uint32_t(SQLU_COMPONENT) << 16) | 1340;

void trace(const char* text) {
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(kTraceRid, __LINE__, std::strlen(text), text);
}

int syncUp(SQLO_SYNC_OBJ* set, const char* what) {
    if (set == nullptr) return 0;
    const int rc = sqloSyncUp(set);
    if (rc == 0) return 0;
    if (rc == SQLU_SYNC_INTERRUPT_CODE) return SQLU_RC_ABORTED;
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    return rc;
}

// Every message to the RIDder goes at the buffers' priority: a wait
// request or an end of data must never overtake the lists sent before it.
int sendMessage(sqlulFRMCB* frm, void* message) {
    const int rc = sqlowque(&frm->queues[SQLU_FRMQ_RID].desc, message, SQLU_MSG_PRIORITY_BUFFER);
    if (rc == 0) return 0;
    sqluReportErrToDiag("send to Ridder", rc, frm->number, __LINE__, kModule);
    return SQLU_SQLCODE_QUEUE;
}

bool anyOrder(const sqlucacb* c) { return c->fileTypeMods && c->fileTypeMods->anyOrder; }

bool severalFormatters(const sqlucacb* c) { return c->queueTable->numFormatters >= 2; }

// The placing thread's queues are the formatter's own while it places.
SQLU_PAGE_STATE* placingState(sqlucacb* c, sqlulFRMCB* frm) {
    SQLU_PAGE_STATE* ps = c->pLoadACB->pageState;
    if (ps == nullptr) return nullptr;
    ps->freeQ = &frm->queues[SQLU_FRMQ_FREE];
    ps->bmQ = &frm->queues[SQLU_FRMQ_BM];
    ps->copyQ = frm->opened[SQLU_FRMQ_COPY] ? &frm->queues[SQLU_FRMQ_COPY] : nullptr;
    ps->ca = &frm->ca;
    ps->agent = frm->agent;
    return ps;
}

}  // namespace

extern "C" int32_t sqluRidderPlaceList(sqlucacb* c, sqlulFRMCB* frm, SQLU_RECLIST_REC* head, int32_t final) {
    (void)final;
    if (SQLU_PAGE_STATE* ps = placingState(c, frm))
        return sqluRiddifyList(c, ps, head, &frm->queues[SQLU_FRMQ_RETURN], frm->number, 1);
    const char* token = "sqluRidderPlaceList";
    sqluReportErrToDiag("no pages were prepared", SQLU_SQLCODE_INTERNAL, 0, __LINE__, kModule);
    (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, "SQLULRID", &frm->ca, 1);
    return SQLU_SQLCODE_INTERNAL;
}

extern "C" int32_t sqluRidderProcessFinalExtent(sqlucacb* c, sqlulFRMCB* frm) {
    // The hook places a list with no records as the end of the data.
    if (c->pLoadACB->placeList) return c->pLoadACB->placeList(c, frm, nullptr, 2);
    if (SQLU_PAGE_STATE* ps = placingState(c, frm)) return sqluRidderFinalExtent(c, ps, SQLU_CP_END_OF_DATA);
    const char* token = "sqluRidderProcessFinalExtent";
    (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, "SQLULDAT", &frm->ca, 1);
    return SQLU_SQLCODE_INTERNAL;
}

extern "C" int sqluSendRecListToRidder(sqlucacb* c, sqlulFRMCB* frm, int32_t final) {
    sqlulPublishRowsRead(c, frm);
    // Rows whose identity value comes from the identity manager get it now.
    if (int g = sqluGenColFrmList(c, frm); g != 0) return g;
    // The long-field and LOB bytes of the list's rows go to the buffer
    // manipulators first: a point that counts a row has them written.
    if (int rc = sqlulLongShipBuffers(c, frm)) return rc;
    SQLU_RECLIST_REC* head = frm->listHead;
    if (!severalFormatters(c)) {
        if (head == nullptr) return 0;
        sqlulacb* acb = c->pLoadACB;
        const int32_t rc = acb->placeList ? acb->placeList(c, frm, head, final) : sqluRidderPlaceList(c, frm, head, final);
        sqlulRecListClear(frm);
        return rc;
    }
    trace("Sending rec list to Ridder. ");
    SQLU_TBUF* first = head ? head->buffer : nullptr;
    int rc = 0;
    if (first) {
        rc = sqlulPutBuff(c, first, &frm->queues[SQLU_FRMQ_RID], nullptr);
        if (rc != 0) rc = SQLU_SQLCODE_QUEUE;
    } else {
        SQLU_TBUF_ADDR_MSG m;
        std::memset(&m, 0, sizeof m);
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, kvtEduCurrentId());
        rc = sendMessage(frm, &m);
    }
    sqlulRecListClear(frm);
    if (rc != 0) return rc;
    if (first && first->bufClass == SQLU_TBUF_CLASS_LIST_PART) {
        trace("Looks like split list...");
        return 0;
    }
    // A list that ends the formatter's turn: the formatters meet before the next turn.
    const bool turnEnds = first == nullptr || first->recordSeqId != -1;
    if (turnEnds && !anyOrder(c)) return syncUp(c->pLoadACB->frmHandOverSync, "SyncUp!");
    return 0;
}

extern "C" int sqluTellRidderNoMore(sqlucacb* c, sqlulFRMCB* frm, int32_t kind) {
    if (!severalFormatters(c)) return sqluRidderProcessFinalExtent(c, frm);
    SQLU_EDU_END_MSG m;
    std::memset(&m, 0, sizeof m);
    if (kind == 1 || kind == 2) {
        trace(" Telling Ridder no more...");
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_DATA_MSG, kvtEduCurrentId());
        m.code = kind;
        const int rc = sendMessage(frm, &m);
        if (rc != 0) return rc;
        // The RIDder meets formatter 0 on its flush set once the end of the
        // data is placed; the formatters' end barrier is theirs alone (with
        // the RIDder among its members, formatter 0 would wait there for a
        // RIDder that waits for this message).
        return syncUp(c->pLoadACB->ridderFlushSync, "sqloSyncUp() failed");
    }
    if (kind == 3) {
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_LOAD_MSG, kvtEduCurrentId());
        return sendMessage(frm, &m);
    }
    sqluReportErrToDiag("unknown end kind", SQLU_SQLCODE_QUEUE, kind, __LINE__, kModule);
    return SQLU_SQLCODE_QUEUE;
}

extern "C" int sqluFlushRidderData(sqlucacb* c, sqlulFRMCB* frm) {
    if (!severalFormatters(c)) return 0;
    trace("Asking ridder to wait.");
    SQLU_TBUF_ADDR_MSG m;  // the synchronisation object travels as the payload's address
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_REQ_WAIT_MSG, kvtEduCurrentId());
    SQLO_SYNC_OBJ* set = c->pLoadACB->ridderFlushSync;
    std::memcpy(&m.buffer, &set, sizeof set);
    const int rc = sendMessage(frm, &m);
    if (rc != 0) return rc;
    return syncUp(set, "SyncUp!");
}
