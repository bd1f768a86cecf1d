// The transfer's block source over a pool.
#include "sqluPoolBlockCache.h"

#include <stdint.h>

// Puts a Header in front of each block and chains it on m_blocks, so term can find them all; the
// caller's address is just past the Header.
int sqluPoolBlockCache::get(size_t size, void** block) {
    *block = nullptr;
    if (size > SIZE_MAX - sizeof(Header)) return SQLU_SECTION_RC_NO_NODE;
    void* raw = nullptr;
    if (const int rc = sqlogmblk(m_pool, sizeof(Header) + size, 0, &raw)) return rc;
    Header* h = static_cast<Header*>(raw);
    h->next = m_blocks;
    h->size = size;
    m_blocks = h;
    *block = h + 1;
    return 0;
}

int sqluPoolBlockCache::term() {
    while (m_blocks) {
        Header* h = m_blocks;
        // Read before the free, because the link lies inside the block.
        m_blocks = h->next;
        (void)sqlofmblkEx(h);
    }
    return 0;
}
