// The load route-in: the engine's call that runs a load request on the
// agent serving the application. A new request becomes a load request
// descriptor in a private pool, runs through the table driver, and its
// sqlca goes to the caller and into entry 97; the descriptor and the pool
// go again. An end request (entries 43 and 44 both 14) or a call without a
// request (the load's callback record, when the application's request is
// torn down) returns at once when no array-input load continues; a
// continuing one is ended through the driver. A CLI load continues like a
// client's push-mode load: the CLI side's call without a request hands a
// full transfer buffer over, the application's next request is its final
// call (the last rows laid out as the last chunk). The rows of any other
// array-input load are not taken: they answer -2038 with the route-in's
// name. After
// the driver the load parameters' outputs (the row counters, the phase
// pair) go back into the request's section 45.
#include <algorithm>
#include <cstring>
#include <new>

#include "LdReqDesc.h"
#include "sqluSectionLinks.h"
#include "kvtexport.h"
#include "sqlo.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqluLoadParms.h"
#include "sqluint.h"
#include "sqluvtld.h"
#include "sqluCatalog.h"
#include "sqlucatutil.h"
#include "sqlusMPPCoordinator.h"

namespace {

constexpr uint32_t kEndEntryA = 43, kEndEntryB = 44, kSqlcaEntry = 97, kLoadSection = 45;
constexpr uint16_t kEndValue = 14;

bool entryIs(const sqle_kvtra* request, uint32_t entry, uint16_t value) {
    if (entry >= request->count) return false;
    const sqle_kvtra_triplet& t = request->triplet[entry];
    uint16_t v = 0;
    if (!t.data || t.length < sizeof v) return false;
    std::memcpy(&v, t.data, sizeof v);
    return v == value;
}

bool isEndRequest(const sqle_kvtra* request) {
    return request && entryIs(request, kEndEntryA, kEndValue) && entryIs(request, kEndEntryB, kEndValue);
}

uint32_t answer(const sqlca& result, sqlca* ca, uint32_t flags) {
    if (ca) *ca = result;
    return flags;
}

uint32_t notYet(sqlca& local, sqlca* ca) {
    const sqluv_sqlca_token token{"sqluvtld_route_in", SQLUV_TOKEN_TEXT};
    sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, "SQLUVTLD", 1, &token, &local);
    return answer(local, ca, SQLU_REPLY_FAILED);
}

// The final sqlca into the area entry 97 names, as long as the entry says.
void copyToSqlcaEntry(sqle_kvtra* request, const sqlca& result) {
    if (!request || request->count <= kSqlcaEntry) return;
    sqle_kvtra_triplet& t = request->triplet[kSqlcaEntry];
    if (t.data && t.length) std::memcpy(t.data, &result, std::min<size_t>(t.length, sizeof result));
}

void markInternal(sqlu_loadapi_load_cb* cb, uint32_t value) {
    if (cb->arrayCallback) cb->arrayCallback->words[SQLU_LOADCB_WORD_INTERNAL] = value;
}

// A load that waits for its client (push mode) is the application's open
// utility conversation: its end hands it back to end the load.
void markConversation(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* cb, bool open) {
    sqle_appcb* app = agent ? agent->application : nullptr;
    if (!app) return;
    if (open) {
        app->utilityBlock = cb;
        app->utilityRequest = SQLE_REQUEST_LOAD;
    } else if (app->utilityBlock == cb) {
        app->utilityBlock = nullptr;
        app->utilityRequest = 0;
    }
}

// The client stream of a call: the request's, with the load's file type.
void clientInput(const sqle_kvtra* request, const LdReqDesc* desc, SQLU_REMLD_INPUT* in) {
    sqlulRemRequestInput(request, in);
    in->fileType = desc && desc->loadParms ? desc->loadParms->fileType : 0;
}

// What the route-in keeps of a waiting load, noted before a call runs it:
// a failed load's clean-up clears the whole block.
struct Kept {
    LdReqDesc* desc;
    SQLO_MEM_POOL pool;
    int32_t setAgentLoadFlag;
};
Kept keptOf(const sqlu_loadapi_load_cb* cb) { return {cb->savedRequest, cb->requestPool, cb->setAgentLoadFlag}; }

