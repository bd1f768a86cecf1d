// A list of RW jobs in the order they were added: a sentinel node and a
// list of spare nodes, all taken from one memory pool, so that a list that
// is used again allocates nothing.
#pragma once

#include "ctllayout.h"

class CtlJobList {
public:
    CtlJobList() = default;
    CtlJobList(const CtlJobList&) = delete;
    CtlJobList& operator=(const CtlJobList&) = delete;
    ~CtlJobList() { term(); }

    // Allocates the sentinel: 0 or SQLUL_CTL_RC_MEMORY.
    int init(SQLO_MEM_POOL pool);
    bool ready() const { return m_sentinel != nullptr; }
    // Appends a copy of `job`: 0 or SQLUL_CTL_RC_MEMORY.
    int append(const sqlulCtlJob& job);
    // Takes the first job off into `job`: false when the list is empty.
    bool takeFirst(sqlulCtlJob* job);
    bool empty() const { return !m_sentinel || !m_sentinel->next; }
    // Moves every job to the spare nodes.
    void clear();
    // Frees every node: 0, or SQLUL_CTL_RC_MEMORY when a free failed.
    int term();

private:
    struct Node {
        sqlulCtlJob job;
        Node* next;
    };
    Node* m_sentinel = nullptr;
    Node* m_last = nullptr;
    Node* m_spare = nullptr;
    SQLO_MEM_POOL m_pool = nullptr;
};
