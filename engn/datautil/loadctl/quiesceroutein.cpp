// The quiesce and reconcile route-ins. The engine hands request 22
// (quiesce the table spaces of a table) to the library here: the table
// name (parameter 3, up to its terminator) and the schema (parameter 4, 8
// bytes) are copied and converted from the application's code page to the
// database's, then sqluvqdp runs with the mode word of parameter 5. And
// request 21 (reconcile a table's DATALINK values): its entries 0 to 5
// are the triplets 1 to 6 behind the sqlca (table, schema, exception table,
// exception schema, the DATALINK support's item, the report base name);
// without DATALINK support (none is installed in this engine) it is
// refused. And request 20 (one request of a table's unload), whose layout
// sqluint.h gives beside sqluvtun_route_in.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <new>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlu.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqlutext.h"
#include "sqluunload.h"
#include "sqlz.h"

namespace {

constexpr const char* kProbe = "SQLUVQDP";
constexpr const char* kReconcileProbe = "SQLURCON";
constexpr const char* kDatalinksOff = "DATALINKS=NO. Set DATALINKS YES to use RECONCILE";
constexpr int32_t kReconcileRefused = -2554;
constexpr uint16_t kMinTriplets = 6;  // the sqlca, then parameters 1 to 5
constexpr size_t kSchemaWidth = 8;
constexpr size_t kLongestName = 256;

// A NUL-terminated copy of a triplet's text (at most `width` bytes of it)
// in a block of the default pool that the converter may replace.
char* copyOf(const sqle_kvtra_triplet& t, size_t width) {
    const size_t length = t.data ? strnlen(static_cast<const char*>(t.data), std::min<size_t>(t.length, width)) : 0;
    // Room for the schema's padding when it is converted in place.
    const size_t room = std::max(length, kSchemaWidth) + 1;
    void* block = nullptr;
    if (sqlogmblk(nullptr, room, 0, &block)) return nullptr;
    auto* copy = static_cast<char*>(block);
    std::memset(copy, 0, room);
    if (length) std::memcpy(copy, t.data, length);
    return copy;
}

uint32_t refuse(sqlca* ca, const char* what, const char* probe = kProbe) {
    const sqluv_sqlca_token token{what, SQLUV_TOKEN_TEXT};
    sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, probe, 1, &token, ca);
    return SQLE_REPLY_FAILED;
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluvqdp_route_in(sqle_kvtra* request) {
    if (!request || request->count < 1 || request->triplet[0].kind != SQLE_KVTRA_SQLCA || !request->triplet[0].data)
        return SQLE_REPLY_FAILED;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    if (request->count < kMinTriplets || request->triplet[5].length < sizeof(uint32_t) || !request->triplet[5].data)
        return refuse(ca, "quiesce request");
    uint32_t mode = 0;
    std::memcpy(&mode, request->triplet[5].data, sizeof mode);
    SQLO_STATIC_DATA* staticData = sqlo_get_static_data();
    auto* agent = staticData ? static_cast<sqle_agent_privatecb*>(staticData->agent) : nullptr;
    uint32_t from = 0;
    (void)sqluGetCodePageKind(&from);
    const uint32_t to = agent && agent->database && agent->database->codepage ? agent->database->codepage : from;
    char* table = copyOf(request->triplet[3], kLongestName);
    char* schema = copyOf(request->triplet[4], kSchemaWidth);
    uint32_t result = SQLE_REPLY_FAILED;
    if (!table || !schema) {
        sqluv_update_sqlca(SQLO_NO_MEMORY, kProbe, 0, nullptr, ca);
    } else if (sqluReqCodepageConvert(from, to, &table, nullptr, 1, 0, ca) == 0 &&
               sqluReqCodepageConvert(from, to, &schema, nullptr, 1, int32_t(kSchemaWidth), ca) == 0) {
        result = sqluvqdp(schema, table, mode, staticData, ca);
    }
    if (table) (void)sqlofmblkEx(table);
    if (schema) (void)sqlofmblkEx(schema);
    return result;
}

namespace {

// A text triplet's bytes up to its terminator within its length (null
// when it is empty or absent): passed on unconverted.
const char* textOf(const sqle_kvtra* request, uint16_t i) {
    if (i >= request->count) return nullptr;
    const sqle_kvtra_triplet& t = request->triplet[i];
    if (!t.data || !t.length || !memchr(t.data, 0, t.length)) return nullptr;
    return static_cast<const char*>(t.data);
}

bool filled(const sqle_kvtra* request, uint16_t i) {
    const char* text = textOf(request, i);
    return text && *text;
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqlurcon_route_in(sqle_kvtra* request) {
    if (!request || request->count < 1 || request->triplet[0].kind != SQLE_KVTRA_SQLCA || !request->triplet[0].data)
        return SQLE_REPLY_FAILED;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    SQLO_STATIC_DATA* staticData = sqlo_get_static_data();
    auto* agent = staticData ? static_cast<sqle_agent_privatecb*>(staticData->agent) : nullptr;
    if (!sqluDatalinkSupport()) {
        const char* tokens[] = {kDatalinksOff};
        sqlzesmt(agent, 1, nullptr, tokens);
        sqlzelsc(agent, ca, kReconcileRefused);
        (void)sqluReportErrToDiag(kDatalinksOff, kReconcileRefused, 0, __LINE__, "sqlurcon_route_in");
        return SQLE_REPLY_FAILED;
    }
    if (request->count < 3 || !agent) return refuse(ca, "reconcile request", kReconcileProbe);
    uint32_t from = 0;
    (void)sqluGetCodePageKind(&from);
    const uint32_t to = agent->database && agent->database->codepage ? agent->database->codepage : from;
    char* names[4] = {copyOf(request->triplet[1], kLongestName), copyOf(request->triplet[2], kSchemaWidth), nullptr,
                      nullptr};
    const bool exception = filled(request, 3) && filled(request, 4);
    if (exception) {
        names[2] = copyOf(request->triplet[3], kLongestName);
        names[3] = copyOf(request->triplet[4], kSchemaWidth);
    }
    uint32_t result = SQLE_REPLY_FAILED;
    if (!names[0] || !names[1] || (exception && (!names[2] || !names[3]))) {
        sqluv_update_sqlca(SQLO_NO_MEMORY, kReconcileProbe, 0, nullptr, ca);
    } else if (sqluReqCodepageConvert(from, to, &names[0], nullptr, 1, 0, ca) == 0 &&
               sqluReqCodepageConvert(from, to, &names[1], nullptr, 1, int32_t(kSchemaWidth), ca) == 0 &&
               (!exception || (sqluReqCodepageConvert(from, to, &names[2], nullptr, 1, 0, ca) == 0 &&
                               sqluReqCodepageConvert(from, to, &names[3], nullptr, 1, int32_t(kSchemaWidth), ca) == 0))) {
        const void* item = request->count > 5 ? request->triplet[5].data : nullptr;
        const char* base = textOf(request, 6);
        const int32_t rc = sqlurcon(agent, names[1], names[0], exception ? names[3] : "", exception ? names[2] : "",
                                    item, base, staticData, ca);
        // A warning the reconcile ends with stays under the route-in's
        // probe; any other code a failed reconcile leaves short of an
        // error becomes the refusal.
        if (rc != 0 && ca->sqlcode >= 0) {
            if (ca->sqlcode == 1161 || ca->sqlcode == 1162 || ca->sqlcode == 2077)
                std::memcpy(ca->sqlerrp, kReconcileProbe, sizeof ca->sqlerrp);
            else
                ca->sqlcode = kReconcileRefused;
        }
        result = 0;
    }
    for (char* n : names)
        if (n) (void)sqlofmblkEx(n);
    return result;
}

namespace {

constexpr const char* kUnloadProbe = "SQLUVTUN";
constexpr uint16_t kUnloadTable = 1, kUnloadSchema = 2, kUnloadOperation = 3, kUnloadHistoryGiven = 4,
                   kUnloadSubOperation = 5, kUnloadHistory = 6;
constexpr uint16_t kAbortAction = 4;  // the caller action's triplet of the application end's follow-up call

// An unload's conversation: its work area and the names of its last
// request (an application's end rolls it back by them). It lives in the
// application's utility slot from the request that starts the unload to
// the one that ends it.
struct UnloadConversation {
    SQLU_UNLOAD_WORK work{};
    char schema[kSchemaWidth + 1] = {};
    char table[kLongestName + 1] = {};
};

UnloadConversation* keptConversation(const sqle_appcb* app) {
    return app && app->utilityRequest == SQLE_REQUEST_UNLOAD ? static_cast<UnloadConversation*>(app->utilityBlock)
                                                             : nullptr;
}

void endConversation(sqle_appcb* app, UnloadConversation* c) {
    if (app && app->utilityBlock == c) {
        app->utilityBlock = nullptr;
        app->utilityRequest = 0;
    }
    delete c;
}

bool u32Of(const sqle_kvtra* request, uint16_t i, uint32_t* value) {
    if (i >= request->count) return false;
    const sqle_kvtra_triplet& t = request->triplet[i];
    if (!t.data || t.length < sizeof *value) return false;
    std::memcpy(value, t.data, sizeof *value);
    return true;
}

// The follow-up call of an application's end: no table name, the abort
// caller action.
bool isAbort(const sqle_kvtra* request) {
    uint32_t action = 0;
    return request->count > kAbortAction && request->triplet[kUnloadTable].kind != SQLE_KVTRA_TEXT_IN &&
           request->triplet[kAbortAction].kind == SQLE_KVTRA_U32_IN && u32Of(request, kAbortAction, &action) &&
           action == SQLE_UTILITY_ABORT_ACTION;
}

// The history block's media list, as sqluUnloadHistoryBlock reads it.
struct UnloadHistory {
    std::vector<sqlu_location_entry> locations;
    sqlu_media_list media{};
};
bool historyOf(const sqle_kvtra_triplet& t, UnloadHistory* h) {
    uint32_t sessions = 0;
    if (sqluUnloadHistoryBlock(t.data, t.length, nullptr, 0, &h->media.media_type, &sessions)) return false;
    h->locations.resize(sessions);
    if (sqluUnloadHistoryBlock(t.data, t.length, h->locations.data(), sessions, &h->media.media_type, &sessions))
        return false;
    h->media.sessions = int32_t(sessions);
    h->media.target.location = h->locations.empty() ? nullptr : h->locations.data();
    return true;
}

}  // namespace

extern "C" int sqluUnloadHistoryBlock(const void* block, uint32_t length, sqlu_location_entry* out, uint32_t room,
                                      char* mediaType, uint32_t* sessions) {
    constexpr size_t kText = sizeof(sqlu_location_entry::location_entry);
    *sessions = 0;
    const auto* bytes = static_cast<const char*>(block);
    if (!bytes || length < 1) return SQLU_UNLOAD_HISTORY_REFUSED;
    *mediaType = bytes[0];
    uint32_t n = 0;
    for (size_t at = 1; at < length;) {
        const void* end = memchr(bytes + at, 0, length - at);
        if (!end) return SQLU_UNLOAD_HISTORY_REFUSED;
        const size_t text = size_t(static_cast<const char*>(end) - (bytes + at));
        if (text >= kText || n >= SQLU_UNLOAD_HISTORY_SESSIONS) return SQLU_UNLOAD_HISTORY_REFUSED;
        if (out && n < room) {
            out[n] = sqlu_location_entry{};
            out[n].reserve_len = uint32_t(text);
            std::memcpy(out[n].location_entry, bytes + at, text);
        }
        ++n;
        at += text + 1;
    }
    *sessions = n;
    return out && n > room ? SQLU_UNLOAD_HISTORY_REFUSED : 0;
}

extern "C" KVT_EXPORT uint32_t sqluvtun_route_in(sqle_kvtra* request) {
    if (!request || request->count < 1 || request->triplet[0].kind != SQLE_KVTRA_SQLCA || !request->triplet[0].data)
        return SQLE_REPLY_FAILED;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    SQLO_STATIC_DATA* staticData = sqlo_get_static_data();
    auto* agent = staticData ? static_cast<sqle_agent_privatecb*>(staticData->agent) : nullptr;
    sqle_appcb* app = agent ? agent->application : nullptr;
    if (!app) return refuse(ca, "unload request", kUnloadProbe);
    UnloadConversation* kept = keptConversation(app);
    if (isAbort(request)) {
        if (!kept) return 0;
        // The abort ends the unload: after its rollback the agent leaves the utility.
        kept->work.done = 1;
        agent->utilityFlags |= SQLE_AGENT_UTILITY_RUNNING;
        const uint32_t flags = sqluvtun(kept->schema, kept->table, SQLU_UNLOAD_OP_ROLLBACK, nullptr, &kept->work,
                                       staticData, ca);
        agent->utilityFlags &= ~uint32_t(SQLE_AGENT_UTILITY_RUNNING);
        endConversation(app, kept);
        return flags & ~uint32_t(SQLU_UNLOAD_REPLY_ERROR);
    }
    uint32_t operation = 0;
    if (!textOf(request, kUnloadTable) || !u32Of(request, kUnloadOperation, &operation))
        return refuse(ca, "unload request", kUnloadProbe);
    if (app->utilityBlock && !kept) {
        // Another utility's conversation holds the application.
        const int16_t op = int16_t(operation), three = 3;
        const sqluv_sqlca_token tokens[] = {{&op, SQLUV_TOKEN_SHORT}, {&three, SQLUV_TOKEN_SHORT}};
        sqluv_update_sqlca(-3805, kUnloadProbe, 2, tokens, ca);
        return 0;
    }
    UnloadHistory history;
    const bool historyGiven = request->count > kUnloadHistory && request->triplet[kUnloadHistoryGiven].data;
    if (historyGiven && !historyOf(request->triplet[kUnloadHistory], &history))
        return refuse(ca, "unload history block", kUnloadProbe);
    UnloadConversation* c = kept ? kept : new (std::nothrow) UnloadConversation;
    if (!c) {
        sqluv_update_sqlca(SQLO_NO_MEMORY, kUnloadProbe, 0, nullptr, ca);
        return SQLE_REPLY_FAILED;
    }
    uint16_t sub = 0;
    if (request->count > kUnloadSubOperation && request->triplet[kUnloadSubOperation].data &&
        request->triplet[kUnloadSubOperation].length >= sizeof sub)
        std::memcpy(&sub, request->triplet[kUnloadSubOperation].data, sizeof sub);
    c->work.subOperation = sub;
    uint32_t from = 0;
    (void)sqluGetCodePageKind(&from);
    const uint32_t to = agent->database && agent->database->codepage ? agent->database->codepage : from;
    char* table = copyOf(request->triplet[kUnloadTable], kLongestName);
    char* schema = request->count > kUnloadSchema ? copyOf(request->triplet[kUnloadSchema], kSchemaWidth) : nullptr;
    uint32_t flags = SQLE_REPLY_FAILED;  // its 0x20000 is not the unload's end
    bool ran = false;
    if (!table || !schema) {
        sqluv_update_sqlca(SQLO_NO_MEMORY, kUnloadProbe, 0, nullptr, ca);
    } else if (sqluReqCodepageConvert(from, to, &table, nullptr, 1, 0, ca) == 0 &&
               sqluReqCodepageConvert(from, to, &schema, nullptr, 1, int32_t(kSchemaWidth), ca) == 0) {
        std::snprintf(c->schema, sizeof c->schema, "%s", schema);
        std::snprintf(c->table, sizeof c->table, "%s", table);
        agent->utilityFlags |= SQLE_AGENT_UTILITY_RUNNING;
        flags = sqluvtun(schema, table, operation, historyGiven ? &history.media : nullptr, &c->work, staticData, ca);
        ran = true;
        agent->utilityFlags &= ~uint32_t(SQLE_AGENT_UTILITY_RUNNING);
        flags &= ~uint32_t(SQLU_UNLOAD_REPLY_ERROR);
    }
    if (table) (void)sqlofmblkEx(table);
    if (schema) (void)sqlofmblkEx(schema);
    // The conversation goes on until a request ends the unload; a new one
    // starts when its first request left the agent unloading.
    const bool open = ran ? !(flags & SQLU_UNLOAD_REPLY_DONE) && (c == kept || agent->utilityState == SQLU_UTILITY_UNLOADING)
                          : c == kept;
    if (open && c != kept) {
        app->utilityBlock = c;
        app->utilityRequest = SQLE_REQUEST_UNLOAD;
    } else if (!open) {
        endConversation(app, c);
    }
    return flags;
}
