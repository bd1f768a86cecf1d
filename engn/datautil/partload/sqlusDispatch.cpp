// The sub-agent factory: the agent's relational control block prepared for
// load work, the sub-request type and the coordinator's load id received,
// and the kind's sub-agent built.
#include <string.h>

#include "sqleagent.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqlrr.h"
#include "sqlt.h"
#include "sqlusBDSChannel.h"
#include "sqlusSARouter.h"
#include "sqlusSubAgent.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

// Turns an incoming load request into a sub-agent object. sqlusDispatchSubRequest first has
// sqlusRefreshAgentForLoad clean and refill the agent's control block, then receives the
// sub-request type and load id, looks up the kind for the request code and type, and calls its
// factory. Refresh and receive failures pass through converted before they are returned. The name
// of the kind found is kept per thread for sqlusDispatchedKindName.
const char* const kModule = "sqlusDispatch";
constexpr uint32_t kRdsComponent = 18, kRdsFunction = 272;
constexpr int kModeVariable = 248;
constexpr int32_t kNotSet = 0x070F00B8;

// Null from the start of a dispatch until a kind is found. It stays set afterwards, even if the
// factory is absent or fails.
thread_local const char* t_dispatchedKind = nullptr;

// The probe tells which refresh step failed: 10 the procedure pointers, 30 the control block, 40
// the globals.
void logRefresh(uint32_t probe, int32_t code, const sqlca& ca) {
    (void)sqlt_logerr_zrc(kRdsComponent, kRdsFunction, probe, code, 2, 0);
    (void)sqlt_logerr_data("SQLCA", &ca, sizeof ca, 2);
}

// Codes from 0 to 65535 and from -99999 to -1 pass unchanged, so -3011 stays -3011. Others, such
// as 0x070F00B8, are mapped through a local sqlca, with -902 if that leaves no code.
int32_t converted(sqle_agent_privatecb* agent, int32_t code) {
    if (code >= 0 && code < 0x10000) return code;
    if (code < 0 && code > -100000) return code;  // already an SQL code
    sqlca ca{};
    sqlzerdm(agent, &ca, "SQLUSDSR", code);
    return ca.sqlcode ? ca.sqlcode : -902;
}

}  // namespace

// Releases what the previous sub-agent left in the block and sets it up for
// a load sub-agent.
int sqlusRefreshAgentForLoad(sqle_agent_privatecb* agent, sqlrr_cb* cb, sqlca* ca) {
    // Must be tested before agentKind is overwritten below, since it tells what the previous
    // sub-agent left.
    if (cb->agentKind == SQLRR_AGENT_KIND_LOAD) {
        bool any = false;
        for (void* p : cb->procedures) any = any || p;
        if (any) {
            // A failure here is logged and does not stop the refresh.
            if (const int rc = sqlrr_dealloc_sp_ptrs(cb); rc != 0) logRefresh(10, rc, *ca);
        }
        if (cb->procedureBlock) (void)sqlofmblkEx(cb->procedureBlock);
        cb->procedureBlock = nullptr;
    }
    cb->agentKind = SQLRR_AGENT_KIND_LOAD;
    if (cb->sequenceState) sqlri_seqCleanUp(cb);
    // Taken by reference so that each freed entry is also set to null in the block itself.
    for (void*& held : cb->heldBlocks) {
        if (held) (void)sqlofmblkEx(held);
        held = nullptr;
    }
    if (cb->authInfo) sqlrr_release_authinfo(cb);
    // The working part cleared, the kept word and the list object saved.
    const uint32_t kept = cb->keptWord;
    void* const list = cb->list;
    // Clears from procedures up to, but not including, callCount. The releases above must come
    // first, because they need pointers that this may wipe.
    memset(reinterpret_cast<uint8_t*>(cb) + offsetof(sqlrr_cb, procedures), 0,
           offsetof(sqlrr_cb, callCount) - offsetof(sqlrr_cb, procedures));
    cb->keptWord = kept;
    int rc = sqlusRefreshRdsCb(agent, cb, ca, SQLRR_AGENT_KIND_LOAD);
    if (rc != 0) logRefresh(30, rc, *ca);
    cb->list = list ? list : cb->list;
    // Runs even if the step before failed; the first failure is the one returned.
    if (const int refreshed = sqlnn_globals_refresh(nullptr, cb->invocation, cb, 1); refreshed != 0) {
        logRefresh(40, refreshed, *ca);
        if (rc == 0) rc = refreshed;
    }
    return rc;
}

const char* sqlusDispatchedKindName() { return t_dispatchedKind; }

