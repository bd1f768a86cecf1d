// The end of a formatter: it closes its queues, leaves every
// synchronisation set it joined (interrupting the start barrier when
// formatter 0 fails, so that nobody waits for it), ends its engine agent
// and sends the agent its final message: a warning with its sqlca after a
// failure, else the end of load with its status.
#include <cstring>

#include "sqlt.h"
#include "sqlulfrm.h"

namespace {

constexpr const char* kModule = "sqluldat.C";
constexpr const char* kProbe = "SQLULDAT";

bool silentStop(int rc) { return rc == SQLU_RC_ABORTED || rc == SQLU_RC_STOPPED; }

// Reads the input queue empty, so that no buffer waits there for nobody.
void drainInput(sqlucacb* c, sqlulFRMCB* frm) {
    if (!frm->opened[SQLU_FRMQ_INPUT]) return;
    for (;;) {
        SQLU_MSG_AREA a;
        a.capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&frm->queues[SQLU_FRMQ_INPUT].desc, &a, SQLU_MSG_READ_OPTION, 0);
        if (rc != 0) {
            if (rc != SQLU_QUEUE_DRAINED && rc != SQLO_QUEUE_EMPTY)
                sqluReportErrToDiag("drain input", rc, frm->number, __LINE__, kModule);
            return;
        }
        // A data buffer goes back to its reader.
        if (a.head.kind == sqluKind::SQLU_BUFADDR_MSG && a.bufaddr.buffer)
            (void)sqlulPutBuff(c, a.bufaddr.buffer, frm->readers.returnQueue, nullptr);
    }
}

int32_t endStatus(sqlucacb* c, sqlulFRMCB* frm, int rc) {
    if ((rc < 0 || frm->ca.sqlcode < 0) && frm->number == 0 && sqlulCtlBit(c->pLoadACB, SQLU_CTL_BIT_EARLY_ERROR)) {
        if (frm->ca.sqlcode == 0) frm->ca.sqlcode = 3107;
        sqluReportErrToDiag("Early err:", frm->ca.sqlcode, 0, __LINE__, kModule);
        return SQLU_FRM_STATUS_EARLY_ERROR;
    }
    if (rc == SQLU_RC_ABORTED) return SQLU_FRM_STATUS_ABORTED;
    if (rc == SQLU_RC_STOPPED) return SQLU_FRM_STATUS_STOPPED;
    return SQLU_FRM_STATUS_OK;
}

int sendFinal(sqlucacb* c, sqlulFRMCB* frm, int rc, bool warn) {
    SQLU_QUEUE_REC* agent = &frm->queues[SQLU_FRMQ_AGENT];
    if (!frm->opened[SQLU_FRMQ_AGENT]) {
        // The formatter ended before it opened its queues: the agent hears of it all the same.
        const SQLU_LOAD_EDU_ENTRY* e = c->queueTable->pAgentEDU;
        if (e == nullptr) return SQLU_SQLCODE_QUEUE;
        *agent = *e->queue;
        const int open = sqloOpenQue(0, &agent->desc, e->queue->name, SQLO_QUE_OPEN_WRITE);
        if (open != 0 && open != SQLO_QUEUE_OPEN) return SQLU_SQLCODE_QUEUE;
        frm->opened[SQLU_FRMQ_AGENT] = 1;
    }
    SQLU_MSG_AREA m;
    std::memset(&m, 0, sizeof m);
    if (warn) {
        drainInput(c, frm);
        if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, 28, "FRM sending warning to agent.");
        sqlulMsgHeader(&m.head, sizeof(SQLU_WARNING_MSG), sqluKind::SQLU_WARNING_MSG, kvtEduCurrentId());
        m.warning.ca = frm->ca;
    } else {
        sqlulMsgHeader(&m.head, sizeof(SQLU_EDU_END_MSG), sqluKind::SQLU_END_OF_LOAD_MSG, kvtEduCurrentId());
        m.end.code = endStatus(c, frm, rc);
        if (m.end.code == SQLU_FRM_STATUS_EARLY_ERROR) std::memcpy(m.end.area, &frm->ca, sizeof frm->ca);
    }
    if (sqlowque(&agent->desc, &m, SQLU_MSG_PRIORITY_CONTROL) == 0) return 0;
    sqluReportErrToDiag("Error cleaning up and sending final message.", SQLU_SQLCODE_QUEUE, 0, __LINE__, kModule);
    return SQLU_SQLCODE_QUEUE;
}

void leaveSets(sqlucacb* c, sqlulFRMCB* frm, int rc) {
    sqlulacb* acb = c->pLoadACB;
    if (frm->number == 0 && (rc < 0 || frm->endFlag) && !frm->left[SQLU_SYNC_FRM_START] && acb->frmStartSync)
        (void)sqloInterruptSyncSet(acb->frmStartSync, SQLU_SYNC_INTERRUPT_CODE);
    (void)sqlulLeaveEDUSync(frm->left, acb->frmStartSync, SQLU_SYNC_FRM_START);
    (void)sqlulLeaveEDUSync(frm->left, acb->frmEndSync, SQLU_SYNC_FRM_END);
    (void)sqlulLeaveEDUSync(frm->left, acb->frmHandOverSync, SQLU_SYNC_FRM_HANDOVER);
    if (frm->number == 0) (void)sqlulLeaveEDUSync(frm->left, acb->ridderFlushSync, SQLU_SYNC_RIDDER_FLUSH);
}

}  // namespace

extern "C" int sqlulFRMTerm(sqlucacb* c, sqlulFRMCB* frm, int rc) {
    squeduinfo* t = c->queueTable;
    sqlulPlacementTerm(frm);
    sqluMDCFreeCells(frm);
    if (frm->number == 0 && t->numFormatters > 1 && frm->opened[SQLU_FRMQ_RID]) (void)sqluTellRidderNoMore(c, frm, 3);
    leaveSets(c, frm, rc);
    if (rc < 0 && frm->ca.sqlcode >= 0 && !silentStop(rc)) (void)sqlulErrToSqlca(c, &frm->ca, kProbe, rc);
    if (frm->agent) {
        const int a = sqluTermLoadEDU(frm->agent);
        frm->agent = nullptr;
        if (a != 0 && frm->ca.sqlcode >= 0) (void)sqlulErrToSqlca(c, &frm->ca, kProbe, a);
    }
    // The id is the spawner's to write; it is read only once that write is known to be done.
    const SQLU_LOAD_EDU_ENTRY* entry = t->pFrmEDU && frm->tableSeen ? &t->pFrmEDU[frm->number] : nullptr;
    if (entry && entry->eduId == 0) sqluReportErrToDiag("ASSERTION FAILED: Pid is zero!", 0, 0, __LINE__, kModule);
    else if (entry && entry->eduId != kvtEduCurrentId())
        sqluReportErrToDiag("ASSERTION FAILED: Pid is corrupt!", int32_t(entry->eduId), 0, __LINE__, kModule);
    const bool warn = rc < 0 && !(silentStop(rc) && frm->ca.sqlcode >= 0);
    int send = sendFinal(c, frm, rc, warn);
    if (send == SQLU_SQLCODE_QUEUE && frm->ca.sqlcode >= 0) {
        frm->ca.sqlcode = SQLU_SQLCODE_QUEUE;
        sqluCopyProbe(frm->ca.sqlerrp, kProbe);
        rc = SQLU_SQLCODE_QUEUE;
    }
    const int closed = sqlulFRMCloseQueues(frm);
    if (closed != 0 && frm->ca.sqlcode >= 0) {
        const char* token = "6";
        (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, &token, kProbe, &frm->ca, 1);
    }
    return rc;
}
