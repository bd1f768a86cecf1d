// The agents' connections to servers: one per server and thread, made by
// sqlqgConnect through the server's factory for the thread's user mapping,
// kept until the unit of work or the server ends.
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "qgtrace.h"
#include "serverregistry.h"
#include "sqlqgclasses.h"
#include "sqlqgengine.h"
#include "sqlqgutil.h"

using kvt::qg::raise;

namespace {

// What is kept for one registered server. The connections and users are owned through these maps
// and are deleted by the functions that take them out; the server itself is only referred to and
// is not deleted here.
struct ServerEntry {
    FencedServer* server = nullptr;
    std::map<std::thread::id, Remote_Connection*> connections;
    std::map<std::string, FencedRemote_User*> users;  // by the engine's authorization id
};

// Guards g_servers and the maps inside its entries. Calls into the wrapper's objects and their
// deletion are done after the lock is released, so that a slow remote server does not hold up
// other threads.
std::mutex g_mutex;
std::map<std::string, ServerEntry> g_servers;
// Set per thread by setAuthorizationId; sqlqgConnect reads it to choose the user mapping when it
// has to make a connection.
thread_local std::string t_authid;

// The caller must hold g_mutex, also while it uses the returned entry. The name alone is not
// enough: a second server object of a registered name gets null, and so cannot reach the entry of
// the first.
ServerEntry* entryOf(const FencedServer* server) {
    auto found = g_servers.find(server->get_name());
    return found != g_servers.end() && found->second.server == server ? &found->second : nullptr;
}

}  // namespace

namespace kvt::qg {

// A name that is taken stays with its first server, and the result is false.
bool registerServer(FencedServer* server) {
    std::lock_guard lock(g_mutex);
    return g_servers.try_emplace(server->get_name(), ServerEntry{server, {}, {}}).second;
}

// Erasing the entry drops its pointers without deleting what they point to, so
// releaseServerObjects has to come first.
void unregisterServer(FencedServer* server) {
    std::lock_guard lock(g_mutex);
    if (entryOf(server)) g_servers.erase(server->get_name());
}

// Only looks up: null means that this thread has no connection to the server yet, or that the
// server is not registered.
Remote_Connection* threadConnection(const FencedServer* server) {
    std::lock_guard lock(g_mutex);
    ServerEntry* entry = entryOf(server);
    if (entry == nullptr) return nullptr;
    auto found = entry->connections.find(std::this_thread::get_id());
    return found == entry->connections.end() ? nullptr : found->second;
}

// The user leaves the map under the lock and is deleted after it, so no later lookup can find it.
bool dropUserMapping(const FencedServer* server, const std::string& authid) {
    FencedRemote_User* user = nullptr;
    {
        std::lock_guard lock(g_mutex);
        ServerEntry* entry = entryOf(server);
        if (entry == nullptr) return false;
        auto found = entry->users.find(authid);
        if (found == entry->users.end()) return false;
        user = found->second;
        entry->users.erase(found);
    }
    delete user;
    return true;
}

// Empties the entry for all threads, not just the calling one, but leaves the server registered.
// Connections go before users.
void releaseServerObjects(FencedRelational_Server* server) {
    std::vector<Remote_Connection*> connections;
    std::vector<FencedRemote_User*> users;
    {
        std::lock_guard lock(g_mutex);
        ServerEntry* entry = entryOf(server);
        if (entry == nullptr) return;
        for (auto& [thread, connection] : entry->connections) connections.push_back(connection);
        for (auto& [authid, user] : entry->users) users.push_back(user);
        entry->connections.clear();
        entry->users.clear();
    }
    for (Remote_Connection* connection : connections) {
        (void)connection->disconnect();
        delete connection;
    }
    for (FencedRemote_User* user : users) delete user;
}

void setAuthorizationId(const std::string& authid) { t_authid = authid; }

// On true the registry owns the user; on false (unknown server, null user, or an authorization id
// already mapped) it stays with the caller. An existing mapping is not replaced.
bool addUserMapping(const std::string& server, const std::string& authid, FencedRemote_User* user) {
    std::lock_guard lock(g_mutex);
    auto found = g_servers.find(server);
    if (found == g_servers.end() || user == nullptr) return false;
    return found->second.users.try_emplace(authid, user).second;
}

// Ends the calling thread's connections on all servers. They leave the maps first, so the next
// sqlqgConnect makes new ones.
int endUnitOfWork() {
    TraceCall trace(kFnEndUnitOfWork);
    std::vector<Remote_Connection*> ended;
    {
        std::lock_guard lock(g_mutex);
        for (auto& [name, entry] : g_servers) {
            auto found = entry.connections.find(std::this_thread::get_id());
            if (found == entry.connections.end()) continue;
            ended.push_back(found->second);
            entry.connections.erase(found);
        }
    }
    // A failure does not stop the loop, and the first one is returned: results 0, -5, -7 give -5.
    int first = 0;
    for (Remote_Connection* connection : ended) {
        const int rc = connection->disconnect();
        if (first == 0) first = rc;
        delete connection;
    }
    return trace.result(first);
}

}  // namespace kvt::qg

int sqlqgConnect(const char* server, Remote_Connection** connection) {
    kvt::qg::TraceCall trace(kvt::qg::kFnConnect);
    if (server == nullptr || connection == nullptr) return trace.result(raise("sqlqgConnect", "null server name"));
    trace.data(1, server, strnlen(server, SQLQG_MAX_NAME));
    FencedRelational_Server* target = nullptr;
    FencedRemote_User* user = nullptr;
    {
        std::lock_guard lock(g_mutex);
        auto found = g_servers.find(server);
        if (found == g_servers.end()) return trace.result(raise("sqlqgConnect", "server not defined"));
        ServerEntry& entry = found->second;
        // A connection the thread already has is returned as it is; the user mapping is looked up
        // only for a new one.
        if (auto mine = entry.connections.find(std::this_thread::get_id()); mine != entry.connections.end()) {
            *connection = mine->second;
            return trace.result(0);
        }
        // The cast is unchecked, so servers registered here must be FencedRelational_Server
        // objects.
        target = static_cast<FencedRelational_Server*>(entry.server);
        if (auto mapping = entry.users.find(t_authid); mapping != entry.users.end()) user = mapping->second;
    }
    // The wrapper's calls run outside the lock: they reach the remote server.
    Remote_Connection* made = nullptr;
    int rc = target->create_remote_connection(user, &made);
    if (rc == 0 && made == nullptr) rc = raise("sqlqgConnect", "no connection created");
    if (rc == 0) rc = made->connect();
    if (rc != 0) {
        delete made;
        return trace.result(rc);
    }
    bool kept = false;
    {
        // The lock was released in between, so the entry is looked up again and compared with
        // target: the name may be gone or belong to another server object by now.
        std::lock_guard lock(g_mutex);
        auto found = g_servers.find(server);
        kept = found != g_servers.end() && found->second.server == target;
        if (kept) found->second.connections[std::this_thread::get_id()] = made;
    }
    if (!kept) {
        delete made;  // the server went while the connection was made
        return trace.result(raise("sqlqgConnect", "server dropped"));
    }
    *connection = made;
    return trace.result(0);
}
