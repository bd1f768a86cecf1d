// ZQMessageQ: creation and teardown, the receive thread, storage and
// reading, with senders over loopback (ZQSocket and raw peers).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "trace.h"

#include "ZQMessageQ.h"
#include "loopbackpeers.h"
#include "testmessages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned kWait = 30000;  // generous: a message sent is there long before

// Each test gets a fresh queue that is already running. The helpers poll and read this one queue,
// and a test that needs a queue in another state declares its own beside it.
class MessageQueue : public testing::Test {
protected:
    // Port 0 leaves the choice to the system. A failed assertion here keeps the test body from
    // running at all.
    void SetUp() override { ASSERT_EQ(queue_.Create(0, 1000), 0); }
    // A receive that catches an exception raises the process's trace level.
    void TearDown() override { setDebugBasert(0); }

    // Sends tagged messages and waits until the queue holds all of them.
    void fill(std::initializer_list<unsigned> tags) {
        // A failed assertion leaves only this helper, not the test that called it; the test then
        // carries on with fewer messages than it expects.
        for (unsigned tag : tags) ASSERT_EQ(sendTo(queue_, packMessage(tag)), 0);
        // The wait is for the total in the queue, not for the number added, so the queue must be
        // empty on entry. With one message left over, filling in two would count 3 and fail the
        // final comparison.
        awaitCount(static_cast<unsigned>(tags.size()));
    }
    // A successful send does not yet mean that the receive thread has listed the message, so tests
    // that read with a timeout of 0 come through here first.
    void awaitCount(unsigned wanted) {
        const auto deadline = Clock::now() + 30s;
        TagMessage scratch;
        unsigned count = 0;
        // Peek counts whether the message unpacks or not: only the count matters.
        (void)queue_.Peek(scratch, 0, count);
        while (count < wanted && Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);  // the queue offers no event of its own to wait on here
            (void)queue_.Peek(scratch, 0, count);
        }
        // The loop also ends when the count overshoots, so equality catches surplus messages as
        // well as the deadline running out.
        ASSERT_EQ(count, wanted);
    }
    // A failed receive is recorded but does not stop the test; the tag returned is then the one a
    // new TagMessage starts with. With a timeout of 0 the message must already be queued.
    unsigned take(unsigned timeout = kWait) {
        TagMessage message;
        const ZQRC rc = queue_.Receive(message, timeout);
        EXPECT_EQ(rc, 0) << rc.GetCode();
        return message.tag;
    }

    // Declared before the queue so that it is constructed first and destroyed last: the queue's
    // destructor still runs inside this environment.
    TransportEnvironment env_;
    ZQMessageQ queue_;
};

TEST_F(MessageQueue, CreateOnceDestroyOnce) {
    EXPECT_NE(queue_.GetPort(), 0u) << "the port the system chose";
    EXPECT_EQ(queue_.Create(0, 1000).GetCode(), 9102);
    EXPECT_EQ(queue_.Destroy(1), 0);
    EXPECT_EQ(queue_.Destroy(1), 0) << "nothing left to stop";
    // A queue that was once created stays used up: Create answers 9102 after Destroy just as it
    // did while running.
    const ZQRC again = queue_.Create(0, 1000);
    EXPECT_EQ(again.GetCode(), 9102);
    EXPECT_EQ(again.GetMethodName(), ZQSTRING("ZQMessageQ::Create"));
    EXPECT_EQ(sendTo(queue_, packMessage(1)).GetCode(), 6106) << "nothing listens any more";
}

TEST_F(MessageQueue, AQueueNotCreatedAnswers9112) {
    ZQMessageQ idle;
    EXPECT_EQ(idle.Destroy(1), 0);
    TagMessage message;
    EMSGTYPE type = ZQBaseMsg;
    unsigned count = 5;
    const struct {
        ZQRC rc;
        const char* method;
    } cases[] = {{idle.Receive(message, 0), "ZQMessageQ::Receive"},
                 {idle.ReceiveType(type, 0), "ZQMessageQ::ReceiveType"},
                 {idle.Peek(message, 0, count), "ZQMessageQ::Peek()"},
                 {idle.Purge(0), "ZQMessageQ::Purge"},
                 {idle.PollClient("AGENT", "127.0.0.1", 1, 60), "ZQMessageQ::PollClient"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc.GetCode(), 9112) << c.method;
        EXPECT_EQ(c.rc.GetDomain(), ZQRC::WhsSrv);
        EXPECT_EQ(c.rc.GetMethodName(), ZQSTRING(c.method));
    }
}

