// Twenty jobs get and release agents at once, half local and half remote,
// round after round: the pool's list ends empty and no agent process is
// left. Clean under the tsan preset.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "ZQMessageQ.h"
#include "agentpooltesting.h"
#include "boundedwait.h"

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

}  // namespace
