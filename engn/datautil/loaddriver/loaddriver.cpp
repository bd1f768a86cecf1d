// The load table driver, first slice: it cannot run a load yet, so it says
// so in the descriptor's sqlca (unless a failure is there already, such as
// the -1224 of a torn-down request) and ends an array-input load that
// waits for more rows, so that the route-in frees what the load kept.
#include "LdReqDesc.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluvtld.C";

}  // namespace

uint32_t sqluvtld(LdReqDesc* request, void*, SQLO_STATIC_DATA* staticData) {
    if (!request) return SQLU_REPLY_FAILED;
    sqlca& ca = request->requestSqlca;
    if (ca.sqlcode >= 0) {
        const sqluv_sqlca_token token{"sqluvtld", SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, "SQLUVTLD", 1, &token, &ca);
    }
    sqluReportErrToDiag("Load not run: sqlcode", ca.sqlcode, 0, __LINE__, kModule);
    auto* cb = staticData ? static_cast<sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr;
    if (cb) cb->arrayContinues = 0;
    return ca.sqlcode ? SQLU_REPLY_ERROR : 0;
}
