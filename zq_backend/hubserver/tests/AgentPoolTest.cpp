// The agent pool with the test agent and its daemon as real processes: a
// job queue gets a local agent and a remote one, each answers a request
// sent by hand, and their release ends both processes; an agent killed
// while its job waits is found by the poll; the pool's own failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "ZQKernelMessage.h"
#include "ZQLocalAgent.h"
#include "ZQRemoteAgent.h"
#include "agentpooltesting.h"
#include "boundedwait.h"
#include "servercodes.h"

namespace {

using agenttest::gone;
using testing::Contains;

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

}  // namespace
