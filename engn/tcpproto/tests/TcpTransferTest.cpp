// Send and receive on an open connection, the close requested during a
// read, close, the connection id and the location, the peer, the buffers.
#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "TcpTestSupport.h"
#include "sqlosock.h"
#include "sqlotime.h"

namespace {

using tcptest::DriverTest;
using tcptest::LoopbackPeer;

// What a scripted peer writes: chunks, each after a pause.
struct Chunk {
    // An empty string sends nothing, so such a chunk counts only for its pause.
    std::string bytes;
    // The pause comes before this chunk's bytes, not after them.
    int pauseMs = 0;
};

// A loopback peer that writes its script, then drains until the client
// closes.
std::unique_ptr<LoopbackPeer> scriptedPeer(std::vector<Chunk> script) {
    // The script is captured by value, so the handler keeps its own copy after the caller's vector
    // is gone.
    return std::make_unique<LoopbackPeer>([script](int s) {
        for (const Chunk& c : script) {
            if (c.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            // MSG_NOSIGNAL turns a write to a client that has already closed into an error return;
            // a SIGPIPE would end the whole test process.
            if (!c.bytes.empty()) ::send(s, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
        }
        // Returning from the handler ends the connection, as the "partner closes" case relies on.
        // Draining keeps it open, so a receive that finds no data sees silence and not an end of
        // stream.
        tcptest::drain(s);
    });
}

// Builds a message whose first two bytes hold its whole length, high byte first, with those two
// bytes counted in. message(300) starts with 0x01 0x2C and has 298 fill bytes after them. The
// length must lie between 2 and 65535 to fit this form.
std::string message(size_t length, char fill = 'm') {
    std::string bytes(length, fill);
    bytes[0] = static_cast<char>(length >> 8);
    bytes[1] = static_cast<char>(length & 0xFF);
    return bytes;
}

class TcpSend : public DriverTest {};
class TcpRecv : public DriverTest {};
class TcpConnId : public DriverTest {};

// Sends 1 MiB, sixteen times the peer's read buffer, and compares every byte once the peer has
// seen the end of the stream.
TEST_F(TcpSend, TheWholeRequestGoesOut) {
    std::string got;
    // The peer sets this after its last append to got. Once the test has read true here, it may
    // read got without a lock.
    std::atomic<bool> done{false};
    LoopbackPeer peer([&](int s) {
        char buffer[65536];
        for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, static_cast<size_t>(n));
        done = true;
    });
    std::string request(1 << 20, '\0');
    // The pattern repeats only every 256 bytes, because 7 is odd. Bytes lost or moved by any other
    // distance therefore show up in the comparison; index 37, for example, holds 259 - 256 = 3.
    for (size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>(i * 7);
    {
        // The connection lives in its own block because the peer's loop ends only when the
        // client's side closes. The wait for done has to come after that block.
        kvt::comm::Connection connection(protocol_);
        ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
        ASSERT_EQ(connection.send(request.data(), static_cast<int32_t>(request.size())), SQLCC_RC_OK);
        EXPECT_EQ(connection.controlBlock().bytesSent, request.size());
        EXPECT_EQ(connection.send(request.data(), -1), SQLCC_RC_BAD_LENGTH);
        // The real descriptor is set aside while the field says -1 and is put back afterwards. If
        // it stayed out, the connection could no longer close it and the peer would never see its
        // end of stream.
        const int socket = connection.handle()->socket;
        connection.handle()->socket = -1;
        EXPECT_EQ(connection.send("x", 1), SQLCC_RC_NO_SOCKET);
        connection.handle()->socket = socket;
    }
    ASSERT_TRUE(zqtest::waitUntil([&] { return done.load(); }, "the peer's end"));
    EXPECT_EQ(got, request);
}

// No buffer space is waited out three times, 1000 ms of engine time apart;
// the fourth refusal in a row fails the send.
TEST_F(TcpSend, NoBufferSpaceIsRetriedThreeTimes) {
    LoopbackPeer peer(tcptest::drain);
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    // On the manual clock time moves only through kvtClockAdvance, so the waits cost no real
    // seconds and can be counted.
    kvtClockUseManual(0);
    // With three refusals the fourth attempt goes through; with four, that attempt is refused too
    // and the send gives up without another wait. Both rounds therefore count three waits.
    for (const auto& [failures, rc] : {std::pair{3u, SQLCC_RC_OK}, std::pair{4u, SQLCC_RC_COMM_ERROR}}) {
        wsa::failSend(1, ENOBUFS, failures);
        // No expected return code has this value, so it shows when the sender never stored a
        // result.
        int16_t result = -100;
        int waits = 0;
        {
            // The send sleeps on the manual clock, so it needs a thread of its own: the test
            // thread has to stay free to move that clock on.
            zqtest::BoundedThread sender([&] { result = connection.send("abc", 3); });
            // Each of the first three refusals is followed by one wait.
            for (unsigned failed = 1; failed <= 3; ++failed) {
                // Both conditions matter. The refusal is counted before the send goes to sleep,
                // and time advanced in between would not count towards its wait.
                ASSERT_TRUE(zqtest::waitUntil([&] { return wsa::failedSends() == failed && kvtClockSleepers() == 1; },
                                              "the wait after refusal " + std::to_string(failed)));
                ++waits;
                // The clock takes microseconds, so this is one full wait of 1000 ms.
                kvtClockAdvance(1000 * 1000);
            }
            // The join has to come before result is read, since the sender's thread writes it.
            sender.join("the send");
        }
        EXPECT_EQ(wsa::failedSends(), failures);
        EXPECT_EQ(waits, 3) << failures;
        EXPECT_EQ(result, rc) << failures;
    }
    // These tokens come from the second round, the one that failed. ENOBUFS is reported under the
    // number 10055.
    EXPECT_EQ(connection.token(1), "10055");
    EXPECT_EQ(connection.token(3), "*");
    EXPECT_EQ(connection.token(7), "send");
    // The first round did send its 3 bytes, yet the count is 0 here: it belongs to the latest send
    // and is no running total.
    EXPECT_EQ(connection.controlBlock().bytesSent, 0u);
}

TEST_F(TcpSend, AResetOrABrokenPipeAndOtherErrorsGive54) {
    LoopbackPeer peer(tcptest::drain);
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    // Token 1 carries 10054 for ECONNRESET and 10013 for EACCES, while EPIPE keeps its own number,
    // 32. Token 3 is "0" for the two errors that mean the connection is gone and "*" for the
    // other.
    const struct {
        int error;
        const char *code1, *code3;
    } cases[] = {{ECONNRESET, "10054", "0"}, {EPIPE, "32", "0"}, {EACCES, "10013", "*"}};
    for (const auto& c : cases) {
        wsa::failSend(1, c.error);
        EXPECT_EQ(connection.send("abc", 3), SQLCC_RC_COMM_ERROR);
        EXPECT_EQ(connection.token(1), c.code1);
        EXPECT_EQ(connection.token(2), "*");
        EXPECT_EQ(connection.token(3), c.code3);
        EXPECT_EQ(connection.token(7), "send");
    }
}

// The receive modes as one table: what the peer writes, the mode, the
// room, the options, and what the receive gives.
TEST_F(TcpRecv, ModesFollowTheirFraming) {
    // The first DSS has the chain bit 0x40 set in its type byte 0x41, so the receive has to go on
    // to the second, whose 0x02 has it clear.
    const std::string chained = tcptest::dss(0x41, 20) + tcptest::dss(0x02, 30);
    // The first length field, 0x8010, is the continuation bit 0x8000 plus a length of 16. The
    // script cuts at 17, so the first byte of the next segment arrives alone.
    const std::string continued = tcptest::dss(0x01, 12, true) + tcptest::segment(40);
    // The DSS takes 10 bytes, as the "one DSS" case shows, so the two stray bytes make the 12
    // expected below.
    const std::string trailing = tcptest::dss(0x01, 6) + "xy";
    // Message mode trusts the length bytes only so far. A stated 100 with 120 bytes in hand gives
    // all 120 and success; 300 bytes for a room of 200 give 200 and "too long"; a stated length of
    // 1, less than the length field itself, gives the same code with the 4 bytes that came. In the
    // DSS mode a full room is no error: the call succeeds and the chain state says incomplete.
    const struct {
        const char* name;
        std::vector<Chunk> script;
        uint8_t mode;
        // May be negative, which the last case uses to get the length refused.
        int32_t room;
        kvt::comm::ReceiveOptions options;
        int16_t rc;
        uint32_t received;
        uint32_t chainState;  // 0: not looked at
    } cases[] = {
        {"split length bytes", {{message(150).substr(0, 1)}, {message(150).substr(1), 50}}, SQLCC_MODE_MESSAGE, 200, {},
         SQLCC_RC_OK, 150, 0},
        {"longer than the room", {{message(300)}}, SQLCC_MODE_MESSAGE, 200, {}, SQLCC_RC_TOO_LONG, 200, 0},
        {"shorter than its length", {{std::string("\x00\x01zz", 4)}}, SQLCC_MODE_MESSAGE, 200, {}, SQLCC_RC_TOO_LONG, 4, 0},
        {"120 of 100", {{message(100) + std::string(20, 'x')}}, SQLCC_MODE_MESSAGE, 200, {}, SQLCC_RC_OK, 120, 0},
        {"one message in pieces", {{message(900).substr(0, 10)}, {message(900).substr(10), 30}}, SQLCC_MODE_MESSAGE,
         1000, {}, SQLCC_RC_OK, 900, 0},
        {"one read", {{"hello"}}, SQLCC_MODE_ONE_READ, 100, {}, SQLCC_RC_OK, 5, 0},
        {"one DSS", {{tcptest::dss(0x01, 6)}}, SQLCC_MODE_DSS_CHAIN, 100, {}, SQLCC_RC_OK, 10, SQLCC_CHAIN_COMPLETE},
        {"chained 0x41 then 0x02", {{chained.substr(0, 13)}, {chained.substr(13), 30}}, SQLCC_MODE_DSS_CHAIN, 200, {},
         SQLCC_RC_OK, static_cast<uint32_t>(chained.size()), SQLCC_CHAIN_COMPLETE},
        {"continuation 0x8010", {{continued.substr(0, 17)}, {continued.substr(17), 30}}, SQLCC_MODE_DSS_CHAIN, 200, {},
         SQLCC_RC_OK, static_cast<uint32_t>(continued.size()), SQLCC_CHAIN_COMPLETE},
        {"trailing bytes", {{trailing}}, SQLCC_MODE_DSS_CHAIN, 100, {}, SQLCC_RC_BAD_LENGTH, 12, 0},
        {"a chain larger than the room", {{tcptest::dss(0x41, 60)}}, SQLCC_MODE_DSS_CHAIN, 40, {}, SQLCC_RC_OK, 40,
         SQLCC_CHAIN_INCOMPLETE},
        {"time-out", {}, SQLCC_MODE_ONE_READ, 100, {.timeoutSeconds = 1}, SQLCC_RC_TIMEOUT, 0, 0},
        {"wait only", {{"ready"}}, SQLCC_MODE_ONE_READ, 100, {.timeoutSeconds = 5, .waitOnly = true}, SQLCC_RC_OK, 0, 0},
        {"non-blocking probe", {}, SQLCC_MODE_ONE_READ, 100, {.nonBlockingProbe = true}, SQLCC_RC_NO_DATA, 0, 0},
        {"partner closes", {{"", 0}}, SQLCC_MODE_ONE_READ, 100, {}, SQLCC_RC_COMM_ERROR, 0, 0},
        {"bad mode", {}, 143, 100, {}, SQLCC_RC_BAD_MODE, 0, 0},
        {"negative room", {}, SQLCC_MODE_ONE_READ, -1, {}, SQLCC_RC_BAD_LENGTH, 0, 0},
    };
    for (const auto& c : cases) {
        // The case is picked by its name, so renaming the row would change its peer. A scripted
        // peer can't play this part, because it drains and stays open; a handler that returns at
        // once closes.
        const bool closes = std::string(c.name) == "partner closes";
        auto peer = closes ? std::make_unique<LoopbackPeer>([](int) {}) : scriptedPeer(c.script);
        kvt::comm::Connection connection(protocol_);
        ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer->port()), false), SQLCC_RC_OK) << c.name;
        // The maximum keeps a negative room from reducing the size, so that case still passes a
        // valid pointer to 16 bytes.
        std::string buffer(std::max(c.room, 0) + 16, '\0');
        // Starting from 99 proves that the cases expecting 0 had the count written by the receive.
        uint32_t received = 99;
        EXPECT_EQ(connection.receive(c.mode, buffer.data(), c.room, c.options, &received), c.rc) << c.name;
        // The count is left out for a refused mode; the test promises nothing about it there.
        if (c.rc != SQLCC_RC_BAD_MODE) {
            EXPECT_EQ(received, c.received) << c.name;
        }
        if (c.chainState) {
            EXPECT_EQ(connection.chainState(), c.chainState) << c.name;
        }
        // An orderly close by the partner has no error number, hence "*" in token 1, while token 3
        // is "0" as for a reset.
        if (closes) {
            EXPECT_EQ(connection.token(1), "*");
            EXPECT_EQ(connection.token(3), "0");
            EXPECT_EQ(connection.token(7), "recv");
        }
        if (c.options.nonBlockingProbe) {
            EXPECT_EQ(fcntl(connection.handle()->socket, F_GETFL) & O_NONBLOCK, 0) << "blocking again";
        }
        if (c.options.waitOnly) {
            // Nothing was read: the data is all there for the next receive.
            ASSERT_EQ(connection.receive(SQLCC_MODE_ONE_READ, buffer.data(), c.room, {}, &received), SQLCC_RC_OK);
            // Seeing the whole word here proves that the wait-only call reported readiness without
            // taking any bytes.
            EXPECT_EQ(std::string(buffer.data(), received), "ready");
        }
    }
}

