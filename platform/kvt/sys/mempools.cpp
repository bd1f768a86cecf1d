// Memory pools. Each block carries a header in front of it that names its
// pool's share, its size and its state. A thread takes blocks through its
// own share of a pool: a cache of given-back blocks by size class, and
// counters only it writes, so that a block taken and given back by the same
// thread takes no lock and touches no memory another thread writes. Another
// thread's give-back goes to the owning share under the share's mutex. A
// share keeps a list of all its blocks (live and cached), so that freeing a
// pool frees every block still in it; a pool's accounting is the sum of its
// shares' counters and its child pools'. Pools with a limit (or under one)
// also keep an exact shared count that refuses what does not fit.
//
// A block given back twice is caught by its header's state while its memory
// is still the pool's (cached, or its pool alive); a block given back after
// its pool is gone is caught the same way as long as the memory has not been
// handed out again (in the sanitizer builds, always).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "fastthreadlocal.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqlt.h"

namespace {

struct Share;

// The header in front of every block; 64 bytes, so blocks keep malloc's
// 16-byte alignment.
struct alignas(16) Header {
    uint64_t state;
    Share* share;
    size_t size;         // what the caller asked for
    uint32_t sizeClass;  // kUncached: a block of its own size, never cached
    int line;
    const char* file;    // null for blocks without an origin
    Header* prev;        // in the share's list of blocks
    Header* next;
    Header* nextFree;    // in a cache or the share's list of give-backs
};
static_assert(sizeof(Header) == 64);

constexpr uint64_t kLive = 0x6b6c426576694c51ULL;    // a block in use
constexpr uint64_t kCached = 0x6b6c426568634351ULL;  // given back, kept for reuse
constexpr uint64_t kGone = 0;                        // written before the memory goes back

// Size classes: 16-byte steps to 128 bytes, then four a power of two up to
// 64 KB; larger blocks are not cached.
constexpr unsigned kClasses = 44;
constexpr uint32_t kUncached = ~0u;
constexpr size_t kLargestCached = 64 * 1024;
constexpr size_t kCacheBytesPerClass = 1024 * 1024;
constexpr size_t kCacheBytesPerShare = 8 * 1024 * 1024;

unsigned classOf(size_t n) {
    if (n <= 128) return n ? static_cast<unsigned>((n - 1) / 16) : 0;
    const unsigned k = 63u - static_cast<unsigned>(__builtin_clzll(n - 1));  // 2^k < n <= 2^(k+1)
    const unsigned quarter = static_cast<unsigned>((n - 1) >> (k - 2)) & 3u;
    return 8 + (k - 7) * 4 + quarter;
}

size_t capacityOf(unsigned c) {
    if (c < 8) return (c + 1) * 16;
    const unsigned k = (c - 8) / 4 + 7, quarter = (c - 8) % 4;
    return (size_t{1} << k) + (quarter + 1) * (size_t{1} << (k - 2));
}

uint32_t cacheLimitOf(unsigned c) {
    return static_cast<uint32_t>(std::clamp<size_t>(kCacheBytesPerClass / capacityOf(c), 8, 4096));
}

}  // namespace

struct sqlo_mem_pool {
    SQLO_MEM_POOL parent;
    uint32_t id;
    int64_t limit;  // SQLO_POOL_NO_LIMIT: none
    std::vector<SQLO_MEM_POOL> limited;  // this pool and its ancestors with a limit
    std::atomic<uint64_t> limitedUsed{0};  // with a limit: the bytes of its and its children's blocks
    std::vector<SQLO_MEM_POOL> children;   // under the registry's mutex
    std::mutex mutex;                      // guards shares
    std::vector<Share*> shares;
};

