// Client polling: a watching queue pings client queues over loopback and
// learns of a client that no longer answers through a 9124 on its own queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ZQMessageQ.h"
#include "loopbackpeers.h"
#include "testmessages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned kWait = 60000;

class ClientPoll : public testing::Test {
protected:
    void SetUp() override {
        setenv("JZHOSTNAME", "localhost", 1);
        ASSERT_EQ(watcher_.Create(0, 1000), 0);
    }
    void TearDown() override {
        (void)watcher_.HaltAllPollClients();  // 9125 when the test left none polling
        unsetenv("JZHOSTNAME");
    }
    std::unique_ptr<ZQMessageQ> client() {
        auto queue = std::make_unique<ZQMessageQ>();
        EXPECT_EQ(queue->Create(0, 100), 0);
        return queue;
    }
    std::u16string pingOf(const char* name, unsigned port) {
        return u"PING SEND TO " + ZQSTRING(name) + u" 127.0.0.1 " + ZQSTRING::number(port) + u" FROM localhost " +
               ZQSTRING::number(watcher_.GetPort());
    }
    // Polls until the call succeeds: a halted poll frees its record within
    // about a second, and the queue offers no event for it.
    static ZQRC retry(const std::function<ZQRC()>& call) {
        const auto deadline = Clock::now() + 30s;
        ZQRC rc = call();
        while (rc != 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            rc = call();
        }
        return rc;
    }

    TransportEnvironment env_;
    ZQMessageQ watcher_;
};

TEST_F(ClientPoll, ADeadClientIsReportedThroughTheQueue) {
    auto agent = client();
    const unsigned port = agent->GetPort();
    ASSERT_EQ(watcher_.PollClient("AGENT", "127.0.0.1", port, 0), 0);
    EXPECT_EQ(watcher_.GetDeadClientCount(), 0u);
    agent.reset();  // stops accepting: the next ping is refused five times

    TagMessage message;
    const ZQRC rc = watcher_.Receive(message, kWait);
    EXPECT_EQ(rc.GetCode(), 9124);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(rc.token(0), ZQSTRING(u"PING ERROR " + pingOf("AGENT", port)));
    EXPECT_EQ(message.tag, 0u) << "no message taken";
    EXPECT_EQ(watcher_.GetDeadClientCount(), 1u);

    ZQSTRING name;
    unsigned left = 9;
    ASSERT_EQ(watcher_.GetDeadClientName(name, left), 0);
    EXPECT_EQ(name, ZQSTRING("AGENT"));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(watcher_.GetDeadClientCount(), 0u);
    EXPECT_EQ(watcher_.GetDeadClientName(name, left).GetCode(), 9125);
}

TEST_F(ClientPoll, TwoDeadClientsComeOutByRecord) {
    auto first = client();
    auto second = client();
    ASSERT_EQ(watcher_.PollClient("FIRST", "127.0.0.1", first->GetPort(), 0), 0);
    ASSERT_EQ(watcher_.PollClient("SECOND", "127.0.0.1", second->GetPort(), 0), 0);
    second.reset();
    first.reset();
    TagMessage message;
    EXPECT_EQ(watcher_.Receive(message, kWait).GetCode(), 9124);
    EXPECT_EQ(watcher_.Receive(message, kWait).GetCode(), 9124);
    ZQSTRING name;
    unsigned left = 0;
    ASSERT_EQ(watcher_.GetDeadClientName(name, left), 0);
    EXPECT_EQ(name, ZQSTRING("FIRST"));
    EXPECT_EQ(left, 1u);
    ASSERT_EQ(watcher_.GetDeadClientName(name, left), 0);
    EXPECT_EQ(name, ZQSTRING("SECOND"));
    EXPECT_EQ(left, 0u);
}

