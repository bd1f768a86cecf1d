// The block cache over a pool.
#include "sqluBlockCache.h"

#include "kvtnumbers.h"

void sqluBlockCache::init(SQLO_MEM_POOL pool) {
    m_pool = pool;
    m_first = nullptr;
    m_free = m_used = 0;
    m_initialised = 1;
}

int sqluBlockCache::get(size_t size, void** block) {
    *block = nullptr;
    // A free block is reused only while the free bytes exceed the request
    // (a free block of exactly `size` is then left for later).
    if (m_free > size) {
        for (Block* b = m_first; b; b = b->next) {
            if (b->state != kFree || b->size < size) continue;
            b->state = kInUse;
            m_free -= b->size;
            m_used += b->size;
            *block = dataOf(b);
            return 0;
        }
    }
    // A block's size is 32-bit: a larger request is past any block the
    // pool hands out, and is refused before the header is added to it.
    if (size > UINT32_MAX - sizeof(Block)) return SQLO_NO_MEMORY;
    void* raw = nullptr;
    if (const int rc = sqlogmblk(m_pool, sizeof(Block) + size, 0, &raw)) return rc;
    Block* made = static_cast<Block*>(raw);
    made->size = uint32_t(size);
    made->state = kInUse;
    // In front of the first block at least as large: the list stays sorted.
    Block** at = &m_first;
    while (*at && (*at)->size < size) at = &(*at)->next;
    made->next = *at;
    *at = made;
    m_used += size;
    *block = dataOf(made);
    return 0;
}

int sqluBlockCache::put(void* block) {
    if (m_used == 0) return SQLU_SECTION_RC_NO_NODE;
    for (Block* b = m_first; b; b = b->next) {
        if (dataOf(b) != block || b->state != kInUse) continue;
        b->state = kFree;
        m_used -= b->size;
        m_free += b->size;
        return 0;
    }
    return SQLU_SECTION_RC_NO_NODE;
}

int sqluBlockCache::term() {
    if (!m_initialised) return 0;
    while (Block* b = m_first) {
        m_first = b->next;
        (void)sqlofmblkEx(b);
    }
    m_free = m_used = 0;
    m_initialised = 0;
    return 0;
}

uint32_t sqluBlockCache::blockCount() const {
    uint32_t n = 0;
    for (const Block* b = m_first; b; b = b->next) ++n;
    return n;
}
