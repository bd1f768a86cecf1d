// The end of an array-input load: the callback record it chained in front
// of the application's callbacks comes out of the agent's chain and is
// freed, and the load's control block is cleared for the next load; and
// that record's function, which ends the load when the application's
// request is torn down.
#include <cstring>

#include "LdReqDesc.h"
#include "kvtexport.h"
#include "sqloedu.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

constexpr int32_t kForced = -1224;

}  // namespace

extern "C" KVT_EXPORT void sqluLoadAPICBCleanup(sqlu_loadapi_load_cb* cb) {
    if (!cb) return;
    if (SQLE_CALLBACK_RECORD* record = cb->arrayCallback) {
        // Unlinked where it stands: a record chained in front of it later keeps its place.
        SQLO_STATIC_DATA* data = sqlo_get_static_data();
        auto** link = data ? reinterpret_cast<SQLE_CALLBACK_RECORD**>(&data->callbackChainHead) : nullptr;
        while (link && *link && *link != record) link = &(*link)->next;
        if (link && *link == record) *link = record->next;
        (void)sqlofmblkEx(record);
    }
    std::memset(cb, 0, sizeof *cb);
}

// The application's request is torn down while the load's record heads the
// chain: the load learns it was forced, the array input is marked ended, the
// route-in ends the load, and the application's own callbacks still run.
extern "C" int sqluLoadAPIEndCallback(SQLE_CALLBACK_RECORD* record) {
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    auto* cb = data ? static_cast<sqlu_loadapi_load_cb*>(data->loadControl) : nullptr;
    if (cb && cb->savedRequest) sqlegsca(kForced, 0, nullptr, nullptr, &cb->savedRequest->requestSqlca);
    if (cb && cb->remoteLoad) static_cast<SQLU_REMLD_CB*>(cb->remoteLoad)->requestStatus = SQLU_REMLD_ENDED;
    (void)sqluvtld_route_in(nullptr, nullptr);
    // The next record gets its own record: each function passes the call on from there.
    SQLE_CALLBACK_RECORD* next = record ? record->next : nullptr;
    const int rc = next && next->function ? next->function(next) : 0;
    if (cb) sqluLoadAPICBCleanup(cb);
    return rc;
}
