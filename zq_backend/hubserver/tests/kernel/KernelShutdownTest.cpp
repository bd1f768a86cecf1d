// The kernel's end in this process: the kept shutdown request is answered
// once the port is closed and the logger has the stop event; what waits
// behind a shutdown is answered with 7314; a shutdown without a reply is
// not answered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZQKernel.h"
#include "commandcodes.h"
#include "kerneltests.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using testing::Contains;

// A kernel runs inside the test process and a client sends it commands over its port. Each test
// configures the start in SetUp, starts the kernel itself, sends a shutdown with or without a wish
// for a reply, and waits for the run to end. The order of the answers is what shows how the kernel
// treats its queue.
class KernelShutdown : public servertest::KernelRun {
protected:
    void SetUp() override {
        KernelRun::SetUp();
        kernel->configureStart();
    }
};

TEST_F(KernelShutdown, TheShutdownIsAnsweredOnceTheKernelHasEnded) {
    ASSERT_TRUE(kernel->start());
    ASSERT_EQ(kernel->client().send(SHUTDOWN_KERNEL, true), 0);
    const auto answer = kernel->client().answer(30000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(KernelClient::codeOf(*answer), 0);
    EXPECT_EQ(answer->GetCommand(), SHUTDOWN_KERNEL);
    // Both checks follow directly on the answer, before awaitEnd, because they prove what had
    // already happened when it was sent.
    EXPECT_FALSE(zqtest::listening(kernel->port())) << "the answer comes after the port closed";
    EXPECT_THAT(logged(), Contains(srvcode::kEventServerStopped)) << "and after the stop event";
    const auto result = kernel->awaitEnd();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->GetCode(), 0);
}

TEST_F(KernelShutdown, WhatWaitsBehindAShutdownIsAnswered7314) {
    auto gate = std::make_unique<servertest::GateMutex>();
    // The reference is taken before the move, since the kernel owns the mutex afterwards and the
    // test still has to open it.
    servertest::GateMutex& held = *gate;
    // Replaced before the start, so that the first request already meets the closed gate.
    ZQKernel::Instance()->ReplaceMutexForTests(std::move(gate));
    ASSERT_TRUE(kernel->start());
    KernelClient& client = kernel->client();
    ASSERT_EQ(client.send(FETCH_CONFIG, true), 0);
    // Without this wait the shutdown could be taken before the fetch blocks, and the order of the
    // answers would be left to chance.
    ASSERT_TRUE(held.awaitWaiter()) << "the kernel holds the fetch";
    ASSERT_EQ(client.send(SHUTDOWN_KERNEL, true), 0);
    ASSERT_EQ(client.send(SHUTDOWN_KERNEL, true), 0);  // a second stop
    ASSERT_EQ(client.send(CANCEL_BE, true), 0);
    ASSERT_EQ(client.send(REGISTER_CLIENT, false), 0);
    // The four are the two shutdowns, the cancel and the registration. All must be queued before
    // the gate opens, or a late one might miss the shutdown it should wait behind.
    ASSERT_TRUE(servertest::awaitQueued(4));
    held.open();
    std::vector<std::pair<int, int>> answers;  // command, code
    for (int i = 0; i < 4; ++i) {
        const auto answer = client.answer(30000);
        ASSERT_TRUE(answer.has_value()) << "answer " << i;
        answers.emplace_back(answer->GetCommand(), KernelClient::codeOf(*answer));
    }
    // The fetch in progress still succeeds. Then the second shutdown and the cancel are refused in
    // queue order, and the first shutdown is answered last with 0, as its answer waits for the
    // kernel's end.
    EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{FETCH_CONFIG, 0},
                                                         {SHUTDOWN_KERNEL, srvcode::kShuttingDown},
                                                         {CANCEL_BE, srvcode::kShuttingDown},
                                                         {SHUTDOWN_KERNEL, 0}}));
    EXPECT_FALSE(client.answer(300).has_value()) << "the registration wanted no answer";
    ASSERT_TRUE(kernel->awaitEnd().has_value());
}

TEST_F(KernelShutdown, AShutdownWithoutAReplyIsNotAnswered) {
    ASSERT_TRUE(kernel->start());
    ASSERT_EQ(kernel->client().send(SHUTDOWN_KERNEL, false), 0);
    const auto result = kernel->awaitEnd();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->GetCode(), 0);
    // Asked after the end of the run, when an answer would already have been sent.
    EXPECT_FALSE(kernel->client().answer(300).has_value());
    EXPECT_FALSE(ZQKernel::Instance()->HasShutdownRequest());
}

}  // namespace