TEST_F(MessageQueue, AGivenPortInUseIsOutOfSockets) {
    ZQMessageQ second;
    const ZQRC rc = second.Create(queue_.GetPort(), 1000);
    EXPECT_EQ(rc.GetCode(), 6104);
    EXPECT_EQ(rc.GetSecondaryCode(), 10048);
    // Unlike a successful Create, a failed one does not use up the object, so the same queue can
    // now take a port the system picks.
    EXPECT_EQ(second.Create(0, 1000), 0) << "a failed create can be tried again";
}

TEST_F(MessageQueue, MessagesAreReadInOrderOfArrival) {
    fill({1, 2, 3, 4, 5});
    for (unsigned tag = 1; tag <= 5; ++tag) EXPECT_EQ(take(0), tag);
    TagMessage message;
    EXPECT_EQ(queue_.Receive(message, 0).GetCode(), 9117);
    EXPECT_EQ(message.tag, 0u) << "untouched";
}

TEST_F(MessageQueue, PingsAndControlTextsFromPeersAreDropped) {
    ASSERT_EQ(sendTo(queue_, u"PING SEND TO AGENT h1 12005 FROM s1 12003"), 0);
    ASSERT_EQ(sendTo(queue_, u"STOP RECEIVING"), 0);
    ASSERT_EQ(sendTo(queue_, u"PING ERROR PING SEND TO AGENT h1 12005 FROM s1 12003"), 0);
    ASSERT_EQ(sendTo(queue_, u"PING"), 0) << "shorter than every prefix: an ordinary message";
    ASSERT_EQ(sendTo(queue_, packMessage(42)), 0);
    // Five texts were sent and two count: the bare "PING" and the message tagged 42.
    awaitCount(2);
    // Removes the bare "PING" from the front, as it would not unpack. Had one of the control texts
    // been queued ahead of it, the next read would not find 42.
    EXPECT_EQ(queue_.Purge(0), 0);
    EXPECT_EQ(take(0), 42u) << "the queue still runs and queued nothing else";
}

TEST_F(MessageQueue, BadFramesEndOnlyTheirOwnConnection) {
    {
        // Three broken frames, each on its own connection: half of a four-byte length, a length of
        // 4294967295, and a length of 100 with no data after it.
        RawSender(queue_.GetPort()).write({0, 0});
        RawSender(queue_.GetPort()).write(lengthField(0xFFFFFFFF));
        RawSender(queue_.GetPort()).write(lengthField(100));
    }
    ASSERT_EQ(sendTo(queue_, packMessage(9)), 0);
    EXPECT_EQ(take(), 9u);
}

TEST_F(MessageQueue, ReceiveWaitsForAMessage) {
    for (unsigned timeout : {5000u, 0xFFFFFFFFu}) {
        // The tag is derived from the timeout, 0 for 5000 and 295 for 0xFFFFFFFF, so the two
        // rounds expect different messages.
        std::thread sender([&] {
            std::this_thread::sleep_for(100ms);  // the reader is waiting by then, or soon
            EXPECT_EQ(sendTo(queue_, packMessage(timeout % 1000)), 0);
        });
        EXPECT_EQ(take(timeout), timeout % 1000);
        // The thread uses the loop's variables by reference and must end before the round does.
        // take() does not leave the test on failure, so the join is reached either way.
        sender.join();
    }
    const auto start = Clock::now();
    TagMessage message;
    EXPECT_EQ(queue_.Receive(message, 200).GetCode(), 9117);
    // Ten milliseconds of slack below the 200 asked for, so that timer rounding does not fail the
    // test.
    EXPECT_GE(Clock::now() - start, 190ms);
}

