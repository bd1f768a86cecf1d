// ZQHotPool: the server's pool of running agents; its one instance is the
// kernel's dispatcher. Every GetAgent starts a new agent for the job: a local
// process when the agent site's host is empty or names the server's own host
// (ignoring case), else through the agent daemon of the site's host. While
// the job holds the agent, the job's queue polls it as client "AGENT", so
// that an agent that dies ends the job's wait with 9124; a local agent's end
// is put on the queue at once by the thread that reaps its process, how it
// ended in the notice. ReleaseAgent stops both and shuts the agent down;
// agents are never shared or reused.
//
// The pool owns the agents it lists, from their start to their shutdown.
// Listed agents are compared by the port and the exact host name of their
// addresses. The pool's mutex guards only the list: starting and shutting
// down an agent run outside it, so no job waits on another's agent.
//
// The poll interval is $ZQ_AGENT_POLL_INTERVAL seconds (60).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ZQRC.h"

class AgentSite;
class ZQDBAgent;
class ZQMessageQ;
class ZQabsMutexSemaphore;

class ZQHotPool {
public:
    ZQHotPool();
    // Deletes the agents the pool still owns (their processes run on).
    virtual ~ZQHotPool();
    ZQHotPool(const ZQHotPool&) = delete;
    ZQHotPool& operator=(const ZQHotPool&) = delete;

    // At the kernel's start; nothing to do, success.
    ZQRC Initialize(ZQMessageQ& kernelQueue);

    // Starts an agent for the job and polls it: the agent, or null with the
    // failure in result. traceLevel is the step's trace level when the step
    // has tracing enabled, else -1. When the polling cannot start (7157),
    // the agent is shut down again and null returned.
    ZQDBAgent* GetAgent(ZQMessageQ& jobQueue, const AgentSite& site, int stepType, ZQRC& result,
                        int dataNotPresent, int sqlWarning, int traceLevel);
    // Stops polling the agent (7158 when that fails; the agent stays listed)
    // and shuts it down (ShutdownAgent).
    ZQRC ReleaseAgent(ZQMessageQ& jobQueue, ZQDBAgent* agent);

    // Starts the agent and lists it; null with the failure in result.
    ZQDBAgent* StartAgent(ZQMessageQ& jobQueue, const AgentSite& site, int stepType, ZQRC& result,
                          int dataNotPresent, int sqlWarning, int traceLevel);
    // Takes a listed agent off the list, asks it to stop (a local agent that
    // does not end within the start/stop time-out is terminated) and deletes
    // it. 7223 when the agent is not listed (it is left untouched).
    ZQRC ShutdownAgent(ZQMessageQ& queue, ZQDBAgent* agent);

    // At server end: every listed agent is shut down as ShutdownAgent does
    // and taken off the list; the objects live on until the pool goes, as
    // jobs may still hold them. Success.
    ZQRC Terminate(ZQMessageQ& kernelQueue);

    // The number of listed agents.
    std::size_t AgentCount() const;

private:
    // The listed agent at the same address, or the end of the list; the
    // caller holds the mutex.
    std::vector<ZQDBAgent*>::iterator findListed(const ZQDBAgent& agent);
    void lock() const;
    void unlock() const;

    std::unique_ptr<ZQabsMutexSemaphore> mutex;
    std::vector<ZQDBAgent*> agents;   // started, not shut down, in start order
    std::vector<ZQDBAgent*> retired;  // shut down by Terminate, deleted with the pool
};
