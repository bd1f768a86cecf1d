// Shutting agents down outside the pool: the answer awaited or not, an
// agent that does not answer (it is stopped) terminated, one that is gone
// taken as shut down; for remote agents the daemon's part.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"
#include "ZQLocalAgent.h"
#include "ZQRemoteAgent.h"
#include "agentpooltesting.h"
#include "boundedwait.h"
#include "servercodes.h"

namespace {

using agenttest::gone;
using testing::Contains;
using testing::IsEmpty;

// A short time-out for the waits that are meant to run out.
constexpr int kShortTimeoutMs = 1500;

// Starts agents directly through an agent object, with no pool involved, and checks what Shutdown
// and Terminate return, what gets reported and whether the process really ends. The fixture is a
// template so that local and remote agents share one start sequence and one wait for the end.
// Tests change the situation between start and shutdown with signals: SIGSTOP for a process that
// exists but cannot answer, SIGKILL for one that is gone. The job queue and the time-out belong to
// the shared database fixture, so a time-out shortened in a test holds for every later wait until
// it is set again.
template <class Agent>
class AgentShutdown : public agenttest::AgentPoolDatabase {
protected:
    // An agent started outside the pool, on the job queue.
    std::unique_ptr<Agent> started(const char* host, const char* module = "") {
        // Port 0 stands in the address because the agent has no port before it starts. The start
        // arguments must be made before Initialize, and the caller owns the agent, as no pool
        // lists it.
        auto agent = std::make_unique<Agent>(ZQAddress(0, host, ""), "", "");
        EXPECT_EQ(agent->CreateStartArguments(server->queue, 1, 0, 2, -1), 0);
        const ZQRC rc = agent->Initialize(server->queue, module);
        EXPECT_EQ(rc, 0) << rc.GetCode();
        EXPECT_GT(agent->GetProcessId(), 0);
        (void)reported();
        return agent;
    }
    // Takes the process id rather than the agent, so tests read the id before they call Shutdown.
    // It polls, since the process may end a little after Shutdown has returned.
    void waitGone(int processId) {
        EXPECT_TRUE(zqtest::waitUntil([processId] { return gone(processId); }, "the end of the agent"));
    }
};

class LocalAgent : public AgentShutdown<ZQLocalAgent> {
protected:
    // Hides the template's started, so the call must be qualified: unqualified, the name would
    // find only this version without parameters.
    std::unique_ptr<ZQLocalAgent> started() { return AgentShutdown::started("localhost"); }
};

TEST_F(LocalAgent, ShutdownWithOrWithoutTheAnswerEndsTheProcess) {
    // Each pass needs an agent of its own, since the shutdown ends the process.
    for (int waitForReply : {1, 0}) {
        const auto agent = started();
        const int pid = agent->GetProcessId();
        EXPECT_EQ(agent->Shutdown(server->queue, waitForReply), 0);
        waitGone(pid);
        EXPECT_THAT(reported(), IsEmpty());
    }
}

TEST_F(LocalAgent, AnAgentThatDoesNotAnswerIsTerminated) {
    for (int waitForReply : {1, 0}) {
        const auto agent = started();
        const int pid = agent->GetProcessId();
        // A stopped process still has its id but runs no code, so it neither answers nor ends by
        // itself. The end seen below must therefore come from the terminating side.
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        // Shortened only after the start, which needs the normal time-out for the agent's notice;
        // for the same reason it is set back before the next pass starts another agent.
        setTimeout(kShortTimeoutMs);
        // The result is 0 although no answer came: what counts is that the agent has ended, and
        // the missing answer shows up only among the reported codes.
        EXPECT_EQ(agent->Shutdown(server->queue, waitForReply), 0);
        waitGone(pid);
        // Awaited, the missing answer is reported; not awaited, the agent
        // is terminated once the time-out has passed.
        if (waitForReply) {
            EXPECT_THAT(reported(), Contains(srvcode::kShutdownAnswerMissing));
        }
        setTimeout(agenttest::kTimeoutMs);
    }
}

TEST_F(LocalAgent, AnAgentThatIsGoneCountsAsShutDown) {
    const auto agent = started();
    const int pid = agent->GetProcessId();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // Without this wait Shutdown could meet a process that is still dying, which is a different
    // case from one already gone.
    waitGone(pid);
    // Even with the answer awaited, an absent process gives neither an error nor a report of a
    // missing answer.
    EXPECT_EQ(agent->Shutdown(server->queue, 1), 0);
    EXPECT_THAT(reported(), IsEmpty());
}

TEST_F(LocalAgent, AProgramThatCannotBeStartedIsReported) {
    // Built by hand because started() expects the start to succeed.
    ZQLocalAgent agent(ZQAddress(0, "localhost", ""), "", "");
    ASSERT_EQ(agent.CreateStartArguments(server->queue, 1, 0, 2, -1), 0);
    const ZQRC rc = agent.Initialize(server->queue, (server->folder().path() / "no-such-agent").string());
    EXPECT_EQ(rc.GetCode(), srvcode::kLocalAgentNotStarted);
    // The primary code names the failed agent start, the secondary one the cause underneath, and
    // the process id stays 0.
    EXPECT_EQ(rc.GetSecondaryCode(), zqcode::kProcessStart);
    EXPECT_EQ(agent.GetProcessId(), 0);
}

class RemoteAgent : public AgentShutdown<ZQRemoteAgent> {
protected:
    // The daemon must be running before the agent is initialized, because it is the daemon that
    // spawns a remote agent.
    std::unique_ptr<ZQRemoteAgent> started() {
        startDaemon();
        return AgentShutdown::started("127.0.0.1", "zqtestagent");
    }
};

TEST_F(RemoteAgent, ShutdownEndsTheAgentAndTellsTheDaemon) {
    const auto agent = started();
    const int pid = agent->GetProcessId();
    EXPECT_EQ(agent->Shutdown(server->queue, 1), 0);
    waitGone(pid);
    const auto released = journal("released");
    ASSERT_EQ(released.size(), 1u);
    // Journal values are text, so the process id is converted before it is compared. The match
    // ties the entry to this agent.
    EXPECT_EQ(released[0].at("pid"), std::to_string(pid));
    EXPECT_THAT(reported(), IsEmpty());
}

TEST_F(RemoteAgent, AnAgentThatDoesNotAnswerIsTerminatedByItsDaemon) {
    const auto agent = started();
    const int pid = agent->GetProcessId();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    setTimeout(kShortTimeoutMs);
    EXPECT_EQ(agent->Shutdown(server->queue, 1), 0);
    waitGone(pid);
    EXPECT_THAT(reported(), Contains(srvcode::kShutdownAnswerMissing));
    // The journal entry shows that the daemon did the terminating; the process's end alone would
    // not tell who caused it.
    EXPECT_EQ(journal("terminated").size(), 1u);
}

TEST_F(RemoteAgent, ADaemonThatDoesNotAnswerTheShutdownIsOnlyReported) {
    const auto agent = started();
    const int pid = agent->GetProcessId();
    // Here the daemon is stopped and the agent keeps running, so only the daemon's answer is
    // missing.
    ASSERT_EQ(kill(daemon->GetProcessId(), SIGSTOP), 0);
    setTimeout(kShortTimeoutMs);
    // These two checks are not fatal, so a failure still reaches the SIGCONT below and the daemon
    // is not left stopped.
    EXPECT_EQ(agent->Shutdown(server->queue, 1), 0);
    EXPECT_THAT(reported(), Contains(srvcode::kDaemonShutdownUnanswered));
    // The daemon continues before the wait for the agent's end, as a stopped process cannot reap
    // its children.
    ASSERT_EQ(kill(daemon->GetProcessId(), SIGCONT), 0);
    waitGone(pid);
}

TEST_F(RemoteAgent, AnUnknownDaemonServiceFailsEveryRequest) {
    // The daemon is looked up by a configured service name. With a name that does not resolve,
    // spawn, shutdown and terminate all fail with the same code, even the shutdown that awaits no
    // answer.
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "DAEMONSERVICENAME", "nosuchd", ""), 0);
    ZQRemoteAgent agent(ZQAddress(0, "127.0.0.1", ""), "", "");
    EXPECT_EQ(agent.SendSpawnMessage(server->queue, "").GetCode(), srvcode::kDaemonServiceUnknown);
    EXPECT_EQ(agent.Shutdown(server->queue, 0).GetCode(), srvcode::kDaemonServiceUnknown);
    EXPECT_EQ(agent.Terminate(server->queue).GetCode(), srvcode::kDaemonServiceUnknown);
}

// The test skips started(), so no daemon runs. The service name resolves this time and the failure
// comes from connecting, which the secondary code shows.
TEST_F(RemoteAgent, ATerminateThatCannotConnectFails) {
    ZQRemoteAgent agent(ZQAddress(0, "127.0.0.1", ""), "", "");
    const ZQRC rc = agent.Terminate(server->queue);
    EXPECT_EQ(rc.GetCode(), srvcode::kTerminateNotSent);
    EXPECT_EQ(rc.GetSecondaryCode(), zqcode::kSocketConnectRetries);
}

}  // namespace