TEST_F(TcpRecv, AProbeThatFindsNothingLeavesTheNextReceiveBlocking) {
    // The empty first chunk does nothing. The data follows about 200 ms later, so a probe made
    // right after the open finds none.
    auto peer = scriptedPeer({{"", 0}, {"late", 200}});
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer->port()), false), SQLCC_RC_OK);
    char buffer[16];
    uint32_t received = 0;
    EXPECT_EQ(connection.receive(SQLCC_MODE_ONE_READ, buffer, sizeof buffer, {.nonBlockingProbe = true}, &received),
              SQLCC_RC_NO_DATA);
    // If the probe had left the socket non-blocking, this call would report no data at once and
    // would not wait for "late".
    ASSERT_EQ(connection.receive(SQLCC_MODE_ONE_READ, buffer, sizeof buffer, {}, &received), SQLCC_RC_OK);
    EXPECT_EQ(std::string(buffer, received), "late");
}

// An adopted (inbound) connection reads through the interruptible read.
struct InboundPair {
    int client = -1;
    int server = -1;
    // One thread can play both sides, because connect completes against the listen queue before
    // accept is called. The address starts with port 0, so the system picks a free port, and
    // getsockname reads it back for the client.
    InboundPair() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = zqtest::loopbackAddress(0);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The accepted socket does not inherit close-on-exec from the listener, so the flag is
        // asked for again.
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
    }
    // Only the client's end is closed here. The server's end belongs to the connection that adopts
    // it, and a second close could hit a descriptor number already in use again.
    ~InboundPair() { ::close(client); }
    // All fields not set here stay zero. Adopting the request hands over the server's descriptor.
    sqlcc_init_struct request() const {
        sqlcc_init_struct r{};
        r.inbound = 1;
        r.agentValue = 1;
        r.socket = server;
        return r;
    }
};

