// The outbound connection: names and ports, the resolver's retries, each
// address on a socket of its own, the socket options and buffer sizes; the
// SOCKS version 4 client against the kvtsocks4 process; the side requests.
#include <netinet/tcp.h>
#include <pwd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "targetpaths.h"
#include "TcpTestSupport.h"
#include "pipedchild.h"

namespace {

using tcptest::DriverTest;
using tcptest::LoopbackPeer;

// A resolver of the test that answers fixed addresses and counts its calls.
struct FixedResolver {
    // Handed out in this order, in network byte order as loopback() builds them.
    std::vector<uint32_t> addresses;
    int answer = 0;  // an EAI_* code
    // Shared and not a plain counter, because install() copies the whole struct into the resolver;
    // the test's object and that copy must count in the same place.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    void install() const {
        // The lambda holds its own copy, so the installed resolver does not depend on the life of
        // the test's object. Changes made to that object after install() have no effect, apart
        // from the shared counter.
        auto self = *this;
        wsa::setResolver([self](const std::string&, std::vector<uint32_t>& out) {
            ++*self.calls;
            out = self.addresses;
            return self.answer;
        });
    }
};

// Gives 127.0.0.`last` in network byte order: 3 becomes 0x7F000003, which is 127.0.0.3. The whole
// 127 range is loopback, so the tests get several distinct addresses without any network set-up.
uint32_t loopback(uint8_t last) { return htonl(0x7F000000u | last); }

class TcpConnect : public DriverTest {
protected:
    // Makes the driver look up service names in a file of the test. A second call replaces the
    // text, which lets one test move a service to another port between two connections.
    void useServices(const std::string& text) {
        services_ = scratch_.write("services", text);
        setenv("ZQS_SERVICES", services_.c_str(), 1);
    }
    // The environment belongs to the process, so the variable must go before another test looks up
    // a service.
    void TearDown() override {
        unsetenv("ZQS_SERVICES");
        DriverTest::TearDown();
    }
    // Returns a copy; a test that wants to change the address has to copy the block back, as the
    // port 65535 test does.
    sqlcc_inet_address serverBlock(kvt::comm::Connection& c) {
        sqlcc_inet_address a{};
        std::memcpy(&a, c.controlBlock().serverAddress, sizeof a);
        return a;
    }
    std::string services_;
};

// Runs once with an empty host and once with an empty service, each with the other one filled in.
TEST_F(TcpConnect, AnEmptyHostOrServiceGives53AndLeavesTheRecord) {
    for (const auto& [host, service] : {std::pair{"", "50000"}, std::pair{"127.0.0.1", ""}}) {
        kvt::comm::Connection connection(protocol_);
        // Fills the error record with a pattern beforehand. The 16-bit `kind` still reads 0x5A5A
        // afterwards, so the refusal wrote nothing there.
        std::memset(const_cast<sqlcc_comm_err*>(&connection.error()), 0x5A, sizeof(sqlcc_comm_err));
        EXPECT_EQ(connection.open(host, service, false), SQLCC_RC_EMPTY_NAME);
        EXPECT_EQ(connection.error().kind, 0x5A5A);
    }
}

TEST_F(TcpConnect, ADottedHostAndANumericServiceConnect) {
    LoopbackPeer peer(tcptest::drain);
    // Installed just to count: its answer would hold no address, and the count of 0 below shows
    // that it was never asked.
    FixedResolver resolver;
    resolver.install();
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    EXPECT_EQ(*resolver.calls, 0);  // no resolver call for a dotted host
    sqlcc_tcp_conn_handle* handle = connection.handle();
    EXPECT_GT(handle->socket, 0);
    EXPECT_EQ(handle->serverPort, peer.port());  // a number keeps host byte order
    EXPECT_STREQ(handle->serverAddress, "127.0.0.1");
    const sqlcc_inet_address block = serverBlock(connection);
    EXPECT_EQ(block.family, AF_INET);
    EXPECT_EQ(block.address, loopback(1));
    EXPECT_EQ(ntohs(block.port), peer.port());
    // The socket must be registered under its handle, which is how the driver's entry table finds
    // the one from the other.
    EXPECT_EQ(sqlccEntryHandle(handle->socket, SQLCC_ENTRY_SOCKET), handle);
    int on = 0, size = sizeof on;
    // Reads the options back from the system, so the test sees what the socket really has and not
    // what the driver asked for.
    wsa::getsockopt(handle->socket, SOL_SOCKET, SO_KEEPALIVE, &on, &size);
    EXPECT_EQ(on, 1);
    wsa::getsockopt(handle->socket, IPPROTO_TCP, TCP_NODELAY, &on, &size);
    EXPECT_EQ(on, 1);
    const std::string log = diag();
    // The buffer sizes leave one record per direction, each accepted at the first try.
    EXPECT_EQ(tcptest::entries(log, 3421, {"KVTSOSNDBUF", "accepted"}).size(), 1u) << log;
    EXPECT_EQ(tcptest::entries(log, 3421, {"KVTSORCVBUF", "accepted"}).size(), 1u) << log;
}

