// The benchmarks' way to grow a table's data object fast: sound pages
// written directly (page 0 kept), the pool flushed.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sqlb.h"
#include "sqld.h"

namespace benchpages {

// The table's data object grown to `pages` sound pages; false on a failure
// (named on standard error).
inline bool fill(SQLB_GLOBALS* globals, uint16_t pool, uint16_t table, uint32_t pages, uint32_t pageSize = 4096) {
    constexpr uint32_t kSlotPages = 256;
    SQLB_OBJECT_DESC o{};
    o.poolId = o.tablePoolId = pool;
    o.objectId = o.tableObjectId = table;
    if (sqlbSetupObjDesc(&o, globals)) return std::fprintf(stderr, "fill: descriptor\n"), false;
    SQLB_PAGE* slot = nullptr;
    kvtStorageAllocPages(kSlotPages, pageSize, &slot);
    bool ok = true;
    for (uint32_t first = 1; ok && first < pages; first += kSlotPages) {
        const uint32_t count = std::min(kSlotPages, pages - first);
        for (uint32_t i = 0; ok && i < count; ++i) {
            uint32_t poolPage = 0;
            if (sqlbLoadGetExtent(globals, &o, first + i, &poolPage, nullptr)) ok = false;
            auto* page = reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(slot) + size_t(i) * pageSize);
            sqlbpini(page, &o, first + i, poolPage);
            std::memset(reinterpret_cast<uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE, int(first + i),
                        pageSize - SQLB_PAGE_HEADER_SIZE);
            sqlbSetChkSum(page, pageSize);
        }
        SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, count, first, first, SQLB_UNIT_PAGES, slot, globals,
                            SQLB_IO_WRITE_THROUGH, 0};
        if (ok && sqlbDirectWrite(&w)) ok = false;
    }
    kvtStorageFreePages(slot);
    if (ok && sqlbFlushPool(globals, pool, SQLB_FLUSH_WRITE)) ok = false;
    if (!ok) std::fprintf(stderr, "fill: the pages of table %u in pool %u\n", table, pool);
    return ok;
}

}  // namespace benchpages