namespace {

// One thread's share of one pool. The owner alone touches the caches and
// writes ownBytes; the list of blocks, the give-backs of other threads and
// the owner's identity are under the mutex.
struct Share {
    SQLO_MEM_POOL pool;
    std::atomic<const void*> owner{nullptr};  // null: its thread has ended
    std::atomic<bool> dead{false};            // its pool is freed
    std::atomic<int> references{0};           // the pool's and the owner's
    std::atomic<int64_t> ownBytes{0};         // taken less given back by the owner
    std::atomic<int64_t> othersGave{0};       // given back by other threads
    Header* cache[kClasses] = {};
    uint32_t cached[kClasses] = {};
    size_t cachedBytes = 0;
    std::mutex mutex;
    Header blocks{};  // circular list head
    Header* gaveBack = nullptr;
    std::atomic<bool> hasGaveBack{false};

    explicit Share(SQLO_MEM_POOL p) : pool(p) { blocks.prev = blocks.next = &blocks; }
    int64_t used() const {
        return ownBytes.load(std::memory_order_relaxed) - othersGave.load(std::memory_order_relaxed);
    }
};

void unreference(Share* s) {
    if (s->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete s;
}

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

struct Registry {
    std::mutex mutex;
    std::unordered_set<SQLO_MEM_POOL> pools;
    sqlo_mem_pool defaultPool{nullptr, 0, SQLO_POOL_NO_LIMIT, {}, {}, {}, {}, {}};
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: blocks may be freed by exit handlers
    return *r;
}

SQLO_MEM_POOL poolOrDefault(SQLO_MEM_POOL pool) { return pool ? pool : &registry().defaultPool; }

bool isLive(Registry& r, SQLO_MEM_POOL pool) { return pool == &r.defaultPool || r.pools.count(pool) != 0; }

// A misuse of a block or pool: a diagnostic entry, and an abort in test
// builds, where the fault must not go unseen.
int misuse(uint32_t function, const char* what, const void* address) {
    std::string text = std::string(what) + " " + std::to_string(reinterpret_cast<uintptr_t>(address));
    sqlt_logerr_str(kComponent, function, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_SEVERE);
    if (kTestBuild) std::abort();
    return SQLO_BAD_BLOCK;
}

Header* headerOf(void* block) { return static_cast<Header*>(block) - 1; }
void* blockOf(Header* h) { return h + 1; }

// The block lists of a share; its mutex is held.
void link(Share& s, Header* h) {
    h->prev = &s.blocks;
    h->next = s.blocks.next;
    s.blocks.next->prev = h;
    s.blocks.next = h;
}
void unlinkAndRelease(Header* h) {
    h->prev->next = h->next;
    h->next->prev = h->prev;
    h->state = kGone;
    std::free(h);
}

// ---- the calling thread's shares ----

// The calling thread's side of its shares, read on every call: the share
// used last, for the common case of one pool in a loop, and whether the
// thread is ending; the record's address is the thread's identity as a
// share's owner. One record, which each call finds once (fastthreadlocal.h).
struct ThreadShares {
    Share* last;
    bool ended;
};

ThreadShares& sharesOfCaller() { return kvt::FastThreadLocal<ThreadShares>::get(); }

void orphan(Share* s);

// The shares the calling thread owns; on its end they are orphaned.
struct OwnedShares {
    std::vector<Share*> shares;
    ~OwnedShares() {
        ThreadShares& mine = sharesOfCaller();
        mine.ended = true;
        mine.last = nullptr;
        for (Share* s : shares) orphan(s);
    }
};
thread_local OwnedShares t_owned;

// Gives the owner's cached blocks back to malloc and leaves the share to the
// next thread that takes a share of its pool; blocks still in use stay
// listed and are freed with their pool or by whoever gives them back.
void orphan(Share* s) {
    {
        std::lock_guard lock(s->mutex);
        if (!s->dead.load(std::memory_order_acquire)) {
            for (unsigned c = 0; c < kClasses; ++c) {
                for (Header* h = s->cache[c]; h;) {
                    Header* next = h->nextFree;
                    unlinkAndRelease(h);
                    h = next;
                }
                s->cache[c] = nullptr;
                s->cached[c] = 0;
            }
            s->cachedBytes = 0;
            for (Header* h = s->gaveBack; h;) {
                Header* next = h->nextFree;
                unlinkAndRelease(h);
                h = next;
            }
            s->gaveBack = nullptr;
            s->hasGaveBack.store(false, std::memory_order_relaxed);
        }
        s->owner.store(nullptr, std::memory_order_release);
    }
    unreference(s);
}

// A share of `pool` for the calling thread: one an ended thread left, else a
// new one, owned by `owner` unless that is null. Null when the pool is gone.
Share* newShare(SQLO_MEM_POOL pool, const ThreadShares* owner) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!isLive(r, pool)) return nullptr;
    std::lock_guard poolLock(pool->mutex);
    Share* taken = nullptr;
    for (Share* s : pool->shares)
        if (!s->owner.load(std::memory_order_acquire)) {
            taken = s;
            break;
        }
    if (!taken) {
        taken = new Share(pool);
        taken->references.store(1, std::memory_order_relaxed);  // the pool's
        pool->shares.push_back(taken);
    }
    if (owner) {
        std::lock_guard shareLock(taken->mutex);
        taken->references.fetch_add(1, std::memory_order_relaxed);
        taken->owner.store(owner, std::memory_order_release);
    }
    return taken;
}