TEST_F(TcpConnect, ANamedServiceKeepsItsPortAsStored) {
    LoopbackPeer peer(tcptest::drain);
    useServices("kvtdb " + std::to_string(peer.port()) + "/tcp\n");
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", "kvtdb", false), SQLCC_RC_OK);
    // The port of a named service stays in network byte order, unlike the numeric service in the
    // test above. On a little-endian machine port 50000 (0xC350) would read as 20675 (0x50C3) in
    // the handle.
    EXPECT_EQ(connection.handle()->serverPort, htons(static_cast<uint16_t>(peer.port())));
}

TEST_F(TcpConnect, UnknownServicesAndNumbersAbove65535Give98) {
    useServices("udponly 4464/udp\n");
    // Covers a zero, a name that is not in the file, a number above the port range, a service that
    // exists for udp alone, and a negative number. All five must give the same code, with the
    // service text as the one token.
    for (const char* service : {"0", "nosuchservice", "70000", "udponly", "-5"}) {
        kvt::comm::Connection connection(protocol_);
        EXPECT_EQ(connection.open("127.0.0.1", service, false), SQLCC_RC_SERVICE_NOT_FOUND) << service;
        EXPECT_EQ(connection.token(1), service);
        EXPECT_EQ(connection.error().count, 1);
    }
    // The failures must not leave a registered socket behind.
    EXPECT_EQ(entriesAdded(), 0);
}

TEST_F(TcpConnect, AnUnknownHostGives97AndOtherResolverErrors54) {
    // An unknown name has a return code of its own and the host as its first token, while its log
    // record carries the socket error 11001.
    FixedResolver notFound{{}, EAI_NONAME};
    notFound.install();
    kvt::comm::Connection connection(protocol_);
    EXPECT_EQ(connection.open("no.such.host", "50000", false), SQLCC_RC_HOST_NOT_FOUND);
    EXPECT_EQ(connection.token(1), "no.such.host");
    EXPECT_EQ(tcptest::entries(diag(), 3207, {"gethostbyname", "11001"}).size(), 1u) << diag();

    // A permanent resolver failure takes the general path: the error moves to the second token and
    // the first is an asterisk.
    FixedResolver failing{{}, EAI_FAIL};
    failing.install();
    kvt::comm::Connection second(protocol_);
    EXPECT_EQ(second.open("broken.host", "50000", false), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(second.token(1), "*");
    EXPECT_EQ(second.token(2), "11003");
    EXPECT_EQ(second.token(7), "gethostbyname");
    // One call, because resolveHost repeats just for the try-again error.
    EXPECT_EQ(*failing.calls, 1);
}

// A resolver that asks to try again is asked three times, with a wait of
// 2000 ms of engine time after each answer (the manual clock counts them).
TEST_F(TcpConnect, TryAgainIsAskedThreeTimesTwoSecondsApart) {
    FixedResolver again{{}, EAI_AGAIN};
    again.install();
    // The manual clock has to be in place before the connect starts; the waits then end when the
    // test moves the time, and the test does not take six real seconds.
    kvtClockUseManual(0);
    kvt::comm::Connection connection(protocol_);
    // A value that no driver call here is expected to return, so a connect that never finished
    // would show.
    int16_t rc = -100;
    int waits = 0;
    {
        // The connect blocks in its waits, so it needs a thread of its own while this one moves
        // the clock.
        zqtest::BoundedThread caller([&] { rc = connection.open("busy.host", "50000", false); });
        // Each answer is followed by one wait, which the clock ends.
        for (int call = 1; call <= 3; ++call) {
            // Both conditions are needed. The call count alone could be seen before the thread has
            // gone to sleep, and time moved on then would not end a wait that starts later.
            ASSERT_TRUE(zqtest::waitUntil([&] { return *again.calls == call && kvtClockSleepers() == 1; },
                                          "the wait after answer " + std::to_string(call)));
            ++waits;
            // The clock counts in microseconds: 2000 * 1000 is the 2000 ms that resolveHost rests.
            kvtClockAdvance(2000 * 1000);
        }
        caller.join("the connect");
    }
    // Three and not two: resolveHost also rests after the last answer, before its loop ends.
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(*again.calls, 3);
    // Read after the join, so the thread that wrote it has finished.
    EXPECT_EQ(rc, SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.token(2), "11002");
}

// Each address gets a socket of its own; the server address block keeps the
// first address, the handle's text the one that connected.
TEST_F(TcpConnect, ThreeAddressesOfWhichTwoRefuseConnectToTheThird) {
    LoopbackPeer peer(tcptest::drain);
    FixedResolver three{{loopback(2), loopback(3), loopback(1)}, 0};
    three.install();
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("three.addresses", std::to_string(peer.port()), false), SQLCC_RC_OK);
    EXPECT_STREQ(connection.handle()->serverAddress, "127.0.0.1");
    EXPECT_EQ(serverBlock(connection).address, loopback(2));
    // One entry remains for three sockets: those of the refused addresses were taken out of the
    // table again.
    EXPECT_EQ(entriesAdded(), 1);
    EXPECT_TRUE(zqtest::waitUntil([&] { return peer.accepted() == 1; }, "the accept"));
}

