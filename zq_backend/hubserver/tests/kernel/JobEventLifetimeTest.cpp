// A process job's event against the step ends that set it: a step's end
// takes the process's event from the process table and sets it while the
// job, on its own thread, sees the step ended, takes its entries out and
// completes, and the kernel frees it. Whoever sets the event shares it, so
// the free never comes under a setting. Meant for the thread and address
// sanitizers.
#include <gtest/gtest.h>

#include <memory>

#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "ZQProcessManager.h"
#include "ZQabsFactory.h"
#include "boundedwait.h"
#include "servertesting.h"

namespace {

constexpr int kAllSucceeded = 3;  // the process status once every step ended well
const ZQSTRING kProcess(u"P");
const ZQSTRING kStep(u"S");

// Waits as a process run does: its own event, named after the process and
// entered in the process table with its one step before the job starts, is
// cleared and waited on until the table shows the step ended; then its
// entries go, and the kernel completes and frees the job.
class WaitingProcessJob : public ZQabsJob {
public:
    WaitingProcessJob()
        : ZQabsJob(ZQAddress(0, "hostA", ""), kProcess, 1, nullptr),
          event_(ZQabsFactory::Instance()->CreateEventSemaphore(kProcess)) {
        ZQProcessManager::getInstance()->addStep(kProcess, ZQSTRING(), kStep, event_);
    }
    ZQRC Execute() override {
        ZQProcessManager* table = ZQProcessManager::getInstance();
        for (;;) {
            (void)event_->ResetSignal();
            if (table->getProcessStatus(kProcess) == kAllSucceeded) break;
            (void)event_->Wait(ZQ_INFINITE);
        }
        table->deleteProcessSteps(kProcess);
        (void)ZQJobTable::Instance()->RemoveJob(this);
        return ZQRC();
    }
    ZQRC Run() override { return ZQRC(); }  // Execute does the work
    int GetJobKind() const override { return 0; }

private:
    std::shared_ptr<ZQabsEventSemaphore> event_;
};

class JobEventLifetime : public servertest::ServerState {};

TEST_F(JobEventLifetime, AStepEndSetsTheEventWhileTheJobCompletesAndIsFreed) {
    ZQKernel& kernel = *ZQKernel::Instance();
    ZQProcessManager* table = ZQProcessManager::getInstance();
    for (int round = 0; round < 1000; ++round) {
        std::unique_ptr<ZQabsJob> job = std::make_unique<WaitingProcessJob>();
        ASSERT_EQ(kernel.StartJob(job), 0) << round;
        // The step job's end, on this thread: the job may see the status and
        // complete before the event is set.
        const std::shared_ptr<ZQabsEventSemaphore> event = table->getEventSemaphore(kProcess);
        ASSERT_NE(event, nullptr) << round;
        table->setStepStatus(kProcess, ZQSTRING(), kStep, 1);
        ASSERT_EQ(event->SetSignal(), 0) << round;
        ASSERT_TRUE(zqtest::waitUntil([&] { return kernel.RunningJobs() == 0; }, "the job's end")) << round;
    }
    EXPECT_EQ(table->getEventSemaphore(kProcess), nullptr);
}

}  // namespace