// What the load kept between its calls, once it continues no more.
void freeKept(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* cb, const Kept& kept) {
    markConversation(agent, cb, false);
    sqluFreeClientLoad(cb);
    if (LdReqDesc* desc = kept.desc) {
        (void)desc->term();
        (void)sqlofmblkEx(desc);
    }
    if (kept.pool) (void)sqlofpol(kept.pool);
    cb->savedRequest = nullptr;
    cb->requestPool = nullptr;
    if (!agent) return;
    agent->utilityFlags &= ~uint32_t(SQLE_AGENT_UTILITY_RUNNING);
    if (kept.setAgentLoadFlag) agent->flags &= ~uint32_t(SQLE_AGENT_FLAG_LOAD);
    cb->setAgentLoadFlag = 0;
}

// The agent's load control block, made for the agent's thread when
// it has none; a block the route-in made goes when its load has ended.
sqlu_loadapi_load_cb* controlBlock(SQLO_STATIC_DATA* sd) {
    if (!sd) return nullptr;
    if (!sd->loadControl) {
        void* block = nullptr;
        if (sqlogmblk(nullptr, sizeof(sqlu_loadapi_load_cb), SQLO_MEM_CLEAR, &block) != 0 || !block) return nullptr;
        sd->loadControl = new (block) sqlu_loadapi_load_cb{};
    }
    return static_cast<sqlu_loadapi_load_cb*>(sd->loadControl);
}

// The block the route-in made for this load goes again when the load has
// ended (an array-input load that continues keeps it for its next call).
void releaseControlBlock(SQLO_STATIC_DATA* sd, sqlu_loadapi_load_cb* cb) {
    if (!sd || !cb || sd->loadControl != cb || cb->arrayContinues) return;
    sqluLoadAPICBCleanup(cb);
    sd->loadControl = nullptr;
    cb->~sqlu_loadapi_load_cb();
    (void)sqlofmblkEx(cb);
}

// A load on a partitioned instance runs through its coordinator, which
// spreads the rows over the table's nodes: loading only this node's share
// would report success for a load that was not done.
bool coordinated(const LdReqDesc* d) {
    return sqluCatPartitionedInstance() && d->requestWordA == SQLU_OPERATION_LOAD;
}
uint32_t coordinatedLoad(LdReqDesc* d, SQLO_STATIC_DATA* sd) {
    const uint32_t code = uint32_t(sqlusRunCoordinator(d, sd)) & ~uint32_t(SQLU_REPLY_SETUP_FAILED);
    return code | (d->requestSqlca.sqlcode < 0 ? uint32_t(SQLU_REPLY_ERROR) : 0u);
}

