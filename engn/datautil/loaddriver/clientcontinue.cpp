// A load that waits for its client between the calls of the load entry
// point (client data in push mode): the driver request of the call that
// left it waiting is kept with the names and the source list it points
// at, and each later call runs the driver again on it in the continuation
// mode, the load agent resuming where it left (or, for an end, stopping as
// interrupted). The kept request goes when the load waits no more.
#include <cstdio>
#include <cstring>
#include <new>

#include "LdReqDesc.h"
#include "sqlu.h"
#include "sqluint.h"
#include "sqluvld.h"
#include "sqluvtld.h"

namespace {

struct KeptLoad {
    SQLU_LOAD_DRIVER_REQ r;
    sqlu_media_list source;
    char schema[SQLU_LDREQ_MAX_NAME + 1];
    char table[SQLU_LDREQ_MAX_NAME + 1];
};

}  // namespace

void sqluKeepClientLoad(sqlu_loadapi_load_cb* lb, const SQLU_LOAD_DRIVER_REQ* request) {
    sqluFreeClientLoad(lb);
    auto* k = new (std::nothrow) KeptLoad{};
    if (!k) {
        // Without it no later call can go on: the next one ends the load.
        sqluReportErrToDiag("no memory to keep the waiting load", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, "sqluvtld");
        return;
    }
    k->r = *request;
    std::snprintf(k->schema, sizeof k->schema, "%s", request->schema ? request->schema : "");
    std::snprintf(k->table, sizeof k->table, "%s", request->table ? request->table : "");
    k->r.schema = k->schema;
    k->r.table = k->table;
    if (request->options.table.sourceList) {
        k->source = *request->options.table.sourceList;
        k->r.options.table.sourceList = &k->source;
    }
    if (lb->mediaHeader == request->mediaHeader) lb->mediaHeader = k->r.mediaHeader;
    lb->clientLoad = k;
}

uint32_t sqluContinueClientLoad(LdReqDesc* desc, sqlu_loadapi_load_cb* lb, sqle_agent_privatecb* agent,
                                int32_t ending) {
    auto* k = static_cast<KeptLoad*>(lb->clientLoad);
    sqlca& ca = desc->requestSqlca;
    if (!k || !agent) {
        const sqluv_sqlca_token token{"sqluvtld", SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, "SQLUVTLD", 1, &token, &ca);
        lb->arrayContinues = 0;
        return SQLU_REPLY_ERROR;
    }
    SQLU_LOAD_DRIVER_REQ& r = k->r;
    r.ca = &ca;
    r.newLoad = 0;
    r.refused = 0;
    r.loadRc = 0;
    r.options.mode = SQLU_LDMODE_CONTINUE;
    r.continueAction = ending ? SQLU_ACTION_USER_END : SQLU_ACTION_CONTINUE;
    const uint32_t flags = sqluLoadDriverRun(&r, agent, lb);
    if (!lb->arrayContinues) {
        if (lb->clientLoad == k) sqluFreeClientLoad(lb);
        else delete k;  // a failed load's clean-up cleared the block
    }
    return flags;
}

void sqluFreeClientLoad(sqlu_loadapi_load_cb* lb) {
    auto* k = static_cast<KeptLoad*>(lb->clientLoad);
    if (!k) return;
    if (lb->mediaHeader == k->r.mediaHeader) lb->mediaHeader = nullptr;
    delete k;
    lb->clientLoad = nullptr;
}
