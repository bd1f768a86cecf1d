// Twenty jobs get and release agents at once, half local and half remote,
// round after round: the pool's list ends empty and no agent process is
// left; and jobs that release their agents while the server ends. Clean
// under the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ZQMessageQ.h"
#include "agentpooltesting.h"
#include "boundedwait.h"
#include "servercodes.h"

namespace {

using agenttest::gone;

constexpr int kJobs = 20;
constexpr int kRounds = 2;

class AgentPoolStress : public agenttest::AgentPoolDatabase {};

TEST_F(AgentPoolStress, TwentyJobsGetAndReleaseAgentsAtOnce) {
    startDaemon();
    const auto local = localSite();
    const auto remote = remoteSite();
    std::mutex mutex;
    std::vector<int> pids;
    std::vector<int> failures;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<zqtest::BoundedThread>> jobs;
        for (int job = 0; job < kJobs; ++job)
            jobs.push_back(std::make_unique<zqtest::BoundedThread>([&, job] {
                ZQMessageQ queue;
                ZQRC rc = queue.Create(0, 16);
                ZQDBAgent* agent = rc == 0 ? pool.GetAgent(queue, job % 2 ? *remote : *local, 1, rc, 0, 2, -1)
                                           : nullptr;
                const int pid = agent ? processId(*agent) : 0;
                if (agent) rc = pool.ReleaseAgent(queue, agent);
                (void)queue.Destroy(1);
                std::lock_guard<std::mutex> lock(mutex);
                if (rc != 0) failures.push_back(rc.GetCode());
                if (pid) pids.push_back(pid);
            }));
        for (auto& job : jobs) job->join("a job's get and release");
    }
    EXPECT_TRUE(failures.empty()) << "first failure: " << failures.front();
    EXPECT_EQ(pids.size(), static_cast<std::size_t>(kJobs * kRounds));
    EXPECT_EQ(pool.AgentCount(), 0u);
    for (int pid : pids) EXPECT_TRUE(zqtest::waitUntil([pid] { return gone(pid); }, "the end of an agent"));
}

// Each agent is shut down once, by its job's release or by the server's
// Terminate, whichever takes it off the list first; the other leaves it be.
// Terminate comes once half the jobs are shutting theirs down, so that it
// meets agents in their shutdown as well as agents still held (the first
// form of ShutdownAgent shut such an agent down twice and freed it under
// Terminate).
TEST_F(AgentPoolStress, JobsReleaseTheirAgentsWhileTheServerEnds) {
    const auto local = localSite();
    std::atomic<int> holding{0};
    std::atomic<int> releasing{0};
    std::atomic<bool> release{false};
    std::mutex mutex;
    std::vector<int> pids;
    std::vector<int> unexpected;
    std::vector<std::unique_ptr<zqtest::BoundedThread>> jobs;
    for (int job = 0; job < kJobs; ++job)
        jobs.push_back(std::make_unique<zqtest::BoundedThread>([&, job] {
            ZQMessageQ queue;
            ZQRC rc = queue.Create(0, 16);
            ZQDBAgent* agent = rc == 0 ? pool.GetAgent(queue, *local, 1, rc, 0, 2, -1) : nullptr;
            const int pid = agent ? processId(*agent) : 0;
            // ReleaseAgent in its two halves, so that the shutdown itself
            // meets Terminate: the pool's poll client is halted first.
            if (agent) rc = queue.HaltPollClient(u"AGENT");
            ++holding;
            // Half the jobs shut theirs down as soon as every job holds one.
            EXPECT_TRUE(zqtest::waitUntil(
                [&, job] { return release.load() || (job % 2 == 0 && holding.load() == kJobs); }, "the release"));
            ++releasing;
            if (agent && rc == 0) rc = pool.ShutdownAgent(queue, agent);
            (void)queue.Destroy(1);
            std::lock_guard<std::mutex> lock(mutex);
            if (rc != 0 && rc != srvcode::kAgentNotInPool) unexpected.push_back(rc.GetCode());
            if (pid) pids.push_back(pid);
        }));
    ASSERT_TRUE(zqtest::waitUntil([&] { return releasing.load() == kJobs / 2; }, "the first half's releases"));
    release = true;
    EXPECT_EQ(pool.Terminate(server->queue), 0);
    for (auto& job : jobs) job->join("a job's release");
    EXPECT_TRUE(unexpected.empty()) << "first: " << unexpected.front();
    EXPECT_EQ(pids.size(), static_cast<std::size_t>(kJobs));
    EXPECT_EQ(pool.AgentCount(), 0u);
    for (int pid : pids) EXPECT_TRUE(zqtest::waitUntil([pid] { return gone(pid); }, "the end of an agent"));
}

}  // namespace
