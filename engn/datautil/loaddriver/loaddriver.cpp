// sqluvtld: the load table driver of one request descriptor on the agent.
// It builds the catalog information of the request's table, reads the
// request's kind, action and options into the driver's view and runs the
// driver (sqluLoadDriverRun); the result is the descriptor's sqlca and the
// reply flags. An array-input load, whose rows come in later calls, is
// not served yet: its call ends it with -2038 naming the driver, so that
// the route-in frees what the load kept.
#include <cstring>

#include "LdReqDesc.h"
#include "sqluCatalog.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqluvtld.h"
#include "sqlusMPPCoordinator.h"

namespace {

constexpr const char* kModule = "sqluvtld.C";
constexpr int32_t kSqlNoCatalog = -3017, kSqlNoTable = -204;

uint32_t endArrayLoad(LdReqDesc* request, sqlu_loadapi_load_cb* cb) {
    sqlca& ca = request->requestSqlca;
    if (ca.sqlcode >= 0) {
        const sqluv_sqlca_token token{"sqluvtld", SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, "SQLUVTLD", 1, &token, &ca);
    }
    sqluReportErrToDiag("Load not run: sqlcode", ca.sqlcode, 0, __LINE__, kModule);
    if (cb) cb->arrayContinues = 0;
    return ca.sqlcode ? SQLU_REPLY_ERROR : 0;
}

}  // namespace

void sqluTrimmedName(const char* name, uint32_t length, char* out, size_t room) {
    size_t n = name ? strnlen(name, length ? length : room - 1) : 0;
    while (n > 0 && name[n - 1] == ' ') --n;
    if (n >= room) n = room - 1;
    if (n) std::memcpy(out, name, n);
    out[n] = '\0';
}

namespace {

// The request's input list (the load parameters' first media list) in the
// form load start and the agent read: its entries keep the caller's strides.
bool sourceOf(const sqluLoadParms* p, sqlu_media_list* out) {
    const sqluMediaSection* m = p ? p->media[0] : nullptr;
    if (!m || m->count <= 0 || !m->entries) return false;
    if (m->mediaType != 'S' && m->mediaType != 'L' && m->mediaType != 'C') return false;
    out->media_type = m->mediaType;
    out->sessions = m->count;
    out->target.other = m->entries;
    return true;
}

// COPY YES: the request's fourth media list names where the load's copy
// goes ('L': folders of 220-byte entries; 'O': a vendor library's
// sessions, 520-byte entries).
bool copyOf(const sqluLoadParms* p, sqlu_media_list* out) {
    const sqluMediaSection* m = p ? p->media[3] : nullptr;
    if (!m || m->count <= 0 || !m->entries || (m->mediaType != 'L' && m->mediaType != 'O')) return false;
    out->media_type = m->mediaType;
    out->sessions = m->count;
    out->target.other = m->entries;
    return true;
}

// LOBS FROM: the request's second media list, folders of this node ('L'
// or 'S' entries) to which the agent's readers join the LOB file names of
// the data. 0 (none, or the paths) or SQLU_SQLCODE_OPTION for a list of
// another letter or a path with no terminator in its field.
int lobPathsOf(const sqluLoadParms* p, SQLU_LOAD_DRIVER_OPTIONS* o) {
    sqluMediaSection* m = p ? p->media[1] : nullptr;
    if (!m || m->count == 0) return 0;
    if (m->mediaType != 'L' && m->mediaType != 'S') return SQLU_SQLCODE_OPTION;
    const char* const* texts = nullptr;
    if (const int rc = m->texts(&texts)) return rc;  // SQLU_SQLCODE_OPTION for a bad text
    o->lobPaths = texts;
    o->lobPathCount = m->count;
    return 0;
}

}  // namespace

