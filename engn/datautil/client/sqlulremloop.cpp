// The load agent's use of the client's stream between the calls of the
// load entry point: whether the loop left to ask the client for more, and
// the chunk of a continuation call taken in before the loop goes on (a
// small chunk collected is answered at once, a broken one ends the load).
#include "sqlulloop.h"
#include "sqlulremcb.h"
#include "sqluvld.h"

extern "C" int sqlulClientAsksResume(const sqlulacb* acb) {
    auto* cb = static_cast<SQLU_REMLD_CB*>(acb ? acb->remoteLoadCB : nullptr);
    return cb && !cb->fileAccess && *sqlulRemReplyPending(cb) ? 1 : 0;
}

extern "C" void sqlulRemStopReader(sqlucacb* c) {
    auto* cb = static_cast<SQLU_REMLD_CB*>(c && c->pLoadACB ? c->pLoadACB->remoteLoadCB : nullptr);
    if (cb && !cb->fileAccess) __atomic_store_n(&c->interrupted, 1, __ATOMIC_SEQ_CST);
}

extern "C" int32_t sqlulRemContinue(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    auto* cb = static_cast<SQLU_REMLD_CB*>(acb->remoteLoadCB);
    if (!cb || cb->fileAccess) return SQLU_LOADRC_DONE;
    cb->ca = c->pSqlca;
    const auto* lb = static_cast<const sqlu_loadapi_load_cb*>(cb->loadApi);
    const SQLU_REMLD_INPUT* in = lb ? lb->clientInput : nullptr;
    int rc = cb->allDelivered ? 0 : sqlulRemSetBuffer(cb, in);
    if (rc == 0 && !cb->allDelivered) rc = sqlulRemParseChunkHeader(cb);
    if (rc != 0) {
        // The reader sees the load interrupted; the agent ends it in order.
        (void)sqlulumw(c, SQLU_SQLCODE_REMOTE_BROKEN, 0, nullptr, nullptr, "sqlulRemContinue", c->pSqlca, 1);
        (void)sqlulTermAll(c, &c->pReqState->action, SQLU_TERM_REASON_STOP);
        (void)sqlulPollMsg(c, c->pReqState);
        c->pSqlca->sqlcode = SQLU_SQLCODE_REMOTE_BROKEN;
        return SQLU_LOADRC_FAILED;
    }
    if (cb->moreData) {
        // Collected into the staging area: the client sends its next chunk.
        (void)sqlulRemReportFile(cb);
        acb->resumeReason = SQLU_RESUME_REASON_WAITING;
        return SQLU_LOADRC_WAIT;
    }
    return SQLU_LOADRC_DONE;
}
