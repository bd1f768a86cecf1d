// AgentDaemon: the agent daemon of the tests, a program of ours that
// starts agents for a server on another host. It listens on the port of
// its services entry and answers three requests:
//
//   30 spawn      starts the module named in the request, only when the
//                 module is a program in its allowed folder, from the
//                 request's module, path and arguments (an argument
//                 vector, never a shell), under the daemon's own account;
//                 answers with the result and the process id
//   29 shutdown   with the process id of an agent it started (the server
//                 sends it after the agent's own shutdown): gives the agent
//                 a moment to end, terminates it when it has not, answers
//                 when a reply is wanted; without a process id: answers
//                 when a reply is wanted, then ends the daemon
//   19 terminate  ends the process of the id given, only when the daemon
//                 started it; no answer
//
// The user id and password of a request are checked against nothing and
// written nowhere. At most maxAgents started agents run at a time; every
// one is reaped when it ends. The script (agentscript.h: its spawn lines)
// is read anew for every spawn request, so that a test can change the
// faults of a running daemon.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ZQAgentMessage.h"
#include "ZQMessageQ.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQabsProcess.h"
#include "agentjournal.h"
#include "agentscript.h"

class AgentDaemon {
public:
    struct Settings {
        ZQSTRING serviceName = u"zqd";
        std::string moduleFolder;  // the allowed folder
        unsigned maxAgents = 16;
        std::string scriptPath;  // none: no faults
    };

    AgentDaemon(Settings settings, AgentJournal& journal);
    ~AgentDaemon();
    AgentDaemon(const AgentDaemon&) = delete;
    AgentDaemon& operator=(const AgentDaemon&) = delete;

    // Listens and serves until a shutdown request: success, or why it
    // could not listen.
    ZQRC run();

private:
    // False once a shutdown was answered.
    bool serveOne(ZQAgentMessage& request);
    ZQRC spawn(const ZQAgentMessage& request, int& processId);
    ZQRC allowedModule(const ZQAgentMessage& request) const;
    void terminate(const ZQAgentMessage& request);
    void release(ZQAgentMessage& request);
    void forgetEnded();
    void answer(ZQAgentMessage& reply, const ZQRC& result, bool asRequest);

    SpawnScript spawnScript();

    Settings settings_;
    AgentJournal& journal_;
    ZQMessageQ queue_;
    std::map<int, std::unique_ptr<ZQabsProcess>> children_;  // by process id
};