// The read brackets under the latch: a close asked for while a read waits
// takes effect when the read ends; the socket field is then -1.
TEST_F(TcpRecv, ACloseRequestedDuringAReadEndsTheSocket) {
    InboundPair pair;
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.adopt(pair.request()), SQLCC_RC_OK);
    // The rest of the test depends on the interruptible read, so its absence stops the test here.
    ASSERT_EQ(connection.handle()->interruptibleRead, 1u);
    char buffer[64];
    uint32_t received = 0;
    int16_t rc = -100;
    {
        // The client has sent nothing yet, so this read waits until the test lets it end.
        zqtest::BoundedThread reader([&] { rc = connection.receive(SQLCC_MODE_ONE_READ, buffer, sizeof buffer, {}, &received); });
        ASSERT_TRUE(zqtest::waitUntil(
            [&] {
                // The flags are shared with the reader's thread and are looked at under the latch.
                // It has to be released on every poll, or the reader could not finish its read.
                sqloxltcEx(&connection.handle()->latch);
                const bool reading = connection.handle()->flags & SQLCC_HANDLE_READING;
                sqloxultEx(&connection.handle()->latch);
                return reading;
            },
            "the read in progress"));
        // The request has to come before the data. Sent the other way round, the data could end
        // the read first, and the close would no longer fall within it.
        connection.requestClose();
        ASSERT_EQ(::send(pair.client, "data", 4, 0), 4);
        reader.join("the read");
    }
    // The pending close does not spoil the read that was under way: it still succeeds and delivers
    // its 4 bytes.
    EXPECT_EQ(rc, SQLCC_RC_OK);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(connection.handle()->socket, -1);
    EXPECT_EQ(connection.receive(SQLCC_MODE_ONE_READ, buffer, sizeof buffer, {}, &received), SQLCC_RC_NO_SOCKET);
    EXPECT_EQ(connection.send("x", 1), SQLCC_RC_NO_SOCKET);
    EXPECT_EQ(connection.close(), SQLCC_RC_NO_SOCKET);  // the harness closed what the close left
    // A failing F_GETFD shows that the descriptor itself is closed and not just dropped from the
    // handle.
    EXPECT_EQ(fcntl(pair.server, F_GETFD), -1);
}