// The calling thread's share of `pool`, made on first use; null when the
// pool is gone. A thread that is ending gets an ownerless share, whose
// blocks are never cached.
Share* shareOf(ThreadShares& mine, SQLO_MEM_POOL pool) {
    if (Share* s = mine.last; s && s->pool == pool && !s->dead.load(std::memory_order_acquire)) return s;
    if (mine.ended) return newShare(pool, nullptr);
    std::vector<Share*>& owned = t_owned.shares;
    for (auto at = owned.begin(); at != owned.end();) {
        Share* s = *at;
        if (s->dead.load(std::memory_order_acquire)) {  // its pool is freed: let it go
            at = owned.erase(at);
            if (mine.last == s) mine.last = nullptr;
            unreference(s);
        } else if (s->pool == pool) {
            return mine.last = s;
        } else {
            ++at;
        }
    }
    Share* s = newShare(pool, &mine);
    if (s) owned.push_back(mine.last = s);
    return s;
}

bool ownedBy(const Share& s, const ThreadShares& mine) { return s.owner.load(std::memory_order_relaxed) == &mine; }

// ---- blocks ----

// Whether `size` more bytes fit under the limits over `pool`; counts them
// there when they do.
bool reserve(SQLO_MEM_POOL pool, size_t size) {
    for (size_t i = 0; i < pool->limited.size(); ++i) {
        SQLO_MEM_POOL p = pool->limited[i];
        if (p->limitedUsed.fetch_add(size, std::memory_order_relaxed) + size > static_cast<uint64_t>(p->limit)) {
            for (size_t j = 0; j <= i; ++j) pool->limited[j]->limitedUsed.fetch_sub(size, std::memory_order_relaxed);
            return false;
        }
    }
    return true;
}

void unreserve(SQLO_MEM_POOL pool, size_t size) {
    for (SQLO_MEM_POOL p : pool->limited) p->limitedUsed.fetch_sub(size, std::memory_order_relaxed);
}

// Moves the give-backs of other threads into the owner's caches.
void takeGiveBacks(Share& s) {
    std::lock_guard lock(s.mutex);
    Header* h = s.gaveBack;
    s.gaveBack = nullptr;
    s.hasGaveBack.store(false, std::memory_order_relaxed);
    while (h) {
        Header* next = h->nextFree;
        const unsigned c = h->sizeClass;
        if (s.cached[c] < cacheLimitOf(c) && s.cachedBytes + capacityOf(c) <= kCacheBytesPerShare) {
            h->nextFree = s.cache[c];
            s.cache[c] = h;
            ++s.cached[c];
            s.cachedBytes += capacityOf(c);
        } else {
            unlinkAndRelease(h);
        }
        h = next;
    }
}

