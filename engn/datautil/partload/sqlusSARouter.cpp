// The sub-agent router, the engine's entry into a partitioned load on a
// node: a pool for the sub-agent, the factory, run, reply, finish; an
// error reply when no whole sub-agent exists. Errors travel to the
// requester in the reply's sqlca, never as the router's result.
#include "sqlusSARouter.h"

#include <pthread.h>
#include <string.h>

#include <atomic>
#include <iterator>

#include "kvtexport.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlusCatalogSA.h"
#include "sqlusInitSA.h"
#include "sqlusLQryCleanUpSA.h"
#include "sqlusLoadSA.h"
#include "sqlusMicroTaskSA.h"
#include "sqlusMiniBMSA.h"
#include "sqlusMiniTaskSA.h"
#include "sqlusPartitioningSA.h"
#include "sqlusPrePartSA.h"
#include "sqlusReadFileSA.h"
#include "sqlusSubAgent.h"
#include "sqlusUserExitSA.h"
#include "sqluint.h"

namespace {

const char* const kModule = "sqlusSARouter";

// The kinds by request code and sub-request type; each kind's issue fills
// its factory.
sqlusSubAgentKind g_kinds[SQLUS_SUBAGENT_KINDS] = {
    {.requestCode = SQLUS_REQUEST_CATALOG, .subRequest = 1, .threadName = "kvtlcata",
     .factory = &sqlusCatalogSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 2, .threadName = "kvtlflrd",
     .factory = &sqlusRestartStateSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 3, .threadName = "kvtlpprt", .factory = &sqlusPrePartSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 4, .threadName = "kvtlpart", .factory = &sqlusPartSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 5, .threadName = "kvtlmjqz", .factory = &sqlusMiniBMSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 7, .threadName = "kvtlload", .factory = &sqlusLoadSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 8, .threadName = "kvtlrdfl", .factory = &sqlusReadFileSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 9, .threadName = "kvtllqcl",
     .factory = &sqlusLQryCleanUpSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 10, .threadName = "kvtlmitk", .factory = &sqlusMiniTaskSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 11, .threadName = "kvtlurex",
     .factory = &sqlusUserExitSAFactory},
    {.requestCode = SQLUS_REQUEST_SUBAGENT, .subRequest = 12, .threadName = "kvtlmctk",
     .factory = &sqlusMicroTaskSAFactory},
    {.requestCode = SQLUS_REQUEST_INIT, .subRequest = 6, .threadName = "kvtlinit", .factory = &sqlusInitSAFactory},
};

std::atomic<void (*)(const sqlu_loadapi_load_cb*)> g_observer{nullptr};

// The thread's load API block while it routes: cleared before and after.
thread_local sqlu_loadapi_load_cb t_loadArea;

// A code into the sqlca: an SQL code as it is, an engine code mapped.
void intoSqlca(sqle_agent_privatecb* agent, int32_t code, const char* token, sqlca* ca) {
    if (code < 0 && code > -100000) {
        ca->sqlcode = code;
        if (token) {
            const size_t n = strnlen(token, sizeof ca->sqlerrmc);
            memcpy(ca->sqlerrmc, token, n);
            ca->sqlerrml = int16_t(n);
        }
        memcpy(ca->sqlerrp, "SQLUSSAR", 8);
        return;
    }
    sqluMapReasonCode(agent, ca, "SQLUSSAR", code);
}

}  // namespace

const sqlusSubAgentKind* sqlusFindSubAgentKind(uint32_t requestCode, uint32_t subRequest) {
    for (const sqlusSubAgentKind& k : g_kinds)
        if (k.requestCode == requestCode && k.subRequest == subRequest) return &k;
    return nullptr;
}

bool sqlusKnownRequestCode(uint32_t requestCode) {
    return requestCode == SQLUS_REQUEST_CATALOG || requestCode == SQLUS_REQUEST_SUBAGENT ||
           requestCode == SQLUS_REQUEST_INIT;
}