// The engine wakes a read through the handle's read record: without the
// restart flag the read ends with 72, with it the read goes on.
TEST_F(TcpRecv, AnInterruptedReadEndsWith72UnlessRestarted) {
    InboundPair pair;
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.adopt(pair.request()), SQLCC_RC_OK);
    char buffer[64];
    uint32_t received = 0;
    // The interrupt is posted before the read starts, so no second thread is needed: the read
    // record keeps it for the next read.
    ASSERT_EQ(sqloInterruptRead(&connection.handle()->readRecord), 0);
    EXPECT_EQ(connection.receive(SQLCC_MODE_ONE_READ, buffer, sizeof buffer, {.restart = false}, &received),
              SQLCC_RC_READ_ENDED);
    ASSERT_EQ(sqloInterruptRead(&connection.handle()->readRecord), 0);
    // The data is sent first, so that the restarted read finds it and does not wait.
    ASSERT_EQ(::send(pair.client, "go", 2, 0), 2);
    EXPECT_EQ(connection.receive(SQLCC_MODE_ONE_READ, buffer, sizeof buffer, {.restart = true}, &received),
              SQLCC_RC_OK);
    EXPECT_EQ(std::string(buffer, received), "go");
    // A close request refuses the next read at once.
    connection.requestClose();
    // The client has sent nothing more, so only the close request can end this call.
    EXPECT_EQ(connection.receive(SQLCC_MODE_ONE_READ, buffer, sizeof buffer, {}, &received), SQLCC_RC_READ_ENDED);
}