TEST_F(TcpConnect, NoAddressConnectingGives54AndLeavesNoSocket) {
    // A port on which nothing listens, so both addresses refuse.
    const unsigned port = zqtest::freePort();
    FixedResolver two{{loopback(2), loopback(1)}, 0};
    two.install();
    kvt::comm::Connection connection(protocol_);
    EXPECT_EQ(connection.open("two.addresses", std::to_string(port), false), SQLCC_RC_COMM_ERROR);
    // 10061 is the Winsock number for a refused connection; the driver reports such numbers on
    // this platform too.
    EXPECT_EQ(connection.token(1), "10061");
    EXPECT_EQ(connection.token(2), "*");
    EXPECT_EQ(connection.token(5), "SOCKETS");
    EXPECT_EQ(connection.token(7), "connect");
    EXPECT_EQ(connection.handle()->socket, 0);
    EXPECT_EQ(entriesAdded(), 0);
    // The failure is logged once for the whole connect and not once for each address.
    EXPECT_EQ(tcptest::entries(diag(), 3202, {"connect", "10061"}).size(), 1u) << diag();
}

TEST_F(TcpConnect, RefusedOptionsFailTheConnectionAndLeaveNoSocket) {
    LoopbackPeer peer(tcptest::drain);
    const struct {
        int level, option;
        const char* call;
    } cases[] = {{SOL_SOCKET, SO_KEEPALIVE, "setsockopt(SO_KEEPALIVE)"},
                 {IPPROTO_TCP, TCP_NODELAY, "setsockopt(TCP_NODELAY)"}};
    for (const auto& c : cases) {
        // Makes the next setting of this one option fail with ENOPROTOOPT, which the driver
        // reports as 10042. The other option is left alone, so each turn tests one failure.
        wsa::failSetsockopt(c.level, c.option, 1, ENOPROTOOPT);
        kvt::comm::Connection connection(protocol_);
        EXPECT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_COMM_ERROR);
        // Compares the raw token up to the length of the expected call name, so padding behind the
        // name does not matter. The array counts from 0: index 6 is token(7).
        EXPECT_EQ(std::string(connection.error().tokens[6], SQLCC_TOKEN_SIZE).substr(0, strlen(c.call)), c.call);
        EXPECT_EQ(connection.token(1), "10042");
        // An option that cannot be set comes after the socket exists, so the driver has to undo
        // its registration.
        EXPECT_EQ(entriesAdded(), 0) << c.call;
    }
    EXPECT_EQ(tcptest::entries(diag(), 3202, {"setsockopt", "10042"}).size(), 1u) << diag();
}

// A refused buffer size never fails the connection; a size other than
// 65536 is tried again as 65536.
TEST_F(TcpConnect, RefusedBufferSizesAreLoggedAndRetriedAt65536) {
    // An unconnected socket is enough, since setBufferSize is called directly.
    const int s = wsa::socket(AF_INET, SOCK_STREAM, 0);
    // First case: 8192 is refused once and the retry at 65536 is taken, which gives a 3202 and a
    // 3421.
    wsa::failSetsockopt(SOL_SOCKET, SO_SNDBUF, 1, ENOBUFS);
    tcpproto::setBufferSize(s, 8192, true);
    // Second case: two refusals, so the retry fails as well; this gives two 3202 records and the
    // final 3423.
    wsa::failSetsockopt(SOL_SOCKET, SO_RCVBUF, 1, ENOBUFS, 2);
    tcpproto::setBufferSize(s, 8192, false);
    // Third case: 65536 itself is refused. There is no other size to fall back to, so a single
    // 3202 is all it leaves.
    wsa::failSetsockopt(SOL_SOCKET, SO_SNDBUF, 1, ENOBUFS);
    tcpproto::setBufferSize(s, 65536, true);
    wsa::closesocket(s);
    const std::string log = diag();
    // Two records: the refused 8192 of the first case and the refused 65536 of the third share
    // this probe.
    EXPECT_EQ(tcptest::entries(log, 3202, {"setsockopt(SO_SNDBUF)", "10055", "PROBE:90"}).size(), 2u) << log;
    EXPECT_EQ(tcptest::entries(log, 3421, {"KVTSOSNDBUF", "65536", "PROBE:93"}).size(), 1u) << log;
    EXPECT_EQ(tcptest::entries(log, 3202, {"setsockopt(SO_RCVBUF)", "PROBE:96"}).size(), 1u) << log;
    EXPECT_EQ(tcptest::entries(log, 3202, {"setsockopt(SO_RCVBUF)", "PROBE:97"}).size(), 1u) << log;
    EXPECT_EQ(tcptest::entries(log, 3423, {"KVTSORCVBUF", "65536", "not accepted", "PROBE:98"}).size(), 1u) << log;
    // The one acceptance belongs to the first case; a retry in the third would have added a
    // second.
    EXPECT_EQ(tcptest::entries(log, 3421).size(), 1u) << log;  // the 65536 refused once: no retry
}