// A new load: its unique token, its descriptor in a private pool, the run
// through the driver, the final sqlca to the caller and entry 97, and the
// descriptor and pool freed.
uint32_t newLoad(SQLO_STATIC_DATA* sd, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* cb, sqle_kvtra* request,
                 sqlca& local, sqlca* ca) {
    const bool made = sd && !sd->loadControl;
    cb = controlBlock(sd);
    if (!cb || !agent) {
        sqluv_update_sqlca(int32_t(SQLO_AREA_TOO_SMALL), "SQLUVTLD", 0, nullptr, &local);
        return answer(local, ca, SQLU_REPLY_FAILED);
    }
    const bool marked = !(agent->flags & SQLE_AGENT_FLAG_LOAD);
    if (marked) agent->flags |= SQLE_AGENT_FLAG_LOAD;
    if (sqluGenUniqueToken(sd) != 0) sqluReportErrToDiag("sqluGenUniqueToken", 0, 0, __LINE__, "sqluvtld.C");
    SQLO_MEM_POOL pool = nullptr;
    LdReqDesc* desc = nullptr;
    uint32_t flags = 0;
    if (sqlogmpol2(nullptr, 0, -1, 0, 0, 0, &pool) != 0 || sqluCreateChild(pool, &desc) != 0 || !desc ||
        desc->reset(pool, 0) != 1) {
        sqluv_update_sqlca(int32_t(SQLO_AREA_TOO_SMALL), "SQLUVTLD", 0, nullptr, &local);
        flags = SQLU_REPLY_SETUP_FAILED;
    } else {
        int32_t code = 0;
        if (sqluLdReqDescBuild(desc, request, nullptr, agent, &code, pool, 0) != 1) {
            flags = uint32_t(code ? code : SQLU_REPLY_FAILED);
        } else {
            agent->utilityFlags |= SQLE_AGENT_UTILITY_RUNNING;
            SQLU_REMLD_INPUT input;
            clientInput(request, desc, &input);
            cb->clientInput = &input;
            flags = coordinated(desc) ? coordinatedLoad(desc, sd) : sqluvtld(desc, nullptr, sd);
            cb->clientInput = nullptr;
            sqluCopySectionOutputs(request, desc->loadParms, kLoadSection);
        }
        local = desc->requestSqlca;
    }
    if (desc && pool && cb->arrayContinues && cb->clientLoad) {
        // The load waits for its client's next call: it keeps its request.
        cb->savedRequest = desc;
        cb->requestPool = pool;
        cb->setAgentLoadFlag = marked ? 1 : 0;
        markConversation(agent, cb, true);
        if (local.sqlcode < 0) agent->uc.flags |= SQLE_UC_FLAG_ERROR;
        copyToSqlcaEntry(request, local);
        agent->utilityFlags &= ~uint32_t(SQLE_AGENT_UTILITY_RUNNING);
        return answer(local, ca, flags & ~uint32_t(SQLU_REPLY_ERROR));
    }
    if (local.sqlcode != 0) agent->uc.flags |= SQLE_UC_FLAG_ERROR;
    copyToSqlcaEntry(request, local);
    flags &= ~uint32_t(SQLU_REPLY_ERROR);
    if (desc) {
        (void)desc->term();
        (void)sqlofmblkEx(desc);
    }
    if (pool) (void)sqlofpol(pool);
    agent->utilityFlags &= ~uint32_t(SQLE_AGENT_UTILITY_RUNNING);
    if (marked) agent->flags &= ~uint32_t(SQLE_AGENT_FLAG_LOAD);
    if (made) releaseControlBlock(sd, cb);
    return answer(local, ca, flags);
}

// A later call of a load that waits for its client: the next chunk, or
// (no request, an end request, a request without client data) the end of
// the load as interrupted. The request's outputs and final sqlca as for
// a new load; what the load kept goes once it waits no more.
uint32_t continueClientLoad(SQLO_STATIC_DATA* sd, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* cb,
                            sqle_kvtra* chunk, sqle_kvtra* request, sqlca* ca, bool cliChunk = false) {
    LdReqDesc* desc = cb->savedRequest;
    sqloinca(&desc->requestSqlca);
    SQLU_REMLD_INPUT input;
    clientInput(chunk, desc, &input);
    // A CLI load's chunk is its transfer buffer, which the remote-load block holds.
    const bool ending = !cliChunk && (!chunk || !input.data);
    cb->clientInput = &input;
    if (agent) agent->utilityFlags |= SQLE_AGENT_UTILITY_RUNNING;
    const Kept kept = keptOf(cb);
    uint32_t flags = sqluContinueClientLoad(desc, cb, agent, ending ? 1 : 0);
    cb->clientInput = nullptr;
    if (request) sqluCopySectionOutputs(request, desc->loadParms, kLoadSection);
    const sqlca result = desc->requestSqlca;
    if (result.sqlcode < 0 && agent) agent->uc.flags |= SQLE_UC_FLAG_ERROR;
    copyToSqlcaEntry(request, result);
    flags &= ~uint32_t(SQLU_REPLY_ERROR);
    if (agent) agent->utilityFlags &= ~uint32_t(SQLE_AGENT_UTILITY_RUNNING);
    if (!cb->arrayContinues) {
        freeKept(agent, cb, kept);
        releaseControlBlock(sd, cb);
    }
    return answer(result, ca, flags);
}

// The remote-load block of a waiting CLI load, or null.
SQLU_REMLD_CB* cliLoadOf(const sqlu_loadapi_load_cb* cb) {
    auto* remote = static_cast<SQLU_REMLD_CB*>(cb->remoteLoad);
    return remote && remote->cliState ? remote : nullptr;
}