TEST_F(TcpConnId, TheIdNamesThePeerAndTheLocationComesBackFromIt) {
    LoopbackPeer peer(tcptest::drain);
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    sockaddr_in far{};
    far.sin_family = AF_INET;
    far.sin_addr.s_addr = htonl(0x091A2B3C);  // 9.26.43.60
    far.sin_port = htons(1024);
    wsa::setPeerName(&far);
    std::string id;
    ASSERT_EQ(connection.connectionId(&id), SQLCC_RC_OK);
    // 8 hex digits of address, a dot, 4 of port, a dot and 12 characters of time stamp make 26.
    EXPECT_EQ(id.size(), 26u);
    // The port is printed from its network-order bytes read as a little-endian number: 1024 is
    // 0x0400 and appears as 0004. In the same way 50000, 0xC350, appears as 50C3 below.
    EXPECT_EQ(id.substr(0, 14), "091A2B3C.0004.");
    char stamp[SQLO_TIMEAPPID_SIZE];
    ASSERT_EQ(sqlotimeappid(stamp), 0);
    // Only the date is compared, because the clock may move on between the two calls.
    EXPECT_EQ(id.substr(14, 6), std::string(stamp, 6));  // the date of the time-stamp part
    EXPECT_STREQ(connection.handle()->peerAddress, "9.26.43.60");
    EXPECT_EQ(connection.handle()->peerPort, htons(1024));
    far.sin_port = htons(50000);
    wsa::setPeerName(&far);
    ASSERT_EQ(connection.connectionId(&id), SQLCC_RC_OK);
    EXPECT_EQ(id.substr(0, 14), "091A2B3C.50C3.");
    wsa::setPeerName(nullptr);

    // The local address, once.
    connection.handle()->useLocalAddress = 1;
    ASSERT_EQ(connection.connectionId(&id), SQLCC_RC_OK);
    // Making the id clears the flag, so the choice of the local address holds for one id.
    EXPECT_EQ(connection.handle()->useLocalAddress, 0u);
    EXPECT_EQ(id.substr(0, 9), "7F000001.");

    // The first digit of the address may be written as a letter, where G stands for 0 and P for 9.
    // GA is therefore 0x0A, or 10, the same as 0A.
    for (const char* located : {"0A010203.0004.123456789012", "GA010203.0004.123456789012"}) {
        connection.setLocation(located);
        EXPECT_STREQ(connection.handle()->location, "10.1.2.3") << located;
    }
    // P9 is 0x99, which gives 153.
    connection.setLocation("P9000001.x");
    EXPECT_STREQ(connection.handle()->location, "153.0.0.1");
    // The location is token 6 of the error records.
    wsa::failSend(1, EACCES);
    EXPECT_EQ(connection.send("x", 1), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.token(6), "153.0.0.1");
}

