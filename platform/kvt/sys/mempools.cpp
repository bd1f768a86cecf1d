// Memory pools. Every block lives in one registry, keyed by its address,
// that names its pool, size and origin: a free looks the block up there
// before it touches anything, so that a block freed twice or after its
// pool is gone is caught instead of corrupting the accounting.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqlt.h"

struct sqlo_mem_pool {
    SQLO_MEM_POOL parent;
    uint32_t id;
    int64_t limit;  // SQLO_POOL_NO_LIMIT: none
    uint64_t used = 0;
    std::vector<SQLO_MEM_POOL> children;
};

namespace {

// The component and function numbers of the layer's diagnostic entries.
constexpr uint32_t kComponent = 15;
constexpr uint32_t kFreeBlock = 1;
constexpr uint32_t kFreePool = 2;
#ifndef NDEBUG
constexpr bool kTestBuild = true;
#else
constexpr bool kTestBuild = false;
#endif
// What a new block holds in test builds.
constexpr unsigned char kFreshPattern = 0xA5;

struct Block {
    SQLO_MEM_POOL pool;
    size_t size;
    const char* file;  // null for blocks without an origin
    int line;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<void*, Block> blocks;
    std::unordered_set<SQLO_MEM_POOL> pools;
    sqlo_mem_pool defaultPool{nullptr, 0, SQLO_POOL_NO_LIMIT, 0, {}};
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: blocks may be freed by exit handlers
    return *r;
}

SQLO_MEM_POOL poolOrDefault(Registry& r, SQLO_MEM_POOL pool) { return pool ? pool : &r.defaultPool; }

bool isLive(Registry& r, SQLO_MEM_POOL pool) { return pool == &r.defaultPool || r.pools.count(pool) != 0; }

// A misuse of a block or pool: a diagnostic entry, and an abort in test
// builds, where the fault must not go unseen.
int misuse(uint32_t function, const char* what, const void* address) {
    std::string text = std::string(what) + " " + std::to_string(reinterpret_cast<uintptr_t>(address));
    sqlt_logerr_str(kComponent, function, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_SEVERE);
    if (kTestBuild) std::abort();
    return SQLO_BAD_BLOCK;
}

// Whether `size` more bytes fit under the limits of the pool and its
// ancestors; answers 0 or the code.
int roomFor(SQLO_MEM_POOL pool, size_t size) {
    for (SQLO_MEM_POOL p = pool; p; p = p->parent)
        if (p->limit != SQLO_POOL_NO_LIMIT && p->used + size > static_cast<uint64_t>(p->limit)) return SQLO_POOL_LIMIT;
    return 0;
}

void account(SQLO_MEM_POOL pool, size_t size, bool add) {
    for (SQLO_MEM_POOL p = pool; p; p = p->parent) p->used = add ? p->used + size : p->used - size;
}

// The memory of a new block of `size` bytes in `pool`, accounted and
// registered; the registry's mutex is held.
int allocate(Registry& r, SQLO_MEM_POOL pool, size_t size, const char* file, int line, void** block) {
    if (int rc = roomFor(pool, size)) return rc;
    void* memory = std::malloc(size ? size : 1);
    if (!memory) return SQLO_NO_MEMORY;
    r.blocks.emplace(memory, Block{pool, size, file, line});
    account(pool, size, true);
    *block = memory;
    return 0;
}

void release(Registry& r, std::unordered_map<void*, Block>::iterator at) {
    account(at->second.pool, at->second.size, false);
    std::free(at->first);
    r.blocks.erase(at);
}

void fill(void* memory, size_t size, uint32_t flags) {
    if (flags & SQLO_MEM_CLEAR)
        std::memset(memory, 0, size);
    else if (kTestBuild)
        std::memset(memory, kFreshPattern, size);
}

std::string origin(const Block& b) {
    return b.file ? std::string(" from ") + b.file + ":" + std::to_string(b.line) : std::string();
}

// Frees the blocks of `pool` and its children and forgets the pools; the
// registry's mutex is held.
void freePool(Registry& r, SQLO_MEM_POOL pool) {
    for (SQLO_MEM_POOL child : pool->children) freePool(r, child);
    for (auto at = r.blocks.begin(); at != r.blocks.end();) {
        auto next = std::next(at);
        if (at->second.pool == pool) {
            if (kTestBuild) {
                std::string text = "Unfreed block of " + std::to_string(at->second.size) + " bytes in pool " +
                                   std::to_string(pool->id) + origin(at->second);
                sqlt_logerr_str(kComponent, kFreePool, 2, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
            }
            release(r, at);
        }
        at = next;
    }
    r.pools.erase(pool);
    delete pool;
}

// What the process may use: its address-space limit, else the machine's memory.
uint64_t processMemory() {
    uint64_t physical = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < physical)
        return limit.rlim_cur;
    return physical;
}

int allocateBlock(SQLO_MEM_POOL pool, size_t size, uint32_t flags, const char* file, int line, void** block) {
    if (!block) return SQLO_CALL_FAILED;
    *block = nullptr;
    // Pool 0 is the calling EDU's default pool when its static data names one.
    if (!pool)
        if (const SQLO_STATIC_DATA* data = sqlo_get_static_data()) pool = data->defaultPool;
    if (int failed = kvtFaultAllocation(pool, size)) return failed;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!isLive(r, poolOrDefault(r, pool))) return misuse(kFreeBlock, "Allocation from a pool that is gone:", pool);
    if (int rc = allocate(r, poolOrDefault(r, pool), size, file, line, block)) return rc;
    fill(*block, size, flags);
    return 0;
}

