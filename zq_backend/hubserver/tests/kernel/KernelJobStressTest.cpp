// One thread starts 2,000 jobs of the test through the kernel and cancels
// jobs it finds in between, while the jobs end on their own threads reading
// the configuration that another thread updates through the kernel's
// configuration command. Meant for the thread and address sanitizers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ZQConfiguration.h"
#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "boundedwait.h"
#include "kerneltesting.h"
#include "servertesting.h"

namespace {

using servertest::JobJournal;
using servertest::KernelJobSpec;
using servertest::KernelTestJob;

// Runs three activities against each other: the test's thread starts and cancels jobs, the jobs
// read the configuration on their own threads, and an updater thread rewrites one value through
// UpdateConfigParms. Nothing is checked about timing; the journal is counted once all jobs have
// ended. The counts must match exactly, whatever way the threads interleaved.
class KernelJobStress : public servertest::ReportingDatabase {
protected:
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
        // A job may read before the first update, so the row starts at 30, within the range that
        // the updater writes.
        ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_AGENT, "AGENTSTARTSTOPTO", 30, ""), 0);
        ASSERT_EQ(ZQConfiguration::getInstance()->store(), 0);
    }
    void TearDown() override {
        servertest::resetServerState();
        ReportingDatabase::TearDown();
    }
};

TEST_F(KernelJobStress, JobsStartCancelAndEndWhileTheConfigurationChanges) {
    constexpr int kJobs = 2000;
    JobJournal journal;
    std::atomic<bool> done{false};
    std::thread updater([&] {
        ZQKernelMessage update;
        ZQCfgParm row;
        row.CfgName = "AGENTSTARTSTOPTO";
        row.CfgComp = "Agent";
        row.CfgValType = "N";
        update.CfgParmList.append(row);
        for (int value = 31; !done.load(); ++value) {
            // The values run through 30 to 129: 31 gives 61, 99 gives 129 and 100 gives 30 again.
            update.CfgParmList.first().CfgValInt = 30 + value % 100;
            EXPECT_EQ(ZQKernel::Instance()->UpdateConfigParms(update), 0);
        }
    });
    ZQKernel& kernel = *ZQKernel::Instance();
    int cancels = 0;
    for (int i = 0; i < kJobs; ++i) {
        std::unique_ptr<ZQabsJob> job = std::make_unique<KernelTestJob>(
            ZQAddress(0, "hostA", ""), "J" + std::to_string(i), i, nullptr,
            KernelJobSpec{.readsConfiguration = true}, journal);
        ASSERT_EQ(kernel.StartJob(job), 0) << i;
        // A job started a little earlier may still run.
        const int earlier = i - 3;
        // The first three rounds have no earlier job; round 3 looks for J0. A job that has already
        // left the table is not found and not counted, so cancels holds the number of Cancel
        // calls.
        if (earlier >= 0 && ZQJobTable::Instance()->FindJob(0, "J" + std::to_string(earlier), earlier,
                                                             [](ZQabsJob& found) { (void)found.Cancel(); }))
            ++cancels;
    }
    EXPECT_TRUE(zqtest::waitUntil([&] { return kernel.RunningJobs() == 0; }, "the end of every job"));
    // Set after the last job's end, so that updates go on during all runs. The updater uses locals
    // of this test and must be joined before they go.
    done = true;
    updater.join();
    EXPECT_EQ(ZQJobTable::Instance()->GetNumberOfJobs(), 0u);
    EXPECT_EQ(journal.count("answered"), static_cast<std::size_t>(kJobs)) << "every job once";
    EXPECT_EQ(journal.count("gone"), static_cast<std::size_t>(kJobs));
    EXPECT_EQ(journal.count("cancelled"), static_cast<std::size_t>(cancels));
    EXPECT_EQ(journal.count("misread"), 0u);
    for (int i = 0; i < kJobs; ++i) {
        bool ended = false;
        int answers = 0;
        for (const std::string& event : journal.of("J" + std::to_string(i))) {
            // Events are in the order they were written: "cancelled" before "ran" is fine, after
            // it is a failure.
            if (event == "ran") ended = true;
            answers += event == "answered";
            EXPECT_FALSE(ended && event == "cancelled") << "J" << i << " was cancelled after its end";
        }
        EXPECT_EQ(answers, 1) << "J" << i;
    }
}

}  // namespace
