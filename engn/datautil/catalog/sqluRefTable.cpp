// The external reference table of a generated-column prepare.
#include "sqluRefTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "sqluint.h"

int sqluRefKey::set(const char* const parts[kParts], const int32_t lengths[kParts], int32_t keyScope) {
    for (int i = 0; i < kParts; ++i) {
        delete[] part[i];
        part[i] = nullptr;
        length[i] = 0;
    }
    scope = keyScope;
    for (int i = 0; i < kParts; ++i) {
        const int32_t n = parts[i] ? std::max(lengths[i], 0) : 0;
        part[i] = new (std::nothrow) char[size_t(n) + 1];
        if (!part[i]) return SQLU_SQLCODE_NO_MEMORY;
        if (n) std::memcpy(part[i], parts[i], size_t(n));
        part[i][n] = 0;
        length[i] = n;
    }
    return 0;
}

sqluRefKey::~sqluRefKey() {
    for (char* p : part) delete[] p;
}

int sqluRefKey::compare(const sqluRefKey& a, const sqluRefKey& b) {
    if (a.scope != -1 && b.scope != -1 && a.scope != b.scope) return a.scope > b.scope ? 1 : 2;
    for (int i = 0; i < kParts; ++i) {
        if (!a.part[i] || !b.part[i]) continue;
        const int32_t common = std::min(a.length[i], b.length[i]);
        if (const int d = std::memcmp(a.part[i], b.part[i], size_t(common))) return d < 0 ? 1 : 2;
        // A part that extends the other sorts after it.
        if (a.length[i] != b.length[i]) return a.length[i] < b.length[i] ? 1 : 2;
    }
    return 0;
}

void sqluRefTableEntry::dump() const {
    char line[600];
    const auto p = [this](int i) { return key.part[i] ? key.part[i] : ""; };
    std::snprintf(line, sizeof line, "(%s).(%s).(%s).(%s)", p(3), p(2), p(1), p(0));
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPORT_ERR_TO_DIAG, 0, line, nullptr, 0, 0);
    std::snprintf(line, sizeof line, "scope = %d, reg_order = %d, type = %d, max_len = %d, scale = %d", key.scope,
                  registerOrder, type, maxLength, scale);
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPORT_ERR_TO_DIAG, 0, line, nullptr, 0, 0);
}

sqluRefTable::~sqluRefTable() { (void)clear(); }

void sqluRefTable::insert(sqluRefTableEntry* e) {
    sqluRefTableEntry* after = nullptr;
    for (sqluRefTableEntry* at = m_head; at && sqluRefKey::compare(at->key, e->key) == 1; at = at->next) after = at;
    e->previous = after;
    e->next = after ? after->next : m_head;
    if (e->next) e->next->previous = e;
    else m_tail = e;
    if (after) after->next = e;
    else m_head = e;
}

int sqluRefTable::clear() {
    while (m_head) {
        sqluRefTableEntry* e = m_head;
        m_head = e->next;
        delete e;
    }
    m_tail = nullptr;
    return 0;
}

int32_t sqluRefTable::count() const {
    int32_t n = 0;
    for (const sqluRefTableEntry* e = m_head; e; e = e->next) ++n;
    return n;
}

namespace {

std::mutex g_mutex;
std::map<const sqle_agent_privatecb*, sqluRefTable*>& registry() {
    static std::map<const sqle_agent_privatecb*, sqluRefTable*> tables;
    return tables;
}

}  // namespace

sqluRefTable* sqluRefTableOf(const sqle_agent_privatecb* agent) {
    std::lock_guard<std::mutex> g(g_mutex);
    const auto it = registry().find(agent);
    return it == registry().end() ? nullptr : it->second;
}

void sqluRefTableRegister(const sqle_agent_privatecb* agent, sqluRefTable* table) {
    std::lock_guard<std::mutex> g(g_mutex);
    if (table) registry()[agent] = table;
    else registry().erase(agent);
}