// The application's final call of a CLI load: the rows still pending go
// out, the rest is laid out as the last chunk, and the load reads it to
// its end. A failure of the CLI side is the call's answer.
uint32_t finishCliLoad(SQLO_STATIC_DATA* sd, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* cb,
                       SQLU_REMLD_CB* cli, sqle_kvtra* request, sqlca& local, sqlca* ca) {
    if (const int rc = sqluCliEndRows(cli, &local); rc != 0) {
        sqluReportErrToDiag("the CLI load's last rows", rc, local.sqlcode, __LINE__, "sqluvtld.C");
        if (local.sqlcode >= 0) sqluv_update_sqlca(rc, "SQLUVTLD", 0, nullptr, &local);
        copyToSqlcaEntry(request, local);
        return answer(local, ca, SQLU_REPLY_FAILED);
    }
    // Handing over the last full buffers may have ended the load.
    if (!cb->arrayContinues || !cb->savedRequest) return answer(local, ca, 0);
    return continueClientLoad(sd, agent, cb, nullptr, request, ca, true);
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluvtld_route_in(sqle_kvtra* request, sqlca* ca) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* agent = sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
    auto* cb = sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
    sqlca local;
    sqloinca(&local);
    const bool continues = cb && cb->arrayContinues && cb->savedRequest;
    const bool ending = !request || isEndRequest(request);
    if (!continues) return ending ? answer(local, ca, 0) : newLoad(sd, agent, cb, request, local, ca);
    if (SQLU_REMLD_CB* cli = cb->clientLoad ? cliLoadOf(cb) : nullptr) {
        if (!request && cli->cliHandover) {
            cli->cliHandover = 0;
            return continueClientLoad(sd, agent, cb, nullptr, nullptr, ca, true);
        }
        if (!ending) return finishCliLoad(sd, agent, cb, cli, request, local, ca);
    }
    if (cb->clientLoad) return continueClientLoad(sd, agent, cb, ending ? nullptr : request, request, ca);
    if (!ending) return notYet(local, ca);  // the rows of an array-input load

    LdReqDesc* desc = cb->savedRequest;
    if (!request)
        markInternal(cb, 1);
    else
        sqloinca(&desc->requestSqlca);
    if ((cb->arrayState == SQLU_ARRAY_ROWS || cb->arrayState == SQLU_ARRAY_ROWS_MORE) && request && cb->remoteLoad)
        static_cast<SQLU_REMLD_CB*>(cb->remoteLoad)->requestStatus = SQLU_REMLD_ENDED;
    if (agent) agent->utilityFlags |= SQLE_AGENT_UTILITY_RUNNING;
    const Kept kept = keptOf(cb);
    uint32_t flags = sqluvtld(desc, nullptr, sd);
    if (request) sqluCopySectionOutputs(request, desc->loadParms, kLoadSection);
    const sqlca result = desc->requestSqlca;
    if (result.sqlcode != 0 && agent) agent->uc.flags |= SQLE_UC_FLAG_ERROR;
    copyToSqlcaEntry(request, result);
    flags &= ~uint32_t(SQLU_REPLY_ERROR);
    if (!cb->arrayContinues) freeKept(agent, cb, kept);
    markInternal(cb, 0);
    return answer(result, ca, flags);
}

void sqluCopySectionOutputs(const sqle_kvtra* request, sqluLoadParms* parms, uint32_t section) {
    if (!request || !parms) return;
    parms->copyRow(request, section);
    parms->copyFieldOptions(request, section);
}

extern "C" int sqluChainLoadEndCallback(SQLO_STATIC_DATA* sd, sqlu_loadapi_load_cb* cb) {
    if (!sd || !cb) return SQLO_CALL_FAILED;
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(SQLE_CALLBACK_RECORD), 0, &block) != 0 || !block) return SQLO_AREA_TOO_SMALL;
    auto* record = static_cast<SQLE_CALLBACK_RECORD*>(block);
    std::memset(record, 0, sizeof *record);
    auto* head = static_cast<SQLE_CALLBACK_RECORD*>(sd->callbackChainHead);
    if (head) std::memcpy(record->words, head->words, SQLU_LOADCB_COPIED_WORDS * sizeof record->words[0]);
    record->next = head;
    record->function = sqluLoadAPIEndCallback;
    sd->callbackChainHead = record;
    cb->arrayCallback = record;
    return 0;
}
