// The ways an agent's start fails, local and remote, through the scripts of
// the test agent and its daemon: what GetAgent returns, what is reported,
// and that a failed start leaves no agent behind (a remote one is ended
// through the daemon's terminate request). A local agent that ends before
// its notice fails the start at once, whatever the time-out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "ZQKernelMessage.h"
#include "agentpooltesting.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using testing::Contains;
using testing::Not;

enum class Where { Local, Remote, RemoteWithoutDaemon };

struct StartFailureCase {
    const char* title;
    Where where;
    const char* script = "";          // the agent's and the daemon's
    int timeoutMs = agenttest::kTimeoutMs;
    bool kernelMessageFirst = false;  // a kernel request waits on the job queue already
    int code = 0;                     // GetAgent's result; 0: the agent starts
    int reported = 0;                 // among the reported codes
    bool terminateRequest = false;    // the daemon received one
    // The daemon's spawn reply was not taken, so the agent's process id is
    // not known: the agent ends once the job's queue is gone.
    bool endsWithTheJob = false;
    // The agent's process ends before its notice: the start fails soon
    // after, not at the time-out, and the next start succeeds.
    bool agentEnds = false;
};

// Far below the time-out of the cases whose agent ends.
constexpr auto kSoonAfterTheEnd = std::chrono::seconds(10);

void PrintTo(const StartFailureCase& c, std::ostream* out) { *out << c.title; }

const StartFailureCase kCases[] = {
    {.title = "LocalNoticeCarriesAFailure", .where = Where::Local, .script = "notice error 7777\n",
     .code = srvcode::kAgentStartFailed, .reported = srvcode::kAgentStartFailed},
    {.title = "LocalNoticeOfCommandThree", .where = Where::Local, .script = "notice cancel\n",
     .code = srvcode::kEditionCancelled, .reported = srvcode::kEditionCancelled},
    {.title = "LocalOtherKernelCommandFirst", .where = Where::Local, .kernelMessageFirst = true,
     .reported = srvcode::kOtherKernelCommand},
    {.title = "LocalTimeoutZero", .where = Where::Local, .timeoutMs = 0, .code = srvcode::kAgentTimeoutTooShort,
     .reported = srvcode::kAgentTimeoutTooShort},
    {.title = "LocalNoNotice", .where = Where::Local, .script = "notice none\n", .timeoutMs = 1500,
     .code = srvcode::kStartNoticeMissing, .reported = srvcode::kStartNoticeMissing},
    // The agent refuses a script it cannot read and exits with a failure at once.
    {.title = "LocalAgentExitsAtOnce", .where = Where::Local, .script = "not a script line\n",
     .code = srvcode::kStartNoticeMissing, .reported = srvcode::kStartNoticeMissing, .agentEnds = true},
    {.title = "LocalAgentCrashes", .where = Where::Local, .script = "notice crash\n",
     .code = srvcode::kStartNoticeMissing, .reported = srvcode::kStartNoticeMissing, .agentEnds = true},
    {.title = "RemoteNoticeCarriesAFailure", .where = Where::Remote, .script = "notice error 7777\n",
     .code = srvcode::kAgentStartFailed, .reported = srvcode::kAgentStartFailed, .terminateRequest = true},
    {.title = "RemoteNoticeOfCommandThree", .where = Where::Remote, .script = "notice cancel\n",
     .code = srvcode::kEditionCancelled, .reported = srvcode::kEditionCancelled, .terminateRequest = true},
    {.title = "RemoteTimeoutZeroSpawnsNothing", .where = Where::Remote, .timeoutMs = 0,
     .code = srvcode::kAgentTimeoutTooShort, .reported = srvcode::kAgentTimeoutTooShort},
    {.title = "RemoteNoNotice", .where = Where::Remote, .script = "notice none\n", .timeoutMs = 1500,
     .code = srvcode::kRemoteStartWaitFailed, .reported = srvcode::kRemoteStartWaitFailed,
     .terminateRequest = true},
    {.title = "RemoteSpawnFails", .where = Where::Remote, .script = "spawn error 7777\n",
     .code = srvcode::kSpawnFailed, .reported = srvcode::kSpawnFailed, .terminateRequest = true},
    {.title = "RemoteStrayAgentMessage", .where = Where::Remote, .script = "spawn asrequest\n",
     .code = srvcode::kWrongStartMessage, .reported = srvcode::kWrongStartMessage, .terminateRequest = true,
     .endsWithTheJob = true},
    {.title = "RemoteDaemonNotListening", .where = Where::RemoteWithoutDaemon, .code = srvcode::kSpawnNotSent,
     .reported = srvcode::kSpawnNotSent},
};

