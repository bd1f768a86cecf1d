// The roles of the partitioned loads running on this node. The partition
// work area lives in the coordinator agent's own static data, so a LOAD
// QUERY from another connection found none; the coordinator publishes a
// copy of its roles here for the load's lifetime and such a query fills its
// own area from the copy.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sqluint.h"

namespace {

struct Published {
    const void* database;
    uint16_t poolId, tableId;
    const void* owner;
    int16_t partition;
    uint16_t tableKind;
    std::vector<int16_t> first, second;
    std::string tableName;
};

std::mutex g_lock;
std::vector<Published>& published() {
    static std::vector<Published> loads;
    return loads;
}

bool sameTable(const Published& p, const void* database, uint16_t poolId, uint16_t tableId) {
    return p.database == database && p.poolId == poolId && p.tableId == tableId;
}

}  // namespace

extern "C" int sqluPublishPartitionRoles(const void* database, uint16_t poolId, uint16_t tableId, const void* owner,
                                         const SQLU_PARTITION_ROLES* roles) {
    if (!roles || roles->firstCount > SQLU_AREA_PARTITIONS || roles->secondCount > SQLU_AREA_PARTITIONS)
        return SQLU_SQLCODE_INTERNAL;
    try {
        Published p{database, poolId, tableId, owner, roles->partition, roles->tableKind,
                    std::vector<int16_t>(roles->firstList, roles->firstList + roles->firstCount),
                    std::vector<int16_t>(roles->secondList, roles->secondList + roles->secondCount),
                    roles->tableName ? std::string(roles->tableName, strnlen(roles->tableName, SQLU_AREA_TABLE_NAME - 1))
                                     : std::string()};
        const std::lock_guard<std::mutex> hold(g_lock);
        std::vector<Published>& loads = published();
        const auto same = [&](const Published& q) { return sameTable(q, database, poolId, tableId); };
        loads.erase(std::remove_if(loads.begin(), loads.end(), same), loads.end());
        loads.push_back(std::move(p));
    } catch (const std::bad_alloc&) {
        return SQLU_SQLCODE_NO_MEMORY;
    }
    return 0;
}

extern "C" void sqluWithdrawPartitionRoles(const void* database, uint16_t poolId, uint16_t tableId, const void* owner) {
    const std::lock_guard<std::mutex> hold(g_lock);
    std::vector<Published>& loads = published();
    const auto mine = [&](const Published& q) { return sameTable(q, database, poolId, tableId) && q.owner == owner; };
    loads.erase(std::remove_if(loads.begin(), loads.end(), mine), loads.end());
}

extern "C" int sqluFillFromPublishedRoles(SQLU_PARTITION_AREA* area, const void* database, uint16_t poolId,
                                          uint16_t tableId, sqle_agent_privatecb* agent, sqlca* ca) {
    Published copy;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        const std::vector<Published>& loads = published();
        const auto at = std::find_if(loads.begin(), loads.end(),
                                     [&](const Published& q) { return sameTable(q, database, poolId, tableId); });
        if (at == loads.end()) return 0;
        copy = *at;
    }
    const SQLU_PARTITION_ROLES roles{copy.partition,     copy.tableKind,        copy.first.data(),
                                     uint32_t(copy.first.size()), copy.second.data(), uint32_t(copy.second.size()),
                                     copy.tableName.c_str()};
    // The area starts afresh: this query's walk over the partitions is its own.
    sqluClearCatalogWorkArea(area);
    if (const int rc = sqluCatalogSetEntry(area, &roles, agent, ca)) return rc;
    area->flags |= SQLU_AREA_OBSERVED;
    return 1;
}
