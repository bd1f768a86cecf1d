// First slices of the steps that later parts of the load complete: the
// agent's message loop, the common area found again for a continue, the
// user's end at a prompt, the end-of-load report and the freeing of the
// load's memory; and the blocks whose owners are still to come, which
// answer -901 with the probe of the step that asked for them.
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqlulloop.h"
#include "sqlultbuf.h"
#include "sqluvld.h"

namespace {
constexpr const char* kModule = "sqlulterm.C";
}

extern "C" int sqlulNotYetServed(sqlucacb* c, struct sqlca* ca, const char* probe) {
    sqluReportErrToDiag("not served by this build", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__, kModule);
    char number[16];
    std::snprintf(number, sizeof number, "%d", SQLU_SQLCODE_SYSTEM_ERROR);
    const char* t = number;
    if (ca && ca->sqlcode >= 0) (void)sqlulumw(c, SQLU_SQLCODE_SYSTEM_ERROR, 1, nullptr, &t, probe, ca, 1);
    return SQLU_SQLCODE_SYSTEM_ERROR;
}

extern "C" int32_t sqlulCheckCB(sqlu_loadapi_load_cb* lca, sqlucacb** out, struct sqlca* ca) {
    *out = lca ? lca->commonArea : nullptr;
    auto refuse = [&](const char* what) {
        sqluReportErrToDiag(what, SQLU_SQLCODE_BAD_ACTION, 0, __LINE__, kModule);
        ca->sqlcode = SQLU_SQLCODE_BAD_ACTION;
        std::memcpy(ca->sqlerrp, "sqlulChe", 8);
        return SQLU_LOADRC_FAILED;
    };
    sqlucacb* c = *out;
    if (c == nullptr) return refuse("no common area to continue");
    if (c->pLoadACB->resumeReason == SQLU_RESUME_REASON_WAITING) {
        // The state word goes back to what the suspended call was doing,
        // unless the formatting had already ended.
        SQLU_REQ_STATE* r = c->pReqState;
        if (r->action != SQLU_AGENT_STATE_FORMATTED) r->action = r->previousAction;
        return 0;
    }
    const int32_t rc = refuse("the load waits for nothing to continue");
    sqlulacb* acb = c->pLoadACB;
    if (acb->msgFileOpen) (void)sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, ca);
    return rc;
}

extern "C" int32_t sqlulUserTerm(sqlucacb* c) {
    (void)sqlulumw(c, SQLU_SQLCODE_INTERRUPTED, 0, nullptr, nullptr, "sqlulUserTerm", c->pSqlca, 1);
    int32_t& state = c->pReqState->action;
    if (state != SQLU_AGENT_STATE_FORMATTED) {
        // An orderly end: the EDUs finish what they hold and answer.
        (void)sqlulTermAll(c, &state, SQLU_TERM_REASON_STOP);
        (void)sqlulPollMsg(c, c->pReqState);
    }
    return SQLU_LOADRC_FAILED;
}

extern "C" void sqlulEndResult(int32_t* loadRc, const SQLU_END_RESULT_CTX* x) {
    const int32_t action = x->reqState ? x->reqState->action : -1;
    const bool interrupt = sqlulInterruptPending(x->agent) != 0;
    const int32_t sqlcode = x->ca ? x->ca->sqlcode : 0;
    if (*loadRc == SQLU_LOADRC_FAILED_EARLY) {
        const bool keep = action != SQLU_ACTION_TERMINATE && action != SQLU_ACTION_RESTART && x->loadMode != ' ' &&
                          x->loadMode != 'T' && x->flag == 0 && interrupt;
        if (!keep) *loadRc = SQLU_LOADRC_FAILED;
    }
    const bool subAgent = x->subAgentModes && x->subAgentModes[0] == 1 && x->subAgentModes[1] == 1;
    const bool failedRun = *loadRc == SQLU_LOADRC_FAILED || (*loadRc == SQLU_LOADRC_DONE && sqlcode != 0);
    if (subAgent && failedRun && action != SQLU_ACTION_TERMINATE) {
        if (interrupt) {
            const bool bit11 = x->acb && sqlulCtlBit(x->acb, 11);
            const bool client = x->clientInputFlags == nullptr || (*x->clientInputFlags & 1u);
            if (bit11 && client && (x->dbConfigFlags & 0x40000u) == 0) {
                char line[96];
                std::snprintf(line, sizeof line, "Load warning: Early error detected, rc = %d, sqlcode = %d\n",
                              int(x->lastRc), int(sqlcode));
                (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, line, nullptr, 0,
                                      SQLT_LEVEL_ERROR);
                *loadRc = SQLU_LOADRC_FAILED_EARLY;
            }
        } else if (*loadRc == SQLU_LOADRC_DONE && sqlcode < 0) {
            *loadRc = SQLU_LOADRC_FAILED;
        }
    }
    if (*loadRc == SQLU_LOADRC_DONE && x->flag == 0 && x->indexesToBuild) *loadRc = SQLU_LOADRC_DELETE_DONE;
}

