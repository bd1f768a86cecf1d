// A database agent's life on its EDU: the block, the static data, the
// set-up steps in order and their ends in reverse.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "agentregistry.h"
#include "agentsteps.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlr.h"
#include "sqlomem.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace kvt::agent {

namespace {

constexpr int32_t kSqlNoMemory = -3011;
constexpr unsigned char kWorkAreaFill = 0xED;
constexpr uint32_t kCreateFunction = 1, kDestroyFunction = 2;
constexpr const char* kProbe = "SQLUEDUS";
constexpr uint32_t kUnicodeCodepage = 1208;

// Progress bits are set once a step has succeeded and read before its end,
// under the agent's latch: whoever looks (the end, a dump) sees only
// completed steps.
void markProgress(sqle_agent_privatecb* agent, uint32_t bit, bool done) {
    sqloxltcEx(&agent->latch);
    agent->progress = done ? agent->progress | bit : agent->progress & ~bit;
    sqloxultEx(&agent->latch);
}

bool hasProgress(sqle_agent_privatecb* agent, uint32_t bit) {
    sqloxltcEx(&agent->latch);
    const bool has = (agent->progress & bit) != 0;
    sqloxultEx(&agent->latch);
    return has;
}

// The SQL code of a failed step: -3011 for a memory shortage, else the
// mapped code, which is always negative.
int32_t sqlcodeOf(sqle_agent_privatecb* agent, int32_t code) {
    if (sqlzIsMemoryShortage(code)) return kSqlNoMemory;
    sqlca ca{};
    sqlzerdm(agent, &ca, kProbe, code);
    agent->ca = ca;
    return ca.sqlcode < 0 ? ca.sqlcode : SQLZ_GENERIC_SQLCODE;
}

void fillStaticData(SQLO_STATIC_DATA* sd, sqle_agent_privatecb* agent, const sqle_appcb* application) {
    std::memset(sd->agentWorkArea, kWorkAreaFill, sizeof sd->agentWorkArea);
    std::memset(sd->applicationId, 0, sizeof sd->applicationId);
    std::memcpy(sd->applicationId, application->applicationId,
                std::min(sizeof sd->applicationId, sizeof application->applicationId));
    sd->nodeNumber = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    sd->agent = agent;
}

int endSteps(sqle_agent_privatecb* agent) {
    int first = 0;
    for (int i = kStepCount - 1; i >= 0; --i) {
        const Step& step = steps()[i];
        if (!hasProgress(agent, step.progress)) continue;
        if (int rc = endStep(step, agent)) {
            logAgentError(kDestroyFunction, uint32_t(10 + i), step.endFailure, rc);
            if (!first) first = rc;
        }
        markProgress(agent, step.progress, false);
    }
    return first;
}

}  // namespace

}  // namespace kvt::agent

using namespace kvt::agent;

extern "C" KVT_EXPORT int kvtAgentCreate(sqle_dbcb* db, sqle_appcb* application, sqle_agent_privatecb** out) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    if (!sd || !db || !application || !out || sd->agent) return SQLO_CALL_FAILED;
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, sizeof(sqle_agent_privatecb), 0, &block)) {
        logAgentError(kCreateFunction, 1, "Cannot allocate SQLE_AGENT_PRIVATECB: ", rc);
        return kSqlNoMemory;
    }
    auto* agent = new (block) sqle_agent_privatecb{};
    agent->application = application;
    agent->database = db;
    agent->instance = db->instance;
    agent->eduId = kvtEduCurrentId();
    agent->threadId = uint64_t(pthread_self());
    agent->statement = -1;
    agent->nls = &db->nls;
    agent->flags = SQLE_AGENT_FLAG_ACTIVE;
    fillStaticData(sd, agent, application);
    addAgent(agent);
    noteConnections(db);
    for (int i = 0; i < kStepCount; ++i) {
        const Step& step = steps()[i];
        if (int rc = setUpStep(step, agent)) {
            logAgentError(kCreateFunction, uint32_t(10 + i), step.setUpFailure, rc);
            const int32_t sqlcode = sqlcodeOf(agent, rc);
            (void)kvtAgentDestroy(agent);
            return sqlcode;
        }
        markProgress(agent, step.progress, true);
    }
    *out = agent;
    return 0;
}

