// A queue holds at most $ZQS_QUEUE_BYTES of frames, queued or arriving:
// while the bound is reached it takes in nothing new, and it goes on as
// messages leave it, whichever way they leave; nothing is dropped.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FrameBudget.h"
#include "ZQMessageQ.h"
#include "loopbackpeers.h"
#include "testmessages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A message of about 200 KB that carries its tag.
std::u16string largeMessage(unsigned tag) {
    PackedFields fields;
    fields.bvName = std::u16string(99999, u'b');
    return packMessage(tag, fields);
}

std::size_t frameBytes() { return largeMessage(1).size() * 2; }

// The number of messages queued once it has not changed for 300 ms; an
// empty queue only after 5 s, as senders that have just been started (10
// threads packing 200 KB each, slow under the sanitizers) may have sent
// nothing yet.
unsigned settledCount(ZQMessageQ& queue) {
    unsigned last = ~0u;
    const Clock::time_point start = Clock::now();
    for (const auto until = start + 20s; Clock::now() < until;) {
        TagMessage message;
        unsigned count = 0;
        (void)queue.Peek(message, 0, count);  // the count is all that is asked for
        if (count == last && (count != 0 || Clock::now() - start > 5s)) return count;
        last = count;
        std::this_thread::sleep_for(300ms);
    }
    return last;
}

// Room is taken as frames arrive, so frames still arriving may hold some of
// it: at the bound between one and four whole frames wait, never more.
void expectWithinBound(unsigned queued, const char* when) {
    EXPECT_GE(queued, 1u) << when;
    EXPECT_LE(queued, 4u) << when;
}

class QueueBound : public testing::Test {
protected:
    TransportEnvironment env_;
};

TEST_F(QueueBound, TakesInNoMoreThanTheBoundAndGoesOnAsMessagesLeave) {
    // Room for four frames and a half.
    TransportSetting bound("ZQS_QUEUE_BYTES", std::to_string(frameBytes() * 9 / 2));
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    std::vector<std::thread> senders;
    for (unsigned tag = 1; tag <= 10; ++tag)
        senders.emplace_back([&queue, tag] { EXPECT_EQ(sendTo(queue, largeMessage(tag)), 0) << tag; });

    expectWithinBound(settledCount(queue), "full at the bound");
    ASSERT_EQ(queue.Purge(0), 0);
    expectWithinBound(settledCount(queue), "a purged message makes room");
    std::set<unsigned> tags;
    TagMessage message;
    ASSERT_EQ(queue.Receive(message, 0), 0);
    tags.insert(message.tag);
    expectWithinBound(settledCount(queue), "a message read makes room");
    while (tags.size() < 9) {
        ASSERT_EQ(queue.Receive(message, 5000), 0) << "after " << tags.size();
        EXPECT_TRUE(tags.insert(message.tag).second) << message.tag;
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(queue.Receive(message, 300).GetCode(), 9117) << "nine read, one purged, none twice";
    EXPECT_EQ(queue.Destroy(1), 0);
}

TEST_F(QueueBound, AFrameAboveTheBoundStillPasses) {
    TransportSetting bound("ZQS_QUEUE_BYTES", "1000");
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    for (unsigned tag = 1; tag <= 3; ++tag) {
        std::thread sender([&queue, tag] { EXPECT_EQ(sendTo(queue, largeMessage(tag)), 0); });
        TagMessage message;
        ASSERT_EQ(queue.Receive(message, 5000), 0) << tag;
        EXPECT_EQ(message.tag, tag);
        sender.join();
    }
    EXPECT_EQ(queue.Destroy(1), 0);
}

// Room is taken as bytes arrive, not as they are announced: peers that
// announce large messages and trickle hold up no other sender.
class ReliabilityMendsQueueBytes : public QueueBound {};

TEST_F(ReliabilityMendsQueueBytes, AnnouncedLengthsTakeNoRoomBeforeTheyArrive) {
    TransportSetting bound("ZQS_QUEUE_BYTES", "3000000");
    TransportSetting whole("ZQS_RECEIVE_TIMEOUT", "20000");
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    std::vector<std::unique_ptr<RawSender>> tricklers;
    for (int i = 0; i < 17; ++i) {
        tricklers.push_back(std::make_unique<RawSender>(queue.GetPort(), "127.0.0.3"));
        Bytes announced = lengthField(4000000);
        announced.push_back('x');
        tricklers.back()->write(announced);
    }
    std::this_thread::sleep_for(200ms);  // accepted and read by then
    for (unsigned tag = 1; tag <= 3; ++tag) {
        ASSERT_EQ(sendTo(queue, packMessage(tag)), 0);
        TagMessage message;
        ASSERT_EQ(queue.Receive(message, 2000), 0) << "message " << tag << " within two seconds";
        EXPECT_EQ(message.tag, tag);
    }
    EXPECT_EQ(queue.Destroy(1), 0);
}

// Frames that arrive together and fill the bound before any is whole still
// complete, one after the other, while a reader takes them.
TEST_F(ReliabilityMendsQueueBytes, FramesThatFillTheBoundTogetherStillComplete) {
    TransportSetting bound("ZQS_QUEUE_BYTES", "100000");
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    std::vector<std::thread> senders;
    constexpr unsigned kSenders = 5;
    for (unsigned tag = 1; tag <= kSenders; ++tag) {
        senders.emplace_back([&queue, tag] {
            RawSender sender(queue.GetPort());
            sender.write(wireFrame(largeMessage(tag)), 16384, 5ms);  // arriving side by side
        });
    }
    std::set<unsigned> tags;
    TagMessage message;
    while (tags.size() < kSenders) {
        ASSERT_EQ(queue.Receive(message, 10000), 0) << "after " << tags.size();
        EXPECT_TRUE(tags.insert(message.tag).second) << message.tag;
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(queue.Destroy(1), 0);
}

bool signalled(const FrameBudget& budget) {
    pollfd event{budget.eventDescriptor(), POLLIN, 0};
    return poll(&event, 1, 0) == 1;
}

// The budget signals a release only to a reservation that was refused.
TEST(QueueBoundBudget, ARefusedReservationIsSignalledByTheNextRelease) {
    FrameBudget budget(100);
    ASSERT_GE(budget.eventDescriptor(), 0);
    EXPECT_TRUE(budget.reserve(150)) << "anything fits while nothing is held";
    EXPECT_TRUE(budget.exhausted());
    EXPECT_FALSE(budget.reserve(1));
    budget.charge(10);  // the process's own notice: always taken
    EXPECT_EQ(budget.held(), 160u);
    EXPECT_FALSE(signalled(budget));
    budget.release(150);
    EXPECT_TRUE(signalled(budget));
    budget.clearEvent();
    EXPECT_FALSE(signalled(budget));
    EXPECT_TRUE(budget.reserve(90));
    EXPECT_FALSE(budget.reserve(1));
    budget.release(10);
    budget.release(90);
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_TRUE(signalled(budget));
    EXPECT_FALSE(budget.exhausted());
}

}  // namespace
