// The partitioned load's data sockets on loopback: a listener and a
// connecting side, partial sends, the codes of a closed peer, a wait cut by
// a signal, a refused connection and a port in use, and select's sets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kvtnumbers.h"
#include "sqlopdb.h"

namespace {

// The address is held as plain bytes, so it is copied into a sockaddr_in instead of being read
// through a cast pointer, which alignment and aliasing rules could forbid. The port is stored in
// network order.
uint16_t portOf(const SQLO_NODE_ADDR& address) {
    sockaddr_in in{};
    std::memcpy(&in, address.bytes, sizeof in);
    return ntohs(in.sin_port);
}

// A listener on a loopback port the system chose, and its address.
struct Listener {
    SQLO_SOCKET socket = -1;
    SQLO_NODE_ADDR address{};

    // Binding to port 0 lets the system choose a free port, so the real one is known only after
    // the bind. getsockname reads it and the result replaces the address, which would otherwise
    // still say 0 and be useless to connectTo. The checks are EXPECT because ASSERT needs a
    // function that returns void, which a constructor is not.
    Listener() {
        EXPECT_EQ(sqloPdbCommFncInit(), 0);
        EXPECT_EQ(sqloPdbCreateSocket(&socket), 0);
        EXPECT_EQ(sqloPdbInitNodeAddrHndl("127.0.0.1", 0, &address), 0);
        EXPECT_EQ(sqloPdbBindSocket(socket, &address, 1), 0);
        // The largest backlog is far more than a system queues; the call must accept it all the
        // same.
        EXPECT_EQ(sqloPdbListenSocket(socket, 0x7FFFFFFF), 0);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
        std::memcpy(address.bytes, &bound, sizeof bound);
    }
    // Only the listening socket is closed here. Accepted connections are sockets of their own,
    // which each test closes itself.
    ~Listener() { sqloPdbCloseSocket(socket); }
};

// The connection is complete once the system has queued it at the listener, so a test can connect
// first and accept afterwards in the same thread. The caller owns the socket returned.
SQLO_SOCKET connectTo(const SQLO_NODE_ADDR& address) {
    SQLO_SOCKET s = -1;
    EXPECT_EQ(sqloPdbCreateSocket(&s), 0);
    EXPECT_EQ(sqloPdbConnectSocket(s, &address), 0);
    return s;
}

// The handler does nothing, but it has to exist: an ignored signal would not cut a wait, and the
// default action of SIGUSR2 ends the process.
void onSignal(int) {}

TEST(KvtPdbSocketTest, EightMegabytesCrossInPartialSendsAndReceives) {
    Listener listener;
    std::vector<unsigned char> data(8 << 20);
    // The pattern repeats every 253 bytes, which is no power of two, so a block lost, doubled or
    // shifted by a usual buffer size shows up. Byte 1 is 7, byte 36 is 252 and byte 37 is 259 %
    // 253 = 6.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 % 253);
    // The sender needs a thread of its own: eight megabytes can outgrow the socket buffers, and a
    // single thread would then wait in its send with nobody receiving.
    std::thread sender([&] {
        SQLO_SOCKET s = connectTo(listener.address);
        for (size_t at = 0; at < data.size();) {
            size_t sent = 0;
            ASSERT_EQ(sqloPdbSendBuffer(s, data.data() + at, data.size() - at, &sent), 0);
            at += sent;  // fewer bytes may go out: the rest is sent again
        }
        sqloPdbCloseSocket(s);
    });
    SQLO_SOCKET accepted = -1;
    SQLO_NODE_ADDR local{}, peer{};
    ASSERT_EQ(sqloPdbAcceptSocket(listener.socket, &accepted, &local, &peer), 0);
    EXPECT_EQ(portOf(local), portOf(listener.address));
    EXPECT_NE(portOf(peer), 0);
    std::vector<unsigned char> received(data.size());
    size_t at = 0;
    int rc = 0;
    while (at < received.size()) {
        size_t n = 0;
        rc = sqloPdbRecvBuffer(accepted, received.data() + at, received.size() - at, &n, SQLO_PDB_WAIT_FOREVER);
        // The loop is left with the code kept, not with an ASSERT: returning before the join would
        // destroy a running thread object, which ends the whole process.
        if (rc != 0) break;
        at += n;
    }
    sender.join();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(received == data);
    size_t n = 99;
    // The sender closed its end after the last byte, so the close is met only when all the data
    // has been read. The count goes from 99 to 0, so a caller never sees an old figure.
    EXPECT_EQ(sqloPdbRecvBuffer(accepted, received.data(), 16, &n, 1000), SQLO_CONNECTION_CLOSED);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(sqloPdbCloseSocket(accepted), 0);
}

// One receive into two areas: the first filled before the second gets the
// bytes beyond it; the count covers both; nothing there waits or says so.
TEST(KvtPdbSocketTest, AReceiveAheadFillsTheBufferThenTheAheadArea) {
    Listener listener;
    SQLO_SOCKET s = connectTo(listener.address);
    SQLO_SOCKET accepted = -1;
    ASSERT_EQ(sqloPdbAcceptSocket(listener.socket, &accepted, nullptr, nullptr), 0);
    struct Case {
        const char* sent;
        size_t length, aheadLength;
        const char *first, *ahead;
    };
    // The rows run in order over one connection, and the third depends on the second: of "abcdef"
    // four bytes go to the first area and one ahead, which leaves "f" for the row that sends
    // nothing. Moving or removing a row changes what the next one receives.
    const Case cases[] = {
        {"0123456789", 4, 16, "0123", "456789"},  // the rest goes ahead
        {"abcdef", 4, 1, "abcd", "e"},            // ahead as much as fits ...
        {"", 4, 16, "f", ""},                     // ... the rest stays for the next receive
        {"xy", 0, 8, "", "xy"},                   // an empty buffer: everything ahead
        {"pq", 8, 0, "pq", ""},                   // no ahead area: a plain receive
    };
    for (const Case& c : cases) {
        if (*c.sent) ASSERT_EQ(sqloPdbSendBuffer(s, c.sent, std::strlen(c.sent), nullptr), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // loopback delivers the whole send
        char first[16] = {}, ahead[16] = {};
        size_t n = 0;
        ASSERT_EQ(sqloPdbRecvBufferAhead(accepted, first, c.length, ahead, c.aheadLength, &n, 1000), 0) << c.sent;
        // The one count is split by the length of the first area. For ten bytes and a length of 4,
        // four are in the first area and six ahead; for the single "f", one and none.
        const size_t inFirst = std::min(n, c.length);
        EXPECT_EQ(std::string(first, inFirst), c.first) << c.sent;
        EXPECT_EQ(std::string(ahead, n - inFirst), c.ahead) << c.sent;
    }
    char first[4], ahead[4];
    size_t n = 9;
    EXPECT_EQ(sqloPdbRecvBufferAhead(accepted, first, 4, ahead, 4, &n, 0), SQLO_SOCKET_WOULD_BLOCK);
    EXPECT_EQ(n, 0u);
    // Nothing has arrived at this point, yet the code is not that of an empty socket: a null area
    // with a length is refused before the socket is asked.
    EXPECT_EQ(sqloPdbRecvBufferAhead(accepted, nullptr, 4, ahead, 4, &n, 0), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloPdbRecvBufferAhead(accepted, first, 4, nullptr, 4, &n, 0), SQLO_CALL_FAILED);
    sqloPdbCloseSocket(s);
    EXPECT_EQ(sqloPdbRecvBufferAhead(accepted, first, 4, ahead, 4, &n, 1000), SQLO_CONNECTION_CLOSED);
    EXPECT_EQ(n, 0u);
    sqloPdbCloseSocket(accepted);
}

// The receive buffer grows to the size asked for (within the system's
// limit) and never shrinks.
TEST(KvtPdbSocketTest, RaisingTheReceiveBufferNeverLowersIt) {
    SQLO_SOCKET s = -1;
    ASSERT_EQ(sqloPdbCreateSocket(&s), 0);
    const auto size = [&] {
        int value = 0;
        socklen_t length = sizeof value;
        getsockopt(s, SOL_SOCKET, SO_RCVBUF, &value, &length);
        return value;
    };
    const int before = size();
    // A plain setsockopt with 4096 would shrink the buffer, so the call has to compare with the
    // present size first.
    ASSERT_EQ(sqloPdbRaiseRecvBuffer(s, 4096), 0);
    EXPECT_EQ(size(), before) << "a smaller size is no raise";
    ASSERT_EQ(sqloPdbRaiseRecvBuffer(s, before), 0);
    EXPECT_GT(size(), before) << "the system's figure counts its bookkeeping: asked for that much, it grows";
    const int raised = size();
    ASSERT_EQ(sqloPdbRaiseRecvBuffer(s, 8192), 0);
    EXPECT_EQ(size(), raised);
    sqloPdbCloseSocket(s);
    // A bad socket must be reported, not passed over as a buffer that needs no raise.
    EXPECT_NE(sqloPdbRaiseRecvBuffer(-1, 1 << 20), 0);
}

TEST(KvtPdbSocketTest, SendingToAClosedPeerIsACodeNotTheEndOfTheProcess) {
    Listener listener;
    SQLO_SOCKET s = connectTo(listener.address);
    SQLO_SOCKET accepted = -1;
    ASSERT_EQ(sqloPdbAcceptSocket(listener.socket, &accepted, nullptr, nullptr), 0);
    ASSERT_EQ(sqloPdbCloseSocket(accepted), 0);
    std::vector<char> chunk(65536, 'x');
    int rc = 0;
    // The first sends after the close may still succeed, because the system takes the bytes before
    // the peer's reset arrives. The loop therefore goes on until a code appears, for at most 1000
    // chunks. Without protection from SIGPIPE the test would end here instead of getting a code.
    for (int i = 0; i < 1000 && rc == 0; ++i) rc = sqloPdbSendBuffer(s, chunk.data(), chunk.size(), nullptr);
    EXPECT_EQ(rc, SQLO_CONNECTION_CLOSED);
    sqloPdbCloseSocket(s);
}

TEST(KvtPdbSocketTest, SelectKeepsTheReadySocketsOnlyAndReceiveWithoutWaitSaysWouldBlock) {
    Listener listener;
    SQLO_SOCKET_SET set{};
    set.count = 1;
    set.sockets[0] = listener.socket;
    int32_t ready = -1;
    // The first argument is the highest socket plus one, as select wants it. Later calls pass 0
    // and still find their sockets, so the result does not depend on it.
    ASSERT_EQ(sqloPdbSelectSocket(listener.socket + 1, &set, nullptr, nullptr, 50, &ready), 0);
    EXPECT_EQ(ready, 0);  // the time ran out
    EXPECT_EQ(set.count, 0u);
    SQLO_SOCKET s = connectTo(listener.address);
    SQLO_SOCKET accepted = -1;
    // The last call emptied the set, since it keeps ready sockets only. The set has to be filled
    // again before every call.
    set.count = 1;
    set.sockets[0] = listener.socket;
    ASSERT_EQ(sqloPdbSelectSocket(0, &set, nullptr, nullptr, 5000, &ready), 0);
    EXPECT_EQ(ready, 1);
    ASSERT_EQ(set.count, 1u);
    ASSERT_EQ(sqloPdbAcceptSocket(listener.socket, &accepted, nullptr, nullptr), 0);
    char byte = 0;
    size_t n = 9;
    EXPECT_EQ(sqloPdbRecvBuffer(accepted, &byte, 1, &n, 0), SQLO_SOCKET_WOULD_BLOCK);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(sqloPdbSendBuffer(s, "!", 1, nullptr), 0);
    // The listener has no connection left to accept, so only the accepted socket is ready. It
    // stood at index 1 and must move to index 0: the ready ones are packed at the front.
    SQLO_SOCKET_SET both{};
    both.count = 2;
    both.sockets[0] = listener.socket;
    both.sockets[1] = accepted;
    ASSERT_EQ(sqloPdbSelectSocket(0, &both, nullptr, nullptr, 5000, &ready), 0);
    ASSERT_EQ(both.count, 1u);
    EXPECT_EQ(both.sockets[0], accepted);
    EXPECT_EQ(sqloPdbRecvBuffer(accepted, &byte, 1, &n, 0), 0);
    EXPECT_EQ(byte, '!');
    sqloPdbCloseSocket(s);
    sqloPdbCloseSocket(accepted);
}

TEST(KvtPdbSocketTest, ASignalCutsTheWaitWithTheInterruptedCode) {
    struct sigaction action {}, previous {};
    action.sa_handler = onSignal;  // no SA_RESTART
    sigaction(SIGUSR2, &action, &previous);
    Listener listener;
    std::atomic<int> rc{-1};
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        SQLO_SOCKET_SET set{};
        set.count = 1;
        set.sockets[0] = listener.socket;
        // The flag is raised just before the call, so a first signal can still come too early and
        // cut nothing.
        waiting = true;
        rc = sqloPdbSelectSocket(0, &set, nullptr, nullptr, SQLO_PDB_WAIT_FOREVER, nullptr);
    });
    while (!waiting) std::this_thread::yield();
    // The signal is therefore repeated every 10 ms until a code replaces the starting -1, up to
    // 500 times. The thread has not been joined yet, so its handle stays valid even when it has
    // just ended.
    for (int i = 0; i < 500 && rc == -1; ++i) {
        pthread_kill(waiter.native_handle(), SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    waiter.join();
    // The old action returns only after the join. Earlier, a signal still on its way could meet
    // the default action and end the process.
    sigaction(SIGUSR2, &previous, nullptr);
    EXPECT_EQ(rc, SQLO_SOCKET_INTERRUPTED);
}

TEST(KvtPdbSocketTest, RefusedConnectionsPortsInUseAndUnknownHostsHaveTheirCodes) {
    SQLO_NODE_ADDR address{};
    SQLO_SOCKET bound = -1, second = -1, client = -1;
    {
        Listener listener;
        // The address outlives the listener, which is closed at the end of the block. That gives a
        // port that was free a moment ago and has no one listening.
        address = listener.address;
    }
    ASSERT_EQ(sqloPdbCreateSocket(&client), 0);
    EXPECT_EQ(sqloPdbConnectSocket(client, &address), SQLO_CONNECTION_REFUSED);  // nothing listens there now
    sqloPdbCloseSocket(client);
    ASSERT_EQ(sqloPdbCreateSocket(&bound), 0);
    ASSERT_EQ(sqloPdbBindSocket(bound, &address, 0), 0);
    ASSERT_EQ(sqloPdbListenSocket(bound, 5), 0);
    ASSERT_EQ(sqloPdbCreateSocket(&second), 0);
    // The first socket is bound and listening on this very port, so the second bind has to fail.
    EXPECT_EQ(sqloPdbBindSocket(second, &address, 1), SQLO_ADDRESS_IN_USE);
    sqloPdbCloseSocket(bound);
    sqloPdbCloseSocket(second);
    EXPECT_EQ(sqloPdbInitNodeAddrHndl("", 1, &address), SQLO_HOST_NOT_FOUND);
    // 70000 is above 65535, the largest port. Cut to 16 bits it would become 4464, a valid but
    // wrong port, so it must be refused.
    EXPECT_EQ(sqloPdbInitNodeAddrHndl("127.0.0.1", 70000, &address), SQLO_CALL_FAILED);
    // Even with an endless wait, a bad socket has to answer at once.
    EXPECT_EQ(sqloPdbRecvBuffer(-1, &address, 1, nullptr, SQLO_PDB_WAIT_FOREVER), SQLO_BAD_HANDLE);
}

TEST(KvtPdbSocketTest, TheFullHostNameBeginsWithTheShortOne) {
    char full[SQLO_PDB_HOSTNAME_SIZE];
    ASSERT_EQ(sqloPdbTcpIpGetFullHostName(full, 5), 0);
    // The area is zeroed and one byte is held back, so the name is ended by a zero even if
    // gethostname cuts it.
    char own[256] = {};
    gethostname(own, sizeof own - 1);
    // Everything from the first dot on is dropped: "host1.lan" becomes "host1". Without a dot,
    // find returns npos and the whole name is kept.
    std::string shortName = std::string(own).substr(0, std::string(own).find('.'));
    EXPECT_EQ(std::string(full).substr(0, std::string(full).find('.')), shortName);
}

}  // namespace

namespace {

TEST(KvtPdbSocketTest, BothEndsOfAConnectionNameTheirAddressesAndTheirText) {
    Listener listener;
    const SQLO_SOCKET client = connectTo(listener.address);
    SQLO_SOCKET served = -1;
    ASSERT_EQ(sqloPdbAcceptSocket(listener.socket, &served, nullptr, nullptr), 0);
    SQLO_NODE_ADDR own{}, peer{}, servedOwn{}, servedPeer{};
    ASSERT_EQ(PdbTcpIpGetSockName(client, &own), 0);
    ASSERT_EQ(PdbTcpIpGetPeerName(client, &peer), 0);
    ASSERT_EQ(PdbTcpIpGetSockName(served, &servedOwn), 0);
    ASSERT_EQ(PdbTcpIpGetPeerName(served, &servedPeer), 0);
    EXPECT_EQ(portOf(peer), portOf(listener.address));
    EXPECT_EQ(portOf(servedOwn), portOf(listener.address));
    // The client never bound a port, so the system chose one when it connected. The served side
    // must see that same port as its peer's, which ties the two ends together.
    EXPECT_EQ(portOf(servedPeer), portOf(own));
    char text[16] = {};
    ASSERT_EQ(PdbTcpIpInetNtoa(&peer, text, sizeof text), 0);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_NE(PdbTcpIpInetNtoa(&peer, text, 8), 0) << "a text area too small is refused";
    sqloPdbCloseSocket(served);
    sqloPdbCloseSocket(client);
    EXPECT_NE(PdbTcpIpGetPeerName(-1, &peer), 0);
}

}  // namespace
