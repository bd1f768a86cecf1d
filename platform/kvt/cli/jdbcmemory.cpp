// CLI_memAllocJDBC and CLI_memFreeJDBC: the JDBC natives' blocks, from a
// pool of their own under the process's, so that their use is counted
// apart (sqloGetPoolInfo) and a fault hook of the allocator reaches them.
#include <mutex>

#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlomem.h"

namespace {

// The allocator's pool id of the JDBC natives' blocks.
constexpr uint32_t kJdbcPoolId = 0x4A44;

SQLO_MEM_POOL jdbcPool() {
    static std::once_flag made;
    static SQLO_MEM_POOL pool = nullptr;
    // Without a pool of their own the blocks come from the process's.
    std::call_once(made, [] {
        if (sqlogmpol2(nullptr, kJdbcPoolId, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) != 0) pool = nullptr;
    });
    return pool;
}

}  // namespace

extern "C" KVT_EXPORT unsigned short CLI_memAllocJDBC(void** block, unsigned long size) {
    if (!block) return 1;
    *block = nullptr;
    if (sqlogmblk(jdbcPool(), size ? size : 1, 0, block) != 0) {
        *block = nullptr;
        return 1;
    }
    return 0;
}

extern "C" KVT_EXPORT void CLI_memFreeJDBC(void** block) {
    if (!block || !*block) return;
    sqlofmblkEx(*block);
    *block = nullptr;
}
