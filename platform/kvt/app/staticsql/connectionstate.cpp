#include "connectionstate.h"

#include <sqlext.h>

#include "kvtcli.h"
#include "kvtsqlcli.h"

namespace kvt::app::staticsql {

namespace {

std::mutex g_mutex;
std::map<uint64_t, std::shared_ptr<ConnectionState>>& states() {
    static auto* s = new std::map<uint64_t, std::shared_ptr<ConnectionState>>;  // outlives exit handlers
    return *s;
}

// The packages read over a connection that its environment keeps for
// reuse, by the driver's session (guarded by g_mutex): the next session
// over it goes on with them, as one long connection would.
// Their sections' statements stay with the kept connection
// (KVTCLI_STMT_KEPT_WITH_CONNECTION), prepared, their cursors closed.
struct KeptPackages {
    SQLHDBC driver = SQL_NULL_HDBC;
    std::map<std::string, PackageState> packages;
};
std::map<uint64_t, KeptPackages>& keptPackages() {
    static auto* k = new std::map<uint64_t, KeptPackages>;  // outlives exit handlers
    return *k;
}

bool overKeptConnection(const ConnectionState& state) {
    return state.driverSession != 0 && state.driverSession != state.session;
}

// Forgets the sessions that ended: their handles went with them. What they
// read over a kept connection stays while that connection lives.
void forgetEnded(std::map<uint64_t, std::shared_ptr<ConnectionState>>& all) {
    for (auto it = all.begin(); it != all.end();) {
        if (kvtcliConnectionSession(it->second->dbc) == it->first) {
            ++it;
            continue;
        }
        {
            ConnectionState& ended = *it->second;
            std::lock_guard held(ended.mutex);
            const bool driverLives = overKeptConnection(ended) &&
                                     kvtcliConnectionSession(ended.driver) == ended.driverSession;
            KeptPackages* kept = driverLives ? &keptPackages()[ended.driverSession] : nullptr;
            if (kept) kept->driver = ended.driver;
            for (auto& [name, package] : ended.packages) {
                if (kept) {
                    for (auto& [number, section] : package.sections) {
                        section.open = false;
                        section.given.clear();
                    }
                    kept->packages[name] = std::move(package);
                    continue;
                }
                for (auto& [number, section] : package.sections) section.stmt = SQL_NULL_HSTMT;
            }
            ended.packages.clear();
        }
        it = all.erase(it);
    }
    std::erase_if(keptPackages(), [](const auto& entry) {
        return kvtcliConnectionSession(entry.second.driver) != entry.first;
    });
}

// A session over a kept connection starts with what the last one read.
void takeKeptPackages(ConnectionState& state) {
    if (!overKeptConnection(state)) return;
    const auto kept = keptPackages().find(state.driverSession);
    if (kept == keptPackages().end()) return;
    state.packages = std::move(kept->second.packages);
    keptPackages().erase(kept);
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
    for (auto& [session, kept] : keptPackages())
        for (auto& [name, package] : kept.packages) package.bound.reset();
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
        state->driver = static_cast<SQLHDBC>(kvtcliDriverConnection(dbc));
        state->driverSession = kvtcliConnectionSession(state->driver);
        takeKeptPackages(*state);
        all.emplace(session, state);
        t_state = std::move(state);
    }
    return t_state.get();
}

}  // namespace kvt::app::staticsql
