// Peers that are slow, stalled or idle hold up nobody: a queue reads many
// connections at once, each with its own deadline from accept, caps its
// connections in all and per peer address, and a sender's connect gives up
// in time. The time limits asserted are behaviour (a second against the old
// wait of a whole receive time-out), kept generous for a busy machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "ZQMessageQ.h"
#include "ZQSocket.h"
#include "loopbackpeers.h"
#include "testmessages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A frame that announces length bytes and stops after sending some of them.
Bytes stalledFrame(std::uint32_t length, std::size_t sent) {
    Bytes b = lengthField(length);
    b.resize(4 + sent, 'x');
    return b;
}

class SlowPeer : public testing::Test {
protected:
    TransportEnvironment env_;
};

TEST_F(SlowPeer, StalledAndIdleConnectionsHoldUpNoOtherSender) {
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    std::vector<std::unique_ptr<RawSender>> stallers;
    for (int i = 0; i < 60; ++i) {
        stallers.push_back(std::make_unique<RawSender>(queue.GetPort()));
        switch (i % 3) {
            case 0: break;                                                         // idle
            case 1: stallers.back()->write({0, 0}); break;                         // half a length
            default: stallers.back()->write(stalledFrame(4000, 100)); break;      // part of a payload
        }
    }
    for (unsigned tag = 1; tag <= 10; ++tag) {
        ASSERT_EQ(sendTo(queue, packMessage(tag)), 0);
        TagMessage message;
        ASSERT_EQ(queue.Receive(message, 1000), 0) << "message " << tag << " within a second";
        EXPECT_EQ(message.tag, tag);
    }
    EXPECT_EQ(queue.Destroy(1), 0);
}

// Each connection's deadline runs from its accept: the length time-out for
// the length, then an allowance that grows with the announced length, at
// most the receive time-out. A failure names the announced length.
TEST_F(SlowPeer, EachConnectionHasItsOwnDeadline) {
    TransportSetting length("ZQS_LENGTH_TIMEOUT", "300");
    TransportSetting whole("ZQS_RECEIVE_TIMEOUT", "2500");
    ZQSocket socket;
    ASSERT_EQ(socket.InitializeReceive(0, 100), 0);
    unsigned port = 0;
    ASSERT_EQ(socket.GetReceivePort(port), 0);
    const struct {
        Bytes bytes;
        int code;
        const char* token;
        std::chrono::milliseconds earliest, latest;
    } cases[] = {
        {{}, 6108, "4", 250ms, 1200ms},                                  // idle: the length time-out
        {{0, 0}, 6108, "4", 250ms, 1200ms},                              // half a length
        {stalledFrame(100, 10), 6109, "100", 250ms, 1200ms},            // small: hardly more
        {stalledFrame(65536, 100), 6109, "65536", 1250ms, 2400ms},      // a second more per 64 KiB
        {stalledFrame(1000000, 100), 6109, "1000000", 2450ms, 4500ms},  // at most the receive time-out
    };
    std::vector<std::unique_ptr<RawSender>> peers;
    const Clock::time_point start = Clock::now();
    for (const auto& c : cases) {
        peers.push_back(std::make_unique<RawSender>(port));
        peers.back()->write(c.bytes);
    }
    std::map<std::string, std::vector<std::chrono::milliseconds>> dropped;  // token -> times
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        unsigned char* buffer = nullptr;
        int got = 0;
        const ZQRC rc = socket.Receive(&buffer, &got);
        ASSERT_NE(rc, 0);
        EXPECT_EQ(rc.GetSecondaryCode(), 10060);
        EXPECT_EQ(buffer, nullptr);
        dropped[rc.token(0).toAscii().c_str()].push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    }
    for (const auto& c : cases) {
        auto& times = dropped[c.token];
        ASSERT_FALSE(times.empty()) << c.token;
        EXPECT_GE(times.front(), c.earliest) << c.token;
        EXPECT_LE(times.front(), c.latest) << c.token;
        times.erase(times.begin());
    }
    EXPECT_EQ(socket.HaltReceive(), 0);
}

// A listening socket with a share of four open connections per peer
// address, and six idle connections from 127.0.0.2 beside it.
class SlowPeerShare : public SlowPeer {
protected:
    void SetUp() override {
        ASSERT_EQ(socket.InitializeReceive(0, 100), 0);
        ASSERT_EQ(socket.GetReceivePort(port), 0);
        for (int i = 0; i < 6; ++i) {
            idle.push_back(std::make_unique<RawSender>(port, "127.0.0.2"));
            ASSERT_TRUE(idle.back()->connected());
        }
    }
    void TearDown() override { EXPECT_EQ(socket.HaltReceive(), 0); }
    // The next frame's length in got, or the failure.
    ZQRC receive(int& got) {
        unsigned char* buffer = nullptr;
        const ZQRC rc = socket.Receive(&buffer, &got);
        delete[] buffer;
        return rc;
    }

