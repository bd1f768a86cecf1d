// The load-list element's live progress record while the load runs.
#include <algorithm>
#include <cstring>
#include <utility>

#include "sqlulfrm.h"
#include "sqluvld.h"

extern "C" void sqlulShowLiveProgress(sqlucacb* c) {
    const auto* request = c ? static_cast<const SQLU_LOAD_REQUEST*>(c->pLoadReq) : nullptr;
    if (!request || !c->pDbCB || !c->pLoadACB) return;
    const sqlulacb* acb = c->pLoadACB;
    const int64_t loaded = __atomic_load_n(&acb->stats.rowsLoaded, __ATOMIC_ACQUIRE);
    const int64_t rejected = __atomic_load_n(&acb->stats.rowsRejected, __ATOMIC_ACQUIRE);
    const int64_t skipped = __atomic_load_n(&acb->stats.rowsSkipped, __ATOMIC_ACQUIRE);
    // The formatters add their rows read once a list goes on: every row
    // loaded, rejected or skipped has been read. The committed count (word
    // 2) stays the last consistency point's: it is the restart point.
    const int64_t read = std::max(__atomic_load_n(&acb->stats.rowsRead, __ATOMIC_ACQUIRE), loaded + rejected + skipped);
    const std::pair<size_t, int64_t> words[] = {{0, read}, {1, skipped}, {3, loaded}, {4, rejected}};
    // The element is looked up under the list latch rather than through the
    // load's own pointer: the ridders call this too, and the agent's end
    // removes the element while a failed load's ridders may still run.
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    (void)sqlullstFind(c->pDbCB, request->poolId, request->tableId, 1, &e);
    if (e) {
        for (const auto& [at, value] : words) {
            const uint32_t v = uint32_t(std::clamp<int64_t>(value, 0, UINT32_MAX));
            std::memcpy(e->progress + 4 * at, &v, sizeof v);
        }
        (void)sqloxultEx(&e->latch);
    }
    sqlullstRelease(c->pDbCB);
}
