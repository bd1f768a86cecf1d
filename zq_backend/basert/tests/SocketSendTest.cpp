// ZQSocket's sending side and name services, against raw loopback peers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "ZQSocket.h"
#include "failureorigin.h"
#include "loopbackpeers.h"
#include "trace.h"

namespace {

ZQSTRING token(const ZQRC& rc, int i) { return rc.token(i); }

// Reserves a frame for text and writes it in host order, as the packers do.
ZQRC prepare(ZQSocket& socket, const std::u16string& text) {
    unsigned char* payload = nullptr;
    ZQRC rc = socket.InitializeSend(&payload, static_cast<int>(text.size() * 2));
    if (rc == 0) std::memcpy(payload, text.data(), text.size() * 2);
    return rc;
}

// What a send past a full listen queue gave: the send's result, the frame
// the receiver read, the port it came from and the send's detail trace.
struct PastAFullQueue {
    bool fillerConnected = false;
    ZQRC sent;
    Bytes frame;
    unsigned peerPort = 0;
    std::string trace;
};

// Sends "ping" to a receiver whose listen queue is full for longer than the
// longest wait before a handshake is begun again, then makes room. Nothing
// is checked here: standard output is captured meanwhile, and a failure
// written then would be lost.
PastAFullQueue sendPastAFullListenQueue() {
    PastAFullQueue result;
    RawReceiver peer(0, 0);         // room for one waiting connection,
    RawSender filler(peer.port());  // which this one takes
    result.fillerConnected = filler.connected();
    ZQSocket socket;
    result.sent = prepare(socket, u"ping");
    if (result.sent != 0) return result;
    testing::internal::CaptureStdout();
    setDebugBasert(4);
    std::thread sender([&] { result.sent = socket.Send("127.0.0.1", peer.port()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    peer.acceptAndClose();
    result.frame = peer.acceptAll(&result.peerPort);
    sender.join();
    setDebugBasert(0);
    result.trace = testing::internal::GetCapturedStdout();
    return result;
}

constexpr const char* kBegunAgain = "Handshake unanswered, begun again after ms";

// The frame arrived once, after the handshake had been begun again.
void expectBegunAgain(const PastAFullQueue& send) {
    EXPECT_TRUE(send.fillerConnected);
    EXPECT_EQ(send.sent, 0) << send.sent.GetCode() << "/" << send.sent.GetSecondaryCode();
    EXPECT_EQ(send.frame, wireFrame(u"ping"));
    EXPECT_NE(send.trace.find(kBegunAgain), std::string::npos) << send.trace;
}

class SocketSend : public testing::Test {
protected:
    TransportEnvironment env_;
};

TEST_F(SocketSend, InitializeSendBoundsThePayload) {
    const struct {
        int size;
        int code;
    } cases[] = {{0, 0}, {28, 0}, {4194300, 0}, {4194301, 6005}, {-1, 6005}};
    for (const auto& c : cases) {
        ZQSocket socket;
        unsigned char* payload = nullptr;
        const ZQRC rc = socket.InitializeSend(&payload, c.size);
        EXPECT_EQ(rc.GetCode(), c.code) << c.size;
        if (c.code == 0) {
            ASSERT_NE(payload, nullptr);
            const unsigned char* frame = payload - 4;
            const std::uint32_t length = (frame[0] << 24) | (frame[1] << 16) | (frame[2] << 8) | frame[3];
            EXPECT_EQ(length, static_cast<std::uint32_t>(c.size));
        } else {
            EXPECT_EQ(payload, nullptr) << "nothing handed out";
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQSocket::InitializeSend"));
            EXPECT_EQ(token(rc, 0), ZQSTRING("4194300"));
            EXPECT_EQ(token(rc, 1), ZQSTRING::number(c.size));
        }
    }
}

TEST_F(SocketSend, FrameGoesOutHighByteFirstOnOneConnection) {
    RawReceiver peer;
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, u"an earlier frame, never sent"), 0);
    ASSERT_EQ(prepare(socket, u"STOP RECEIVING"), 0) << "replaces it";
    std::thread sender([&] { EXPECT_EQ(socket.Send("127.0.0.1", peer.port()), 0); });
    const Bytes wire = peer.acceptAll();
    sender.join();
    EXPECT_EQ(wire, wireFrame(u"STOP RECEIVING"));
    ASSERT_EQ(wire.size(), 32u);
    EXPECT_EQ((Bytes{wire[0], wire[1], wire[2], wire[3]}), (Bytes{0, 0, 0, 0x1C}));

    const ZQRC again = socket.Send("127.0.0.1", peer.port());
    EXPECT_EQ(again.GetCode(), 6003) << "the frame was consumed";
    EXPECT_EQ(again.GetSecondaryCode(), 0);
    EXPECT_EQ(again.GetDomain(), ZQRC::WhsSrv);
}

TEST_F(SocketSend, ResolvesNamesAndSendsLargeFrames) {
    RawReceiver peer;
    const std::u16string text(ZQSocket::kMaxPayload / 2, u'\u20AC');
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, text), 0);
    std::thread sender([&] { EXPECT_EQ(socket.Send("localhost", peer.port()), 0); });
    const Bytes wire = peer.acceptAll();
    sender.join();
    EXPECT_EQ(wire, wireFrame(text));
}

