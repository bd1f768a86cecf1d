// Test support: the server's side of the agent protocol, as the server
// will speak it, with the runtime's message classes: a queue of its own
// (the job's queue, whose port goes to the agent as -K), the test agent and
// its daemon started as real processes, requests sent and their replies
// awaited (bounded), and what the programs leave: their journal and their
// output, both in a scratch folder that the environment names to them.
// A wait that fails returns false with the reason in lastError().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ZQAgentMessage.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQabsProcess.h"

class AgentServerSide {
public:
    // Replies and notices come within this bound or the wait fails.
    static constexpr unsigned kWaitMs = 60000;
    // The programs, as built.
    static const char* agentProgram();
    static const char* daemonProgram();

    // Throws std::runtime_error when its queue cannot be created.
    AgentServerSide();
    ~AgentServerSide();
    AgentServerSide(const AgentServerSide&) = delete;
    AgentServerSide& operator=(const AgentServerSide&) = delete;

    // Writes the script that the programs read (the agent at its start,
    // the daemon at every spawn).
    void script(const std::string& text);
    // The start arguments as the server writes them for its queue.
    std::string startArguments() const;
    // Starts a program with its output going to the scratch folder; null
    // (reason in lastError()) when it cannot be started.
    std::unique_ptr<ZQabsProcess> start(const std::string& program, const std::string& arguments);
    // Starts zqtestagent and takes its start notice: false unless a notice
    // of command 23 with success comes.
    bool startAgent(std::unique_ptr<ZQabsProcess>& agent);

    // The next message of the queue, of the kind asked, within kWaitMs.
    bool awaitNotice(ZQKernelMessage& notice);
    bool awaitAgentMessage(ZQAgentMessage& message, ZQMessageQ& from);
    // Sends the request (command 0 unless set, code in the sub command) to
    // the port (the agent's unless given) from the queue, reply wanted or
    // not; the send's result.
    ZQRC send(ZQAgentMessage& request, int replyNeeded = 1, ZQMessageQ* from = nullptr, unsigned port = 0);
    // Sends and returns the reply to the request's code; a message of
    // another code or one marked as a request is passed over, as the
    // server does. Without a reply, the result carries code -1.
    ZQAgentMessage exchange(ZQAgentMessage request, ZQMessageQ* from = nullptr);

    // The journal's lines, fields by key, of the event named (all when
    // empty); the values as the agent had them, its escapes undone.
    std::vector<std::map<std::string, std::string>> journal(const std::string& event = "") const;
    // Whether the journal or the programs' output hold the secret, as
    // UTF-8 or as UTF-16.
    bool leaked(const ZQSTRING& secret) const;
    const zqtest::ScratchFolder& folder() const { return folder_; }
    const std::string& lastError() const { return lastError_; }

    ZQMessageQ queue;
    unsigned agentPort = 0;

private:
    bool failed(const std::string& why);

    zqtest::ScratchFolder folder_{"zqagentrun"};
    std::string lastError_;
};
