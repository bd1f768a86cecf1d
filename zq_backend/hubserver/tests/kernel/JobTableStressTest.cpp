// The job table under load: eight threads check, add and remove jobs of
// their own while a ninth finds and cancels them. A cancel must only ever
// reach a job that is still in the table: each job is destroyed right after
// it leaves, so a late cancel would touch freed memory (asan) or race with
// the destruction (tsan), and it would see the job's "left" mark.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZQJobTable.h"
#include "boundedwait.h"
#include "servertesting.h"
#include "testjobs.h"

namespace {

using servertest::ServerState;
using servertest::TestJob;

constexpr int kWorkers = 8;
constexpr int kJobsPerWorker = 400;

class StressJob : public TestJob {
public:
    using TestJob::TestJob;
    ZQRC Cancel() override {
        if (left) ++lateCancels;
        ++cancels;
        return ZQRC();
    }
    std::atomic<bool> left{false};
    std::atomic<int> cancels{0};
    static inline std::atomic<int> lateCancels{0};
};

ZQSTRING stepOf(int worker) { return ZQSTRING("STEP " + std::to_string(worker)); }

class JobTableStress : public ServerState {};

TEST_F(JobTableStress, NoCancelReachesAJobThatLeftTheTable) {
    StressJob::lateCancels = 0;
    ZQJobTable& table = *ZQJobTable::Instance();
    // The edition each worker's job has now (0: none), for the canceller.
    std::array<std::atomic<int>, kWorkers> current{};
    std::atomic<int> cancelled{0};
    std::atomic<bool> done{false};

    auto worker = [&](int w) {
        for (int edition = 1; edition <= kJobsPerWorker; ++edition) {
            auto job = std::make_unique<StressJob>(stepOf(w), edition);
            EXPECT_EQ(table.CheckConflicts(job.get()), 0);
            ASSERT_EQ(table.AddJob(job.get()), 0);
            job->setThreadId(static_cast<unsigned>(w + 1));
            current[w] = edition;
            // The first job waits to be cancelled, so every worker is met.
            if (edition == 1) {
                EXPECT_TRUE(zqtest::waitUntil([&] { return job->cancels > 0; }, "a cancel"));
            }
            ASSERT_EQ(table.RemoveJob(job.get()), 0);
            job->left = true;
            current[w] = 0;
        }
    };
    std::thread canceller([&] {
        while (!done)
            for (int w = 0; w < kWorkers; ++w)
                if (table.FindJob(0, stepOf(w), current[w], [](ZQabsJob& job) { (void)job.Cancel(); })) ++cancelled;
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) workers.emplace_back(worker, w);
    for (std::thread& t : workers) t.join();
    done = true;
    canceller.join();

    EXPECT_EQ(StressJob::lateCancels, 0);
    EXPECT_GE(cancelled, kWorkers);
    EXPECT_EQ(table.GetNumberOfJobs(), 0u);
}

}  // namespace