TEST_F(TcpConnId, AFailingTimeStampOrPeerLookup) {
    kvt::comm::Connection connection(protocol_);
    // This sets up the handle without connecting, so the lookup can be made to fail through a
    // socket of -1.
    ASSERT_EQ(connection.initOutbound(), SQLCC_RC_OK);
    connection.handle()->socket = -1;
    std::string id = "untouched";
    EXPECT_EQ(connection.connectionId(&id), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.token(1), "10009");
    EXPECT_EQ(connection.token(7), "getpeername");
    // A failed call must leave the caller's string as it was.
    EXPECT_EQ(id, "untouched");
    sqlcc_comm_cb& cb = connection.controlBlock();
    // Every byte of the record gets a mark, so a write to it would show. The check leaves it
    // alone, while the logging call fills in the record it is given.
    std::memset(const_cast<sqlcc_comm_err*>(&connection.error()), 0x33, sizeof(sqlcc_comm_err));
    EXPECT_EQ(sqlcctcpcheckpeer(&cb), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.error().kind, 0x3333);  // untouched
    EXPECT_EQ(sqlcctcplogpeer(&cb, const_cast<sqlcc_comm_err*>(&connection.error())), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.token(7), "getpeername");
}

TEST_F(TcpConnId, ThePeerIsLoggedAndChecked) {
    LoopbackPeer peer(tcptest::drain);
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    sqlcc_comm_cb& cb = connection.controlBlock();
    EXPECT_EQ(sqlcctcpcheckpeer(&cb), SQLCC_RC_OK);
    EXPECT_EQ(sqlcctcplogpeer(&cb, nullptr), SQLCC_RC_OK);
    // The log shows the port as the handle stores it, in network order. On a little-endian machine
    // port 1024 would be logged as 4.
    const uint16_t stored = htons(static_cast<uint16_t>(peer.port()));
    const auto found = tcptest::entries(diag(), 3220, {"127.0.0.1", std::to_string(stored), "COMPONENT:25 FUNCTION:116 PROBE:50"});
    EXPECT_EQ(found.size(), 1u) << diag();
}

