// ZQDBAgent: a running agent as the server sees it: its address (the port
// of its own queue once its start notice has come, and its host), the agent
// site's user id and password, and the start arguments it is given. The
// pool creates one per job, has it build its start arguments, initializes it
// (starts the agent and waits for its start notice) and later shuts it down.
// ZQLocalAgent starts the agent program as a process of this host;
// ZQRemoteAgent has the agent daemon of another host start it.
//
// The site password goes to the log-on (or the daemon's spawn request) only:
// never into the start arguments, a report or a trace line.
//
// Start arguments, in this order, each behind one blank:
//   -K<job queue's port> -H<kernel's address, else its host name> -T<step type>
//   -P<data-not-present behaviour> -W<SQL-warning behaviour>
//   -<short name><value> for every configuration row of component Agent
// where a trace level of 0 or more (not 99) replaces the value of the row
// "D", and a trace level of 99 makes every value its integer plus 100.
//
// Every wait for the agent is bounded by AGENTSTARTSTOPTO (component RTK,
// milliseconds), read again at each wait.
#pragma once

#include <string>

#include "ZQAddress.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQAgentMessage;
class ZQBaseMessage;
class ZQKernelMessage;
class ZQMessageQ;

class ZQDBAgent {
public:
    ZQDBAgent(const ZQAddress& address, const ZQSTRING& siteUserId, const ZQSTRING& sitePassword);
    virtual ~ZQDBAgent();
    ZQDBAgent(const ZQDBAgent&) = delete;
    ZQDBAgent& operator=(const ZQDBAgent&) = delete;

    // Starts the agent and waits until it reports ready.
    virtual ZQRC Initialize(ZQMessageQ& queue, const ZQSTRING& moduleName) = 0;
    // Sends the agent the shutdown request (command 22) and, when
    // waitForReply is 1, waits for its answer. An agent whose port takes no
    // connection (6106) counts as gone. Any other failure (7162, 7170, 7179,
    // 7189) ends in Terminate, whose result is returned.
    virtual ZQRC Shutdown(ZQMessageQ& queue, int waitForReply);
    // Ends the agent without its cooperation.
    virtual ZQRC Terminate(ZQMessageQ& queue) = 0;
    // While a job holds the agent: the end of an agent that is this host's
    // process is put on the job's queue at once, as a dead-client notice
    // (the wait fails with 9124, how it ended as token 1). A remote agent's
    // end is left to the queue's poll. After StopWatching no notice comes.
    virtual void WatchEnd(ZQMessageQ&) {}
    virtual void StopWatching() {}

    // Where the agent listens; the command lists send to it.
    ZQAddress GetAgentAddress() const { return agentAddress; }
    // The dotted address the start notice came from; the agent's replies
    // are accepted from it only. Empty before the start.
    const std::string& GetAgentSender() const { return agentSender; }
    const ZQSTRING& GetStartArguments() const { return startArguments; }

    // Appends the start arguments (above); success.
    ZQRC CreateStartArguments(const ZQMessageQ& queue, int stepType, int dataNotPresent, int sqlWarning,
                              int traceLevel);
    // Waits for the start notice (command 23) into message: 7101 or 7102
    // for the time-out, 7180 when none comes, 7500 for a notice of command 3
    // (the agent gave up). A notice with another command is reported (7196)
    // and the wait goes on. An agent that has ended (agentEnded) sends
    // nothing more: once what it sent before its end is taken, the wait
    // fails as at the time-out, without waiting for it.
    ZQRC ReceiveStartMessageReply(ZQKernelMessage& message, ZQMessageQ& queue);
    // Waits for the agent's answer to the shutdown request: kernel
    // messages met on the way are dropped, a message of another kind fails
    // the wait (7187).
    ZQRC ReceiveShutdownMessageReply(ZQAgentMessage& message, ZQMessageQ& queue);

protected:
    // Whether the agent is known to have ended; an agent whose process is
    // not this host's is never known to.
    virtual bool agentEnded() { return false; }
    // The program to start: moduleName, else the configuration row
    // AGENTMODULE (component RTK); 7101, reported under method, when that
    // cannot be read.
    static ZQRC AgentModule(const ZQSTRING& moduleName, ZQSTRING& module, const char* method);
    // Takes a start notice: its carried failure is reported (7221) and
    // returned; a notice whose origin port is not a port fails as a wrong
    // message (7184). Otherwise the agent's port and sender are known.
    ZQRC AcceptStartNotice(const ZQKernelMessage& notice, const ZQMessageQ& queue, const char* method);

    ZQAddress agentAddress;
    ZQSTRING siteUserId;
    ZQSTRING sitePassword;
    ZQSTRING startArguments;
    std::string agentSender;

private:
    // queue.Receive within timeout milliseconds, in slices between which
    // agentEnded is looked at: once the agent has ended, the grace for what
    // it sent before is the last slice.
    ZQRC receiveWhileRunning(ZQBaseMessage& message, ZQMessageQ& queue, unsigned timeout);
};