TEST_F(MessageQueue, ReceiveTracesItsOneLineSummaryAtLevelThree) {
    fill({1, 2});
    testing::internal::CaptureStdout();
    EXPECT_EQ(take(0), 1u);
    setDebugBasert(3);
    EXPECT_EQ(take(0), 2u);
    setDebugBasert(0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = ": STEP... received mt/ct/cst 4/7/2 rc 0/0 Orig/Dest 1234/4321\n";
    const auto at = out.find(line);
    ASSERT_NE(at, std::string::npos) << out;
    // Both messages were packed alike except for the tag, so a trace of the first one would show
    // up as a second match.
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "none at level 0";
}

TEST_F(MessageQueue, ReceiveTypeLeavesTheMessageQueued) {
    PackedFields log;
    log.type = ZQLogMsg;
    ASSERT_EQ(sendTo(queue_, packMessage(3, log)), 0);
    EMSGTYPE type = ZQBaseMsg;
    ASSERT_EQ(queue_.ReceiveType(type, kWait), 0);
    EXPECT_EQ(type, ZQLogMsg);
    // Reset so that the second call has to set the type again; a leftover value would otherwise
    // pass.
    type = ZQBaseMsg;
    ASSERT_EQ(queue_.ReceiveType(type, 0), 0);
    EXPECT_EQ(type, ZQLogMsg);
    TagMessage message;
    ASSERT_EQ(queue_.Receive(message, 0), 0);
    EXPECT_EQ(message.tag, 3u);
    EXPECT_EQ(message.GetMessageType(), ZQLogMsg);
    // The eye catcher is padded with blanks to ten characters, and the comparison includes them.
    EXPECT_EQ(message.GetEyeCatcher(), ZQSTRING("ZQLog     "));
    EXPECT_EQ(queue_.ReceiveType(type, 0).GetCode(), 9117);
}

TEST_F(MessageQueue, AMessageThatDoesNotUnpack) {
    PackedFields old;
    old.release = u"8.0.0";
    ASSERT_EQ(sendTo(queue_, packMessage(5, old)), 0);
    ASSERT_EQ(sendTo(queue_, u"garbage"), 0);
    ASSERT_EQ(sendTo(queue_, packMessage(6)), 0);
    awaitCount(3);
    EMSGTYPE type = ZQBaseMsg;
    EXPECT_EQ(queue_.ReceiveType(type, 0).GetCode(), 9149);
    EXPECT_EQ(type, ZQBaseMsg) << "unchanged";
    unsigned count = 0;
    TagMessage message;
    // Peek reports the count even when the message fails to unpack, which awaitCount relies on.
    // Neither Peek nor ReceiveType removes the bad message; Receive does.
    EXPECT_EQ(queue_.Peek(message, 0, count).GetCode(), 9149);
    EXPECT_EQ(count, 3u) << "still queued";
    EXPECT_EQ(queue_.Receive(message, 0).GetCode(), 9149);
    EXPECT_EQ(queue_.Receive(message, 0).GetCode(), 9146) << "a text far too short for a header";
    EXPECT_EQ(take(0), 6u) << "each bad message was removed";
}

// Whatever the unpacking throws, Receive answers: the message that threw is
// gone, the lock is given back (the receive thread still appends) and the
// messages behind it stay queued.
TEST_F(MessageQueue, AnUnpackingThatThrowsIsAFailure) {
    // Receive calls UnpackMessage on the object it is given, so this override throws from inside
    // Receive. The return is reached only if raise comes back, which none of the cases below do.
    struct Throwing : ZQBaseMessage {
        std::function<void()> raise;
        ZQRC UnpackMessage(unsigned char*, unsigned long*) override {
            raise();
            return ZQRC();
        }
    } throwing;
    // A thrown failure record keeps its own code. The rest become 9120, including a thrown success
    // record, which would otherwise make Receive report 0 with no message delivered.
    const struct {
        const char* what;
        std::function<void()> raise;
        int code;
        const char* comment;
    } cases[] = {
        {"a std exception", [] { throw std::runtime_error("torn"); }, 9120, "torn"},
        {"a failure record", [] { throw ZQRC(6107, 10004, ZQRC::Sockets); }, 6107, ""},
        {"anything else", [] { throw 42; }, 9120, "an exception of unknown type"},
        {"a success record", [] { throw ZQRC(); }, 9120, "a success record was thrown"},
    };
    unsigned tag = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill({tag, tag + 1});
        throwing.raise = c.raise;
        // The previous round left the level at 3; without this reset the check for 3 below would
        // prove nothing about the current round.
        setDebugBasert(0);
        testing::internal::CaptureStdout();
        const ZQRC rc = queue_.Receive(throwing, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc.GetCode(), c.code) << "never success without a message";
        EXPECT_EQ(rc.GetComment(), ZQSTRING(c.comment));
        EXPECT_EQ(getDebugBasert(), 3);
        EXPECT_NE(out.find("... kqbase::Receive() caught exception"), std::string::npos);
        ASSERT_EQ(sendTo(queue_, packMessage(tag + 2)), 0);
        // One message of the pair is gone and one was added, so two remain: in the first round
        // tags 2 and 3.
        awaitCount(2);
        EXPECT_EQ(take(0), tag + 1) << "the message that threw is gone";
        EXPECT_EQ(take(0), tag + 2);
        // Three tags are used per round, so a message left from an earlier round cannot pass for a
        // current one.
        tag += 3;
    }
}

