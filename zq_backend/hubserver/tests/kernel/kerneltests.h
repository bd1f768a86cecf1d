// Test support of the kernel's run, loop and end tests: a control database,
// a queue of the test in the logger's place, the server's process-wide state
// fresh, and the kernel running in this process (RunningKernel).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "RunningKernel.h"
#include "ZQabsMutexSemaphore.h"
#include "servertesting.h"

namespace servertest {

class KernelRun : public ReportingDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // The numbers of what reached the logger so far: an event's number, else
    // the return code of a report.
    std::vector<int> logged();

    std::unique_ptr<RunningKernel> kernel;
};

// In the kernel mutex's place: the first Acquire waits until the test opens
// the gate, so that requests queue up behind the one in hand.
class GateMutex : public ZQabsMutexSemaphore {
public:
    GateMutex() : ZQabsMutexSemaphore(ZQSTRING()) { state = 1; }
    ZQRC Acquire() override;
    ZQRC Release() override { return ZQRC(); }
    void open();
    // True once the kernel waits at the gate, within the bound.
    bool awaitWaiter();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool waiting_ = false;
};

// Waits until the kernel's main queue holds count requests; false after the bound.
bool awaitQueued(unsigned count);

}  // namespace servertest
