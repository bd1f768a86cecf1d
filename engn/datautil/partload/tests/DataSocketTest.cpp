// The data sockets over real loopback TCP of a test instance whose node file
// names this host: the bind over a port range, both sides' index rules,
// peers that close, interrupts on the manual engine clock, sections and
// formatted data blocks from many sender threads into one listening socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtTestInstall.h"
#include "boundedwait.h"
#include "kvtclock.h"
#include "kvtnumbers.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

using partloadtest::TestPool;

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

constexpr uint32_t kSize = 32768;

// Node 0 (this host) at `port`, as a node list with the data ports.
struct OneNode {
    OneNode(SQLO_MEM_POOL pool, int32_t port, uint16_t membership = 0x3) {
        EXPECT_EQ(nodes.init(pool), 0);
        EXPECT_EQ(nodes.append(0), 0);
        nodes.states[0] = membership;
        nodes.ports[0] = port;
    }
    ~OneNode() { (void)nodes.term(); }
    sqluNodeArray nodes;
};

class DataSocket : public testing::Test {
protected:
    // A listening side of `count` peers on a fresh block of ports.
    void listen(sqluSocket& s, int32_t count, const volatile int32_t* interrupt = nullptr) {
        const unsigned low = zqtest::freePortRange(8);
        ASSERT_NE(low, 0u) << "no free block of loopback ports";
        ASSERT_EQ(s.initListen(count, int32_t(low), int32_t(low + 7), SQLU_SOCKET_LISTEN, pool.pool, interrupt), 0);
    }
    // A connecting side to node 0 at the listening side's port, with its
    // secret, opened.
    void connect(sqluSocket& s, const sqluSocket& to) {
        OneNode node(pool.pool, to.boundPort());
        ASSERT_EQ(s.init(&node.nodes, SQLU_SOCKET_CONNECT, pool.pool, nullptr), 0);
        s.setSecret(to.secret());
        ASSERT_EQ(s.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1), 0);
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    TestPool pool;
};

TEST(DataSocketRand, TheGeneratorKeepsItsUnsignedArithmetic) {
    const struct {
        uint32_t seed, value;
    } cases[] = {{0, 0}, {1, 16838}, {12345, 21468}, {0xFFFFFFFFu, 15929}};
    for (const auto& c : cases) EXPECT_EQ(sqluRand(c.seed), c.value) << c.seed;
}

// Low + rand(time) mod (high - low) is the first port tried, with the time
// pinned by the manual clock; a bound start moves the bind on by one, and
// the high port is reached only from a start past the low one.
TEST_F(DataSocket, TheBindStartsAtTheTimesPortAndWrapsOverTheRange) {
    const unsigned low = zqtest::freePortRange(5);
    ASSERT_NE(low, 0u);
    for (int64_t seconds : {1767000000LL, 1767000001LL, 1767000002LL, 1767000003LL, 1767000007LL}) {
        kvtClockUseManual(seconds * 1000000);
        const int32_t start = int32_t(low + sqluRand(uint32_t(seconds)) % 4);
        sqluSocket first;
        ASSERT_EQ(first.initListen(1, int32_t(low), int32_t(low + 4), SQLU_SOCKET_LISTEN, pool.pool, nullptr), 0);
        EXPECT_EQ(first.boundPort(), start) << seconds;
        sqluSocket second;
        ASSERT_EQ(second.initListen(1, int32_t(low), int32_t(low + 4), SQLU_SOCKET_LISTEN, pool.pool, nullptr), 0);
        EXPECT_EQ(second.boundPort(), start + 1 > int32_t(low + 4) ? int32_t(low) : start + 1) << seconds;
        EXPECT_STREQ(first.hostName(), "localhost");
        kvtClockReset();
    }
}

TEST_F(DataSocket, ARangeWhoseHighPortIsNotAboveItsLowIsRefusedWithItsText) {
    datautiltest::DiagCapture diag;
    for (int32_t high : {6000, 5999}) {
        sqluSocket s;
        EXPECT_EQ(s.initListen(1, 6000, high, SQLU_SOCKET_LISTEN, pool.pool, nullptr), SQLU_SOCKET_RC_COMM);
        EXPECT_EQ(s.boundPort(), 0);
    }
    EXPECT_NE(diag.all().find("Failed to bind to address range"), std::string::npos);
    EXPECT_NE(diag.all().find("Failed to bind to a port"), std::string::npos);
}