// An interrupted connect is not called again: its outcome comes from the
// socket once it is writable.
TEST_F(TcpConnect, AnInterruptedConnectCompletes) {
    LoopbackPeer peer(tcptest::drain);
    // Interrupts one connect call. connectSocket then polls until the socket is writable and takes
    // the outcome from SO_ERROR.
    wsa::interruptConnect(1);
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    // A send shows that the connection is really established and not just reported so.
    EXPECT_EQ(connection.send("x", 1), SQLCC_RC_OK);
    wsa::interruptConnect(1);
    kvt::comm::Connection refused(protocol_);
    // The same interrupt, but with nobody listening: the refusal arrives through SO_ERROR and must
    // give the same 10061 as a direct one.
    EXPECT_EQ(refused.open("127.0.0.1", std::to_string(zqtest::freePort()), false), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(refused.token(1), "10061");
}

// The SOCKS server, a process of ours in a mode of the test's choice.
class SocksPeer {
public:
    // Mode "bytes" answers `reply` (hexadecimal) in place of a reply.
    SocksPeer(const zqtest::ScratchFolder& folder, const std::string& mode, const std::string& reply = "")
        : log_(folder.file("socks-" + mode + reply + ".log")),
          child_(arguments(mode, reply, log_), {}) {
        // The child is started with port 0 and picks a free one, which it prints as its first
        // line; reading that line also waits until the child has got that far. Text that is no
        // number gives 0, which some tests check for.
        port_ = static_cast<unsigned>(std::atoi(child_.line().c_str()));
    }
    unsigned port() const { return port_; }
    // Reads the file afresh at each call, so it shows what the child has written up to that
    // moment.
    std::string log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static std::vector<std::string> arguments(const std::string& mode, const std::string& reply,
                                              const std::string& log) {
        // The reply option is passed just when there is a reply; the other modes run without it.
        std::vector<std::string> args = {KVTSOCKS4, "--port", "0", "--mode", mode, "--log", log};
        if (!reply.empty()) args.insert(args.end(), {"--reply", reply});
        return args;
    }
    // Must stay declared before child_: members are initialised in this order, and child_ takes
    // its arguments from log_.
    std::string log_;
    zqtest::PipedChild child_;
    unsigned port_ = 0;
};

class Socks4 : public TcpConnect {
protected:
    // The variables of a SOCKS connection, the server named by address.
    void useSocks(const SocksPeer& socks) {
        // The driver takes the two SOCKS names from these variables, and the server's port from
        // the service called "socks". All three have to be set before the connection is opened.
        sqloputenv2(SQLO_ENV_SOCKS_NS, "ns.local");
        sqloputenv2(SQLO_ENV_SOCKS_SERVER, "127.0.0.1");
        useServices("socks " + std::to_string(socks.port()) + "/tcp\n");
    }
    // The name the driver should send as the SOCKS user, looked up by effective user id; empty
    // when the system does not know the id.
    static std::string myUser() {
        const passwd* me = getpwuid(geteuid());
        return me ? me->pw_name : "";
    }
};

// The Done-when road: a split reply, then a DSS chain of three (the second
// continued in a further segment) echoed byte for byte, through the loaded
// driver library.
TEST_F(Socks4, ASplitReplyLeavesTheStreamWholeForADssChain) {
    LoopbackPeer echo(tcptest::echo);
    SocksPeer socks(scratch_, "split");
    ASSERT_GT(socks.port(), 0u);
    useSocks(socks);
    // Loads the driver from its directory as a client does, in place of the fixture's protocol, so
    // the library's exported entry points are tested too.
    kvt::comm::Protocol loaded(TCPPROTO_DIR);
    ASSERT_EQ(loaded.loadResult(), 0);
    kvt::comm::Connection connection(loaded);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(echo.port()), true), SQLCC_RC_OK)
        << connection.token(1) << " " << connection.token(7);
    EXPECT_EQ(connection.handle()->socks, 1);
    // The second DSS is marked as continued and its rest follows in the segment of 500; the third
    // ends the chain.
    const std::string chain = tcptest::dss(0x41, 100) + tcptest::dss(0x41, 300, true) + tcptest::segment(500) +
                              tcptest::dss(0x02, 50);
    ASSERT_EQ(connection.send(chain.data(), static_cast<int32_t>(chain.size())), SQLCC_RC_OK);
    EXPECT_EQ(connection.controlBlock().bytesSent, chain.size());
    // Much larger than the chain, so the receive has to stop because the tracker finds the end and
    // not because the buffer is full.
    std::string back(4096, '\0');
    uint32_t received = 0;
    ASSERT_EQ(connection.receive(SQLCC_MODE_DSS_CHAIN, back.data(), static_cast<int32_t>(back.size()), {}, &received),
              SQLCC_RC_OK);
    ASSERT_EQ(received, chain.size());
    // Had the driver left any part of the split SOCKS reply unread, those bytes would stand at the
    // front here and shift everything.
    EXPECT_EQ(back.substr(0, received), chain);
    EXPECT_EQ(connection.chainState(), static_cast<uint32_t>(SQLCC_CHAIN_COMPLETE));
    // The server's log shows the request as it arrived: user, the target's address and port,
    // version 4 and command 1 (connect).
    EXPECT_NE(socks.log().find("user=" + myUser() + " address=127.0.0.1 port=" + std::to_string(echo.port()) +
                               " version=4 command=1"),
              std::string::npos)
        << socks.log();
}