// A header for a block of `size` bytes from the share, which the caller may
// own: a cached one of its class, else new memory. Null when memory is short.
Header* takeHeader(Share& s, bool owned, size_t size) {
    const bool cachable = size <= kLargestCached && owned;
    const unsigned c = size <= kLargestCached ? classOf(size) : 0;
    if (cachable) {
        if (!s.cache[c] && s.hasGaveBack.load(std::memory_order_relaxed)) takeGiveBacks(s);
        if (Header* h = s.cache[c]) {
            s.cache[c] = h->nextFree;
            --s.cached[c];
            s.cachedBytes -= capacityOf(c);
            return h;
        }
    }
    const size_t bytes = cachable ? capacityOf(c) : (size ? size : 1);
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
    if (!h) return nullptr;
    h->share = &s;
    h->sizeClass = cachable ? c : kUncached;
    std::lock_guard lock(s.mutex);
    link(s, h);
    return h;
}

// Gives a live block back to its share.
void giveBack(Header* h) {
    Share& s = *h->share;
    unreserve(s.pool, h->size);
    if (ownedBy(s, sharesOfCaller())) {
        s.ownBytes.store(s.ownBytes.load(std::memory_order_relaxed) - static_cast<int64_t>(h->size),
                         std::memory_order_relaxed);
        const unsigned c = h->sizeClass;
        if (c != kUncached && s.cached[c] < cacheLimitOf(c) && s.cachedBytes + capacityOf(c) <= kCacheBytesPerShare) {
            h->state = kCached;
            h->nextFree = s.cache[c];
            s.cache[c] = h;
            ++s.cached[c];
            s.cachedBytes += capacityOf(c);
            return;
        }
        std::lock_guard lock(s.mutex);
        unlinkAndRelease(h);
        return;
    }
    std::lock_guard lock(s.mutex);
    s.othersGave.fetch_add(static_cast<int64_t>(h->size), std::memory_order_relaxed);
    if (h->sizeClass == kUncached || !s.owner.load(std::memory_order_relaxed)) {
        unlinkAndRelease(h);
        return;
    }
    h->state = kCached;
    h->nextFree = s.gaveBack;
    s.gaveBack = h;
    s.hasGaveBack.store(true, std::memory_order_relaxed);
}

void fill(void* memory, size_t size, uint32_t flags) {
    if (flags & SQLO_MEM_CLEAR)
        std::memset(memory, 0, size);
    else if (kTestBuild)
        std::memset(memory, kFreshPattern, size);
}

// A new block of `size` bytes in `pool` (not null), accounted.
int allocate(SQLO_MEM_POOL pool, size_t size, const char* file, int line, void** block) {
    ThreadShares& mine = sharesOfCaller();
    Share* s = shareOf(mine, pool);
    if (!s) return misuse(kFreeBlock, "Allocation from a pool that is gone:", pool);
    if (!pool->limited.empty() && !reserve(pool, size)) return SQLO_POOL_LIMIT;
    const bool owned = ownedBy(*s, mine);
    Header* h = takeHeader(*s, owned, size);
    if (!h) {
        unreserve(pool, size);
        return SQLO_NO_MEMORY;
    }
    h->state = kLive;
    h->size = size;
    h->file = file;
    h->line = line;
    if (owned)
        s->ownBytes.store(s->ownBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size),
                          std::memory_order_relaxed);
    else  // an ownerless share: counted the other way round
        s->othersGave.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
    *block = blockOf(h);
    return 0;
}

std::string origin(const Header& h) {
    return h.file ? std::string(" from ") + h.file + ":" + std::to_string(h.line) : std::string();
}

