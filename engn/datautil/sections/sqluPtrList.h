// The sections' pointer lists (member links, owned blocks, the transfer's
// queues): singly linked, with a count, an append cursor and a chain of
// spare nodes; the nodes come from one pool, and a cleared list keeps them
// for reuse.
#pragma once

#include <stdint.h>

#include "sqlomem.h"

class sqluPtrList {
public:
    struct Node {
        void* item;
        Node* next;
    };

    // Sets the list up on `pool` with its first (spare) node: 0 or
    // SQLU_SECTION_RC_NO_NODE.
    int init(SQLO_MEM_POOL pool);
    bool ready() const { return m_ready; }
    // 0, or SQLU_SECTION_RC_NO_NODE when no node can be had.
    int append(void* item);
    void* takeFirst();
    bool contains(const void* item) const;
    bool empty() const { return m_count == 0; }
    uint32_t count() const { return m_count; }
    const Node* first() const { return m_head; }
    // Every node to the spare chain.
    void clear();
    // Every node back to the pool.
    void release();

private:
    SQLO_MEM_POOL m_pool = nullptr;
    bool m_ready = false;
    uint32_t m_count = 0;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_spare = nullptr;
};
