/*
 * Keeps, for each thread, a table from data source name to XA session, with the connection records
 * that run over that session. kvtcliSetXaSession adds, replaces or ends an entry, and
 * joinXaSession ties a record to one. Ending a session resets its records, so target() gives their
 * own handles again.
 */
#include "xasessions.h"

#include <map>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtsqlcli.h"

namespace kvt::cli {

namespace {

struct Session {
    SQLHDBC handle = SQL_NULL_HDBC;
    // Weak, so the table does not keep a freed connection alive; those already gone are skipped
    // when the session ends.
    std::vector<std::weak_ptr<ConnectionRecord>> aliases;
};

// Each thread's own: an XA session belongs to the thread that opened it.
std::map<std::string, Session, std::less<>>& sessions() {
    thread_local std::map<std::string, Session, std::less<>> table;
    return table;
}

}  // namespace

SQLHDBC xaSessionOf(std::string_view dataSource) {
    const auto it = sessions().find(dataSource);
    return it == sessions().end() ? SQL_NULL_HDBC : it->second.handle;
}

void joinXaSession(SQLHDBC session, const std::shared_ptr<ConnectionRecord>& alias) {
    // The table is keyed by name, so a handle is looked for in every entry. An unknown session
    // leaves the alias unchanged.
    for (auto& [name, s] : sessions()) {
        if (s.handle != session) continue;
        alias->setOver(session);
        s.aliases.push_back(alias);
    }
}

}  // namespace kvt::cli

using namespace kvt::cli;

extern "C" KVT_EXPORT SQLRETURN kvtcliSetXaSession(const char* dataSource, SQLHDBC session) {
    if (!dataSource) return SQL_ERROR;
    auto& table = sessions();
    if (auto it = table.find(dataSource); it != table.end()) {
        // The handles over the session that ends are disconnected from it.
        for (const auto& weak : it->second.aliases)
            if (std::shared_ptr<ConnectionRecord> alias = weak.lock()) alias->setOver(SQL_NULL_HDBC);
        table.erase(it);
    }
    // Checked after the old entry is gone: a null session simply ends the old one, and ending one
    // that was never set succeeds too.
    if (!session) return SQL_SUCCESS;
    if (!HandleTable::instance().connection(session)) return SQL_INVALID_HANDLE;
    table[dataSource] = Session{session, {}};
    return SQL_SUCCESS;
}

extern "C" KVT_EXPORT SQLRETURN kvtcliSetXaBranch(SQLHDBC session, int open) {
    ConnectionRecord* record = HandleTable::instance().connection(session);
    if (!record) return SQL_INVALID_HANDLE;
    record->setXaBranch(open != 0);
    return SQL_SUCCESS;
}
