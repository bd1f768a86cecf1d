// The executor's catalog statements that a PostgreSQL store connection runs
// again and again (the name checks and catalog writes of every CREATE and
// DROP), kept prepared on the connection: the server plans each once, and
// the driver reads its text once. A text is run directly the first time it
// comes and prepared the second, so that a statement that comes once costs
// no more trips than before (the driver's prepare takes two of its own).
// At most kCapacity handles are kept, the least recently used freed first.
#pragma once

#include <sql.h>

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kvt::cli {

class StorePreparedStatements {
public:
    static constexpr size_t kCapacity = 32;
    // Texts remembered as seen once; the memory is forgotten when full.
    static constexpr size_t kSeenCapacity = 1024;

    StorePreparedStatements() = default;
    StorePreparedStatements(const StorePreparedStatements&) = delete;
    StorePreparedStatements& operator=(const StorePreparedStatements&) = delete;

    // What to do with a text (its key names the kinds of its parameters
    // too): run the handle kept for it, which is the caller's until it
    // gives it back; prepare it (its second time); or run it directly.
    struct Taken {
        SQLHSTMT handle = SQL_NULL_HSTMT;
        bool prepare = false;
    };
    Taken take(const std::string& key);
    // A handle prepared or taken for `key`, after a run that succeeded.
    void keep(const std::string& key, SQLHSTMT handle);
    // Frees every kept handle: before the connection ends.
    void clear();

private:
    std::mutex m_mutex;
    std::list<std::pair<std::string, SQLHSTMT>> m_kept;  // most recently used first
    std::unordered_set<size_t> m_seen;                  // hashes of texts run once
};

}  // namespace kvt::cli