extern "C" KVT_EXPORT int kvtAgentAttach(sqle_dbcb* db, sqle_appcb* application, sqle_agent_privatecb* agent) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    if (!sd || !db || !application || !agent || sd->agent) return SQLO_CALL_FAILED;
    agent->application = application;
    agent->database = db;
    agent->instance = db->instance;
    agent->eduId = kvtEduCurrentId();
    agent->threadId = uint64_t(pthread_self());
    agent->statement = -1;
    agent->nls = &db->nls;
    agent->flags |= SQLE_AGENT_FLAG_ACTIVE;
    fillStaticData(sd, agent, application);
    addAgent(agent);
    noteConnections(db);
    return 0;
}

extern "C" KVT_EXPORT int kvtAgentStepUp(sqle_agent_privatecb* agent, int step) {
    if (!agent || step < 0 || step >= kStepCount) return SQLO_CALL_FAILED;
    const Step& s = steps()[step];
    if (hasProgress(agent, s.progress)) return 0;
    if (int rc = setUpStep(s, agent)) {
        logAgentError(kCreateFunction, uint32_t(10 + step), s.setUpFailure, rc);
        return rc;
    }
    markProgress(agent, s.progress, true);
    return 0;
}

extern "C" KVT_EXPORT int kvtAgentStepDown(sqle_agent_privatecb* agent, int step) {
    if (!agent || step < 0 || step >= kStepCount) return SQLO_CALL_FAILED;
    const Step& s = steps()[step];
    if (!hasProgress(agent, s.progress)) return 0;
    const int rc = endStep(s, agent);
    if (rc) logAgentError(kDestroyFunction, uint32_t(10 + step), s.endFailure, rc);
    markProgress(agent, s.progress, false);
    return rc;
}

extern "C" KVT_EXPORT int kvtAgentDetach(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    noteConnections(agent->database, agent);
    removeAgent(agent);  // from here on the database may close: it is not touched again
    if (SQLO_STATIC_DATA* sd = sqlo_get_static_data(); sd && sd->agent == agent) {
        sd->agent = nullptr;
        sd->callbackChainHead = nullptr;
    }
    return 0;
}

extern "C" KVT_EXPORT int kvtAgentDestroy(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    int first = 0;
    // Its SQL session (cursors, connection) goes before its unit ends.
    kvtSqlAgentEnd(agent);
    // A unit left open is taken back while the data manager still serves the agent.
    if (agent->transaction && agent->transaction->unitId) first = sqlrr_rollback(agent, &agent->uc.flags);
    if (sqleqint2(agent) || sqleqfrc(agent)) (void)kvtAgentRunCallbacks(agent);
    if (int rc = endSteps(agent); rc && !first) first = rc;
    if (agent->altUnicodeNls) (void)sqlofmblkEx(agent->altUnicodeNls);
    if (agent->datautilArea && agent->datautilAreaFree) agent->datautilAreaFree(agent->datautilArea);
    kvtRelationalCbEnd(agent);
    noteConnections(agent->database, agent);
    removeAgent(agent);  // from here on the database may close: it is not touched again
    // The callback chain belongs to the request that ends with the agent,
    // a partitioned load's work area to its application: the thread's next
    // agent, another application's, starts without them.
    if (SQLO_STATIC_DATA* sd = sqlo_get_static_data(); sd && sd->agent == agent) {
        sd->agent = nullptr;
        sd->callbackChainHead = nullptr;
        if (sd->catalogWorkArea) (void)sqlofmblkEx(sd->catalogWorkArea);
        sd->catalogWorkArea = nullptr;
    }
    agent->~sqle_agent_privatecb();
    (void)sqlofmblkEx(agent);
    return first;
}

extern "C" KVT_EXPORT int sqlrxiniAltUnicode(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    sqloxltcEx(&agent->latch);
    int rc = 0;
    if (!agent->altUnicodeNls) {
        void* block = nullptr;
        rc = sqlogmblk(nullptr, sizeof(SQLRXNLS), 0, &block);
        if (rc == 0) {
            auto* nls = static_cast<SQLRXNLS*>(block);
            rc = sqlvInitNls(nls, kUnicodeCodepage, nullptr);
            if (rc == 0) agent->altUnicodeNls = nls;
            else (void)sqlofmblkEx(nls);
        }
    }
    sqloxultEx(&agent->latch);
    return rc == 0 ? 0 : sqlzIsMemoryShortage(rc) ? kSqlNoMemory : rc;
}

extern "C" KVT_EXPORT sqle_agent_privatecb* kvtAgentOfThread(void) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    return sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
}