// -3 answers 4 only once every descriptor was accepted and closed again; a
// peer that closes gives a read of 0 bytes and 0, and its socket is closed.
TEST_F(DataSocket, AllDoneOnlyAfterEveryPeerWasAcceptedAndClosed) {
    sqluSocket in;
    listen(in, 2);
    sqluSocket a;
    connect(a, in);
    uint32_t n = 0;
    ASSERT_EQ(a.iSendBuffer("abc", 3, &n), 0);
    ASSERT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), 0);
    char bytes[8] = {};
    ASSERT_EQ(in.iReceiveBuffer(bytes, 3, &n, SQLU_MEDIA_RECEIVE_FULL), 0);
    EXPECT_EQ(std::string(bytes, n), "abc");
    ASSERT_EQ(a.iTerm(), 0);
    ASSERT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), 0) << "the closed peer is ready";
    EXPECT_EQ(in.iReceiveBuffer(bytes, 3, &n, SQLU_MEDIA_RECEIVE_FULL), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(in.openCount(), 0);
    EXPECT_EQ(in.opened(), 1);
    sqluSocket b;
    std::atomic<int> answer{99};
    zqtest::BoundedThread waiter([&] { answer = in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(answer.load(), 99) << "one peer is still to come: no answer 4";
    connect(b, in);
    ASSERT_EQ(b.iTerm(), 0);
    waiter.join("the accept of the second peer");
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(in.iReceiveBuffer(bytes, 3, &n, SQLU_MEDIA_RECEIVE_FULL), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), SQLU_MEDIA_ALL_DONE);
}

// Two peers whose bytes came in one send each: the wait gives them turns,
// and a peer whose bytes were all read ahead of its socket is served from
// them at once, with nothing left on the socket to wake a wait. Each
// accepted socket may hold a megabyte unread (within the system's limit).
TEST_F(DataSocket, PeersTakeTurnsAndBytesReadAheadAreServedWithoutAWait) {
    sqluSocket in;
    listen(in, 2);
    sqluSocket a, b;
    connect(a, in);
    connect(b, in);
    uint32_t n = 0;
    ASSERT_EQ(a.iSendBuffer("aaaaAAAA", 8, &n), 0);
    ASSERT_EQ(b.iSendBuffer("bbbbBBBB", 8, &n), 0);
    std::string order;
    for (int turn = 0; turn < 4; ++turn) {
        std::atomic<int> answer{99};
        zqtest::BoundedThread waiter([&] {
            // Both peers are accepted and both sends have come before the
            // first turn is given.
            while (turn == 0 && in.opened() < 2) (void)in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1);
            answer = in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1);
        });
        waiter.join("a turn of a peer with bytes to read");
        ASSERT_EQ(answer.load(), 0);
        char bytes[4];
        ASSERT_EQ(in.iReceiveBuffer(bytes, 4, &n, SQLU_MEDIA_RECEIVE_FULL), 0);
        order += std::string(bytes, n) + " ";
        if (turn == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the other send is in too
    }
    EXPECT_TRUE(order == "aaaa bbbb AAAA BBBB " || order == "bbbb aaaa BBBB AAAA ") << order;
    std::ifstream limitFile("/proc/sys/net/core/rmem_max");
    long limit = 0;
    limitFile >> limit;
    const long wanted = std::min<long>(SQLU_SOCKET_RECEIVE_BUFFER, limit);
    for (int32_t k = 0; k < 2; ++k) {
        int held = 0;
        socklen_t length = sizeof held;
        ASSERT_EQ(getsockopt(in.descriptor(k)->handle, SOL_SOCKET, SO_RCVBUF, &held, &length), 0);
        EXPECT_GE(held, wanted) << "descriptor " << k;
    }
}

