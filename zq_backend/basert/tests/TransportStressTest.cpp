// The transport under load: many senders into one queue, readers with
// time-outs, stalled peers among them, teardown in the middle of traffic,
// and a port range used up by concurrent queues and senders. Run clean under
// the tsan and asan presets. Stalled frames are dropped after 2 s here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ZQMessageQ.h"
#include "ZQSocket.h"
#include "loopbackpeers.h"
#include "testmessages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned kSenders = 6;
constexpr unsigned kPerSender = 60;

unsigned tagOf(unsigned sender, unsigned seq) { return sender * 1000 + seq + 1; }

// Sends kPerSender tagged messages from each of kSenders threads.
void sendAll(const ZQMessageQ& queue) {
    std::vector<std::thread> senders;
    for (unsigned s = 0; s < kSenders; ++s)
        senders.emplace_back([&queue, s] {
            for (unsigned i = 0; i < kPerSender; ++i) EXPECT_EQ(sendTo(queue, packMessage(tagOf(s, i))), 0);
        });
    for (auto& t : senders) t.join();
}

class TransportStress : public testing::Test {
protected:
    TransportEnvironment env_;
};

TEST_F(TransportStress, ManySendersOneReaderKeepsEachSendersOrder) {
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    std::thread senders([&] { sendAll(queue); });
    std::map<unsigned, unsigned> next;  // sender -> next expected sequence
    unsigned received = 0;
    const auto deadline = Clock::now() + 120s;
    while (received < kSenders * kPerSender && Clock::now() < deadline) {
        TagMessage message;
        const ZQRC rc = queue.Receive(message, 50);
        if (rc == 9117) continue;
        ASSERT_EQ(rc, 0) << rc.GetCode();
        const unsigned sender = message.tag / 1000;
        EXPECT_EQ(message.tag, tagOf(sender, next[sender]++)) << "in order of sending";
        ++received;
    }
    senders.join();
    EXPECT_EQ(received, kSenders * kPerSender);
    EXPECT_EQ(queue.Destroy(1), 0);
}

TEST_F(TransportStress, ReadersWithTimeOutsTakeEachMessageOnceDespiteStalledPeers) {
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    std::mutex mutex;
    std::multiset<unsigned> seen;
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            EMSGTYPE type;
            while (!done) {
                TagMessage message;
                // One reader looks at the type first, as a server job does.
                ZQRC rc = r == 0 ? queue.ReceiveType(type, 20) : ZQRC();
                if (rc == 0) rc = queue.Receive(message, r == 0 ? 0 : 30);
                if (rc == 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    seen.insert(message.tag);
                } else {
                    EXPECT_EQ(rc, 9117) << rc.GetCode();
                }
            }
        });
    std::vector<std::unique_ptr<RawSender>> stallers;
    for (int i = 0; i < 3; ++i) {
        stallers.push_back(std::make_unique<RawSender>(queue.GetPort()));
        stallers.back()->write({0, 0, 0, 40, 'x', 0});
    }
    sendAll(queue);

    const auto deadline = Clock::now() + 120s;
    while (Clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (seen.size() >= kSenders * kPerSender) break;
        }
        std::this_thread::sleep_for(20ms);  // the readers report through the set
    }
    done = true;
    for (auto& t : readers) t.join();
    std::multiset<unsigned> expected;
    for (unsigned s = 0; s < kSenders; ++s)
        for (unsigned i = 0; i < kPerSender; ++i) expected.insert(tagOf(s, i));
    EXPECT_EQ(seen, expected) << "every message exactly once";
}

