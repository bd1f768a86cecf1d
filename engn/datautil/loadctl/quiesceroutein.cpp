// The quiesce route-in: the engine hands request 22 (quiesce the table
// spaces of a table) to the library here. The table name (parameter 3, up
// to its terminator) and the schema (parameter 4, 8 bytes) are copied and
// converted from the application's code page to the database's, then
// sqluvqdp runs with the mode word of parameter 5.
#include <cstring>
#include <string>

#include "kvtexport.h"
#include "sqle.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqlutext.h"

namespace {

constexpr const char* kProbe = "SQLUVQDP";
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

uint32_t refuse(sqlca* ca, const char* what) {
    const sqluv_sqlca_token token{what, SQLUV_TOKEN_TEXT};
    sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, kProbe, 1, &token, ca);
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
