// ZQSocket's receiving side, fed by raw loopback peers that send whole,
// fragmented, short, oversized and stalled frames. Stalled frames are
// dropped after ZQS_RECEIVE_TIMEOUT (1 second in this test program).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "ZQSocket.h"
#include "loopbackpeers.h"

namespace {

using namespace std::chrono_literals;

// What one Receive gave.
struct Received {
    ZQRC rc;
    // Owns the array that Receive hands out and frees it with delete[].
    std::unique_ptr<unsigned char[]> buffer;
    // No frame can have this length, so a test can tell that Receive left the caller's length
    // untouched.
    int length = -7;
    // Only for a successful receive: a length still at -7 would turn into a huge size in the cast.
    // An odd last byte is left out.
    std::u16string text() const {
        std::u16string t(static_cast<std::size_t>(length) / 2, u'\0');
        std::memcpy(t.data(), buffer.get(), t.size() * 2);
        return t;
    }
};

// Takes over the pointer whatever the result, so a test can check that a failed Receive left it
// null.
Received receive(ZQSocket& socket) {
    Received r;
    unsigned char* buffer = nullptr;
    r.rc = socket.Receive(&buffer, &r.length);
    r.buffer.reset(buffer);
    return r;
}

class SocketReceive : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socket_.InitializeReceive(0, 1000), 0);
        ASSERT_EQ(socket_.GetReceivePort(port_), 0);
    }
    // Receives while the sender writes on another thread.
    Received receiveFrom(const std::function<void(RawSender&)>& send) {
        // The sender lives inside the thread's function, so its connection ends once send returns.
        // The short-frame cases depend on that to see a closed peer and not a stalled one. The
        // join comes before the return because the thread uses this call's references.
        std::thread peer([&] {
            RawSender sender(port_);
            send(sender);
        });
        Received r = receive(socket_);
        peer.join();
        return r;
    }

    TransportEnvironment env_;
    ZQSocket socket_;
    unsigned port_ = 0;
};

TEST_F(SocketReceive, AnyPortWithoutARange) {
    EXPECT_GT(port_, 0u);
    ZQSocket other;
    unsigned port = 0;
    // A port asked for by number is not replaced by another one when taken; the socket stays
    // without a port, hence 6001 below.
    ASSERT_EQ(other.InitializeReceive(port_, 1000).GetCode(), 6104) << "in use";
    EXPECT_EQ(other.GetReceivePort(port).GetCode(), 6001);
}

TEST_F(SocketReceive, ReceiveBeforeListeningFails) {
    ZQSocket idle;
    const Received r = receive(idle);
    EXPECT_EQ(r.rc.GetCode(), 6001);
    EXPECT_EQ(r.rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(idle.HaltReceive().GetCode(), 6001);
}

TEST_F(SocketReceive, WholeAndFragmentedFramesArriveInHostOrder) {
    // The text is 24 UTF-16 units, as U+1F600 takes two, and so 48 bytes. The euro sign has two
    // different non-zero bytes, which shows a missing or doubled byte swap.
    const std::u16string text = u"ZQBase    U\u00E9\u20AC\U0001F600 fragment";
    const struct {
        std::size_t piece;
        const char* what;
    } cases[] = {{0, "whole"}, {1, "byte by byte"}, {3, "odd pieces"}, {5, "length split from payload"}};
    // Pieces of 3 split the 4-byte length itself, while pieces of 5 bring the length together with
    // the first payload byte.
    for (const auto& c : cases) {
        const Received r = receiveFrom([&](RawSender& s) { s.write(wireFrame(text), c.piece, 1ms); });
        ASSERT_EQ(r.rc, 0) << c.what;
        EXPECT_EQ(r.length, static_cast<int>(text.size() * 2)) << c.what;
        EXPECT_EQ(r.text(), text) << c.what;
    }
}

TEST_F(SocketReceive, AnOddLastByteStaysAsReceived) {
    // The length of 5 covers two swapped pairs, 00 41 to 41 00 and 01 02 to 02 01, and a 7F
    // without a partner.
    const Received r = receiveFrom([](RawSender& s) { s.write({0, 0, 0, 5, 0x00, 'A', 0x01, 0x02, 0x7F}); });
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.length, 5);
    EXPECT_EQ((Bytes(r.buffer.get(), r.buffer.get() + 5)), (Bytes{'A', 0x00, 0x02, 0x01, 0x7F}));
}

