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
    }
}

std::shared_ptr<ConnectionState> connectionState(SQLHDBC dbc) {
    const uint64_t session = kvtcliConnectionSession(dbc);
    if (session == 0) return nullptr;
    // The thread's last connection, without the registry's lock: a
    // statement's calls come one after another on one connection.
    thread_local uint64_t t_session = 0;
    thread_local std::weak_ptr<ConnectionState> t_state;
    if (t_session == session)
        if (std::shared_ptr<ConnectionState> state = t_state.lock()) return state;
    std::lock_guard lock(g_mutex);
    auto& all = states();
    std::shared_ptr<ConnectionState> state;
    if (auto it = all.find(session); it != all.end()) {
        state = it->second;
    } else {
        forgetEnded(all);
        state = std::make_shared<ConnectionState>();
        state->dbc = dbc;
        state->session = session;
        all.emplace(session, state);
    }
    t_session = session;
    t_state = state;
    return state;
}

}  // namespace kvt::app::staticsql