TEST_F(TransportStress, DestroyDuringTraffic) {
    for (bool byDestructor : {false, true}) {
        auto queue = std::make_unique<ZQMessageQ>();
        ASSERT_EQ(queue->Create(0, 1000), 0);
        const unsigned port = queue->GetPort();
        std::atomic<bool> stop{false};
        std::atomic<unsigned> delivered{0};
        std::vector<std::thread> senders;
        for (unsigned s = 0; s < 4; ++s)
            senders.emplace_back([&, s] {
                for (unsigned i = 0; !stop; ++i) {
                    if (sendTo(port, packMessage(tagOf(s, i % 999))) == 0) ++delivered;
                    if (i % 7 == 0) RawSender(port).write({0, 0, 0, 8, 'x'});  // a short frame now and then
                }
            });
        std::thread reader([&] {
            TagMessage message;
            while (!stop) {
                const ZQRC rc = queue->Receive(message, 10);
                EXPECT_TRUE(rc == 0 || rc == 9117) << rc.GetCode();
            }
        });
        while (delivered < 50) std::this_thread::sleep_for(5ms);  // traffic is flowing
        if (byDestructor) {
            stop = true;
            reader.join();
            queue.reset();
        } else {
            EXPECT_EQ(queue->Destroy(1), 0);
            stop = true;
            reader.join();
            TagMessage message;
            EXPECT_EQ(queue->Receive(message, 0).GetCode(), 9117) << "purged";
            queue.reset();
        }
        for (auto& t : senders) t.join();
        EXPECT_EQ(sendTo(port, packMessage(1)).GetCode(), 6106) << "nothing listens";
    }
}

// Queues and senders of one process share a range of six ports.
class TransportStressRange : public testing::Test {
protected:
    PortBlock block_{6};
    TransportEnvironment env_{block_.servicesLines()};
};

TEST_F(TransportStressRange, ConcurrentQueuesUseTheRangeUp) {
    std::vector<std::unique_ptr<ZQMessageQ>> queues(12);
    std::vector<ZQRC> results(queues.size());
    std::vector<std::thread> creators;
    for (std::size_t i = 0; i < queues.size(); ++i)
        creators.emplace_back([&, i] {
            queues[i] = std::make_unique<ZQMessageQ>();
            results[i] = queues[i]->Create(0, 100);
        });
    for (auto& t : creators) t.join();

    std::set<unsigned> ports;
    ZQMessageQ* live = nullptr;
    for (std::size_t i = 0; i < queues.size(); ++i) {
        if (results[i] == 0) {
            EXPECT_TRUE(ports.insert(queues[i]->GetPort()).second) << "one queue per port";
            EXPECT_GE(queues[i]->GetPort(), block_.low());
            EXPECT_LE(queues[i]->GetPort(), block_.high());
            live = queues[i].get();
        } else {
            EXPECT_EQ(results[i].GetCode(), 6104);
            EXPECT_EQ(results[i].GetSecondaryCode(), 10048);
        }
    }
    EXPECT_EQ(ports.size(), 6u) << "every port of the range, and no more";
    ASSERT_NE(live, nullptr);

    // Every range port listens: a sender of this process finds no local port.
    const ZQRC refused = sendTo(*live, packMessage(1));
    EXPECT_EQ(refused.GetCode(), 6105);
    EXPECT_EQ(refused.GetSecondaryCode(), 10048);
    EXPECT_NE(env_.folder().read("HUBLOGGERC.LOG").find("Out Of Socket"), std::string::npos);

    // Two queues go: concurrent senders share the two freed local ports.
    unsigned destroyed = 0;
    for (auto& q : queues)
        if (q && q.get() != live && q->GetPort() != 0 && destroyed < 2) {
            EXPECT_EQ(q->Destroy(1), 0);
            q.reset();
            ++destroyed;
        }
    std::atomic<unsigned> sent{0};
    std::vector<std::thread> senders;
    for (unsigned s = 0; s < 4; ++s)
        senders.emplace_back([&, s] {
            for (unsigned i = 0; i < 5; ++i) {
                const ZQRC rc = sendTo(*live, packMessage(tagOf(s, i)));
                // Two senders may race for the same local port and peer.
                if (rc == 0) ++sent;
                else EXPECT_EQ(rc.GetCode(), 6105) << rc.GetSecondaryCode();
            }
        });
    for (auto& t : senders) t.join();
    EXPECT_GT(sent, 0u);
    for (unsigned i = 0; i < sent; ++i) {
        TagMessage message;
        EXPECT_EQ(live->Receive(message, 30000), 0);
    }
}

}  // namespace