// Frees the blocks of `pool` and its children and forgets the pools; the
// registry's mutex is held.
void freePool(Registry& r, SQLO_MEM_POOL pool) {
    for (SQLO_MEM_POOL child : pool->children) freePool(r, child);
    std::vector<Share*> shares;
    {
        std::lock_guard lock(pool->mutex);
        shares.swap(pool->shares);
    }
    for (Share* s : shares) {
        {
            std::lock_guard lock(s->mutex);
            for (Header* h = s->blocks.next; h != &s->blocks;) {
                Header* next = h->next;
                if (h->state == kLive) {
                    if (kTestBuild) {
                        std::string text = "Unfreed block of " + std::to_string(h->size) + " bytes in pool " +
                                           std::to_string(pool->id) + origin(*h);
                        sqlt_logerr_str(kComponent, kFreePool, 2, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
                    }
                    unreserve(pool, h->size);  // off the accounts of the ancestors that stay
                }
                h->state = kGone;
                std::free(h);
                h = next;
            }
            s->blocks.prev = s->blocks.next = &s->blocks;
            s->gaveBack = nullptr;
            s->dead.store(true, std::memory_order_release);
        }
        unreference(s);
    }
    r.pools.erase(pool);
    delete pool;
}

// The bytes of the blocks of `pool` and its children; the registry's mutex is held.
int64_t usedBy(SQLO_MEM_POOL pool) {
    int64_t all = 0;
    {
        std::lock_guard lock(pool->mutex);
        for (const Share* s : pool->shares) all += s->used();
    }
    for (SQLO_MEM_POOL child : pool->children) all += usedBy(child);
    return all;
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
    if (int rc = allocate(poolOrDefault(pool), size, file, line, block)) return rc;
    fill(*block, size, flags);
    return 0;
}

// The header of a block in use, or null after the misuse is reported.
Header* liveHeader(void* block, const char* what) {
    Header* h = headerOf(block);
    if (h->state != kLive) {
        misuse(kFreeBlock, what, block);
        return nullptr;
    }
    return h;
}

int freeBlock(void* block) {
    if (!block) return SQLO_BAD_BLOCK;
    Header* h = liveHeader(block, "Block freed twice, after its pool, or never allocated:");
    if (!h) return SQLO_BAD_BLOCK;
    giveBack(h);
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
    auto* created = new sqlo_mem_pool{parent, poolId, limit, {}, {}, {}, {}, {}};
    if (limit != SQLO_POOL_NO_LIMIT) created->limited.push_back(created);
    if (parent) created->limited.insert(created->limited.end(), parent->limited.begin(), parent->limited.end());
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
    freePool(r, pool);
    return 0;
}

extern "C" KVT_EXPORT int sqloGetPoolInfo(SQLO_MEM_POOL pool, uint64_t* size, uint64_t* used) {
    if (!size || !used) return SQLO_CALL_FAILED;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    SQLO_MEM_POOL p = poolOrDefault(pool);
    if (!isLive(r, p)) return SQLO_BAD_BLOCK;
    *size = p->limit == SQLO_POOL_NO_LIMIT ? processMemory() : static_cast<uint64_t>(p->limit);
    *used = static_cast<uint64_t>(std::max<int64_t>(usedBy(p), 0));
    return 0;
}

extern "C" KVT_EXPORT int sqlogmblk(SQLO_MEM_POOL pool, size_t size, uint32_t flags, void** block) {
    return allocateBlock(pool, size, flags, nullptr, 0, block);
}

extern "C" KVT_EXPORT int sqlofmblkEx(void* block) { return freeBlock(block); }

extern "C" KVT_EXPORT int sqloMemBlockReallocate(void** block, size_t size) {
    if (!block || !*block) return SQLO_BAD_BLOCK;
    Header* old = liveHeader(*block, "Block reallocated after it was freed:");
    if (!old) return SQLO_BAD_BLOCK;
    SQLO_MEM_POOL pool = old->share->pool;
    if (int failed = kvtFaultAllocation(pool == &registry().defaultPool ? nullptr : pool, size)) return failed;
    void* moved = nullptr;
    if (int rc = allocate(pool, size, old->file, old->line, &moved)) return rc;
    std::memcpy(moved, *block, std::min(size, old->size));
    if (size > old->size) fill(static_cast<char*>(moved) + old->size, size - old->size, 0);
    giveBack(old);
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
