// The service stop's conversation with the kernel (ZQKernelService), in this
// process: a running kernel answers once it has ended; one that ends already
// answers 7314 at once; one that does not listen is 7204; one whose port
// never answers is given up after ZQS_STOP_WAIT_SECONDS (7205).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "KernelPort.h"
#include "ZQKernel.h"
#include "ZQKernelService.h"
#include "commandcodes.h"
#include "kerneltests.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using testing::Contains;

// SetUp configures the start but does not carry it out. Each test picks the kernel it needs: a
// running one, one with an address but no queue, or a mere listener at its port.
class ServiceStop : public servertest::KernelRun {
protected:
    void SetUp() override {
        KernelRun::SetUp();
        kernel->configureStart();
    }
    std::vector<int> reports() { return logged(); }
};

TEST_F(ServiceStop, ARunningKernelAnswersOnceItHasEnded) {
    ASSERT_TRUE(kernel->start());
    // Starts at 1, so the 0 expected below can only have come from the kernel's answer.
    ZQRC answer(1);
    EXPECT_EQ(ZQKernelService::requestKernelShutdown(answer), 0);
    EXPECT_EQ(answer.GetCode(), 0);
    EXPECT_FALSE(zqtest::listening(kernel->port())) << "the kernel's port is closed when the stop returns";
    const auto result = kernel->awaitEnd();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->GetCode(), 0);
}

TEST_F(ServiceStop, AStopWhileTheKernelEndsIsAnswered7314AtOnce) {
    auto gate = std::make_unique<servertest::GateMutex>();
    // The kernel takes ownership of the mutex in the next statement. The move hands over the
    // pointer and leaves the object where it is, so this reference stays usable for opening the
    // gate.
    servertest::GateMutex& held = *gate;
    ZQKernel::Instance()->ReplaceMutexForTests(std::move(gate));
    ASSERT_TRUE(kernel->start());
    // Asks for no reply; its purpose is to bring the kernel to the closed gate. While it waits
    // there, the two stops can pile up behind it.
    ASSERT_EQ(kernel->client().send(FETCH_CONFIG, false), 0);
    ASSERT_TRUE(held.awaitWaiter());
    ASSERT_EQ(kernel->client().send(SHUTDOWN_KERNEL, true), 0);  // the first stop
    ZQRC answer;
    // requestKernelShutdown blocks until it is answered, so it needs a thread of its own while the
    // test opens the gate.
    auto second = std::async(std::launch::async, [&] { return ZQKernelService::requestKernelShutdown(answer); });
    // Both stops must be queued before the gate opens. The first is then answered 0 and the second
    // finds the kernel already ending; opened earlier, the kernel might close its port before the
    // second arrived.
    ASSERT_TRUE(servertest::awaitQueued(2));
    held.open();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(answer.GetCode(), srvcode::kShuttingDown);
    const auto first = kernel->client().answer(30000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(KernelClient::codeOf(*first), 0);
    EXPECT_TRUE(kernel->awaitEnd().has_value());
}

TEST_F(ServiceStop, AKernelThatDoesNotListenIs7204) {
    ASSERT_EQ(ZQKernel::Instance()->ResolveKernelAddress(), 0);  // an address, no queue
    ZQRC answer;
    const ZQRC rc = ZQKernelService::requestKernelShutdown(answer);
    // The return value tells how the conversation went, while the kernel's own verdict would be in
    // answer.
    EXPECT_EQ(rc.GetCode(), srvcode::kStopNotSent);
    EXPECT_THAT(reports(), Contains(srvcode::kStopNotSent));
}

TEST_F(ServiceStop, AKernelThatNeverAnswersIsGivenUpAfterTheBound) {
    setenv("ZQS_STOP_WAIT_SECONDS", "1", 1);
    KernelPort port(logger->folder(), logger->port());  // listens at the kernel's port, answers nothing
    ZQRC answer;
    const auto began = std::chrono::steady_clock::now();
    const ZQRC rc = ZQKernelService::requestKernelShutdown(answer);
    EXPECT_EQ(rc.GetCode(), srvcode::kStopNotAnswered);
    // Twenty seconds leave room for a slow machine and still catch a stop that ignores its bound
    // of one second.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    // The request was received while the stop waited, so its content can still be read after the
    // stop has given up.
    const auto request = port.next(5000);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->command, SHUTDOWN_KERNEL);
    EXPECT_EQ(request->replyNeeded, 1);
    EXPECT_EQ(request->name, "");
    EXPECT_EQ(request->edition, 0);
    EXPECT_THAT(reports(), Contains(srvcode::kStopNotAnswered));
}

}  // namespace