TEST_F(ClientPoll, ANoticeTakenByReceiveTypeLeavesReceiveWaiting) {
    ASSERT_EQ(watcher_.PollClient("GONE", "127.0.0.1", refusedPort(), 0), 0);
    EMSGTYPE type = ZQBaseMsg;
    EXPECT_EQ(retry([&] { return watcher_.ReceiveType(type, 100) == 9124 ? ZQRC() : ZQRC(1); }), 0);
    // The event may still be set with the list empty: Receive must not
    // report success for a message it does not have.
    TagMessage message;
    EXPECT_EQ(watcher_.Receive(message, 200).GetCode(), 9117);
    unsigned count = 0;
    EXPECT_EQ(watcher_.Peek(message, 0, count), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(ClientPoll, PeekRemovesANoticeAndLeavesTheRestQueued) {
    ASSERT_EQ(sendTo(watcher_, packMessage(1)), 0);
    TagMessage message;
    unsigned count = 0;
    EXPECT_EQ(retry([&] { return watcher_.Peek(message, 0, count) == 0 && count == 1 ? ZQRC() : ZQRC(1); }), 0);
    ASSERT_EQ(watcher_.PollClient("GONE", "127.0.0.1", refusedPort(), 0), 0);
    EXPECT_EQ(retry([&] { return watcher_.Peek(message, 0, count) == 0 && count == 2 ? ZQRC() : ZQRC(1); }), 0);
    const ZQRC rc = watcher_.Peek(message, 1, count);
    EXPECT_EQ(rc.GetCode(), 9124);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQMessageQ::Peek()"));
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(watcher_.Receive(message, 0), 0);
    EXPECT_EQ(message.tag, 1u);
}

TEST_F(ClientPoll, TenPollsAtMostAndAHaltFreesARecord) {
    auto agent = client();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(watcher_.PollClient(ZQSTRING("C") + ZQSTRING::number(i), "127.0.0.1", agent->GetPort(), 60), 0);
    const ZQRC full = watcher_.PollClient("C10", "127.0.0.1", agent->GetPort(), 60);
    EXPECT_EQ(full.GetCode(), 9121);
    EXPECT_EQ(full.token(0), ZQSTRING("10"));

    EXPECT_EQ(watcher_.HaltPollClient("C3"), 0);
    EXPECT_EQ(retry([&] { return watcher_.PollClient("C10", "127.0.0.1", agent->GetPort(), 60); }), 0);
    EXPECT_EQ(watcher_.PollClient("C11", "127.0.0.1", agent->GetPort(), 60).GetCode(), 9121);

    // The pings were dropped by the client's queue.
    EMSGTYPE type = ZQBaseMsg;
    EXPECT_EQ(agent->ReceiveType(type, 0).GetCode(), 9117);
    EXPECT_EQ(watcher_.GetDeadClientCount(), 0u);
}

TEST_F(ClientPoll, HaltsByName) {
    auto agent = client();
    ASSERT_EQ(watcher_.PollClient("TWIN", "127.0.0.1", agent->GetPort(), 60), 0);
    ASSERT_EQ(watcher_.PollClient("TWIN", "127.0.0.1", agent->GetPort(), 60), 0);
    const auto start = Clock::now();
    const ZQRC unknown = watcher_.HaltPollClient("NOBODY");
    EXPECT_LT(Clock::now() - start, 900ms) << "no pause";
    EXPECT_EQ(unknown.GetCode(), 9122);
    EXPECT_EQ(unknown.token(0), ZQSTRING("NOBODY"));

    // Only the first of two records of one name is halted; a halted live
    // client frees its record (the new poll takes it), the other stays.
    ASSERT_EQ(watcher_.HaltPollClient("TWIN"), 0);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(watcher_.PollClient("OTHER", "127.0.0.1", agent->GetPort(), 60), 0);
    EXPECT_EQ(retry([&] { return watcher_.PollClient("LAST", "127.0.0.1", agent->GetPort(), 60); }), 0);
    EXPECT_EQ(watcher_.PollClient("MORE", "127.0.0.1", agent->GetPort(), 60).GetCode(), 9121);

    EXPECT_EQ(watcher_.HaltAllPollClients(), 0);
    ZQMessageQ idle;
    ASSERT_EQ(idle.Create(0, 10), 0);
    EXPECT_EQ(idle.HaltAllPollClients().GetCode(), 9125);
}

// A poll that was asked to stop may keep its record until its next pause
// step ends; a second halt of the name stops the next live poll, not it.
TEST_F(ClientPoll, ASecondHaltOfANameStopsTheNextLivePoll) {
    auto agent = client();
    setenv("ZQS_POLL_HALT_PAUSE", "1", 1);
    ASSERT_EQ(watcher_.PollClient("TWIN", "127.0.0.1", agent->GetPort(), 60), 0);
    ASSERT_EQ(watcher_.PollClient("TWIN", "127.0.0.1", agent->GetPort(), 60), 0);
    EXPECT_EQ(watcher_.HaltPollClient("TWIN"), 0);
    EXPECT_EQ(watcher_.HaltPollClient("TWIN"), 0);
    EXPECT_EQ(watcher_.HaltPollClient("TWIN").GetCode(), 9122);
    unsetenv("ZQS_POLL_HALT_PAUSE");
}

TEST_F(ClientPoll, PingClientSendsOnePing) {
    RawReceiver peer;
    ZQRC rc;
    std::thread pinger([&] { rc = watcher_.PingClient("AGENT", "127.0.0.1", peer.port()); });
    EXPECT_EQ(peer.acceptAll(), wireFrame(pingOf("AGENT", peer.port())));
    pinger.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(watcher_.GetDeadClientCount(), 0u);
    EXPECT_EQ(watcher_.HaltAllPollClients().GetCode(), 9125) << "no record taken";

    const ZQRC refused = watcher_.PingClient("AGENT", "127.0.0.1", refusedPort());
    EXPECT_EQ(refused.GetCode(), 6106);
    TagMessage message;
    EXPECT_EQ(watcher_.Receive(message, 0).GetCode(), 9117) << "no notice";
}

TEST_F(ClientPoll, DestroyingAWatchingQueueEndsItsPolls) {
    auto agent = client();
    const auto start = Clock::now();
    {
        ZQMessageQ watching;
        ASSERT_EQ(watching.Create(0, 10), 0);
        ASSERT_EQ(watching.PollClient("AGENT", "127.0.0.1", agent->GetPort(), 60), 0);
        ASSERT_EQ(watching.PollClient("AGENT2", "127.0.0.1", agent->GetPort(), 0), 0);
    }
    EXPECT_LT(Clock::now() - start, 10s) << "the polls were stopped, not waited out";
}

}  // namespace