TEST_F(TcpConnId, CloseAndTheReceiveBuffer) {
    LoopbackPeer peer(tcptest::drain);
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    sqlcc_comm_cb& cb = connection.controlBlock();
    void* buffer = nullptr;
    // The allocation stores its block through this cell, so the local pointer has to live as long
    // as the control block may use it.
    cb.allocCell = &buffer;
    const struct {
        uint32_t asked;
        const char* hook;
        int16_t rc;
        // A request above 65535 is cut to that size and still succeeds, as 70000 does; a failed
        // allocation reports 0.
        uint32_t allocated;
    } cases[] = {{70000, nullptr, SQLCC_RC_OK, 65535}, {4096, nullptr, SQLCC_RC_OK, 4096},
                 {4096, "alloc:1", SQLCC_RC_NO_MEMORY, 0}, {4096, "alloc:1:code=0x870F0035", SQLCC_RC_OTHER_FAILURE, 0}};
    for (const auto& c : cases) {
        cb.allocSize = c.asked;
        // Cleared in every round, so a 1 afterwards can only come from this call.
        cb.bufferAllocated = 0;
        if (c.hook) {
            ASSERT_EQ(kvtFaultSet(c.hook), 0);
        }
        EXPECT_EQ(sqlcctcpallocbuf(&cb), c.rc) << c.asked;
        // The fault is taken away right after the call, before anything else can run into it.
        kvtFaultReset();
        EXPECT_EQ(cb.allocated, c.allocated);
        EXPECT_EQ(cb.bufferAllocated, c.rc == SQLCC_RC_OK ? 1 : 0);
        // A failed round has no block to fill or release, and the pointer may still hold the
        // address freed in an earlier round.
        if (c.rc != SQLCC_RC_OK) continue;
        std::memset(buffer, 1, c.allocated);  // the whole size is there (asan checks)
        // The release works on this field and not on the allocation cell, so the block has to be
        // handed over explicitly.
        cb.bufferToFree = buffer;
        EXPECT_EQ(sqlcctcpfreebuf(&cb), SQLCC_RC_OK);
        EXPECT_EQ(cb.bufferToFree, nullptr);
        EXPECT_EQ(cb.allocated, 0u);
    }
    const int socket = connection.handle()->socket;
    const int before = sqlccEntryCount();
    EXPECT_EQ(sqlcctcpclose2(&cb, nullptr), SQLCC_RC_OK);
    EXPECT_EQ(sqlccEntryCount(), before - 1);
    EXPECT_EQ(connection.handle()->socket, socket);  // the field keeps its value
    EXPECT_EQ(fcntl(socket, F_GETFD), -1);
    // A close that fails names the call.
    EXPECT_EQ(connection.close(), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.token(1), "10009");
    EXPECT_EQ(connection.token(7), "close");
    // With -1 in the field there is nothing to close, and the result is "no socket" instead of a
    // failed call.
    connection.handle()->socket = -1;
    EXPECT_EQ(connection.close(), SQLCC_RC_NO_SOCKET);
}

}  // namespace
