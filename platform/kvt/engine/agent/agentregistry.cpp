/*
 * Holds the process's list of live agents behind one mutex and answers searches and counts by
 * scanning it. noteConnections adds a second lock around its count and its call to the log, taken
 * before the list's lock; the order must stay that way.
 */
#include "agentregistry.h"

#include <mutex>

#include "sqlp.h"
#include <vector>

namespace kvt::agent {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<sqle_agent_privatecb*> agents;
};

Registry& registry() {
    static auto* r = new Registry;  // outlives every agent
    return *r;
}

}  // namespace

void addAgent(sqle_agent_privatecb* agent) {
    std::lock_guard<std::mutex> g(registry().mutex);
    registry().agents.push_back(agent);
}

void removeAgent(sqle_agent_privatecb* agent) {
    std::lock_guard<std::mutex> g(registry().mutex);
    // Removing an agent that is not in the list does nothing.
    std::erase(registry().agents, agent);
}

// A null application matches every agent. The mutex is not recursive, so `fn` must not call back
// into this registry.
int forEachAgentOf(const sqle_appcb* application, const std::function<void(sqle_agent_privatecb*)>& fn) {
    std::lock_guard<std::mutex> g(registry().mutex);
    int n = 0;
    for (sqle_agent_privatecb* a : registry().agents)
        if (!application || a->application == application) {
            fn(a);
            ++n;
        }
    return n;
}

int forEachAgent(const std::function<void(sqle_agent_privatecb*)>& fn) { return forEachAgentOf(nullptr, fn); }

int agentsOfDatabase(const sqle_dbcb* db) {
    std::lock_guard<std::mutex> g(registry().mutex);
    int n = 0;
    for (const sqle_agent_privatecb* a : registry().agents) n += a->database == db;
    return n;
}

// An agent counts only if both tests hold: with three agents on the database, two of them serving
// `own`, the answer is 1.
int othersOnDatabase(const sqle_dbcb* db, const sqle_appcb* own) {
    std::lock_guard<std::mutex> g(registry().mutex);
    int n = 0;
    for (const sqle_agent_privatecb* a : registry().agents) n += a->database == db && a->application != own;
    return n;
}

void noteConnections(sqle_dbcb* db, const sqle_agent_privatecb* leaving) {
    if (!db || !db->dm) return;
    // One change at a time, so that the mark follows the last count.
    static std::mutex* serial = new std::mutex;
    std::lock_guard<std::mutex> g(*serial);
    int others = 0;
    {
        // Held for the count only, so the log call below does not block the list. With two agents,
        // one leaving, the count is 1 and the mark stays; when the last leaves it is 0.
        std::lock_guard<std::mutex> r(registry().mutex);
        for (const sqle_agent_privatecb* a : registry().agents) others += a->database == db && a != leaving;
    }
    (void)kvtLogSetConnected(db->dm, others > 0 ? 1 : 0);
}

}  // namespace kvt::agent