extern "C" void sqlulEndReport(sqlucacb* c, int32_t loadRc, char mode, int32_t lastRc, struct sqlca* ca) {
    // The end report: the counters and the sqlca into the diagnostic log.
    char line[160];
    const SQLU_LOAD_LIST_ELEM* e = c && c->pLoadACB ? c->pLoadACB->pListElt : nullptr;
    std::snprintf(line, sizeof line, "Load end: loadRc %d mode '%c' rc %d sqlcode %d warnings %u restarts %u",
                  int(loadRc), mode ? mode : '?', int(lastRc), ca ? int(ca->sqlcode) : 0, e ? e->word3 : 0u,
                  e ? e->counter : 0u);
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, 9, line, ca, ca ? sizeof *ca : 0, SQLT_LEVEL_INFO);
}

extern "C" int sqlulReportHeap(SQLO_MEM_POOL pool, uint64_t* freeBytes, uint64_t* usedBytes) {
    uint64_t size = 0, used = 0;
    const int rc = sqloGetPoolInfo(pool, &size, &used);
    if (rc != 0) {
        sqluReportErrToDiag("sqloGetPoolInfo() failed", rc, 0, __LINE__, kModule);
        return rc;
    }
    if (freeBytes) *freeBytes = size > used ? size - used : 0;
    if (usedBytes) *usedBytes = used;
    char line[96];
    std::snprintf(line, sizeof line, "Heap size/used in pages: %llu %llu", (unsigned long long)(size / 4096),
                  (unsigned long long)(used / 4096));
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, line, nullptr, 0, SQLT_LEVEL_INFO);
    return 0;
}

extern "C" int sqlulFreeLoadMem(sqlucacb* c, SQLO_MEM_POOL pool) {
    if (c == nullptr) return 0;
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, "Free load mem", nullptr, 0, SQLT_LEVEL_INFO);
    if (pool == nullptr) pool = c->pLoadACB->memPool;
    (void)sqlulReportHeap(pool, nullptr, nullptr);
    sqlulFreeEarlyMsgs(c->pLoadACB);
    sqlulFreeConfirmed(c);
    int rc = sqlulFreeTbufs(c);
    if (rc != 0) sqluReportErrToDiag("freeing the transfer buffers failed", rc, 0, __LINE__, kModule);
    (void)sqlulReportHeap(pool, nullptr, nullptr);
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, "Load mempool footprint", nullptr, 0,
                          SQLT_LEVEL_INFO);
    // The blocks of the pool go back one by one: a block still in the pool
    // when it is freed is one the load lost track of.
    sqlulFreeCBMemory(c);
    if (const int f = sqlofpol(pool); f != 0) {
        sqluReportErrToDiag("freeing the load's memory pool failed", f, 0, __LINE__, kModule);
        if (rc == 0) rc = f;
    }
    return rc;
}

extern "C" int sqlulPrepTerminate(sqlucacb* c) {
    // The data object goes back at load end; the long-field and LOB
    // objects' allocation pages go back here.
    return sqlulTerminateLongObjects(c, c->pSqlca);
}

SQLU_DELETE_PHASE_ENTRY sqlulDeletePhaseEntry = sqlulDeletePhase;

extern "C" int sqluMDCInitLoadCB(sqlulacb* acb, const char* probe) {
    // The placing thread keeps the MDC stage (its cache, the cell table and
    // the block map's work area); the load block only says it is an MDC load.
    (void)probe;
    acb->mdcLoad = 1;
    return 0;
}
