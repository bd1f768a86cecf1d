// Test support of the agent pool's tests: a fresh control database (the
// complete schema) with the agent sites as its rows, a queue in the
// logger's place, the kernel's address resolved, the configuration rows the
// agents read, and the test agent and its daemon as real processes (their
// script, journal and output in the scratch folder of AgentServerSide,
// whose queue serves as the job's queue). Polls run every second and a
// halted poll pauses briefly, so that a dead agent is found in seconds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AgentServerSide.h"
#include "AgentSite.h"
#include "KernelPort.h"
#include "ZQDBAgent.h"
#include "ZQHotPool.h"
#include "ZQabsProcess.h"
#include "servertesting.h"

namespace agenttest {

// The start/stop time-out of the tests: far above any start on a loaded
// machine; the failure cases that wait for it set a short one.
inline constexpr int kTimeoutMs = 30000;

// Whether no process has the id any more (ended and reaped).
bool gone(int processId);

class AgentPoolDatabase : public servertest::ReportingDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // A site stored in the control database and read back by name.
    std::unique_ptr<AgentSite> site(const char* name, const char* host, const char* module = "");
    // A site for a local agent (no host) and one for a remote agent
    // (127.0.0.1, through the daemon).
    std::unique_ptr<AgentSite> localSite() { return site("local", ""); }
    std::unique_ptr<AgentSite> remoteSite() { return site("remote", "127.0.0.1", "zqtestagent"); }
    void setTimeout(int milliseconds);
    // Starts zqtestagentd on the port of "zqd"; stopped at the end of the test.
    void startDaemon();
    // The agent for the site from the pool, on the job queue, with step
    // type 1, behaviours 0 and 2, tracing off.
    ZQDBAgent* getAgent(const AgentSite& site, ZQRC& rc);
    // The agent's process id: a local agent's own, a remote agent's as its
    // daemon reported it.
    static int processId(const ZQDBAgent& agent);
    // Sends the agent a commit request by hand and takes its answer.
    bool answersCommit(const ZQDBAgent& agent);
    // The codes reported to the logger since the last call, in order.
    std::vector<int> reported();
    // The daemon's journal lines of the event.
    std::vector<std::map<std::string, std::string>> journal(const std::string& event) const {
        return server->journal(event);
    }

    std::unique_ptr<KernelPort> kernel;
    std::unique_ptr<AgentServerSide> server;
    std::unique_ptr<ZQabsProcess> daemon;
    unsigned daemonPort = 0;
    ZQHotPool pool;
};

}  // namespace agenttest
