// A backup's reads and a restore's writes of table-space pages: the
// "parallel" requests (one per call, on the caller's thread), the block
// reads of a DMS pool, the map of its long-object extents, and the
// agents' file handles (the page store keeps none per agent).
#include <cstring>

#include "database.h"
#include "kvtexport.h"
#include "sqlomem.h"

using namespace kvt::storage;

namespace {

// A backup reads a file from its start to its end in large slots: its
// reads stream through the system's read-ahead (SQLB_IO_SCAN).
int scanRead(SQLB_DIRECT_IO_CB& request) {
    const uint32_t mode = request.ioFlags;
    request.ioFlags = SQLB_IO_SCAN;
    const int rc = sqlbDirectRead(&request);
    request.ioFlags = mode;
    return rc;
}

}  // namespace

extern "C" KVT_EXPORT int sqlbpfParallelDirectIO(void*, uint32_t mode, SQLB_DIRECT_IO_CB* request, uint32_t,
                                                 uint32_t) {
    if (mode == SQLB_PIO_READ) return request ? scanRead(*request) : SQLB_REQUEST_NOT_VALID;
    if (mode == SQLB_PIO_WRITE) return sqlbDirectWrite(request);
    return SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlbDirectReadBlock(SQLB_OBJECT_DESC* object, uint32_t firstPage, uint32_t pages,
                                              void* buffer, void*, uint32_t* firstRead, uint32_t* pagesRead,
                                              SQLB_GLOBALS* globals) {
    if (!object || !buffer || !firstRead || !pagesRead) return SQLB_REQUEST_NOT_VALID;
    *firstRead = firstPage;
    *pagesRead = 0;
    if (pages == 0) return 0;
    SQLB_DIRECT_IO_CB cb{};
    cb.object = object;
    cb.addressing = SQLB_ADDR_POOL;
    cb.count = pages;
    cb.poolUnit = firstPage;
    cb.unit = SQLB_UNIT_PAGES;
    cb.buffer = buffer;
    cb.globals = globals;
    const int rc = scanRead(cb);
    *pagesRead = cb.done;
    // The pool's end: what lay before it was read.
    return rc == SQLO_END_OF_FILE && cb.done > 0 ? 0 : rc;
}

extern "C" KVT_EXPORT int sqlbMapLongObjectExtents(SQLB_GLOBALS* globals, uint16_t poolId, uint8_t** map,
                                                   uint32_t* length) {
    SQLB_GLOBALS* db = globalsOf(globals);
    if (!map || !length) return SQLB_REQUEST_NOT_VALID;
    *map = nullptr;
    *length = 0;
    std::shared_ptr<Pool> pool = poolOf(db, poolId);
    if (!pool) return db ? SQLB_POOL_NOT_FOUND : SQLB_REQUEST_NOT_VALID;
    if (pool->kind != SQLB_POOL_DMS) return 0;
    const uint32_t extents = (pool->store->highWater() + pool->extentSize - 1) / pool->extentSize;
    const uint32_t bytes = (extents + 7) / 8;
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, bytes ? bytes : 1, SQLO_MEM_CLEAR, &block)) return rc;
    auto* bits = static_cast<uint8_t*>(block);
    for (uint32_t x = 0; x < extents; ++x) {
        ObjectKey key;
        uint32_t objectPage = 0;
        if (!pool->store->ownerOf(x * pool->extentSize, key, objectPage)) continue;
        if (key.kind == SQLB_OBJ_LONG || key.kind == SQLB_OBJ_LOB || key.kind == SQLB_OBJ_LOB_ALLOC)
            bits[x / 8] |= uint8_t(0x80u >> (x % 8));
    }
    *map = bits;
    *length = bytes;
    return 0;
}

extern "C" KVT_EXPORT int sqlbCloseAllFiles(struct sqle_agent_privatecb*) { return 0; }

extern "C" KVT_EXPORT int sqlbpfCloseFileHandles(struct sqle_agent_privatecb*) { return 0; }