// A peer that closes midway: the bytes before stay counted, the result is 0.
TEST_F(DataSocket, APeerClosingMidwayKeepsWhatCame) {
    sqluSocket in;
    listen(in, 1);
    {
        sqluSocket out;
        connect(out, in);
        uint32_t n = 0;
        ASSERT_EQ(out.iSendBuffer("12345", 5, &n), 0);
    }
    ASSERT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), 0);
    char bytes[16] = {};
    uint32_t n = 0;
    EXPECT_EQ(in.iReceiveBuffer(bytes, 10, &n, SQLU_MEDIA_RECEIVE_FULL), 0);
    EXPECT_EQ(std::string(bytes, n), "12345");
    EXPECT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), SQLU_MEDIA_ALL_DONE);
}

// With the component's trace on, each operation records its entry and its
// exit with the result, under its function number: bind 1472, send 1465,
// select 1473, receive 1466, close 1464, term 1460.
TEST_F(DataSocket, OperationsTraceTheirEntryAndExitUnderTheirFunctionNumbers) {
    char folder[SQLT_DIAG_PATH_SIZE];
    ASSERT_EQ(sqltGetDiagPath(folder, 1), 0);
    const std::string file = std::string(folder) + "/kvttrace." + std::to_string(getpid()) + ".trc";
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    sqltSetTraceFlags(SQLU_COMPONENT, SQLT_TRACE_ENTRY | SQLT_TRACE_EXIT);
    {
        sqluSocket in;
        listen(in, 1);
        sqluSocket out;
        connect(out, in);
        uint32_t n = 0;
        ASSERT_EQ(out.iSendBuffer("abc", 3, &n), 0);
        ASSERT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), 0);
        char bytes[3];
        ASSERT_EQ(in.iReceiveBuffer(bytes, 3, &n, SQLU_MEDIA_RECEIVE_FULL), 0);
        EXPECT_EQ(out.iTerm(), 0);
        EXPECT_EQ(in.iTerm(), 0);
    }
    sqltSetTraceFlags(SQLU_COMPONENT, 0);
    std::ifstream trace(file);
    const std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    for (uint32_t function : {1472u, 1465u, 1473u, 1466u, 1464u, 1460u}) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%08X", (uint32_t(SQLU_COMPONENT) << 16) | function);
        EXPECT_GE(count(text, std::string(id) + " "), 2) << "entry and exit of " << function;
        EXPECT_NE(text.find(std::string(id).substr(2) + " exit rc:0"), std::string::npos) << function;
    }
}

// The wait for input answers an interrupt at the end of its 3 seconds of
// engine time, not before: the clock is manual and only the test moves it.
TEST_F(DataSocket, AnInterruptIsAnsweredWithinThreeSecondsOfEngineTime) {
    volatile int32_t interrupt = 0;
    sqluSocket in;
    listen(in, 1, &interrupt);
    kvtClockUseManual(0);
    std::atomic<int> answer{99};
    interrupt = 1;
    zqtest::BoundedThread waiter([&] { answer = in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(answer.load(), 99) << "answered before any engine time passed";
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            if (answer.load() != 99) return true;
            (void)kvtClockAdvance(SQLU_SOCKET_SELECT_MS * 1000LL);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return answer.load() != 99;
        },
        "the interrupted wait's answer"));
    waiter.join("the interrupted wait");
    kvtClockReset();
    EXPECT_EQ(answer.load(), SQLU_SOCKET_RC_INTERRUPTED);
}

