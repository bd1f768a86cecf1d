// ZQRemoteAgent: an agent on another host, started and ended by the agent
// daemon there, which listens on the port of the services entry that the
// configuration row DAEMONSERVICENAME (component RTK) names, looked up for
// every request. Three requests go to the daemon: spawn (30; the daemon
// answers with its result and the agent's process id), shutdown (29, after
// the agent's own shutdown) and terminate (19). The spawn reply and the
// agent's start notice may come in either order, both within the one
// start/stop time-out.
//
// The site's user id and password travel in the requests' agent fields, as
// the daemon needs them for the log-on; they go into no report or trace.
#pragma once

#include <cstdint>

#include "ZQDBAgent.h"

class ZQRemoteAgent : public ZQDBAgent {
public:
    ZQRemoteAgent(const ZQAddress& address, const ZQSTRING& siteUserId, const ZQSTRING& sitePassword);
    ~ZQRemoteAgent() override;

    // Reads the start/stop time-out (7101, 7102: nothing is spawned), sends
    // the spawn request and waits for the spawn reply and the start notice;
    // every failure in the wait ends with the terminate request.
    ZQRC Initialize(ZQMessageQ& queue, const ZQSTRING& moduleName) override;
    // The base shutdown, then the daemon's shutdown request; with
    // waitForReply 1 the daemon's answer is awaited (7224 when it does not
    // come, reported only).
    ZQRC Shutdown(ZQMessageQ& queue, int waitForReply) override;
    // Sends the terminate request (7178 when it cannot be sent, 6106 too).
    ZQRC Terminate(ZQMessageQ& queue) override;

    // The spawn request for the module (empty: AGENTMODULE).
    ZQRC SendSpawnMessage(ZQMessageQ& queue, const ZQSTRING& moduleName);
    // The daemon's port: 7101 without DAEMONSERVICENAME, 7151 when the
    // services file does not have it.
    ZQRC GetDaemonPort(unsigned int& port);

    // The agent's process id as the daemon reported it; 0 until then.
    std::int32_t GetProcessId() const { return processId; }

private:
    // One outcome of the start's wait: the next message taken and weighed.
    ZQRC takeStartMessage(ZQMessageQ& queue, unsigned int timeout, bool& spawnReplied, bool& started);
    ZQRC takeSpawnReply(ZQMessageQ& queue, bool& spawnReplied);
    ZQRC takeKernelMessage(ZQMessageQ& queue, bool& started);
    // A daemon request, reset and routed from the queue to the daemon's
    // port; a routing failure is reported as notAddressed under method.
    ZQRC routeToDaemon(ZQAgentMessage& request, const ZQMessageQ& queue, int replyNeeded, int notAddressed,
                       const char* method);

    std::int32_t processId = 0;
};