TEST_F(SocketReceive, ShortFramesFailAndLeaveNothingToFree) {
    const struct {
        Bytes bytes;
        int code;
        int length;  // what the caller's length reads afterwards
        // Names the byte count that was expected: 4 while the length is read, the announced length
        // after that.
        const char* token;
    } cases[] = {
        {{0, 0}, 6108, -7, "4"},                     // closed inside the length
        {{}, 6108, -7, "4"},                         // closed at once
        {[] {                                        // 60 of 100 announced bytes
             Bytes b = lengthField(100);
             b.resize(64, 'x');
             return b;
         }(),
         6109, 100, "100"},
        {lengthField(0), 6109, 0, "0"},              // nothing to receive
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const Received r = receiveFrom([&](RawSender& s) { s.write(c.bytes); });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.rc.GetCode(), c.code) << c.bytes.size();
        // Zero tells a closed connection from a stalled one, which gives the same codes with
        // 10060.
        EXPECT_EQ(r.rc.GetSecondaryCode(), 0) << "the peer closed";
        EXPECT_EQ(r.buffer, nullptr);
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(r.rc.token(0), ZQSTRING(c.token));
        EXPECT_EQ(r.rc.GetMethodName(), ZQSTRING("ZQSocket::Receive"));
        // At any trace level, one line names the code and the peer in its text.
        const std::string refused = " rc=" + std::to_string(c.code) + " from 127.0.0.1, the peer closed the connection";
        EXPECT_NE(out.find("ZQTrace: ts="), std::string::npos) << out;
        EXPECT_NE(out.find(refused), std::string::npos) << out;
    }
    // One bad frame does not stop the listening socket.
    const Received r = receiveFrom([](RawSender& s) { s.write(wireFrame(u"next")); });
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text(), u"next");
}

TEST_F(SocketReceive, OversizedLengthsAreRefusedBeforeAllocating) {
    // One byte above the limit, the largest signed 32-bit value, and a value that would read as -1
    // if taken as signed and so slip under a plain upper bound.
    for (const std::uint32_t announced : {4194301u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        testing::internal::CaptureStdout();
        const Received r = receiveFrom([&](RawSender& s) { s.write(lengthField(announced)); });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(" rc=6005 from 127.0.0.1, length " + std::to_string(announced)), std::string::npos) << out;
        EXPECT_EQ(r.rc.GetCode(), 6005) << announced;
        EXPECT_EQ(r.rc.token(0), ZQSTRING("4194300"));
        EXPECT_EQ(r.rc.token(1), ZQSTRING::number(static_cast<long>(announced)));
        EXPECT_EQ(r.buffer, nullptr);
    }
    // kMaxPayload counts bytes, so half as many UTF-16 units fill it exactly.
    const std::u16string largest(ZQSocket::kMaxPayload / 2, u'q');
    const Bytes frame = wireFrame(largest);  // made before connecting: the peer must not stall
    const Received r = receiveFrom([&](RawSender& s) { s.write(frame); });
    ASSERT_EQ(r.rc, 0) << "the largest frame the system sends";
    EXPECT_EQ(r.text(), largest);
}

TEST_F(SocketReceive, StalledPeersAreDroppedAfterTheTimeOut) {
    const struct {
        Bytes bytes;
        std::size_t piece;
        int code;
    } cases[] = {
        {{0, 0}, 0, 6108},                                       // stops inside the length
        {[] {                                                    // stops inside the payload
             Bytes b = lengthField(100);
             // 4 bytes of length and 10 of the 100 announced.
             b.resize(14, 'x');
             return b;
         }(),
         0, 6109},
        {wireFrame(u"a slow trickle"), 1, 6109},                // a byte every 50 ms
    };
    for (const auto& c : cases) {
        RawSender staller(port_);
        // The trickled frame has 32 bytes, 4 of length and 28 of text, so at 50 ms each it needs
        // about 1.6 seconds. It is dropped only because the time-out covers the frame as a whole;
        // a limit restarted by each byte would let it complete.
        std::thread peer([&] { staller.write(c.bytes, c.piece, 50ms); });
        const auto start = std::chrono::steady_clock::now();
        const Received r = receive(socket_);
        const auto took = std::chrono::steady_clock::now() - start;
        peer.join();
        EXPECT_EQ(r.rc.GetCode(), c.code);
        EXPECT_EQ(r.rc.GetSecondaryCode(), 10060);
        EXPECT_EQ(r.rc.GetDomain(), ZQRC::Sockets);
        EXPECT_EQ(r.buffer, nullptr);
        // Allows 100 ms below the nominal second.
        EXPECT_GE(took, 900ms);
    }
    // The peer still holds its connection open; the next frame gets through.
    const Received r = receiveFrom([](RawSender& s) { s.write(wireFrame(u"after")); });
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text(), u"after");
}