// A sender's next frame must not overtake this one, so Send returns only
// once the peer's system has taken the whole frame: here the peer's buffer
// holds part of it until the peer reads.
TEST_F(SocketSend, ReturnsOnceThePeerSystemHoldsTheWholeFrame) {
    RawReceiver peer(2048);
    const std::u16string text(4096, u'x');  // fits this side's send buffer
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, text), 0);
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        EXPECT_EQ(socket.Send("127.0.0.1", peer.port()), 0);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(returned) << "part of the frame is not taken yet";
    EXPECT_EQ(peer.acceptAll(), wireFrame(text));
    sender.join();
    EXPECT_TRUE(returned);
}

// A peer that ends the connection unread leaves bytes unacknowledged for
// good: the send ends all the same, long before the connect time-out.
TEST_F(SocketSend, APeerThatClosesUnreadEndsTheWait) {
    TransportSetting longWait("ZQS_CONNECT_TIMEOUT", "120000");
    RawReceiver peer(2048);
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, std::u16string(4096, u'x')), 0);
    auto sent = std::async(std::launch::async, [&] { return socket.Send("127.0.0.1", peer.port()); });
    peer.acceptAndClose();
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const ZQRC rc = sent.get();
    EXPECT_TRUE(rc == 0 || rc == 6110) << rc.GetCode();
}

// A full listen queue drops the handshake; the sender begins it again on a
// fresh socket instead of waiting for the system's resend a second later,
// and the frame arrives once.
TEST_F(SocketSend, AHandshakeDroppedAtAFullListenQueueIsBegunAgain) {
    expectBegunAgain(sendPastAFullListenQueue());
}

TEST_F(SocketSend, WithoutAFrameNothingIsSent) {
    ZQSocket socket;
    const ZQRC rc = socket.Send("127.0.0.1", refusedPort());
    EXPECT_EQ(rc.GetCode(), 6003);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
}

TEST_F(SocketSend, RefusedConnectionsAreTriedFiveTimes) {
    const unsigned port = refusedPort();
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, u"hello"), 0);
    const ZQRC rc = socket.Send("127.0.0.1", port);
    EXPECT_EQ(rc.GetCode(), 6106);
    EXPECT_EQ(rc.GetSecondaryCode(), 10061);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Sockets);
    EXPECT_EQ(token(rc, 0), ZQSTRING("127.0.0.1"));
    EXPECT_EQ(token(rc, 1), ZQSTRING::number(port));
    EXPECT_EQ(token(rc, 2), ZQSTRING("5"));
    EXPECT_EQ(token(rc, 3), ZQSTRING("1000"));
    EXPECT_FALSE(rc.GetExecutableName().empty());
    EXPECT_FALSE(rc.GetHostname().empty());

    // The frame stays reserved for the destructor, unconverted; a later
    // send delivers it.
    RawReceiver peer;
    std::thread sender([&] { EXPECT_EQ(socket.Send("127.0.0.1", peer.port()), 0); });
    EXPECT_EQ(peer.acceptAll(), wireFrame(u"hello"));
    sender.join();
}

TEST_F(SocketSend, UnknownHostAndBadPortAreRefused) {
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, u"x"), 0);
    ZQRC rc = socket.Send("no-such-host.invalid", 1);
    EXPECT_EQ(rc.GetCode(), 6113);
    EXPECT_EQ(token(rc, 0), ZQSTRING("no-such-host.invalid"));
    EXPECT_GE(rc.GetSecondaryCode(), 11001);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Sockets);

    rc = socket.Send("127.0.0.1", 70000);
    EXPECT_EQ(rc.GetCode(), 6105);
    EXPECT_EQ(rc.GetSecondaryCode(), 10049);
}

TEST_F(SocketSend, FailureRecordsTakeTheirDomainFromTheSecondaryCode) {
    const struct {
        int secondary;
        ZQRC::domainType domain;
    } cases[] = {{0, ZQRC::WhsSrv}, {87, ZQRC::Windows}, {9999, ZQRC::Windows}, {10061, ZQRC::Sockets}};
    for (const auto& c : cases) {
        ZQRC rc;
        ZQSocket::FormatZQRC(rc, "m", c.secondary, 6105, "a", "b", "c", "d");
        EXPECT_EQ(rc.GetDomain(), c.domain) << c.secondary;
        EXPECT_EQ(rc.GetSecondaryCode(), c.secondary);
        EXPECT_EQ(rc.GetCode(), 6105);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("m"));
        EXPECT_EQ(token(rc, 3), ZQSTRING("d"));
        EXPECT_TRUE(token(rc, 4).empty());
    }
}

