// The cache of each pool by pool id, read without a lock: every page fix
// needs only its pool's cache, and taking the pools' mutex and a share of
// the pool for that costs a page fix more than its hash lookup does.
// Caches live until the database closes (a dropped buffer pool's too), so
// a pointer read here stays valid for the fix that read it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace kvt::storage {

class PageCache;

class PoolCaches {
public:
    PoolCaches() {
        for (auto& chunk : chunks_) chunk.store(nullptr, std::memory_order_relaxed);
    }
    ~PoolCaches() {
        for (auto& chunk : chunks_) delete[] chunk.load(std::memory_order_relaxed);
    }
    PoolCaches(const PoolCaches&) = delete;
    PoolCaches& operator=(const PoolCaches&) = delete;

    // The pool's cache, or null for an id that holds no pool.
    PageCache* get(uint16_t id) const {
        const Entry* chunk = chunks_[id >> kShift].load(std::memory_order_acquire);
        return chunk ? chunk[id & kMask].load(std::memory_order_acquire) : nullptr;
    }
    // Sets (or with null clears) the pool's cache; the callers hold the
    // pools' places, so sets never race each other.
    void set(uint16_t id, PageCache* cache) {
        std::atomic<Entry*>& slot = chunks_[id >> kShift];
        Entry* chunk = slot.load(std::memory_order_acquire);
        if (!chunk) {
            if (!cache) return;
            chunk = new Entry[kChunk];
            for (uint32_t i = 0; i < kChunk; ++i) chunk[i].store(nullptr, std::memory_order_relaxed);
            slot.store(chunk, std::memory_order_release);
        }
        chunk[id & kMask].store(cache, std::memory_order_release);
    }

private:
    using Entry = std::atomic<PageCache*>;
    static constexpr uint32_t kShift = 8, kChunk = 1u << kShift, kMask = kChunk - 1;
    std::array<std::atomic<Entry*>, 65536 / kChunk> chunks_;
};

}  // namespace kvt::storage
