// The pointer lists of the sections.
#include "sqluPtrList.h"

#include "sqluSectionChannel.h"

// Keeps nodes on two chains, live and spare: append takes a spare node before asking the pool, and
// takeFirst puts the emptied node back on the spare chain. Items are plain pointers that the list
// never frees. An append needs a successful init first, and release ends that state.
int sqluPtrList::init(SQLO_MEM_POOL pool) {
    release();
    m_pool = pool;
    void* node = nullptr;
    if (sqlogmblk(pool, sizeof(Node), 0, &node) != 0 || !node) return SQLU_SECTION_RC_NO_NODE;
    m_spare = static_cast<Node*>(node);
    m_spare->next = nullptr;
    m_ready = true;
    return 0;
}

int sqluPtrList::append(void* item) {
    Node* n = m_spare;
    if (n) {
        m_spare = n->next;
    } else {
        void* block = nullptr;
        if (!m_ready || sqlogmblk(m_pool, sizeof(Node), 0, &block) != 0 || !block) return SQLU_SECTION_RC_NO_NODE;
        n = static_cast<Node*>(block);
    }
    n->item = item;
    n->next = nullptr;
    if (m_tail)
        m_tail->next = n;
    else
        m_head = n;
    m_tail = n;
    ++m_count;
    return 0;
}

void* sqluPtrList::takeFirst() {
    Node* n = m_head;
    if (!n) return nullptr;
    m_head = n->next;
    // Otherwise the tail would still point at a node now on the spare chain, and the next append
    // would link behind it.
    if (!m_head) m_tail = nullptr;
    --m_count;
    n->next = m_spare;
    m_spare = n;
    return n->item;
}

bool sqluPtrList::contains(const void* item) const {
    for (const Node* n = m_head; n; n = n->next)
        if (n->item == item) return true;
    return false;
}

void sqluPtrList::clear() {
    while (m_head) takeFirst();
}

void sqluPtrList::release() {
    // Moves live nodes to the spare chain, so the loop below frees both kinds.
    clear();
    while (m_spare) {
        Node* n = m_spare;
        m_spare = n->next;
        (void)sqlofmblkEx(n);
    }
    m_ready = false;
}