TEST_F(Socks4, ARefusalGives54ThroughSocksAndLeavesNoSocket) {
    // Three refusal codes and one reply that breaks off. For the caller all four look the same;
    // the log tells them apart.
    for (const char* mode : {"refuse91", "refuse92", "refuse93", "short"}) {
        SocksPeer socks(scratch_, mode);
        useSocks(socks);
        kvt::comm::Connection connection(protocol_);
        EXPECT_EQ(connection.open("127.0.0.1", "50000", true), SQLCC_RC_COMM_ERROR) << mode;
        EXPECT_EQ(connection.token(1), "10061");
        EXPECT_EQ(connection.token(5), "SOCKS");
        EXPECT_EQ(connection.token(7), "Rconnect");
        EXPECT_EQ(entriesAdded(), 0) << mode;
    }
    const std::string log = diag();
    // Three for the refusal codes. The reply cut short has no code to report and leaves a failed
    // recv instead, while the failed Rconnect is logged for all four.
    EXPECT_EQ(tcptest::entries(log, 3214, {"Rconnect", "-2", "KVT Target Server"}).size(), 3u) << log;
    EXPECT_EQ(tcptest::entries(log, 3202, {"recv", "PROBE:130"}).size(), 1u) << log;
    EXPECT_EQ(tcptest::entries(log, 3202, {"Rconnect", "10061", "PROBE:110"}).size(), 4u) << log;
}

// A grant is reply code 90 under version byte 0 or 4, and nothing else:
// every other answer of the server (an unknown code or version, another
// protocol's text, a reply cut short) is a refusal, 54 through SOCKS, and
// none of its bytes reaches the caller as the database's.
using Socks4GrantOnly = Socks4;

// Two digits per byte, high half first: 'T' (0x54) becomes "54". The loop variable is unsigned,
// because a negative char would give a negative index into the digits.
std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) hex += std::string{digits[c >> 4], digits[c & 15]};
    return hex;
}

