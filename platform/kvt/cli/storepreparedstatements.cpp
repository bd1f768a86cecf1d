#include "storepreparedstatements.h"

#include <algorithm>
#include <functional>

namespace kvt::cli {

StorePreparedStatements::Taken StorePreparedStatements::take(const std::string& key) {
    std::lock_guard lock(m_mutex);
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const auto& k) { return k.first == key; });
    if (kept != m_kept.end()) {
        const SQLHSTMT handle = kept->second;
        m_kept.erase(kept);
        return {handle, false};
    }
    // A hash met twice by two texts only prepares the second at once.
    const size_t hash = std::hash<std::string>{}(key);
    if (m_seen.erase(hash)) return {SQL_NULL_HSTMT, true};
    if (m_seen.size() >= kSeenCapacity) m_seen.clear();
    m_seen.insert(hash);
    return {};
}

void StorePreparedStatements::keep(const std::string& key, SQLHSTMT handle) {
    std::vector<SQLHSTMT> freed;
    {
        std::lock_guard lock(m_mutex);
        // Two threads of the connection may have prepared the same text.
        if (std::any_of(m_kept.begin(), m_kept.end(), [&](const auto& k) { return k.first == key; })) {
            freed.push_back(handle);
        } else {
            m_kept.emplace_front(key, handle);
        }
        while (m_kept.size() > kCapacity) {
            freed.push_back(m_kept.back().second);
            m_kept.pop_back();
        }
    }
    // Freeing tells the server to forget the plan: a trip, made off the lock.
    for (SQLHSTMT h : freed) SQLFreeHandle(SQL_HANDLE_STMT, h);
}

void StorePreparedStatements::clear() {
    std::list<std::pair<std::string, SQLHSTMT>> kept;
    {
        std::lock_guard lock(m_mutex);
        kept.swap(m_kept);
        m_seen.clear();
    }
    for (const auto& k : kept) SQLFreeHandle(SQL_HANDLE_STMT, k.second);
}

}  // namespace kvt::cli
