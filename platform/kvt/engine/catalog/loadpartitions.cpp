// The load's partition services beside its catalog services: the tables a
// table space holds, and the failed partitions of an application: those
// that failed its transport calls (sqlk.h), and those a test names.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "catalog.h"
#include "kvtexport.h"
#include "sqleagent.h"
#include "sqlolatch.h"
#include "sqlr.h"

namespace {

// Guards g_failedMask, which is read and replaced as a whole.
std::mutex g_failureLatch;
// One bit for each node, 1000 in all. The functions below copy the full 125 bytes, so a caller's
// mask must be at least that long.
uint8_t g_failedMask[125] = {};

// An empty or unknown name yields `otherwise`. The caller passes the table's data pool there, so
// indexes or long data without a space of their own count as lying with the data.
uint16_t poolOf(const kvt::catalog::Snapshot& s, const std::string& name, uint16_t otherwise) {
    const kvt::catalog::TableSpaceInfo* ts = name.empty() ? nullptr : s.tableSpace(name);
    return ts ? ts->id : otherwise;
}

}  // namespace

using namespace kvt::catalog;

// Lists each table that has data, indexes or long data in the space, by the table's own ids and
// not the space asked for: table 7 of pool 4 with its indexes in pool 5 is {4, 7} when pool 5 is
// asked. The caller owns the list and gives it back through sqlrl_free_ts_contents.
extern "C" KVT_EXPORT int sqlrl_get_ts_contents(struct sqle_agent_privatecb* agent, const char* name, int32_t length,
                                                uint16_t tableSpaceId, sqlr_tid** list, int32_t* count,
                                                struct sqlca* ca) {
    if (!list || !count) return SQLB_REQUEST_NOT_VALID;
    *list = nullptr;
    *count = 0;
    Catalog* c = catalogOfAgent(agent);
    if (!c) return SQLB_REQUEST_NOT_VALID;
    const auto snapshot = c->snapshot();
    if (!snapshot->tableSpace(tableSpaceId)) {
        // The space is looked up by id alone; the name serves only the message, with the id's
        // digits in its place when none is given.
        const std::string text = name && length > 0 ? std::string(name, size_t(length)) : std::to_string(tableSpaceId);
        if (ca) {
            const uint16_t lengths[] = {uint16_t(text.size()), 10};
            const char* tokens[] = {text.c_str(), "TABLESPACE"};
            sqlegsca(KVT_STORE_NOT_FOUND, 2, lengths, tokens, ca);
        }
        return SQLB_POOL_NOT_FOUND;
    }
    std::vector<sqlr_tid> found;
    for (const auto& [key, t] : snapshot->tables) {
        const uint16_t pools[] = {t->poolId, poolOf(*snapshot, t->indexTableSpace, t->poolId),
                                  poolOf(*snapshot, t->longTableSpace, t->poolId)};
        // The break keeps a table with several parts in the space from being listed twice.
        for (uint16_t p : pools)
            if (p == tableSpaceId) {
                found.push_back({t->poolId, t->tableId});
                break;
            }
    }
    // An empty space is a success with a null list and count 0.
    if (found.empty()) return 0;
    auto* out = static_cast<sqlr_tid*>(std::malloc(found.size() * sizeof(sqlr_tid)));
    if (!out) return SQLO_NO_MEMORY;
    std::memcpy(out, found.data(), found.size() * sizeof(sqlr_tid));
    *list = out;
    *count = int32_t(found.size());
    return 0;
}

extern "C" KVT_EXPORT void sqlrl_free_ts_contents(sqlr_tid* list) { std::free(list); }

extern "C" KVT_EXPORT int sqleGetNodeFailureInfo(struct sqle_agent_privatecb* agent, int32_t* count, uint8_t* mask) {
    if (!count || !mask) return SQLB_REQUEST_NOT_VALID;
    {
        // The latch is let go before the application's is taken, so the two are never held
        // together here.
        std::lock_guard<std::mutex> hold(g_failureLatch);
        std::memcpy(mask, g_failedMask, sizeof g_failedMask);
    }
    // The nodes that failed a transport call of the agent's application.
    if (sqle_appcb* app = agent ? agent->application : nullptr) {
        sqloxltcEx(&app->nodesLatch);
        // The two sources are joined before counting, so a node in both counts once: 0x03 and 0x06
        // give 0x07, three nodes.
        for (size_t i = 0; i < sizeof g_failedMask; ++i) mask[i] |= app->failedNodes[i];
        sqloxultEx(&app->nodesLatch);
    }
    int32_t n = 0;
    for (size_t i = 0; i < sizeof g_failedMask; ++i) n += __builtin_popcount(mask[i]);
    *count = n;
    return 0;
}

// Replaces the whole mask and does not add to it; a null mask clears every bit.
extern "C" KVT_EXPORT void kvtSetNodeFailureInfo(int32_t, const uint8_t* mask) {
    std::lock_guard<std::mutex> hold(g_failureLatch);
    if (mask)
        std::memcpy(g_failedMask, mask, sizeof g_failedMask);
    else
        std::memset(g_failedMask, 0, sizeof g_failedMask);
}