TEST_F(Socks4GrantOnly, OnlyReplyCode90Opens) {
    struct Case {
        const char* name;
        const char* mode;
        std::string reply;  // mode "bytes": what the server answers
        bool opens;
    };
    // A reply starts with the version byte and then the code, so "005A..." is version 0 with code
    // 90 (0x5A). In the HTTP text these places hold 'H' (72) and 'T' (84), the numbers expected in
    // the log below.
    const Case cases[] = {
        {"code 0", "bytes", "0000000000000000", false},
        {"HTTP/1.0 400 (code 84, 'T')", "bytes", hexOf("HTTP/1.0 400 Bad Request\r\n\r\n"), false},
        {"code 90", "bytes", "005A000000000000", true},
        {"code 90, version 4", "bytes", "045A000000000000", true},
        {"code 91", "bytes", "005B000000000000", false},
        {"code 255", "bytes", "00FF000000000000", false},
        {"code 90, version 1", "bytes", "015A000000000000", false},
        {"4 bytes, then close", "short", "", false},
    };
    LoopbackPeer echo(tcptest::echo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own for each case, with mode and reply in the log's name so that the
        // logs stay apart.
        SocksPeer socks(scratch_, c.mode, c.reply);
        ASSERT_GT(socks.port(), 0u);
        useSocks(socks);
        kvt::comm::Connection connection(protocol_);
        // The target is a working echo server in every case, so a failed open can come just from
        // the SOCKS answer.
        const int16_t rc = connection.open("127.0.0.1", std::to_string(echo.port()), true);
        if (!c.opens) {
            EXPECT_EQ(rc, SQLCC_RC_COMM_ERROR);
            EXPECT_EQ(connection.token(1), "10061");
            EXPECT_EQ(connection.token(5), "SOCKS");
            EXPECT_EQ(connection.token(7), "Rconnect");
            EXPECT_EQ(entriesAdded(), 0);
            continue;
        }
        ASSERT_EQ(rc, SQLCC_RC_OK);
        // A message of 6 bytes with its own length in front (0x00 0x06), which SQLCC_MODE_MESSAGE
        // needs to know where to stop.
        ASSERT_EQ(connection.send("\x00\x06\xD0\x01zz", 6), SQLCC_RC_OK);
        char back[16];
        uint32_t received = 0;
        ASSERT_EQ(connection.receive(SQLCC_MODE_MESSAGE, back, sizeof back, {}, &received), SQLCC_RC_OK);
        // An exact echo shows that the reply was consumed whole; a leftover byte would have been
        // read as part of the length.
        EXPECT_EQ(std::string(back, received), std::string("\x00\x06\xD0\x01zz", 6));
    }
    const std::string log = diag();
    // Each refused reply is named by its version and code.
    for (const char* named : {"version 0 code 0:", "version 72 code 84:", "version 0 code 91:", "version 0 code 255:",
                              "version 1 code 90:"})
        EXPECT_NE(log.find(std::string("SOCKS reply ") + named + " not a grant"), std::string::npos) << named;
    // Eight cases: five refused by version or code, one cut short and two granted. The cut one
    // appears as the failed recv, and the two look-ups below are logged for all eight.
    EXPECT_EQ(tcptest::entries(log, 3214, {"Rconnect", "-2", "KVT Target Server"}).size(), 5u) << log;
    EXPECT_EQ(tcptest::entries(log, 3202, {"recv", "PROBE:130"}).size(), 1u) << log;
    EXPECT_EQ(tcptest::entries(log, 3215, {"gethostbyname", "127.0.0.1", std::to_string(loopback(1))}).size(), 8u)
        << log;
    EXPECT_EQ(tcptest::entries(log, 3216, {"getservbyname"}).size(), 8u) << log;
    EXPECT_NE(log.find("SOCKS source userid = " + myUser()), std::string::npos) << log;
}

TEST_F(Socks4, MissingOrBlankVariablesGive147WithoutALookup) {
    FixedResolver resolver{{loopback(1)}, 0};
    resolver.install();
    // Blank, empty and unset count alike. Each case spoils one variable, and the token has to name
    // that one.
    const struct {
        const char* nameServer;
        const char* server;
        const char* token;
    } cases[] = {{"   ", "127.0.0.1", "SOCKS_NS"}, {nullptr, "127.0.0.1", "SOCKS_NS"},
                 {"ns", "", "SOCKS_SERVER"},      {"ns", nullptr, "SOCKS_SERVER"}};
    for (const auto& c : cases) {
        sqloputenv2(SQLO_ENV_SOCKS_NS, c.nameServer);
        sqloputenv2(SQLO_ENV_SOCKS_SERVER, c.server);
        kvt::comm::Connection connection(protocol_);
        EXPECT_EQ(connection.open("db.host", "50000", true), SQLCC_RC_SOCKS_NOT_SET);
        EXPECT_EQ(connection.token(1), c.token);
    }
    // The host is not looked up before the variables are checked; the installed resolver would
    // have counted it.
    EXPECT_EQ(*resolver.calls, 0);
}

