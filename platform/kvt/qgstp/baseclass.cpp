// Allocation of the framework's objects from the engine's memory.
#include <atomic>

#include "kvtexport.h"
#include "sqlomem.h"
#include "sqlqgbase.h"

namespace {
// Counts blocks taken through operator new and not yet deleted; a failed allocation returns null
// uncounted, and deleting null changes nothing.
std::atomic<long> g_live{0};
}

void* Sqlqg_Base_Class::operator new(std::size_t size, int*) noexcept {
    void* block = nullptr;
    if (sqlogmblk(nullptr, size, 0, &block) != 0) return nullptr;
    g_live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void Sqlqg_Base_Class::operator delete(void* block) noexcept {
    if (block == nullptr) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    sqlofmblkEx(block);
}

// Pairs with the placement form of new: the language calls it if a constructor throws.
void Sqlqg_Base_Class::operator delete(void* block, int*) noexcept { operator delete(block); }

long Sqlqg_Base_Class::live_objects() { return g_live.load(std::memory_order_relaxed); }