int freeBlock(void* block) {
    if (!block) return SQLO_BAD_BLOCK;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto at = r.blocks.find(block);
    if (at == r.blocks.end()) return misuse(kFreeBlock, "Block freed twice, after its pool, or never allocated:", block);
    release(r, at);
    return 0;
}

thread_local bool attachedToSharedMemory = false;

}  // namespace

extern "C" KVT_EXPORT int sqlogmpol2(SQLO_MEM_POOL parent, uint32_t poolId, int64_t limit, uint32_t, uint32_t,
                                     uint32_t, SQLO_MEM_POOL* pool) {
    if (!pool || limit < SQLO_POOL_NO_LIMIT) return SQLO_CALL_FAILED;
    *pool = nullptr;
    if (kvtFaultAllocation(parent, sizeof(sqlo_mem_pool))) return SQLO_NO_MEMORY;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (parent && !r.pools.count(parent)) return misuse(kFreePool, "Pool created under a pool that is gone:", parent);
    SQLO_MEM_POOL created = new sqlo_mem_pool{parent, poolId, limit, 0, {}};
    r.pools.insert(created);
    if (parent) parent->children.push_back(created);
    *pool = created;
    return 0;
}

extern "C" KVT_EXPORT int sqlofpol(SQLO_MEM_POOL pool) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!pool || !r.pools.count(pool)) return misuse(kFreePool, "Pool freed twice or never created:", pool);
    if (pool->parent) std::erase(pool->parent->children, pool);
    freePool(r, pool);  // each block's release takes it off the ancestors' accounts
    return 0;
}

extern "C" KVT_EXPORT int sqloGetPoolInfo(SQLO_MEM_POOL pool, uint64_t* size, uint64_t* used) {
    if (!size || !used) return SQLO_CALL_FAILED;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    SQLO_MEM_POOL p = poolOrDefault(r, pool);
    if (!isLive(r, p)) return SQLO_BAD_BLOCK;
    *size = p->limit == SQLO_POOL_NO_LIMIT ? processMemory() : static_cast<uint64_t>(p->limit);
    *used = p->used;
    return 0;
}

extern "C" KVT_EXPORT int sqlogmblk(SQLO_MEM_POOL pool, size_t size, uint32_t flags, void** block) {
    return allocateBlock(pool, size, flags, nullptr, 0, block);
}

extern "C" KVT_EXPORT int sqlofmblkEx(void* block) { return freeBlock(block); }

extern "C" KVT_EXPORT int sqloMemBlockReallocate(void** block, size_t size) {
    if (!block || !*block) return SQLO_BAD_BLOCK;
    Registry& r = registry();
    SQLO_MEM_POOL pool;
    {
        std::lock_guard lock(r.mutex);
        auto at = r.blocks.find(*block);
        if (at == r.blocks.end()) return misuse(kFreeBlock, "Block reallocated after it was freed:", *block);
        pool = at->second.pool;
    }
    if (int failed = kvtFaultAllocation(pool == &r.defaultPool ? nullptr : pool, size)) return failed;
    std::lock_guard lock(r.mutex);
    auto old = r.blocks.find(*block);
    if (old == r.blocks.end()) return misuse(kFreeBlock, "Block reallocated after it was freed:", *block);
    Block kept = old->second;
    void* moved = nullptr;
    if (int rc = allocate(r, kept.pool, size, kept.file, kept.line, &moved)) return rc;
    std::memcpy(moved, *block, std::min(size, kept.size));
    if (size > kept.size) fill(static_cast<char*>(moved) + kept.size, size - kept.size, 0);
    release(r, r.blocks.find(*block));
    *block = moved;
    return 0;
}

extern "C" KVT_EXPORT int _ossMemAlloc(void** block, SQLO_MEM_POOL pool, size_t size, uint32_t, const char* file,
                                       int line) {
    return allocateBlock(pool, size, SQLO_MEM_CLEAR, file, line, block);
}

extern "C" KVT_EXPORT int _ossMemFree(void** block, const char*, int) {
    if (!block) return SQLO_BAD_BLOCK;
    int rc = freeBlock(*block);
    if (rc == 0) *block = nullptr;
    return rc;
}

extern "C" KVT_EXPORT int sqlocshr2(const void*, uint32_t) {
    if (attachedToSharedMemory) return SQLO_ALREADY_ATTACHED;
    attachedToSharedMemory = true;
    return 0;
}

extern "C" KVT_EXPORT int sqlodshr(const void*) {
    attachedToSharedMemory = false;
    return 0;
}