void sqluReadDriverRequest(const LdReqDesc* d, SQLU_LOAD_DRIVER_REQ* r, sqlu_media_list* source, sqlu_media_list* copy) {
    r->kind = int32_t(d->requestWordA);
    r->action = d->action;
    const sqluTableInfo* info = d->tableInfo;
    if (info) {
        r->poolId = uint16_t(info->poolId);
        r->tableId = uint16_t(info->objectId);
    }
    SQLU_LOAD_DRIVER_OPTIONS& o = r->options;
    o.restartPhase = 'A';
    o.statsOpt = ' ';
    o.table.tableInfo = info;
    const sqluLoadParms* p = d->loadParms;
    if (!p) return;
    o.parms = d->loadParms;
    o.mode = p->actionCode;
    o.secondMode = p->secondCode;
    if (p->inOutPair) {
        o.phase[0] = int16_t(p->inOutPair->v[0]);
        o.phase[1] = int16_t(p->inOutPair->v[1]);
    }
    o.table.tempPath = p->tempPath[0] ? p->tempPath : nullptr;
    if (sourceOf(p, source)) o.table.sourceList = source;
    if (copyOf(p, copy)) {
        r->copy = o.copyYes = 1;
        r->copyList = copy;
    }
    if (const sqluLoadOptionsSection* s = p->options) {
        o.restartPhase = s->h.restartPhase;
        o.statsOpt = s->h.statsOpt ? s->h.statsOpt : ' ';
        o.dataBuffer = s->h.dataBufferSize;
        o.indexingMode = s->h.indexingMode;
        o.restartCount = s->h.restartCount;
        o.saveCount = s->h.saveCount;
        o.cpuParallelism = int16_t(s->h.cpuParallelism);
        o.diskParallelism = int16_t(s->h.diskParallelism);
    }
}

uint32_t sqluvtld(LdReqDesc* request, void*, SQLO_STATIC_DATA* staticData) {
    if (!request) return SQLU_REPLY_FAILED;
    auto* cb = staticData ? static_cast<sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr;
    auto* agent = staticData ? static_cast<sqle_agent_privatecb*>(staticData->agent) : nullptr;
    if (!cb || !agent || cb->arrayContinues) return endArrayLoad(request, cb);
    sqlca& ca = request->requestSqlca;
    SQLU_LOAD_DRIVER_REQ r{};
    r.ca = &ca;
    sqloinca(&r.catalogCa);
    r.newLoad = 1;
    // The catalog information of the request's table.
    int catalogRc = 0;
    if (!request->tableInfo && request->createTableInfo() != 0) {
        sqluReportErrToDiag("Error allocating catalog info object.", 0, 0, __LINE__, kModule);
        sqluv_update_sqlca(SQLO_NO_MEMORY, "SQLUVTLD", 0, nullptr, &ca);
        return SQLU_REPLY_ERROR;
    }
    sqluCatalogContext context{};
    catalogRc = sqluCatalog(agent, request, &context, nullptr, nullptr, request->tableInfo, &r.catalogCa, &ca);
    if (catalogRc != 0 || ca.sqlcode < 0) {
        sqluReportErrToDiag("Failed getting Load catalog info.", ca.sqlcode, catalogRc, __LINE__, kModule);
        if (catalogRc == kSqlNoCatalog || ca.sqlcode == kSqlNoCatalog ||
            (ca.sqlcode == kSqlNoTable && (agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING)))
            r.refused = 1;
        if (ca.sqlcode >= 0) sqluv_update_sqlca(catalogRc, "SQLUVTLD", 0, nullptr, &ca);
        return SQLU_REPLY_ERROR;
    }
    // A partitioned load: the coordinator's groups move the rows.
    if (cb->coordinator) return static_cast<sqlusMPPCoordinator*>(cb->coordinator)->loadAfterCatalog();

    sqlu_media_list source{}, copy{};
    sqluReadDriverRequest(request, &r, &source, &copy);
    if (const int rc = lobPathsOf(request->loadParms, &r.options)) {
        const sqluv_sqlca_token token{"LOBS FROM", SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(rc, "SQLUVTLD", rc == SQLU_SQLCODE_OPTION ? 1 : 0, &token, &ca);
        return SQLU_REPLY_ERROR;
    }
    char schema[SQLU_LDREQ_MAX_NAME + 1], table[SQLU_LDREQ_MAX_NAME + 1];
    sqluTrimmedName(request->schema, request->schemaLength, schema, sizeof schema);
    sqluTrimmedName(request->table, request->tableLength, table, sizeof table);
    r.schema = schema;
    r.table = table;
    // A cursor's statement and column map, and a CLI load's column map,
    // travel with the request itself.
    if (const sqluLoadParms* p = request->loadParms; p && (p->fileType == '5' || p->fileType == '6'))
        r.descriptor = request;
    const uint32_t flags = sqluLoadDriverRun(&r, agent, cb);
    // A client load waits for the client's next chunk: later calls go on with this request.
    if (cb->arrayContinues && cb->agentRun) sqluKeepClientLoad(cb, &r);
    return flags;
}