TEST_F(SocketReceive, WakeEndsAWaitingReceiveAndHaltClosesOnce) {
    const int before = openDescriptors();
    for (bool stalledPeer : {false, true}) {
        ZQSocket socket;
        ASSERT_EQ(socket.InitializeReceive(0, 5), 0);
        unsigned port = 0;
        ASSERT_EQ(socket.GetReceivePort(port), 0);
        // In the first pass the peer connects to the fixture's socket instead, so the wake meets a
        // receive that has no connection. In the second it meets one holding half a length.
        RawSender staller(stalledPeer ? port : port_);
        if (stalledPeer) staller.write({0, 0});
        Received r;
        std::thread receiver([&] { r = receive(socket); });
        std::this_thread::sleep_for(50ms);  // let it block; the wake works either way
        socket.WakeReceive();
        receiver.join();
        EXPECT_NE(r.rc, 0);
        EXPECT_EQ(receive(socket).rc.GetCode(), 6107) << "woken for good";
        EXPECT_EQ(receive(socket).rc.GetSecondaryCode(), 10004);
        EXPECT_EQ(socket.HaltReceive(), 0);
        const ZQRC again = socket.HaltReceive();
        // A second halt differs from a halt of a socket that never listened, which gives 6001.
        EXPECT_EQ(again.GetCode(), 6111);
        EXPECT_EQ(again.GetSecondaryCode(), 10038);
    }
    // Both passes must give back every descriptor they opened, the peers' included.
    EXPECT_EQ(openDescriptors(), before);
}

// Listening sockets opened on port 0 take ports of the process's range.
class SocketReceiveRange : public testing::Test {
protected:
    // Must stay above env_, whose initializer reads it; members are built in the order of
    // declaration.
    PortBlock block_{4};
    TransportEnvironment env_{block_.servicesLines()};
};

TEST_F(SocketReceiveRange, ListenersWalkThroughTheRangeAndWrap) {
    ZQSocket first, second, third, fourth;
    unsigned port = 0;
    // With low + 2 held, the walk starts at low + 1, goes on to low + 3 and wraps to low. All four
    // ports are then taken, so the fourth socket finds none.
    PortHolder busy(block_.low() + 2);
    ASSERT_EQ(first.InitializeReceive(0, 10), 0);
    ASSERT_EQ(first.GetReceivePort(port), 0);
    EXPECT_EQ(port, block_.low() + 1);
    ASSERT_EQ(second.InitializeReceive(0, 10), 0);
    ASSERT_EQ(second.GetReceivePort(port), 0);
    EXPECT_EQ(port, block_.low() + 3) << "skips the port in use";
    ASSERT_EQ(third.InitializeReceive(0, 10), 0);
    ASSERT_EQ(third.GetReceivePort(port), 0);
    EXPECT_EQ(port, block_.low()) << "wraps past TKL_MAX";

    const int before = openDescriptors();
    const ZQRC rc = fourth.InitializeReceive(0, 10);
    EXPECT_EQ(rc.GetCode(), 6104) << "out of sockets";
    EXPECT_EQ(rc.GetSecondaryCode(), 10048);
    EXPECT_EQ(rc.token(0), ZQSTRING("10"));
    EXPECT_EQ(openDescriptors(), before) << "no socket stays open";
    const std::string record = env_.folder().read("HUBLOGGERC.LOG");
    EXPECT_NE(record.find(">>>> ksbase:: Out Of Socket\n"), std::string::npos);
    // The search starts at 1 to pass over a "Time=" that opens the first record; another hit would
    // mean a second record.
    EXPECT_EQ(record.find("Time=", 1), std::string::npos) << "one record";
}

}  // namespace

namespace {

// The range is in force only with both entries and a high end not below the
// low one; without it, port 0 is any port the system chooses.
void expectNoRange(const std::string& servicesLines, unsigned low, unsigned high) {
    // Built before the socket, so that the services lines are in place when it looks for a port.
    TransportEnvironment env(servicesLines);
    ZQSocket socket;
    ASSERT_EQ(socket.InitializeReceive(0, 10), 0);
    unsigned port = 0;
    ASSERT_EQ(socket.GetReceivePort(port), 0);
    EXPECT_TRUE(port < low || port > high) << port;
}

TEST(SocketReceiveNoRange, OnlyTheLowEnd) {
    PortBlock block(4);
    expectNoRange("TKL_MIN " + std::to_string(block.low()) + "/tcp\n", block.low(), block.high());
}

TEST(SocketReceiveNoRange, HighEndBelowLowEnd) {
    PortBlock block(4);
    // The entries are swapped on purpose, but the bounds passed for the check keep their order, as
    // the comparison needs low not above high.
    expectNoRange("TKL_MIN " + std::to_string(block.high()) + "/tcp\nTKL_MAX " + std::to_string(block.low()) +
                      "/tcp\n",
                  block.low(), block.high());
}

}  // namespace
