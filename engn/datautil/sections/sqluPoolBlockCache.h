// The block source of a section transfer over its root's pool: every block
// is kept until `term` gives them all back. It stands in for the load's
// block cache, which will reuse free blocks of the pool.
#pragma once

#include "sqlomem.h"
#include "sqluSectionChannel.h"

class sqluPoolBlockCache final : public sqluBlockSource {
public:
    explicit sqluPoolBlockCache(SQLO_MEM_POOL pool) : m_pool(pool) {}
    int get(size_t size, void** block) override;
    // Frees every block: 0.
    int term();

private:
    struct Header {
        Header* next;
        size_t size;
    };
    SQLO_MEM_POOL m_pool;
    Header* m_blocks = nullptr;
};
