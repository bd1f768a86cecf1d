// The agent pool with the test agent and its daemon as real processes: a
// job queue gets a local agent and a remote one, each answers a request
// sent by hand, and their release ends both processes; an agent killed
// while its job waits is found by the poll; the pool's own failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "ZQAgentMessage.h"
#include "ZQLocalAgent.h"
#include "ZQMessageQ.h"
#include "ZQRemoteAgent.h"
#include "agentpooltesting.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using agenttest::gone;

class AgentPool : public agenttest::AgentPoolDatabase {};

TEST_F(AgentPool, GivesLocalAndRemoteAgentsThatAnswerAndEndWhenReleased) {
    startDaemon();
    const auto noHost = localSite();
    const auto serverHost = site("server", "LOCALHOST");
    const auto remote = remoteSite();
    for (const AgentSite* s : {noHost.get(), serverHost.get(), remote.get()}) {
        SCOPED_TRACE(s->getName().toAscii());
        ZQRC rc;
        ZQDBAgent* agent = getAgent(*s, rc);
        ASSERT_NE(agent, nullptr) << rc.GetCode();
        EXPECT_EQ(rc, 0);
        const bool local = s != remote.get();
        EXPECT_EQ(dynamic_cast<ZQLocalAgent*>(agent) != nullptr, local);
        EXPECT_EQ(agent->GetAgentSender(), "127.0.0.1");
        EXPECT_EQ(pool.AgentCount(), 1u);
        EXPECT_TRUE(answersCommit(*agent)) << server->lastError();
        const int pid = processId(*agent);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(pool.ReleaseAgent(server->queue, agent), 0);
        EXPECT_EQ(pool.AgentCount(), 0u);
        EXPECT_TRUE(zqtest::waitUntil([pid] { return gone(pid); }, "the end of the released agent"));
    }
    EXPECT_THAT(reported(), testing::IsEmpty());
}

TEST_F(AgentPool, AnAgentKilledWhileItsJobWaitsEndsTheWaitWith9124) {
    const auto s = localSite();
    ZQRC rc;
    ZQDBAgent* agent = getAgent(*s, rc);
    ASSERT_NE(agent, nullptr) << rc.GetCode();
    const int pid = processId(*agent);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // The poll runs every second: the dead-client notice comes in seconds.
    ZQAgentMessage reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server->queue.Receive(reply, 20000).GetCode(), zqcode::kPollClientDead);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(pool.ReleaseAgent(server->queue, agent), 0);
    EXPECT_EQ(pool.AgentCount(), 0u);
}

TEST_F(AgentPool, AnAgentThatCannotBePolledIsShutDownAgain) {
    // Every poll record of the job queue is taken.
    for (unsigned i = 0; i < ZQMessageQ::kMaxPollClients; ++i)
        ASSERT_EQ(server->queue.PollClient(u"BUSY", u"127.0.0.1", server->queue.GetPort(), 60), 0);
    const auto s = localSite();
    ZQRC rc;
    EXPECT_EQ(getAgent(*s, rc), nullptr);
    EXPECT_EQ(rc.GetCode(), srvcode::kAgentPollNotStarted);
    EXPECT_EQ(rc.GetSecondaryCode(), zqcode::kPollClientsFull);
    EXPECT_EQ(pool.AgentCount(), 0u);
    const auto started = journal("start");
    ASSERT_EQ(started.size(), 1u);
    const unsigned port = static_cast<unsigned>(std::stoul(started[0].at("port")));
    EXPECT_TRUE(zqtest::waitUntil([port] { return !zqtest::listening(port); }, "the end of the agent"));
    EXPECT_EQ(server->queue.HaltAllPollClients(), 0);
}

TEST_F(AgentPool, AnAgentNotInThePoolIsLeftAlone) {
    ZQLocalAgent stranger(ZQAddress(4711, "localhost", ""), "", "");
    EXPECT_EQ(pool.ShutdownAgent(server->queue, &stranger).GetCode(), srvcode::kAgentNotInPool);
    // Without a poll of the agent the release stops at the halt.
    EXPECT_EQ(pool.ReleaseAgent(server->queue, &stranger).GetCode(), srvcode::kAgentPollNotHalted);
    EXPECT_THAT(reported(), testing::IsSupersetOf({srvcode::kAgentNotInPool, srvcode::kAgentPollNotHalted}));
}

TEST_F(AgentPool, TerminateEndsEveryListedAgentAndLaterReleasesFindNone) {
    startDaemon();
    const auto local = localSite();
    const auto remote = remoteSite();
    std::vector<ZQDBAgent*> held;
    std::vector<int> pids;
    for (const AgentSite* s : {local.get(), remote.get()}) {
        ZQRC rc;
        held.push_back(getAgent(*s, rc));
        ASSERT_NE(held.back(), nullptr) << rc.GetCode();
        pids.push_back(processId(*held.back()));
    }
    EXPECT_EQ(pool.AgentCount(), 2u);
    EXPECT_EQ(pool.Terminate(server->queue), 0);
    EXPECT_EQ(pool.AgentCount(), 0u);
    for (int pid : pids) EXPECT_TRUE(zqtest::waitUntil([pid] { return gone(pid); }, "the end of an agent"));
    // A job that still held its agent releases it without harm.
    EXPECT_EQ(pool.ReleaseAgent(server->queue, held[0]).GetCode(), srvcode::kAgentNotInPool);
}

}  // namespace
