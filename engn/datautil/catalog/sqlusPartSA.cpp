// The partitioned load's calls that the request descriptor makes: the map
// file into the partitioning sub-agent's block (the defaults' cache is the
// partitioning sub-agent's, sqlusPartCacheArray.cpp).
#include "sqlusPartSA.h"

#include <algorithm>
#include <cstring>

#include "LdReqDesc.h"
#include "sqluTableInfo.h"
#include "sqlusPartInfo.h"
#include "sqlz.h"

int sqlusReadPartMapFile(int16_t* map, const void* mapFileArgument, LdReqDesc* desc) {
    sqluTableInfo* info = desc ? desc->tableInfo : nullptr;
    const int32_t bytes = info && info->partitionMap ? std::min<int32_t>(info->partitionMapBytes, SQLU_PARTITION_MAP_BYTES)
                                                     : 0;
    const char* path = static_cast<const char*>(mapFileArgument);
    if (!path || !*path) {
        if (bytes > 0) std::memcpy(map, info->partitionMap, size_t(bytes));
        return 0;
    }
    if (int rc = sqlusReadMapFileNumbers(path, map, desc ? &desc->requestSqlca : nullptr)) return rc;
    // Every later user of the catalog information takes the file's map.
    if (bytes > 0) std::memcpy(info->partitionMap, map, size_t(bytes));
    return 0;
}