    TransportSetting share{"ZQS_PEER_CONNECTIONS", "4"};
    TransportSetting length{"ZQS_LENGTH_TIMEOUT", "300"};
    ZQSocket socket;
    unsigned port = 0;
    std::vector<std::unique_ptr<RawSender>> idle;
};

// Further connections of the peer are held back, without a deadline, while
// other addresses are served, and are read one by one as its open ones end.
TEST_F(SlowPeerShare, APeerAddressBeyondItsShareWaitsItsTurn) {
    RawSender other(port);
    other.write(wireFrame(u"from another address"));
    const Clock::time_point start = Clock::now();
    std::vector<std::chrono::milliseconds> dropped;
    bool served = false;
    while (dropped.size() < idle.size()) {
        int got = 0;
        const ZQRC rc = receive(got);
        if (rc == 0) {
            EXPECT_TRUE(dropped.empty()) << "served before the idle ones time out";
            EXPECT_EQ(got, 40);
            served = true;
            continue;
        }
        ASSERT_EQ(rc.GetCode(), 6108) << "none refused";
        dropped.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    }
    EXPECT_TRUE(served);
    // The two held back got their deadline only once two open ones had ended.
    EXPECT_GE(dropped[4], 550ms);
    EXPECT_GE(dropped[5], 550ms);
}

// Frames that a peer's connections beyond its share bring are read when
// their turn comes, never dropped: their senders were told they arrived.
class ReliabilityMendsPeerCap : public SlowPeerShare {};

TEST_F(ReliabilityMendsPeerCap, FramesBeyondThePeersShareAreReadNotDropped) {
    constexpr int kFrames = 10;
    for (int i = 0; i < kFrames; ++i) {
        RawSender sender(port, "127.0.0.2");
        sender.write(wireFrame(u"message " + std::u16string(1, static_cast<char16_t>(u'0' + i))));
    }
    // Every connection gives one outcome; the watch ends a wait that would hang.
    std::atomic<bool> done{false};
    std::thread watch([&] {
        for (const auto until = Clock::now() + 30s; !done && Clock::now() < until;) std::this_thread::sleep_for(20ms);
        socket.WakeReceive();
    });
    int frames = 0, timedOut = 0, other = 0;
    for (std::size_t i = 0; i < idle.size() + kFrames; ++i) {
        int got = 0;
        const ZQRC rc = receive(got);
        if (rc == 0) ++frames;
        else if (rc.GetCode() == 6108) ++timedOut;
        else ++other;
        if (rc.GetSecondaryCode() == 10004) break;  // woken: the time is up
    }
    done = true;
    watch.join();
    EXPECT_EQ(frames, kFrames);
    EXPECT_EQ(timedOut, 6) << "the idle ones";
    EXPECT_EQ(other, 0) << "none refused";
}

// Beyond the cap in all, new connections wait in the backlog until one of
// the open ones ends.
TEST_F(SlowPeer, BeyondTheCapNewConnectionsWaitInTheBacklog) {
    TransportSetting cap("ZQS_CONNECTIONS", "3");
    ZQMessageQ queue;
    ASSERT_EQ(queue.Create(0, 1000), 0);
    std::vector<std::unique_ptr<RawSender>> idle;
    for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawSender>(queue.GetPort(), "127.0.0.2"));
    std::this_thread::sleep_for(200ms);  // accepted by then
    std::thread sender([&] { EXPECT_EQ(sendTo(queue, packMessage(7)), 0); });
    TagMessage message;
    EXPECT_EQ(queue.Receive(message, 500).GetCode(), 9117) << "waits while the cap is reached";
    idle.front()->close();
    ASSERT_EQ(queue.Receive(message, 1000), 0) << "taken in once a connection ended";
    EXPECT_EQ(message.tag, 7u);
    sender.join();
    EXPECT_EQ(queue.Destroy(1), 0);
}

// A listener that never accepts, its backlog full: the system drops the
// next connection requests, so a connect there is never answered. The
// connections that fill it are made without waiting for them.
class UnansweringListener {
public:
    UnansweringListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(fd_, 0);
        socklen_t size = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            (void)connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        std::this_thread::sleep_for(100ms);  // the handshakes that can complete have
    }
    ~UnansweringListener() {
        for (const int filler : fillers_) close(filler);
        close(fd_);
    }
    unsigned port() const { return port_; }

private:
    int fd_;
    unsigned port_ = 0;
    int fillers_[4]{};
};

TEST_F(SlowPeer, AConnectThatIsNotAnsweredTimesOut) {
    TransportSetting wait("ZQS_CONNECT_TIMEOUT", "300");
    UnansweringListener listener;
    const Clock::time_point start = Clock::now();
    const ZQRC rc = sendTo(listener.port(), u"never answered");
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(rc.GetCode(), 6105);
    EXPECT_EQ(rc.GetSecondaryCode(), 10060);
}

}  // namespace
