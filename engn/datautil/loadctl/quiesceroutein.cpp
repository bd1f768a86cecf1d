// The quiesce and reconcile route-ins. The engine hands request 22
// (quiesce the table spaces of a table) to the library here: the table
// name (parameter 3, up to its terminator) and the schema (parameter 4, 8
// bytes) are copied and converted from the application's code page to the
// database's, then sqluvqdp runs with the mode word of parameter 5. And
// request 21 (reconcile a table's DATALINK values): its entries 0 to 5
// are the triplets 1 to 6 behind the sqlca (table, schema, exception table,
// exception schema, the DATALINK support's item, the report base name);
// without DATALINK support (none is installed in this engine) it is
// refused.
#include <algorithm>
#include <cstring>
#include <string>

#include "kvtexport.h"
#include "sqle.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqlutext.h"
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
