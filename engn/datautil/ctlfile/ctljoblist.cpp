// A list of RW jobs with a sentinel and spare nodes.
#include "ctljoblist.h"

// A second call returns 0 and keeps the first pool, even if another one is passed.
int CtlJobList::init(SQLO_MEM_POOL pool) {
    if (m_sentinel) return 0;
    m_pool = pool;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(Node), 0, &block) != 0) return SQLUL_CTL_RC_MEMORY;
    m_sentinel = static_cast<Node*>(block);
    m_sentinel->next = nullptr;
    // An empty list has m_last on the sentinel, so append links the first job like any later one.
    m_last = m_sentinel;
    return 0;
}

int CtlJobList::append(const sqlulCtlJob& job) {
    if (!m_sentinel) return SQLUL_CTL_RC_MEMORY;
    Node* node = m_spare;
    if (node) {
        m_spare = node->next;
    } else {
        void* block = nullptr;
        if (sqlogmblk(m_pool, sizeof(Node), 0, &block) != 0) return SQLUL_CTL_RC_MEMORY;
        node = static_cast<Node*>(block);
    }
    node->job = job;
    node->next = nullptr;
    m_last->next = node;
    m_last = node;
    return 0;
}

bool CtlJobList::takeFirst(sqlulCtlJob* job) {
    if (empty()) return false;
    Node* node = m_sentinel->next;
    *job = node->job;
    m_sentinel->next = node->next;
    // Taking the last job moves its node to the spares. Without this reset the next append would
    // link behind that spare node and the job would be lost.
    if (m_last == node) m_last = m_sentinel;
    node->next = m_spare;
    m_spare = node;
    return true;
}

void CtlJobList::clear() {
    sqlulCtlJob job;
    while (takeFirst(&job)) {
    }
}

// Clearing first puts all job nodes on the spare list, so one loop frees them. A failed free is
// remembered but does not stop the rest.
int CtlJobList::term() {
    if (!m_sentinel) return 0;
    clear();
    int rc = 0;
    for (Node* node = m_spare; node;) {
        Node* next = node->next;
        if (sqlofmblkEx(node) != 0) rc = SQLUL_CTL_RC_MEMORY;
        node = next;
    }
    if (sqlofmblkEx(m_sentinel) != 0) rc = SQLUL_CTL_RC_MEMORY;
    // Null pointers let the destructor call term again without effect, and let init start anew.
    m_sentinel = m_last = m_spare = nullptr;
    return rc;
}
