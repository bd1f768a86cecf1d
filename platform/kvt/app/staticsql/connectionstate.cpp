#include "connectionstate.h"

#include <sqlext.h>

#include "kvtsqlcli.h"

namespace kvt::app::staticsql {

namespace {

std::mutex g_mutex;
std::map<uint64_t, std::shared_ptr<ConnectionState>>& states() {
    static auto* s = new std::map<uint64_t, std::shared_ptr<ConnectionState>>;  // outlives exit handlers
    return *s;
}

// Forgets the sessions that ended: their handles went with them.
void forgetEnded(std::map<uint64_t, std::shared_ptr<ConnectionState>>& all) {
    for (auto it = all.begin(); it != all.end();) {
        if (kvtcliConnectionSession(it->second->dbc) == it->first) {
            ++it;
            continue;
        }
        {
            std::lock_guard held(it->second->mutex);
            for (auto& [name, package] : it->second->packages)
                for (auto& [number, section] : package.sections) section.stmt = SQL_NULL_HSTMT;
        }
        it = all.erase(it);
    }
}

}  // namespace

ConnectionState::~ConnectionState() {
    // A live session's handles are freed; an ended one's are gone already.
    for (auto& [name, package] : packages)
        for (auto& [number, section] : package.sections)
            if (section.stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, section.stmt);
}

void ConnectionState::closeCursors() {
    for (auto& [name, package] : packages)
        for (auto& [number, section] : package.sections)
            if (section.open) {
                SQLFreeStmt(section.stmt, SQL_CLOSE);
                section.open = false;
            }
}

void forgetPackages() {
    std::lock_guard lock(g_mutex);
    for (auto& [session, state] : states()) {
        std::lock_guard held(state->mutex);
        for (auto& [name, package] : state->packages) package.bound.reset();
        ++state->generation;
    }
}

ConnectionState* connectionState(SQLHDBC dbc) {
    const uint64_t session = kvtcliConnectionSession(dbc);
    if (session == 0) return nullptr;
    // The thread's last connection, without the registry's lock: a
    // statement's calls come one after another on one connection. The
    // thread holds it, so that no count changes hands on every call.
    thread_local std::shared_ptr<ConnectionState> t_state;
    if (t_state && t_state->session == session) return t_state.get();
    std::lock_guard lock(g_mutex);
    auto& all = states();
    if (auto it = all.find(session); it != all.end()) {
        t_state = it->second;
    } else {
        forgetEnded(all);
        auto state = std::make_shared<ConnectionState>();
        state->dbc = dbc;
        state->session = session;
        all.emplace(session, state);
        t_state = std::move(state);
    }
    return t_state.get();
}

}  // namespace kvt::app::staticsql
