/*
 * Checks that ZQabsFactory is one object for the process, that its creators hand out separate
 * objects, and in which order their trace lines appear. Threads and processes come back not yet
 * started, whereas semaphores are created at once.
 */
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZQabsFactory.h"
#include "trace.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A body for threads that these tests create but do not start.
std::uint32_t doNothing(void*) { return 0; }

class Factory : public testing::Test {
protected:
    // The trace level outlives the test that raised it, so it goes back to 0 here even when a
    // check has failed.
    void TearDown() override { setDebugBasert(0); }
    ZQabsFactory* factory = ZQabsFactory::Instance();
};

// Calls from many threads at once give one factory; run alone (ctest -R),
// the test sees the process's very first calls.
TEST(FactoryInstance, FirstCallsFromManyThreadsMakeOneFactory) {
    constexpr int kThreads = 8;
    // Holds each thread until all eight have arrived, so that their calls of Instance overlap as
    // far as possible.
    std::latch go(kThreads);
    std::vector<ZQabsFactory*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            go.arrive_and_wait();
            // Each thread writes its own element, which needs no lock, and the joins below come
            // before the reading.
            seen[i] = ZQabsFactory::Instance();
        });
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (ZQabsFactory* f : seen) EXPECT_EQ(f, seen[0]);
    EXPECT_EQ(ZQabsFactory::Instance(), seen[0]);
}

TEST_F(Factory, CreatorsHandOutNewObjectsNotYetStarted) {
    std::unique_ptr<ZQabsThread> thread(factory->CreateThread(&doNothing, nullptr));
    std::unique_ptr<ZQabsThread> other(factory->CreateThread(&doNothing, nullptr));
    std::unique_ptr<ZQabsProcess> process(factory->CreateProcessW("true", "", "", 0));
    std::unique_ptr<ZQabsMutexSemaphore> mutex(factory->CreateMutexSemaphore(""));
    std::unique_ptr<ZQabsEventSemaphore> event(factory->CreateEventSemaphore(""));
    std::unique_ptr<ZQabsThreadControl> control(factory->CreateThreadControl());
    ASSERT_TRUE(thread && other && process && mutex && event && control);
    EXPECT_NE(thread.get(), other.get());
    EXPECT_EQ(thread->WaitForTermination(0).GetCode(), 9009);  // not started
    EXPECT_EQ(process->TerminateProcess().GetCode(), 9005);    // not started
    EXPECT_EQ(mutex->state, 1);                                // created already
    EXPECT_EQ(event->state, 1);
}

TEST_F(Factory, CreatorWritesItsExitLineBeforeTheObjectIsBuilt) {
    setDebugBasert(4);
    CaptureStdout();
    std::unique_ptr<ZQabsThread> thread(ZQabsFactory::Instance()->CreateThread(&doNothing, nullptr));
    std::unique_ptr<ZQabsProcess> process(factory->CreateProcessW("true", "", "", 0));
    const std::string out = GetCapturedStdout();
    // Expected although the fixture's member took the factory before tracing was switched on.
    EXPECT_NE(out.find("enter method ZQabsFactory::ZQabsFactory()"), std::string::npos) << out;
    const auto creatorExit = out.find("exit method ZQNTFactory::CreateThread()");
    const auto constructor = out.find("enter method ZQabsThread::ZQabsThread()");
    // Both lines must be found first: npos is the largest value, so a missing constructor line
    // would pass the comparison below.
    ASSERT_NE(creatorExit, std::string::npos) << out;
    ASSERT_NE(constructor, std::string::npos) << out;
    EXPECT_LT(creatorExit, constructor);
    EXPECT_NE(out.find("exit method ZQNTFactory::CreateProcess()"), std::string::npos) << out;
}

}  // namespace
