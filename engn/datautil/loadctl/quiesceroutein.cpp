// The quiesce route-in: the engine hands request 22 (quiesce the table
// spaces of a table) to the library here. The quiesce routine and the code
// page conversion of its names are not in the library yet: the request is
// answered with SQL code -2038 naming it, and nothing is changed.
#include "kvtexport.h"
#include "sqle.h"
#include "sqluint.h"

namespace {

constexpr const char* kProbe = "SQLUVQDP";
constexpr uint16_t kMinTriplets = 6;  // the sqlca, then parameters 1 to 5

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluvqdp_route_in(sqle_kvtra* request) {
    if (!request || request->count < 1 || request->triplet[0].kind != SQLE_KVTRA_SQLCA || !request->triplet[0].data)
        return SQLE_REPLY_FAILED;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    const char* what = request->count < kMinTriplets ? "quiesce request" : "quiesce";
    const sqluv_sqlca_token token{what, SQLUV_TOKEN_TEXT};
    sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, kProbe, 1, &token, ca);
    return SQLE_REPLY_FAILED;
}