TEST_F(SocketSend, HostNameComesFromJZHOSTNAMEOncePerProcess) {
    setenv("JZHOSTNAME", "localhost", 1);
    ZQSocket socket;
    ZQSTRING name;
    ASSERT_EQ(socket.GetHostName(name), 0);
    EXPECT_EQ(name, ZQSTRING("localhost"));
    ZQSTRING address;
    ASSERT_EQ(socket.GetInetAddr(address), 0);
    EXPECT_EQ(address, ZQSTRING("127.0.0.1"));

    setenv("JZHOSTNAME", "elsewhere", 1);
    ASSERT_EQ(ZQSocket().GetHostName(name), 0);
    EXPECT_EQ(name, ZQSTRING("localhost"));
    unsetenv("JZHOSTNAME");
}

// The address is looked up once per host name: a new name (after the reset
// that tests use in place of a new process) has its own address.
TEST_F(SocketSend, LocalAddressFollowsTheHostName) {
    const struct {
        const char* host;
        const char* address;
    } cases[] = {{"127.0.0.2", "127.0.0.2"}, {"localhost", "127.0.0.1"}, {"127.0.0.3", "127.0.0.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        setenv("JZHOSTNAME", c.host, 1);
        resetLocalHostNameForTests();
        for (int call = 0; call < 2; ++call) {
            ZQSTRING address;
            ASSERT_EQ(ZQSocket().GetInetAddr(address), 0);
            EXPECT_EQ(address, ZQSTRING(c.address));
        }
    }
    unsetenv("JZHOSTNAME");
    resetLocalHostNameForTests();
}

TEST_F(SocketSend, PortsOfServiceNames) {
    TransportEnvironment named("vwkernel 11000/tcp\n");
    ZQSocket socket;
    unsigned port = 7;
    ASSERT_EQ(socket.GetPortByName("vwkernel", port), 0);
    EXPECT_EQ(port, 11000u);

    port = 7;
    const ZQRC rc = socket.GetPortByName("vwlogger", port);
    EXPECT_EQ(rc.GetCode(), 6115);
    EXPECT_EQ(token(rc, 0), ZQSTRING("vwlogger"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQSocket::GetPortByName"));
    EXPECT_EQ(port, 7u);

    const ZQRC notListening = socket.GetReceivePort(port);
    EXPECT_EQ(notListening.GetCode(), 6001);
    EXPECT_EQ(notListening.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(port, 7u);
}

// Sending sockets bind their local end to the process's range.
class SocketSendRange : public testing::Test {
protected:
    PortBlock block_{4};
    TransportEnvironment env_{block_.servicesLines()};
};

TEST_F(SocketSendRange, SendersWalkThroughTheRange) {
    RawReceiver peer;
    unsigned used[2] = {};
    PortHolder busy(block_.low() + 2);  // the second send must skip it
    for (unsigned& local : used) {
        ZQSocket socket;
        ASSERT_EQ(prepare(socket, u"ping"), 0);
        std::thread sender([&] { EXPECT_EQ(socket.Send("127.0.0.1", peer.port()), 0); });
        EXPECT_EQ(peer.acceptAll(&local), wireFrame(u"ping"));
        sender.join();
    }
    EXPECT_EQ(used[0], block_.low() + 1) << "the first port handed out is TKL_MIN + 1";
    EXPECT_EQ(used[1], block_.low() + 3);
}

// The first port handed out is the destination itself, where nothing
// listens: the connection would meet its own socket, and is refused.
TEST_F(SocketSendRange, ASendToItsOwnRangePortIsRefusedNotMetByItself) {
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, u"ping"), 0);
    EXPECT_EQ(socket.Send("127.0.0.1", block_.low() + 1).GetCode(), 6106);
}

// The fresh socket of a handshake begun again is bound to the same port of
// the range.
TEST_F(SocketSendRange, AHandshakeBegunAgainKeepsItsPort) {
    const PastAFullQueue send = sendPastAFullListenQueue();
    expectBegunAgain(send);
    EXPECT_EQ(send.peerPort, block_.low() + 1) << send.trace;
}

TEST_F(SocketSendRange, AnExhaustedRangeIsReportedOnce) {
    PortHolder held[] = {PortHolder(block_.low()), PortHolder(block_.low() + 1),
                         PortHolder(block_.low() + 2), PortHolder(block_.low() + 3)};
    RawReceiver peer;
    ZQSocket socket;
    ASSERT_EQ(prepare(socket, u"ping"), 0);
    const ZQRC rc = socket.Send("127.0.0.1", peer.port());
    EXPECT_EQ(rc.GetCode(), 6105);
    EXPECT_EQ(rc.GetSecondaryCode(), 10048);
    EXPECT_EQ(token(rc, 2), ZQSTRING("0")) << "no second attempt";

    const std::string record = env_.folder().read("HUBLOGGERC.LOG");
    EXPECT_EQ(record.rfind("Time=", 0), 0u) << record;
    EXPECT_NE(record.find("\n>>>> ksbase:: FireWall enable\n>>>> ksbase:: TKL_MIN=" +
                          std::to_string(block_.low()) + "\n>>>> ksbase:: TKL_MAX=" +
                          std::to_string(block_.high()) + "\n>>>> ksbase:: Out Of Socket\n"),
              std::string::npos)
        << record;
    EXPECT_EQ(record.find("Time=", 1), std::string::npos) << "one record";
}

}  // namespace
