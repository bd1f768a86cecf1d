// ZQMessageQ when its event cannot be set or reset: a reader gets the
// failure, a purge returns it, and the receive thread logs it while the
// message stays queued. And a message that arrives just as a reader's wait
// runs out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ZQMessageQ.h"
#include "ZQNTEventSemaphore.h"
#include "ZQNTFactory.h"
#include "failure.h"
#include "loopbackpeers.h"
#include "testmessages.h"
#include "zqcodes.h"

namespace {

using namespace std::chrono_literals;

// An event that does its work but answers that setting or resetting failed.
class FailingEvent : public ZQNTEventSemaphore {
public:
    using ZQNTEventSemaphore::ZQNTEventSemaphore;
    ZQRC SetSignal() override {
        (void)ZQNTEventSemaphore::SetSignal();  // the answer is replaced below
        return failed("SetSignal");
    }
    ZQRC ResetSignal() override {
        (void)ZQNTEventSemaphore::ResetSignal();  // the answer is replaced below
        return failed("ResetSignal");
    }

private:
    static ZQRC failed(const char* method) {
        return makeFailure(
            {.code = zqcode::kEventNotCreated, .domain = ZQRC::Windows, .method = method});
    }
};

class FailingEventFactory : public ZQNTFactory {
public:
    ZQabsEventSemaphore* CreateEventSemaphore(const ZQSTRING& name) const override {
        return new FailingEvent(name);
    }
};

class QueueEventFailure : public testing::Test {
protected:
    void SetUp() override {
        // The queue makes its event in its constructor.
        ZQabsFactory* const platform = ZQabsFactory::ReplaceInstance(&factory_);
        queue_ = std::make_unique<ZQMessageQ>();
        ZQabsFactory::ReplaceInstance(platform);
        ASSERT_EQ(queue_->Create(0, 16), 0);
    }
    // The purge that ends it resets the event as well.
    void TearDown() override { EXPECT_EQ(queue_->Destroy(1), zqcode::kEventNotCreated); }

    TransportEnvironment env_;
    FailingEventFactory factory_;
    std::unique_ptr<ZQMessageQ> queue_;
};

TEST_F(QueueEventFailure, AReaderThatCannotResetTheEventGetsTheFailure) {
    TagMessage message;
    EXPECT_EQ(queue_->Receive(message, 0), zqcode::kEventNotCreated) << "not a time-out";
    EMSGTYPE type = ZQBaseMsg;
    EXPECT_EQ(queue_->ReceiveType(type, 0), zqcode::kEventNotCreated);
}

TEST_F(QueueEventFailure, PurgeReturnsAFailedReset) {
    EXPECT_EQ(queue_->Purge(ZQMessageQ::kAllMessages), zqcode::kEventNotCreated);
}

TEST_F(QueueEventFailure, AFailedSignalIsLoggedAndTheMessageKept) {
    testing::internal::CaptureStdout();
    // The receive thread logs the failed signal after it has queued the
    // message; it takes the second message only once that line is written.
    ASSERT_EQ(sendTo(*queue_, packMessage(7)), 0);
    ASSERT_EQ(sendTo(*queue_, packMessage(8)), 0);
    TagMessage message;
    unsigned count = 0;
    for (int i = 0; i < 6000 && count < 2; ++i) {
        std::this_thread::sleep_for(5ms);  // the event that would tell is the one failing
        ASSERT_EQ(queue_->Peek(message, 0, count), 0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(message.tag, 7u);
    EXPECT_NE(out.find("ZQMessageQ::ReceiveThread: SetSignal != ZQ_OK"), std::string::npos) << out;
}

// An event whose wait runs out just as a message arrives: before it waits it
// has the message sent, and once the message's arrival has set it, it
// answers that the time ran out.
class LateEvent : public ZQNTEventSemaphore {
public:
    LateEvent(const ZQSTRING& name, const std::function<void()>& beforeWait)
        : ZQNTEventSemaphore(name), beforeWait_(beforeWait) {}
    ZQRC Wait(std::uint32_t milliseconds) override {
        beforeWait_();
        (void)ZQNTEventSemaphore::Wait(milliseconds);  // set by the arrival; answered below
        return makeFailure({.code = zqcode::kEventTimeout, .method = "ZQNTEventSemaphore::Wait"});
    }

private:
    const std::function<void()>& beforeWait_;
};

class LateEventFactory : public ZQNTFactory {
public:
    ZQabsEventSemaphore* CreateEventSemaphore(const ZQSTRING& name) const override {
        return new LateEvent(name, beforeWait);
    }
    std::function<void()> beforeWait;
};

class QueueLateMessage : public testing::Test {
protected:
    void SetUp() override {
        ZQabsFactory* const platform = ZQabsFactory::ReplaceInstance(&factory_);
        queue_ = std::make_unique<ZQMessageQ>();
        ZQabsFactory::ReplaceInstance(platform);
        ASSERT_EQ(queue_->Create(0, 16), 0);
        factory_.beforeWait = [this] { ASSERT_EQ(sendTo(*queue_, packMessage(9)), 0); };
    }
    void TearDown() override { EXPECT_EQ(queue_->Destroy(1), 0); }

    TransportEnvironment env_;
    LateEventFactory factory_;
    std::unique_ptr<ZQMessageQ> queue_;
};

TEST_F(QueueLateMessage, ReceiveTypeSaysItTookAMessageAsTheTimeRanOut) {
    EMSGTYPE type = ZQBaseMsg;
    testing::internal::CaptureStdout();
    const ZQRC rc = queue_->ReceiveType(type, 30000);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << rc.GetCode();
    EXPECT_EQ(type, ZQKernelMsg);
    EXPECT_EQ(out, "We timed out but still have a message on the queue\n") << "a plain line";
}

TEST_F(QueueLateMessage, ReceiveTakesItQuietly) {
    TagMessage message;
    testing::internal::CaptureStdout();
    const ZQRC rc = queue_->Receive(message, 30000);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << rc.GetCode();
    EXPECT_EQ(message.tag, 9u);
    EXPECT_EQ(out, "");
}

}  // namespace