// The connecting side's opens: -1 is 0 with one peer reachable, -2 is not;
// a node without bit 0x2 gets no descriptor defined.
TEST_F(DataSocket, OpenAllAndOpenUntilAFailureAsOneTable) {
    sqluSocket in;
    listen(in, 4);
    const unsigned dead = zqtest::freePort();
    struct Case {
        const char* what;
        int32_t index;
        bool secondReachable;
        int result;
        int open;
    } cases[] = {
        {"-1, one unreachable", SQLU_MEDIA_ALL, false, 0, 1},
        {"-2, one unreachable", SQLU_MEDIA_ALL_UNTIL_FAILURE, false, SQLU_SOCKET_RC_COMM, 1},
        {"-2, both reachable", SQLU_MEDIA_ALL_UNTIL_FAILURE, true, 0, 2},
        {"index 5", 5, true, SQLU_SOCKET_RC_BAD_INDEX, 0},
    };
    for (const Case& c : cases) {
        sqluNodeArray nodes;
        ASSERT_EQ(nodes.init(pool.pool), 0);
        ASSERT_EQ(nodes.append(0), 0);
        ASSERT_EQ(nodes.append(1), 0);
        ASSERT_EQ(nodes.append(2), 0);
        // Node 1 takes no part (no bit 0x2): its descriptor stays undefined.
        nodes.states[0] = nodes.states[2] = 0x3;
        nodes.ports[0] = in.boundPort();
        nodes.ports[2] = c.secondReachable ? in.boundPort() : int32_t(dead);
        nodes.states[1] = 0x1;
        sqluSocket out;
        ASSERT_EQ(out.init(&nodes, SQLU_SOCKET_CONNECT, pool.pool, nullptr), 0) << c.what;
        out.setSecret(in.secret());
        EXPECT_FALSE(out.descriptor(1)->flags & SQLU_SOCKET_DEFINED);
        EXPECT_EQ(out.iOpenMedia(c.index, SQLU_SOCKET_CONNECT, -1), c.result) << c.what;
        EXPECT_EQ(out.openCount(), c.open) << c.what;
        EXPECT_EQ(out.iCountMedia(SQLU_MEDIUM_OPEN | SQLU_SOCKET_CONNECT, 0), c.open) << c.what;
        (void)out.iTerm();
        (void)nodes.term();
    }
}

// A section through a socket: the same entries on both sides, byte for byte.
TEST_F(DataSocket, ASectionTravelsAsItsEntries) {
    sqluSocket in;
    listen(in, 1);
    sqluSocket out;
    connect(out, in);
    sectiontest::Leaf sent, back;
    ASSERT_EQ(sent.init(pool.pool), 0);
    ASSERT_EQ(back.init(pool.pool), 0);
    sectiontest::setLeaf(&sent, 4711, "over tcp");
    ASSERT_EQ(sent.transfer(&out, SQLUS_MODE_SEND_DATA), 0);
    ASSERT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), 0);
    ASSERT_EQ(back.transfer(&in, SQLUS_MODE_RECEIVE_DATA), 0);
    EXPECT_EQ(back.number, 4711);
    EXPECT_STREQ(back.text, "over tcp");
    sqluSocket none;
    OneNode node(pool.pool, in.boundPort());
    ASSERT_EQ(none.init(&node.nodes, SQLU_SOCKET_CONNECT, pool.pool, nullptr), 0);
    EXPECT_EQ(sent.transfer(&none, SQLUS_MODE_SEND_DATA), SQLU_SOCKET_RC_BAD_INDEX) << "no current socket";
    (void)sent.term();
    (void)back.term();
}

// A connection that is not a sub-agent of the load is closed unread and
// never counted: one from an address of no node (the node file names
// "localhost", 127.0.0.1; the stranger comes from 127.0.0.2), and ones from
// this host without the secret, with a wrong one, or too short; the right
// one is served.
TEST_F(DataSocket, APeerWithoutTheSecretOrFromNoNodeIsClosed) {
    datautiltest::DiagCapture diag;
    sqluSocket in;
    listen(in, 1);
    std::string wrong(reinterpret_cast<const char*>(in.secret()), SQLU_SOCKET_SECRET_SIZE);
    wrong[7] ^= 1;
    const struct {
        const char* what;
        const char* from;
        std::string first;
    } strangers[] = {
        {"no node", "127.0.0.2", std::string(reinterpret_cast<const char*>(in.secret()), SQLU_SOCKET_SECRET_SIZE)},
        {"no secret", "127.0.0.1", "rows,rows,rows"},
        {"a wrong secret", "127.0.0.1", wrong},
        {"a short secret", "127.0.0.1", wrong.substr(0, 5)},
    };
    std::vector<int> sockets;
    for (const auto& c : strangers) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = inet_addr(c.from);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from), 0) << c.what;
        sockaddr_in to = zqtest::loopbackAddress(unsigned(in.boundPort()));
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << c.what;
        ASSERT_EQ(::send(s, c.first.data(), c.first.size(), MSG_NOSIGNAL), ssize_t(c.first.size())) << c.what;
        sockets.push_back(s);
    }
    sqluSocket friendly;
    connect(friendly, in);
    uint32_t n = 0;
    ASSERT_EQ(friendly.iSendBuffer("ok", 2, &n), 0);
    ASSERT_EQ(in.iSwitchMedia(SQLU_MEDIA_CURRENT, -1), 0);
    char bytes[4] = {};
    ASSERT_EQ(in.iReceiveBuffer(bytes, 2, &n, SQLU_MEDIA_RECEIVE_FULL), 0);
    EXPECT_EQ(std::string(bytes, 2), "ok") << "only the sub-agent's bytes came";
    EXPECT_EQ(in.opened(), 1);
    for (size_t i = 0; i < sockets.size(); ++i) {
        char probe = 0;
        // Closed with its bytes unread: an end or a reset, never data.
        EXPECT_LE(recv(sockets[i], &probe, 1, 0), 0) << strangers[i].what;
        close(sockets[i]);
    }
    EXPECT_EQ(count(diag.all(), "Refused peer not of the instance"), 8) << "two lines for each stranger";
}

