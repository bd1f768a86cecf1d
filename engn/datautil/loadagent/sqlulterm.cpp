// First slices of the steps that later parts of the load complete: the
// agent's message loop, the common area found again for a continue, the
// user's end at a prompt, the end-of-load report and the freeing of the
// load's memory; and the blocks whose owners are still to come, which
// answer -901 with the probe of the step that asked for them.
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqlulloop.h"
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

extern "C" int sqlulCheckCB(sqlucacb** out, int32_t* loadRc) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* lca = sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
    *out = lca ? lca->commonArea : nullptr;
    if (*out == nullptr) {
        sqluReportErrToDiag("no common area to continue", SQLU_SQLCODE_INTERNAL, 0, __LINE__, kModule);
        *loadRc = SQLU_LOADRC_FAILED;
        return SQLU_SQLCODE_INTERNAL;
    }
    return 0;
}

extern "C" int32_t sqlulUserTerm(sqlucacb* c) {
    (void)sqlulNotYetServed(c, c->pSqlca, "sqlulUserTerm");
    return SQLU_LOADRC_FAILED;
}

extern "C" void sqlulEndResult(sqlucacb* c, int32_t loadRc, char mode, int32_t lastRc, struct sqlca* ca) {
    // The end report: the counters and the sqlca into the diagnostic log.
    char line[160];
    const SQLU_LOAD_LIST_ELEM* e = c && c->pLoadACB ? c->pLoadACB->pListElt : nullptr;
    std::snprintf(line, sizeof line, "Load end: loadRc %d mode '%c' rc %d sqlcode %d warnings %u restarts %u",
                  int(loadRc), mode ? mode : '?', int(lastRc), ca ? int(ca->sqlcode) : 0, e ? e->word3 : 0u,
                  e ? e->counter : 0u);
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, 9, line, ca, ca ? sizeof *ca : 0, SQLT_LEVEL_INFO);
}

extern "C" int sqlulFreeLoadMem(sqlucacb* c) {
    if (c == nullptr) return 0;
    sqlulFreeEarlyMsgs(c->pLoadACB);
    sqlulFreeConfirmed(c);
    int rc = sqlulFreeTbufs(c);
    SQLO_MEM_POOL pool = c->pLoadACB->memPool;
    // The blocks of the pool go back one by one: a block still in the pool
    // when it is freed is one the load lost track of.
    sqlulFreeCBMemory(c);
    if (const int f = sqlofpol(pool); f != 0 && rc == 0) rc = f;
    return rc;
}

extern "C" int sqlulPrepTerminate(sqlucacb* c) {
    // No load of this build writes pages before its message loop runs, so
    // a terminate has nothing of the table's objects to put back.
    (void)c;
    return 0;
}

extern "C" int sqlulIndexCopyStart(sqlucacb* c, const char* probe) { return sqlulNotYetServed(c, c->pSqlca, probe); }

extern "C" int32_t sqlulDeletePhase(SQLU_REQ_STATE* req, SQLD_TCB* tcb, const SQLU_NAME_BLOCK* schema,
                                    const SQLU_NAME_BLOCK* table, sqle_agent_privatecb* agent, struct sqlca* ca) {
    (void)req;
    (void)tcb;
    (void)schema;
    (void)table;
    (void)agent;
    (void)sqlulNotYetServed(nullptr, ca, "sqlulDeletePhase");
    return SQLU_LOADRC_FAILED;
}

SQLU_DELETE_PHASE_ENTRY sqlulDeletePhaseEntry = sqlulDeletePhase;

extern "C" int sqluMDCInitLoadCB(sqlulacb* acb, const char* probe) {
    (void)acb;
    sqluReportErrToDiag("Unable to initialize pMDCLoadCB", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__, kModule);
    (void)probe;
    return SQLU_SQLCODE_SYSTEM_ERROR;
}