// The unpacking, the longest step of a receive, runs without the queue's
// lock: the receive thread queues the next frames meanwhile.
TEST_F(MessageQueue, ReceiveUnpacksWithoutHoldingTheQueue) {
    struct Probing : TagMessage {
        ZQMessageQ* queue = nullptr;
        std::future<unsigned> queued;  // joined after Receive, never under its lock
        bool lookedIn = false;
        ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed) override {
            // The future is kept in a member because one from std::async waits in its destructor.
            // As a local it would hang here if Receive held the lock, as Peek could not finish;
            // this way the ten-second wait runs out and the test fails cleanly.
            queued = std::async(std::launch::async, [this] {
                TagMessage scratch;
                unsigned count = 0;
                (void)queue->Peek(scratch, 0, count);  // takes the queue's lock
                return count;
            });
            lookedIn = queued.wait_for(10s) == std::future_status::ready;
            return TagMessage::UnpackMessage(buffer, consumed);
        }
    } probing;
    probing.queue = &queue_;
    fill({1, 2});
    ASSERT_EQ(queue_.Receive(probing, 0), 0);
    EXPECT_TRUE(probing.lookedIn) << "another thread waited for the lock during the unpacking";
    EXPECT_EQ(probing.tag, 1u);
    EXPECT_EQ(probing.queued.get(), 1u) << "the message being unpacked is off the list";
}

TEST_F(MessageQueue, PeekReadsWithoutRemoving) {
    TagMessage message;
    unsigned count = 9;
    // Position 0 of an empty queue is a success with count 0, whereas a position past the end of a
    // filled queue is an error, as checked below.
    EXPECT_EQ(queue_.Peek(message, 0, count), 0);
    EXPECT_EQ(count, 0u);
    fill({11, 12});
    ASSERT_EQ(queue_.Peek(message, 1, count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(message.tag, 12u);
    const ZQRC rc = queue_.Peek(message, 2, count);
    EXPECT_EQ(rc.GetCode(), 9110);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQMessageQ::Peek()"));
    EXPECT_EQ(take(0), 11u);
}

TEST_F(MessageQueue, PurgeRemovesByPositionOrAll) {
    fill({1, 2, 3});
    // Positions start at 0, so with three messages 3 is the first one out of range, and nothing is
    // removed.
    EXPECT_EQ(queue_.Purge(3).GetCode(), 9118);
    EXPECT_EQ(queue_.Purge(0), 0);
    EXPECT_EQ(take(0), 2u);
    EXPECT_EQ(take(0), 3u);
    fill({4, 5});
    EXPECT_EQ(queue_.Purge(ZQMessageQ::kAllMessages), 0);
    TagMessage message;
    EXPECT_EQ(queue_.Receive(message, 0).GetCode(), 9117);
    fill({6, 7});
    EXPECT_EQ(queue_.Destroy(1), 0);
    unsigned count = 9;
    // A destroyed queue still answers Peek with success, unlike one that was never created, which
    // gives 9112.
    EXPECT_EQ(queue_.Peek(message, 0, count), 0);
    EXPECT_EQ(count, 0u) << "destroyed with purge";
}

TEST_F(MessageQueue, DestroyIsNotHeldUpByAStalledPeer) {
    // This program keeps the default receive time-out of 30 seconds.
    RawSender staller(queue_.GetPort());
    // Announces 100 bytes and delivers one. The sender lives to the end of the test, so the
    // connection stays open and the receive thread is left waiting for the rest.
    staller.write({0, 0, 0, 100, 'x'});
    std::this_thread::sleep_for(100ms);  // the receive thread is reading it by then, or soon
    const auto start = Clock::now();
    EXPECT_EQ(queue_.Destroy(1), 0);
    // The limit lies well below the 30-second time-out, so a Destroy that merely waited for the
    // read to expire would fail.
    EXPECT_LT(Clock::now() - start, 10s);
}

TEST_F(MessageQueue, TheDestructorStopsARunningQueue) {
    // Taken with the fixture's own queue already running, so that queue is in both counts and only
    // what the inner one leaves open can make a difference.
    const int before = openDescriptors();
    {
        ZQMessageQ other;
        ASSERT_EQ(other.Create(0, 10), 0);
        // Left unread on purpose: the destructor has to cope with a running thread and a queued
        // message, with no Destroy call before it.
        ASSERT_EQ(sendTo(other, packMessage(1)), 0);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