void sqlusSetSubAgentFactory(uint32_t requestCode, uint32_t subRequest, sqlusSubAgentFactory factory) {
    for (sqlusSubAgentKind& k : g_kinds)
        if (k.requestCode == requestCode && k.subRequest == subRequest) k.factory = factory;
}

void sqlusSetRouterObserver(void (*observer)(const sqlu_loadapi_load_cb*)) { g_observer = observer; }

void sqlusFreeSubAgent(sqlusSubAgent* subAgent) {
    if (!subAgent) return;
    subAgent->~sqlusSubAgent();
    (void)sqlofmblkEx(subAgent);
}

extern "C" KVT_EXPORT int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode) {
    // 1. The thread's agent and its load API block, cleared.
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    void* const savedControl = sd ? sd->loadControl : nullptr;
    void* const savedId = sd ? sd->loadId : nullptr;
    void* const savedAgent = sd ? sd->agent : nullptr;
    memset(&t_loadArea, 0, sizeof t_loadArea);
    if (sd) {
        sd->agent = agent;
        sd->loadControl = &t_loadArea;
        sd->loadId = t_loadArea.uniqueToken;
    }
    int32_t code = 0;
    SQLO_MEM_POOL pool = nullptr;
    sqlusSubAgent* subAgent = nullptr;
    // 2. The process name.
    char processName[33] = {};
    if (const int rc = pthread_getname_np(pthread_self(), processName, sizeof processName); rc != 0) {
        sqluReportErrToDiag("Failed to get process name", rc, 0, __LINE__, kModule);
        code = SQLO_CALL_FAILED;
    } else if (const int made = sqlogmpol2(nullptr, SQLUS_SUBAGENT_POOL_KIND, -1, 0, 0, 0, &pool); made != 0) {
        // 3. The sub-agent's pool.
        sqluReportErrToDiag("Failed to create pool", made, 0, __LINE__, kModule);
        code = made;
        pool = nullptr;
    } else {
        // 4. The sub-agent built and run.
        code = sqlusDispatchSubRequest(pool, agent, requestCode, &subAgent);
        if (code == 0 && subAgent) code = subAgent->run();
    }
    int result = 0;
    if (subAgent && subAgent->complete()) {
        // 5. The reply with the sub-agent's sqlca; a failure its run left
        // there already is kept.
        if (code != 0 && subAgent->ca.sqlcode == 0) intoSqlca(agent, code, nullptr, &subAgent->ca);
        (void)subAgent->sendReply();
        result = subAgent->result;
        (void)subAgent->finish();
        sqlusFreeSubAgent(subAgent);
    } else {
        // 6. No whole sub-agent: the error reply. A pair the table rejects
        // is an error too, never a reply of success.
        if (subAgent) {
            (void)subAgent->finish();
            sqlusFreeSubAgent(subAgent);
        }
        sqlca ca{};
        memcpy(ca.sqlcaid, "SQLCA   ", 8);
        ca.sqlcabc = sizeof ca;
        const char* token = nullptr;
        if (code == 0) {
            code = SQLUS_RC_KIND_NOT_BUILT;
            token = sqlusKnownRequestCode(requestCode) ? "Unexpected sub-request type!" : "Unexpected request type!";
        } else if (code == SQLUS_RC_KIND_NOT_BUILT) {
            token = sqlusDispatchedKindName();
        }
        intoSqlca(agent, code, token, &ca);
        (void)sqlusSendErrorReply(agent, &ca);
    }
    // 7. The pool freed, the load API block cleared again, the thread's
    // own name back.
    if (pool) (void)sqlofpol(pool);
    if (processName[0]) (void)pthread_setname_np(pthread_self(), processName);
    memset(&t_loadArea, 0, sizeof t_loadArea);
    if (auto* observe = g_observer.load()) observe(&t_loadArea);
    if (sd) {
        sd->loadControl = savedControl;
        sd->loadId = savedId;
        sd->agent = savedAgent;
    }
    return result;
}
