// The agent's side of the media conversation: the continue, initiate and
// end messages to the media EDUs, the media check-in, and the media
// reader's answers. The media reader's own answers (headers, media types,
// the next device) arrive in this file's second part.
#include <cstdio>
#include <cstring>

#include "sqlulloop.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulmedia.C";

int32_t& agentState(sqlucacb* c) { return c->pReqState->action; }

int sendReported(sqlucacb* c, SQLU_QUEUE_REC* q, const void* m, uint32_t option, const char* probe) {
    const int rc = sqlowque(&q->desc, m, option);
    if (rc == 0) return 0;
    sqluReportErrToDiag("media message send failed", rc, q->type, __LINE__, kModule);
    const char* t[1] = {SQLU_QTOKEN_WRITE};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, c->pSqlca, 1);
    q->state = SQLU_QSTATE_FAILED;
    return SQLU_SQLCODE_QUEUE;
}

uint32_t senderId(sqlucacb* c, const SQLU_LOAD_EDU_ENTRY* s) { return s ? s->eduId : sqlulAgentId(c); }

}  // namespace

extern "C" int sqlulSndConMsg(SQLU_QUEUE_REC* q, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* c) {
    if (!sqlulQueueUsable(q)) return 0;
    SQLU_CTL_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_CONTINUE_MSG, senderId(c, sender));
    return sendReported(c, q, &m, SQLU_MSG_PRIORITY_CONTROL, "sqlulSndConMsg");
}

extern "C" int sqlulSndInitMsg(SQLU_QUEUE_REC* q, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* c) {
    if (!sqlulQueueUsable(q)) return 0;
    SQLU_INIT_SHORT_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_INITIATE_MSG, senderId(c, sender));
    m.commonArea = c;
    m.tbufSize = c->tbufSize;
    return sendReported(c, q, &m, SQLU_MSG_PRIORITY_CONTROL, "sqlulSndInitMsg");
}

extern "C" int sqlulSndEndMsg(SQLU_QUEUE_REC* q, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* c, uint32_t kind,
                              uint32_t option) {
    if (!sqlulQueueUsable(q)) return 0;
    SQLU_EDU_END_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, kind, senderId(c, sender));
    return sendReported(c, q, &m, option, "sqlulSndEndMsg");
}

extern "C" int sqlulMChkIn(int32_t mode, int32_t medium, sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    if (mode != 2) {
        // The medium number comes from a message: only 1 .. 1000 name a byte of the string.
        if (medium < 1 || medium >= SQLU_STATUS_SIZE) return -1;
        acb->mediaCheckIn[medium] = '3';
    }
    const int32_t n = acb->tailInfo;
    if (n <= 0 || n >= SQLU_STATUS_SIZE) return 0;
    for (int32_t i = 1; i <= n; ++i)
        if (acb->mediaCheckIn[i] != '3') return 0;
    return 1;
}

// ------------------------------------------------------- media writers

extern "C" int32_t sqlulMWSequence(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a) {
    (void)s;
    sqlulacb* acb = c->pLoadACB;
    const auto* m = reinterpret_cast<const SQLU_DEVICE_MSG*>(a);
    const int32_t sequence = m->sequence;
    char record[520];
    std::memset(record, 0, sizeof record);
    const SQLU_COPY_TARGETS* copy = c->pOptions ? c->pOptions->copy : nullptr;
    if (copy && (copy->type == 'A' || copy->type == 'O'))
        std::memcpy(record, copy->path, sizeof copy->path);
    else
        std::memcpy(record, m->deviceName, sizeof m->deviceName);
    if (sequence < 1 || acb->pCopyStats == nullptr ||
        sqluuAddMediaEntry(record, &acb->pCopyStats, &acb->copyStatsCap, sequence, c->tbufPool) != 0) {
        sqluReportErrToDiag("copy medium not added", sequence, 0, __LINE__, kModule);
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqlulMWResponse", c->pSqlca, 1);
        return SQLU_LOADRC_FAILED;
    }
    return 0;
}

// ------------------------------------------- the media reader (first slices)

namespace {

int32_t notYet(sqlucacb* c, const char* probe) {
    (void)sqlulNotYetServed(c, c->pSqlca, probe);
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    return SQLU_LOADRC_FAILED;
}

}  // namespace

extern "C" int32_t sqlulPrcMedHdrMsg(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a) {
    (void)s;
    (void)a;
    return notYet(c, "sqlulPrcMedHdrMsg");
}
extern "C" int32_t sqlulPrcMedTypeMsg(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a) {
    (void)s;
    (void)a;
    return notYet(c, "sqlulPrcMedTypeMsg");
}
extern "C" int32_t sqlulReadNextDevice(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, int32_t code) {
    (void)s;
    (void)code;
    return notYet(c, "sqlulReadNextDevice");
}
extern "C" int32_t squRegisterMCMediaConfirmed(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, int32_t type) {
    (void)s;
    (void)type;
    return notYet(c, "squRegisterMCMediaConfirmed");
}


extern "C" int32_t sqlulMRResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    squeduinfo* t = c->queueTable;
    switch (*kind) {
        case sqluKind::SQLU_ERROR_MSG:
            sqlulPrcErrMsg(c, s, a, *kind, 1);
            return SQLU_LOADRC_FAILED;
        case sqluKind::SQLU_END_OF_LOAD_MSG:
            sqlulEDUEnded(c, s);
            t->numMR = 0;
            if (agentState(c) == SQLU_AGENT_STATE_TERMINATING && t->activeBMs == 0 && t->activeMediaWriters == 0) {
                agentState(c) = SQLU_AGENT_STATE_LEAVE;
                return SQLU_LOADRC_FAILED;
            }
            return 0;
        default:
            return notYet(c, "sqlulMRResponse");
    }
}