// Without the system's user id the SOCKS user variable stands in, and
// without it "NTUSER": a process whose user the name service does not know.
TEST_F(Socks4, WithoutTheSystemsUserTheVariableOrNtuserIsSent) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the name-service wrapper's own locking trips ThreadSanitizer (outside this code)";
#endif
    LoopbackPeer peer(tcptest::drain);
    SocksPeer socks(scratch_, "grant");
    // The child gets its own services file through its environment, so this process's variables
    // stay as they are.
    const std::string services = scratch_.write("socks.services", "socks " + std::to_string(socks.port()) + "/tcp\n");
    // The user list seen by the child has one unrelated id, so the look-up of the real user finds
    // nothing.
    const std::string passwd = scratch_.write("passwd", "nobodyelse:x:65530:65530::/:/bin/false\n");
    const std::string group = scratch_.write("group", "nogroup:x:65530:\n");
    // An empty string means that the variable is not passed at all, which leads to "NTUSER"; the
    // second turn passes "dbclient".
    for (const char* user : {"", "dbclient"}) {
        // A preloaded library takes effect when a process starts, which is why the connect runs in
        // a child and not in the test itself.
        std::vector<std::pair<std::string, std::string>> variables = {
            {"LD_PRELOAD", NSS_WRAPPER_LIBRARY}, {"NSS_WRAPPER_PASSWD", passwd}, {"NSS_WRAPPER_GROUP", group},
            {"NSS_WRAPPER_DISABLE_DEEPBIND", "1"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"},
            {"ZQS_SERVICES", services},
            {"SOCKS_NS", "ns"}, {"SOCKS_SERVER", "127.0.0.1"}};
        if (*user) variables.emplace_back("KVT_SOCKS_USER", user);
        zqtest::PipedChild child({TCPPROTO_CHILD, TCPPROTO_DIR, "127.0.0.1", std::to_string(peer.port()), "socks"},
                                 variables);
        EXPECT_EQ(child.line().substr(0, 4), "rc=0") << user;
    }
    // Waits for both accepts before the server's log is read.
    EXPECT_TRUE(zqtest::waitUntil([&] { return peer.accepted() == 2; }, "both connections"));
    const std::string log = socks.log();
    EXPECT_NE(log.find("user=NTUSER address=127.0.0.1"), std::string::npos) << log;
    EXPECT_NE(log.find("user=dbclient address=127.0.0.1"), std::string::npos) << log;
}

// Side requests: a second, short connection to the server's port plus one
// (or its port), the request sent whole, an answer read, closed.
class TcpSideRequest : public TcpConnect {
protected:
    // Two loopback peers on consecutive ports: the main one drains, the side
    // one answers each request with "ok" after reading `expect` bytes.
    struct Ports {
        std::unique_ptr<LoopbackPeer> main, side;
    };
    // Takes exactly `expect` bytes before it answers. A request that came in part and then ended
    // gets no "ok", so the driver would see a closed connection and the test would fail.
    static void answer(int s, size_t expect, std::string* got) {
        std::string request(expect, '\0');
        if (::recv(s, request.data(), expect, MSG_WAITALL) != static_cast<ssize_t>(expect)) return;
        *got = request;
        ::send(s, "ok", 2, MSG_NOSIGNAL);
    }
};

TEST_F(TcpSideRequest, SideRequestsReachThePortPlusOneAndTheSamePort) {
    std::string atSide, atMain;
    // More than a token length, and all of one letter, so that the main peer can tell a side
    // request from the ordinary connection by its first byte.
    const std::string request(3000, 'r');
    std::unique_ptr<LoopbackPeer> main, side;
    // A pair drawn from the blocks of free ports: an ephemeral port's next one
    // is often the next connection's of some other test.
    for (int attempt = 0; attempt < 50 && !(main && main->bound() && side && side->bound()); ++attempt) {
        const unsigned firstPort = zqtest::freePortRange(2);
        // No pair was found this time; the next turn tries again, up to 50 times. A pair that was
        // found but could not be bound is drawn anew as well.
        if (firstPort == 0) continue;
        main = std::make_unique<LoopbackPeer>([&](int s) {
            // The main connection drains; the direct side request is answered.
            char first;
            // MSG_PEEK leaves the byte in the stream, so answer() still receives all 3000.
            if (::recv(s, &first, 1, MSG_PEEK) == 1 && first == 'r') answer(s, request.size(), &atMain);
            else tcptest::drain(s);
        }, firstPort);
        side = std::make_unique<LoopbackPeer>([&](int s) { answer(s, request.size(), &atSide); }, firstPort + 1);
    }
    ASSERT_TRUE(main && main->bound() && side && side->bound()) << "no two consecutive free ports";
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(main->port()), false), SQLCC_RC_OK);
    // The main connection sends an "m" first, which makes its peer drain and not wait for a
    // request.
    ASSERT_EQ(connection.send("m", 1), SQLCC_RC_OK);
    // Taken while the main connection is open; equal counts afterwards mean that the side sockets
    // were registered and removed in pairs.
    const int before = sqlccEntryCount();
    EXPECT_EQ(connection.sideRequest(request.data(), static_cast<int32_t>(request.size()), false), SQLCC_RC_OK);
    EXPECT_EQ(connection.controlBlock().sideBytesSent, request.size());
    // answer() stores the request before it sends "ok", so it is complete once the side request
    // has returned.
    EXPECT_EQ(atSide, request);
    EXPECT_EQ(connection.sideRequest(request.data(), static_cast<int32_t>(request.size()), true), SQLCC_RC_OK);
    EXPECT_EQ(atMain, request);
    EXPECT_EQ(sqlccEntryCount(), before);
    // The length is checked after the side connection is made, so this path too has to remove the
    // entry and close the socket.
    EXPECT_EQ(connection.sideRequest(request.data(), -1, true), SQLCC_RC_BAD_LENGTH);
    EXPECT_EQ(sqlccEntryCount(), before);
}

