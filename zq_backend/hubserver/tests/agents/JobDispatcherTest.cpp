// The dispatcher: one agent pool for the whole process, made on first use by
// whichever thread comes first, and made afresh after a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ZQDispatcher.h"
#include "kerneltrace.h"
#include "servertesting.h"

namespace {

using servertest::ServerState;

// Checks the process-wide dispatcher through the pointers it returns and the kernel trace lines it
// writes. Constructor and destructor lines are counted to show how often the pool was really made
// and destroyed, which pointers alone cannot prove. Tracing is therefore switched on before each
// capture and off again after it.
class JobDispatcher : public ServerState {};

TEST_F(JobDispatcher, EveryThreadGetsTheOnePool) {
    constexpr int kThreads = 8;
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    // Sized beforehand so that each thread writes only its own element and no lock is needed; the
    // joins come before any read.
    std::vector<ZQDispatcher*> seen(kThreads);
    std::vector<std::string> lines;
    {
        CapturedTrace trace;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) threads.emplace_back([&seen, i] { seen[i] = ZQDispatcher::Instance(); });
        for (std::thread& t : threads) t.join();
        lines = trace.lines();
    }
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen[0]), kThreads);
    // Eight calls to Instance must leave a single constructor line, so a second pool made and
    // dropped in a race would show.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Kernel: ts=<ts>: tid=<tid>: enter method ZQDispatcher::Constructor"),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Kernel: ts=<ts>: tid=<tid>: enter method ZQDispatcher::Instance"),
              kThreads);
}

TEST_F(JobDispatcher, AResetGivesANewEmptyPool) {
    ZQHotPool* pool = ZQDispatcher::Instance();
    EXPECT_EQ(pool->AgentCount(), 0u);
    // Without this reset the Instance call in the capture would return the existing pool and trace
    // no constructor.
    ZQDispatcher::resetForTests();
    std::vector<std::string> lines;
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    {
        CapturedTrace trace;
        pool = ZQDispatcher::Instance();
        // Resets inside the capture so that the destructor lines are recorded too; the pool
        // pointer must not be used afterwards.
        ZQDispatcher::resetForTests();
        lines = trace.lines();
    }
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
    const auto has = [&](const std::string& method) {
        // Compares the whole line and wants exactly one, so a doubled construction or destruction
        // fails as well as a missing one.
        return std::count(lines.begin(), lines.end(), "Kernel: ts=<ts>: tid=<tid>: enter method " + method) == 1;
    };
    EXPECT_TRUE(has("ZQHotPool::Constructor"));
    EXPECT_TRUE(has("ZQDispatcher::Constructor"));
    EXPECT_TRUE(has("ZQDispatcher::Destructor"));
    EXPECT_TRUE(has("ZQHotPool::Destructor"));
}

}  // namespace