int sqlusGetEnv(int number, const char** text) {
    *text = nullptr;
    // Success needs both a 0 code and a text, so a caller that gets 0 has a usable pointer.
    return sqloGetEnvInternal(number, text) == 0 && *text ? 0 : kNotSet;
}

int sqlusRefreshRdsCb(sqle_agent_privatecb* agent, sqlrr_cb* cb, sqlca* ca, uint32_t kind) {
    cb->agent = agent;
    cb->ca = ca;
    cb->application = agent ? agent->application : nullptr;
    const char* mode = nullptr;
    cb->mode = 0;
    // Just the first character counts: "15" gives mode 1, and an unset variable or another
    // character gives 0.
    if (sqlusGetEnv(kModeVariable, &mode) == 0 && mode)
        cb->mode = mode[0] == '1' ? 1 : mode[0] == '2' ? 2 : mode[0] == '5' ? 5 : 0;
    cb->agentKind = kind;
    memcpy(cb->codepages, cb->sourceCodepages, sizeof cb->codepages);
    const uint8_t small[SQLRR_SMALL_FIELDS] = {31, 2, 1, 0, 0};
    memcpy(cb->small, small, sizeof small);
    // A list that is already there is kept, so a repeated call does not allocate a second one.
    if (cb->list) return 0;
    // The list object: an empty block of the agent's memory.
    return sqlogmblk(nullptr, sizeof(void*) * 4, SQLO_MEM_CLEAR, &cb->list);
}

// A return of 0 does not by itself mean that a sub-agent exists: an unknown request also returns
// 0, with *subAgent null.
int sqlusDispatchSubRequest(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, uint32_t requestCode,
                            sqlusSubAgent** subAgent) {
    *subAgent = nullptr;
    t_dispatchedKind = nullptr;
    sqlca ca{};
    sqlrr_cb* cb = sqlrrAgentCb(agent);
    const int refreshed = cb ? sqlusRefreshAgentForLoad(agent, cb, &ca) : SQLO_NO_MEMORY;
    if (refreshed != 0 || ca.sqlcode < 0) {
        sqluReportErrToDiag("Error refreshing RDS cb in load pdb agent.", refreshed ? refreshed : ca.sqlcode, 0,
                            __LINE__, kModule);
        return converted(agent, refreshed ? refreshed : ca.sqlcode);
    }
    // The head of the request: the sub-request type and the coordinator's
    // load id, under which everything this thread logs from now on goes.
    uint32_t type = 0;
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    char loadId[SQLUS_LOAD_ID_SIZE] = {};
    // The load id is received straight into the thread's static data when that has an area for it,
    // otherwise into a local buffer that ends with this call.
    char* idArea = sd && sd->loadId ? static_cast<char*>(sd->loadId) : loadId;
    // The order is part of the protocol: the type is received first, then the load id.
    SQLKD_DATA_ELEMENT elements[2] = {{sizeof type, &type}, {SQLUS_LOAD_ID_SIZE, idArea}};
    alignas(SQLKD_DATA_ARRAY) uint8_t arrayBlock[SQLKD_DATA_ARRAY_SIZE(2)];
    auto* array = reinterpret_cast<SQLKD_DATA_ARRAY*>(arrayBlock);
    array->count = 2;
    memcpy(array->element, elements, sizeof elements);
    sqlkdRqstRplyFmt f{};
    f.completion = 1;
    f.transport = agent ? agent->partTransport : nullptr;
    f.data = array;
    if (const int rc = sqlkdReceiveData(&f); rc != 0) {
        sqluReportErrToDiag("Failed to receive request type", rc, 0, __LINE__, kModule);
        return converted(agent, rc);
    }
    // The last byte is overwritten so that the id is terminated whatever was received; at most
    // SQLUS_LOAD_ID_SIZE - 1 characters remain.
    idArea[SQLUS_LOAD_ID_SIZE - 1] = '\0';
    const sqlusSubAgentKind* kind = sqlusFindSubAgentKind(requestCode, type);
    if (!kind) {
        sqluReportErrToDiag(sqlusKnownRequestCode(requestCode) ? "Unexpected sub-request type!"
                                                                : "Unexpected request type!",
                            int32_t(requestCode), intptr_t(type), __LINE__, kModule);
        return 0;
    }
    // Set before the factory runs, so the name can already be read on this thread while the
    // sub-agent is being built.
    t_dispatchedKind = kind->threadName;
    if (!kind->factory) {
        sqluReportErrToDiag(kind->threadName, SQLUS_RC_KIND_NOT_BUILT, intptr_t(type), __LINE__, kModule);
        return SQLUS_RC_KIND_NOT_BUILT;
    }
    return kind->factory(pool, agent, kind, subAgent);
}
