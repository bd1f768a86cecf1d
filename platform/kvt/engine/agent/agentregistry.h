// The live agents of the process by application and by database: the
// interrupt and the force reach an application's agents through it, and a
// database is not closed under its agents.
#pragma once

#include <functional>

#include "sqleagent.h"

namespace kvt::agent {

void addAgent(sqle_agent_privatecb* agent);
void removeAgent(sqle_agent_privatecb* agent);
// Runs `fn` on every live agent of the application (under the registry's
// lock: `fn` must not block); answers how many.
int forEachAgentOf(const sqle_appcb* application, const std::function<void(sqle_agent_privatecb*)>& fn);
int forEachAgent(const std::function<void(sqle_agent_privatecb*)>& fn);
int agentsOfDatabase(const sqle_dbcb* db);
// The agents of the database that serve another application than `own`.
int othersOnDatabase(const sqle_dbcb* db, const sqle_appcb* own);
// Tells the database's log whether any agent is connected to it, after an
// agent of it came or before one goes (`leaving`, not counted): the first
// and the last one change its mark. A leaving agent calls it while still
// registered, so that the database is not closed under the call.
void noteConnections(sqle_dbcb* db, const sqle_agent_privatecb* leaving = nullptr);

}  // namespace kvt::agent
