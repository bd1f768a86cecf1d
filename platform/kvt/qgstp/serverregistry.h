// The servers of the process by name, each with its user mappings and the
// connections of the agents (threads) that use it.
#pragma once

#include <string>

class FencedServer;
class FencedRelational_Server;
class Remote_Connection;

namespace kvt::qg {

// False when a server of that name exists.
bool registerServer(FencedServer* server);
void unregisterServer(FencedServer* server);
// The calling thread's connection to the server, or null.
Remote_Connection* threadConnection(const FencedServer* server);
// Deletes the mapping's user object; false when there is none.
bool dropUserMapping(const FencedServer* server, const std::string& authid);
// Deletes the server's connections (disconnected first) and user objects.
void releaseServerObjects(FencedRelational_Server* server);

}  // namespace kvt::qg
