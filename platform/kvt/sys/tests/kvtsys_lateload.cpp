// kvtsys_lateload: a host that never linked the engine's layer and loads it
// late, as a Java virtual machine loads a library that needs it, so that
// each thread's block of the layer's thread-locals is allocated apart. One
// thread runs before the load; then it, the main thread and a thread started
// after the load each take a latch exclusively around a count they share
// and hold another one shared meanwhile, take pool blocks and give them back
// (some given back by another thread, some after their taker has ended), run
// a guarded call that faults and one that does not, and end, which runs the
// layer's end-of-thread checks.
//
//   kvtsys_lateload <libkvtsys.so>
//
// Ends with 0 when all went as it should; 2 with what did not on standard
// error; 1 for a usage error.
#include <dlfcn.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqlomem.h"
#include "sqlomod.h"

namespace {

constexpr int kUsage = 1;
constexpr int kFailure = 2;
constexpr int kThreads = 3;
constexpr long kTakes = 20000;
constexpr int kBlocks = 200;

// The layer's calls, as the loaded library has them.
struct Layer {
    decltype(&sqloxltcEx) takeExclusive = nullptr;
    decltype(&sqloxultEx) releaseExclusive = nullptr;
    decltype(&sqloltchInternal) take = nullptr;
    decltype(&sqloulatInternal) release = nullptr;
    decltype(&sqlogmpol2) createPool = nullptr;
    decltype(&sqlofpol) freePool = nullptr;
    decltype(&sqloGetPoolInfo) poolInfo = nullptr;
    decltype(&sqlogmblk) takeBlock = nullptr;
    decltype(&sqlofmblkEx) giveBlock = nullptr;
    decltype(&sqloInvokeInterruptibleFunction) guarded = nullptr;
};

template <class Entry>
bool find(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(dlsym(library, name));
    if (!entry) std::fprintf(stderr, "no entry point %s\n", name);
    return entry != nullptr;
}

bool findAll(void* library, Layer& layer) {
    return find(library, "sqloxltcEx", layer.takeExclusive) && find(library, "sqloxultEx", layer.releaseExclusive) &&
           find(library, "sqloltchInternal", layer.take) && find(library, "sqloulatInternal", layer.release) &&
           find(library, "sqlogmpol2", layer.createPool) && find(library, "sqlofpol", layer.freePool) &&
           find(library, "sqloGetPoolInfo", layer.poolInfo) && find(library, "sqlogmblk", layer.takeBlock) &&
           find(library, "sqlofmblkEx", layer.giveBlock) &&
           find(library, "sqloInvokeInterruptibleFunction", layer.guarded);
}

std::atomic<int> g_failures{0};

// Counts and reports a failure; answers whether `held` held.
bool expect(bool held, const char* what, long value) {
    if (held) return true;
    std::fprintf(stderr, "%s (%ld)\n", what, value);
    g_failures.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// What the threads share.
struct Shared {
    SQLO_LATCH counting{};  // taken exclusively around count
    long count = 0;
    SQLO_LATCH reading{};  // held shared by every thread while it counts
    SQLO_MEM_POOL pool = nullptr;
    void* forbidden = nullptr;  // a page that faults on any read
    std::mutex handedMutex;
    std::vector<void*> handed;  // blocks that another thread gives back
};

void readForbidden(void* page) { (void)*static_cast<volatile char*>(page); }
void markRan(void* ran) { *static_cast<int*>(ran) = 1; }

int guardedCall(const Layer& layer, SQLO_INTERRUPTIBLE_FN callback, void* arguments) {
    return layer.guarded(callback, SQLO_GUARD_FAULTS, SQLO_GUARD_VERSION, arguments, SQLO_GUARD_ONE_BLOCK);
}

void countUnderLatches(const Layer& layer, Shared& shared) {
    int rc = layer.take(&shared.reading, SQLO_LATCH_SHARED);
    expect(rc == 0, "a shared take failed", rc);
    for (long i = 0; i < kTakes; ++i) {
        rc = layer.takeExclusive(&shared.counting);
        if (!expect(rc == 0, "an exclusive take failed", rc)) return;
        ++shared.count;
        rc = layer.releaseExclusive(&shared.counting);
        if (!expect(rc == 0, "an exclusive release failed", rc)) return;
    }
    rc = layer.release(&shared.reading);
    expect(rc == 0, "a shared release failed", rc);
}

// Takes blocks of sizes across the pool's classes, gives every other one
// back and hands the rest on; gives back what other threads handed on.
void useBlocks(const Layer& layer, Shared& shared) {
    std::vector<void*> mine;
    for (int i = 0; i < kBlocks; ++i) {
        const size_t size = 16 + static_cast<size_t>(i) * 97;
        void* block = nullptr;
        const int rc = layer.takeBlock(shared.pool, size, 0, &block);
        if (!expect(rc == 0, "a block could not be taken", rc)) return;
        std::memset(block, i, size);
        mine.push_back(block);
    }
    std::vector<void*> others;
    {
        std::lock_guard lock(shared.handedMutex);
        others.swap(shared.handed);
        for (size_t i = 1; i < mine.size(); i += 2) shared.handed.push_back(mine[i]);
    }
    for (size_t i = 0; i < mine.size(); i += 2) expect(layer.giveBlock(mine[i]) == 0, "a block was refused", 0);
    for (void* block : others) expect(layer.giveBlock(block) == 0, "another thread's block was refused", 0);
}

void useGuard(const Layer& layer, Shared& shared) {
    int rc = guardedCall(layer, readForbidden, shared.forbidden);
    expect(rc == SQLO_SIGNAL_IN_CALL, "a fault in a guarded call did not come back", rc);
    int ran = 0;
    rc = guardedCall(layer, markRan, &ran);
    expect(rc == 0 && ran == 1, "a guarded call after a fault did not run", rc);
}

void work(const Layer& layer, Shared& shared) {
    countUnderLatches(layer, shared);
    useBlocks(layer, shared);
    useGuard(layer, shared);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: kvtsys_lateload <libkvtsys.so>\n", stderr);
        return kUsage;
    }
    Shared shared;
    shared.forbidden = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (shared.forbidden == MAP_FAILED) {
        std::perror("mmap");
        return kFailure;
    }
    Layer layer;
    std::promise<bool> loaded;
    std::thread before([&shared, &layer, found = loaded.get_future()]() mutable {
        if (found.get()) work(layer, shared);
    });

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) std::fprintf(stderr, "cannot be loaded: %s\n", dlerror());
    const bool usable = library && findAll(library, layer) &&
                        layer.createPool(nullptr, 1, SQLO_POOL_NO_LIMIT, 0, 0, 0, &shared.pool) == 0;
    loaded.set_value(usable);
    if (!usable) {
        before.join();
        return kFailure;
    }
    std::thread after([&] { work(layer, shared); });
    work(layer, shared);
    before.join();
    after.join();

    expect(shared.count == kThreads * kTakes, "the latch let counts be lost", shared.count);
    for (void* block : shared.handed) expect(layer.giveBlock(block) == 0, "an ended thread's block was refused", 0);
    uint64_t size = 0, used = 0;
    const int rc = layer.poolInfo(shared.pool, &size, &used);
    expect(rc == 0 && used == 0, "bytes are left in the pool", static_cast<long>(used));
    expect(layer.freePool(shared.pool) == 0, "the pool could not be freed", 0);
    if (g_failures.load() != 0) return kFailure;
    std::puts("the layer loaded late served every thread");
    return 0;
}
