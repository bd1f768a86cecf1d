// A restore's drop of the cached table control blocks of the pools it
// writes, so that the next fix reads each table from its restored pages.
#include <vector>

#include "catalog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqld.h"

extern "C" KVT_EXPORT int sqldDelTCBsInPool(struct sqle_agent_privatecb* agent, uint16_t poolId) {
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c) return SQLB_REQUEST_NOT_VALID;
    std::vector<std::pair<uint16_t, uint16_t>> tables;
    for (const auto& [key, table] : c->snapshot()->tables)
        if (poolId == SQLD_ALL_POOLS || key.first == poolId) tables.push_back(key);
    for (const auto& [pool, table] : tables) c->forget(pool, table);
    return 0;
}
