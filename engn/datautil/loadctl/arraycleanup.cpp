// The end of an array-input load: the callback record it chained in front
// of the application's callbacks comes out of the agent's chain and is
// freed, and the load's control block is cleared for the next load.
#include <cstring>

#include "kvtexport.h"
#include "sqloedu.h"
#include "sqluint.h"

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
