/*
 * Runs a kernel in the test's process and lets a test hold it still while requests pile up. The
 * test uses awaitWaiter to see the kernel blocked in GateMutex, sends its requests and confirms
 * them with awaitQueued. Then open lets the kernel go on.
 */
#include "kerneltests.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ZQKernel.h"

namespace servertest {

namespace {

constexpr auto kBound = std::chrono::seconds(30);

}  // namespace

void KernelRun::SetUp() {
    ReportingDatabase::SetUp();
    resetServerState();
    kernel = std::make_unique<RunningKernel>(logger->folder(), logger->port());
}

void KernelRun::TearDown() {
    // The kernel ends before the process-wide state is reset, so it never runs on state that is
    // being cleared under it.
    kernel.reset();
    resetServerState();
    for (const char* name : {"ZQS_LOGGER_TRIES", "ZQS_LOGGER_TRY_MS", "ZQS_STOP_WAIT_SECONDS"}) unsetenv(name);
    ReportingDatabase::TearDown();
}

std::vector<int> KernelRun::logged() {
    std::vector<int> numbers;
    for (const ZQLogMessage& m : logger->drain()) numbers.push_back(m.EventID != 0 ? m.EventID : m.GetRC().GetCode());
    return numbers;
}

ZQRC GateMutex::Acquire() {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    // Nothing sets open_ back to false, so once opened the gate lets later calls straight through.
    changed_.wait(lock, [this] { return open_; });
    return ZQRC();
}

void GateMutex::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

bool GateMutex::awaitWaiter() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [this] { return waiting_; });
}

bool awaitQueued(unsigned count) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    for (;;) {
        ZQKernelMessage m;
        unsigned queued = 0;
        (void)ZQKernel::Instance()->GetMainQueue().Peek(m, 0, queued);
        // More requests than asked for also count, and the queue is looked at once before the
        // deadline can end the wait.
        if (queued >= count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace servertest