TEST_F(TcpSideRequest, Port65535WrapsToZeroAndAClosedSocketGives55) {
    LoopbackPeer peer(tcptest::drain);
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    sqlcc_inet_address block = serverBlock(connection);
    // 65535 plus one is 65536, which becomes 0 in 16 bits. The changed copy has to be written back
    // into the control block, from which the side request takes its address.
    block.port = htons(65535);
    std::memcpy(connection.controlBlock().serverAddress, &block, sizeof block);
    // Port 0 takes no connection: the wrapped port was tried.
    EXPECT_EQ(connection.sideRequest("x", 1, false), SQLCC_RC_COMM_ERROR);
    // The failure lies in the connect, so the port was not rejected earlier.
    EXPECT_EQ(connection.token(7), "connect");
    // The number is kept so that it can be put back below; otherwise the connection would lose its
    // open socket.
    const int socket = connection.handle()->socket;
    connection.handle()->socket = -1;
    EXPECT_EQ(connection.sideRequest("x", 1, false), SQLCC_RC_NO_SOCKET);
    EXPECT_EQ(connection.sideRequest("x", 1, true), SQLCC_RC_NO_SOCKET);
    connection.handle()->socket = socket;
}

TEST_F(TcpSideRequest, AServerThatClosesWithoutAnAnswerGives54) {
    // Reads the request before it closes. A close with unread bytes would send a reset, and the
    // driver would report that and not an orderly end.
    LoopbackPeer peer([](int s) {
        char buffer[8];
        (void)::recv(s, buffer, sizeof buffer, 0);
    });
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(peer.port()), false), SQLCC_RC_OK);
    const int before = sqlccEntryCount();
    // A direct request goes to the main connection's own port, so the same peer serves it.
    EXPECT_EQ(connection.sideRequest("ask", 3, true), SQLCC_RC_COMM_ERROR);
    // An orderly close has no system error: two asterisks and a 0 stand in the places of the error
    // numbers.
    EXPECT_EQ(connection.token(1), "*");
    EXPECT_EQ(connection.token(2), "*");
    EXPECT_EQ(connection.token(3), "0");
    EXPECT_EQ(connection.token(7), "recv");
    EXPECT_EQ(sqlccEntryCount(), before);
}

TEST_F(TcpSideRequest, ThroughARefusingSocksServerTheTokensNameSocks) {
    LoopbackPeer echo(tcptest::echo);
    SocksPeer granting(scratch_, "grant");
    sqloputenv2(SQLO_ENV_SOCKS_NS, "ns");
    sqloputenv2(SQLO_ENV_SOCKS_SERVER, "127.0.0.1");
    useServices("socks " + std::to_string(granting.port()) + "/tcp\n");
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.open("127.0.0.1", std::to_string(echo.port()), true), SQLCC_RC_OK);
    // The main connection is already open through the granting server. Pointing the "socks"
    // service at another port now sends just the side requests to the refusing one.
    SocksPeer refusing(scratch_, "refuse91");
    useServices("socks " + std::to_string(refusing.port()) + "/tcp\n");
    // The interface token is "SOCKS" for the request to the next port and "SOCKETS" for the direct
    // one, although both go through Rconnect and fail alike.
    for (const auto& [direct, interface] : {std::pair{false, "SOCKS"}, std::pair{true, "SOCKETS"}}) {
        EXPECT_EQ(connection.sideRequest("x", 1, direct), SQLCC_RC_COMM_ERROR);
        EXPECT_EQ(connection.token(1), "10061");
        EXPECT_EQ(connection.token(5), interface);
        EXPECT_EQ(connection.token(7), "Rconnect");
    }
    // The SOCKS server was asked for the echo port plus one, so the step to the next port also
    // holds for requests through SOCKS.
    EXPECT_NE(refusing.log().find("port=" + std::to_string(echo.port() + 1)), std::string::npos) << refusing.log();
}

}  // namespace
