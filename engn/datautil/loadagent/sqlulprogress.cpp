// The load-list element's live progress record while the load runs.
#include <algorithm>
#include <cstring>
#include <utility>

#include "sqlulfrm.h"

extern "C" void sqlulShowLiveProgress(sqlulacb* acb) {
    SQLU_LOAD_LIST_ELEM* e = acb ? acb->pListElt : nullptr;
    if (!e) return;
    const int64_t loaded = __atomic_load_n(&acb->stats.rowsLoaded, __ATOMIC_ACQUIRE);
    const int64_t rejected = __atomic_load_n(&acb->stats.rowsRejected, __ATOMIC_ACQUIRE);
    const int64_t skipped = __atomic_load_n(&acb->stats.rowsSkipped, __ATOMIC_ACQUIRE);
    // The formatters add their rows read once a list goes on: every row
    // loaded, rejected or skipped has been read. The committed count (word
    // 2) stays the last consistency point's: it is the restart point.
    const int64_t read = std::max(__atomic_load_n(&acb->stats.rowsRead, __ATOMIC_ACQUIRE), loaded + rejected + skipped);
    const std::pair<size_t, int64_t> words[] = {{0, read}, {1, skipped}, {3, loaded}, {4, rejected}};
    (void)sqloxltcEx(&e->latch);
    for (const auto& [at, value] : words) {
        const uint32_t v = uint32_t(std::clamp<int64_t>(value, 0, UINT32_MAX));
        std::memcpy(e->progress + 4 * at, &v, sizeof v);
    }
    (void)sqloxultEx(&e->latch);
}