// Seventy senders, each a thread with its own connecting socket and data
// buffer, into one listening socket: every record of every sender arrives,
// in its sender's order. Every open socket is watched by the wait.
TEST_F(DataSocket, SeventySendersIntoOneListeningSocketAreAllRead) {
    constexpr int kSenders = 70, kRecords = 400;
    sqluSocket in;
    listen(in, kSenders);
    const int32_t port = in.boundPort();
    const std::vector<uint8_t> secret(in.secret(), in.secret() + SQLU_SOCKET_SECRET_SIZE);
    std::vector<std::string> sent(kSenders);
    for (int s = 0; s < kSenders; ++s)
        for (int r = 0; r < kRecords; ++r) sent[s] += "s" + std::to_string(s) + "r" + std::to_string(r) + "\n";
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<zqtest::BoundedThread>> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.push_back(std::make_unique<zqtest::BoundedThread>([&, s] {
            TestPool own;
            sqluSocket out;
            OneNode node(own.pool, port);
            FormattedDataBuffer buffers;
            out.setSecret(secret.data());
            bool ok = out.init(&node.nodes, SQLU_SOCKET_CONNECT, own.pool, nullptr) == 0 &&
                      out.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1) == 0 &&
                      buffers.alloc(1, 1024, own.pool) == 0;
            buffers.setSenderId(s);
            for (size_t at = 0; ok && at < sent[s].size();) {
                const size_t end = sent[s].find('\n', at) + 1;
                ok = buffers.copyIn(0, reinterpret_cast<const uint8_t*>(sent[s].data() + at), uint32_t(end - at), true,
                                    0, nullptr, &out, &buffers) == 0;
                at = end;
            }
            ok = ok && buffers.flush(&out, SQLUS_FLUSH_FINAL) == 0;
            (void)buffers.cleanup();
            if (!ok) ++failures;
        }));
    FormattedDataBuffer buffers;
    ASSERT_EQ(buffers.alloc(kSenders, 1024, pool.pool), 0);
    std::vector<std::string> got(kSenders);
    int rc = 0;
    int32_t mostWatched = 0;
    for (uint32_t n = 0; (rc = buffers.read(&in, &n)) == 0;) {
        const int32_t sender = buffers.lastTag()[SQLUS_TAG_SENDER];
        sqlusDataBuffer* b = buffers.slot(uint32_t(sender));
        got[sender].append(reinterpret_cast<const char*>(b->data()), b->length());
        b->start = b->end;
        mostWatched = std::max(mostWatched, in.watched());
    }
    EXPECT_EQ(rc, SQLU_MEDIA_ALL_DONE);
    for (auto& t : senders) t->join("a sender");
    EXPECT_EQ(failures.load(), 0);
    for (int s = 0; s < kSenders; ++s) EXPECT_EQ(got[s], sent[s]) << "sender " << s;
    EXPECT_EQ(in.opened(), kSenders);
    EXPECT_EQ(buffers.cleanup(), 0);
}

}  // namespace