class AgentPoolStartFailure : public agenttest::AgentPoolDatabase,
                              public testing::WithParamInterface<StartFailureCase> {
protected:
    // A kernel request (toggle the schedule mode) on the job queue.
    void queueKernelRequest() {
        ZQKernelMessage request;
        ASSERT_EQ(request.SetRouting(ZQCharUnicode, 0, 0, "127.0.0.1", server->queue.GetPort(), 0), 0);
        request.SetCommand(TOGGLE_SCHEDULE_MODE);
        ASSERT_EQ(request.Send(), 0);
        EMSGTYPE type = ZQBaseMsg;
        ASSERT_EQ(server->queue.ReceiveType(type, AgentServerSide::kWaitMs), 0);
    }
    // Whether every agent that was started has ended: no port of theirs
    // listens any more.
    bool agentsEnded() {
        for (const auto& start : journal("start"))
            if (zqtest::listening(static_cast<unsigned>(std::stoul(start.at("port"))))) return false;
        return true;
    }
};

TEST_P(AgentPoolStartFailure, IsReportedAndLeavesNoAgent) {
    const StartFailureCase& c = GetParam();
    if (c.where == Where::Remote) startDaemon();
    server->script(c.script);
    setTimeout(c.timeoutMs);
    if (c.kernelMessageFirst) queueKernelRequest();
    const auto s = c.where == Where::Local ? localSite() : remoteSite();
    (void)reported();

    ZQRC rc;
    const auto began = std::chrono::steady_clock::now();
    ZQDBAgent* agent = getAgent(*s, rc);
    if (c.agentEnds) {
        EXPECT_LT(std::chrono::steady_clock::now() - began, kSoonAfterTheEnd)
            << "the start waited for the notice of an agent that had ended";
    }
    EXPECT_EQ(rc.GetCode(), c.code);
    EXPECT_THAT(reported(), Contains(c.reported));
    if (c.code == 0) {
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(pool.ReleaseAgent(server->queue, agent), 0);
    } else {
        EXPECT_EQ(agent, nullptr);
    }
    EXPECT_EQ(pool.AgentCount(), 0u);
    if (c.endsWithTheJob) (void)server->queue.Destroy(1);
    if (c.where != Where::RemoteWithoutDaemon) {
        EXPECT_TRUE(zqtest::waitUntil([this] { return agentsEnded(); }, "the end of the agent"));
    }
    // The terminate request wants no answer: the daemon's journal shows it
    // once the daemon has read it.
    const auto terminateReceived = [this] {
        const auto received = journal("received");
        return std::any_of(received.begin(), received.end(), [](const auto& line) {
            return line.at("code") == std::to_string(AGENT_DAEMON_TERMINATE);
        });
    };
    if (c.terminateRequest) {
        EXPECT_TRUE(zqtest::waitUntil(terminateReceived, "the daemon's terminate request"));
    } else {
        EXPECT_FALSE(terminateReceived());
    }
    if (c.agentEnds) {
        server->script("");
        ZQDBAgent* next = getAgent(*s, rc);
        ASSERT_NE(next, nullptr) << "no agent after the one that ended: " << rc.GetCode();
        EXPECT_TRUE(answersCommit(*next));
        EXPECT_EQ(pool.ReleaseAgent(server->queue, next), 0);
        EXPECT_EQ(pool.AgentCount(), 0u);
    }
    // Without a time-out to wait with, no agent is spawned at all.
    if (c.where == Where::Remote && c.code == srvcode::kAgentTimeoutTooShort) {
        EXPECT_TRUE(journal("spawned").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentPoolStartFailure, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartFailureCase>& info) { return info.param.title; });

}  // namespace
