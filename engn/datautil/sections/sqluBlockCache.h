// The block cache: blocks of one pool kept for reuse. A transfer, a channel
// or a stream takes its scratch blocks from it and gives them back instead
// of freeing them; every block returns to the pool only when the cache is
// terminated. The list is sorted by size, smallest first, so that `get`
// hands out the smallest free block that fits.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqluSectionChannel.h"

class sqluBlockCache final : public sqluBlockSource {
public:
    sqluBlockCache() = default;
    explicit sqluBlockCache(SQLO_MEM_POOL pool) { init(pool); }
    ~sqluBlockCache() { (void)term(); }
    sqluBlockCache(const sqluBlockCache&) = delete;
    sqluBlockCache& operator=(const sqluBlockCache&) = delete;

    // An empty cache over `pool`.
    void init(SQLO_MEM_POOL pool);
    // A block of at least `size` bytes: a free one that fits when the free
    // bytes exceed `size`, else a new one from the pool. 0 with `*block`
    // the caller's bytes, or the pool's code with `*block` null.
    int get(size_t size, void** block) override;
    // Marks the block free again: 0, or SQLU_SECTION_RC_NO_NODE for an
    // address the cache did not hand out, one already free, or when no
    // block is in use.
    int put(void* block) override;
    // Gives every block back to the pool, in use or free: 0.
    int term();

    uint64_t freeBytes() const { return m_free; }
    uint64_t usedBytes() const { return m_used; }
    uint32_t blockCount() const;

private:
    struct Block {
        uint32_t size;   // asked for when the block was made
        int32_t state;   // kInUse or kFree
        Block* next;
    };
    static constexpr int32_t kInUse = 1;
    static constexpr int32_t kFree = 2;
    static void* dataOf(Block* b) { return b + 1; }

    SQLO_MEM_POOL m_pool = nullptr;
    int32_t m_initialised = 0;
    Block* m_first = nullptr;  // the anchor's successor
    uint64_t m_free = 0;
    uint64_t m_used = 0;
};
