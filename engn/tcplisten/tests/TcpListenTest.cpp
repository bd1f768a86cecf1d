// The listener's start-up: the service by name or number, the bind's
// retries, Windows Sockets, the start records and entries, the discovery
// decision; and what a manager does with each accepted connection: its
// options, its record, the agent request, the refusal and the back-off.
#include <netinet/tcp.h>

#include <mutex>
#include <optional>

#include "ListenTestSupport.h"

namespace {

using listentest::adminLines;
using listentest::ListenerTest;
using tcptest::entries;

// A socket that listens on the port without SO_REUSEADDR: the listener's
// bind fails with 10048 while it is open.
class PortHolder {
public:
    // A failure in any of the three calls leaves held_ false and nothing else reported, so a test
    // asserts held() before it counts on the port being taken. listen is reached only once the
    // bind has succeeded.
    explicit PortHolder(unsigned port) {
        s_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = zqtest::loopbackAddress(port);
        held_ = ::bind(s_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(s_, 1) == 0;
    }
    ~PortHolder() { release(); }
    bool held() const { return held_; }
    // Setting s_ to -1 makes a second call do nothing. A test may release early and the destructor
    // then runs again; without the reset it would close a descriptor number that may by then
    // belong to another socket. held_ is not cleared: it tells whether the port was obtained, not
    // whether it is still held.
    void release() {
        if (s_ >= 0) ::close(s_);
        s_ = -1;
    }

private:
    int s_ = -1;
    bool held_ = false;
};

// The requests the agents were given, each socket closed at once.
struct Requests {
    // Guards both vectors, since agents append while the test's thread counts. They grow together
    // under one lock, so noDelay[i] belongs to the connection of seen[i].
    std::mutex mutex;
    std::vector<sqlcc_init_struct> seen;
    std::vector<int> noDelay;
};
// The communication entry is a plain function that receives only the request, so it finds the
// current test's record through this pointer. It is valid from SetUp to the end of TearDown.
Requests* g_requests = nullptr;

void recordRequest(sqlcc_init_struct* request) {
    int on = 0, size = sizeof on;
    // The option has to be read here, while the socket is open: the test looks at the result only
    // after this function may have closed it.
    wsa::getsockopt(request->socket, IPPROTO_TCP, TCP_NODELAY, &on, &size);
    {
        // The lock covers just the two appends. A waiter in served() can therefore see the new
        // count before the socket below has been removed and closed.
        std::lock_guard lock(g_requests->mutex);
        g_requests->seen.push_back(*request);
        g_requests->noDelay.push_back(on);
    }
    // The entry goes while the descriptor is still open. After the close, the same number can be
    // given to a new connection, and a removal by number could then hit that one's entry.
    sqlccRemEntry(request->socket, SQLCC_ENTRY_SOCKET);
    ::close(request->socket);
}

class TcpListen : public ListenerTest {
protected:
    void SetUp() override {
        ListenerTest::SetUp();
        g_requests = &requests_;
        kvtAgentSetCommEntry(recordRequest);
    }
    // The base's tear-down runs first, with g_requests still set, so that an agent running late
    // has somewhere to record. The services variable is unset here because it belongs to the
    // process and would otherwise reach the next test.
    void TearDown() override {
        ListenerTest::TearDown();
        unsetenv("ZQS_SERVICES");
        g_requests = nullptr;
    }
    size_t served() {
        std::lock_guard lock(requests_.mutex);
        return requests_.seen.size();
    }
    // A client connects and the agent is given the connection.
    ::testing::AssertionResult serveOne() {
        // The wait is for exactly one more than this count, so nothing else may connect to the
        // listener while serveOne runs. The client stays open until the wait is over, and is
        // closed whether or not it succeeded.
        const size_t before = served();
        const int client = listentest::connectTo(port_);
        if (client < 0) return ::testing::AssertionFailure() << "no connection to port " << port_;
        auto result = zqtest::waitUntil([&] { return served() == before + 1; }, "the agent's connection");
        ::close(client);
        return result;
    }
    // Lets one test start the listener several times. The table is emptied so that the next case's
    // count and entries are its own; it is also called after a refused start, when the count is 0.
    void restart() {
        stopListener(SQLCC_STOP_CLEAN);
        table_ = {};
    }
    Requests requests_;
};

TEST_F(TcpListen, ServiceNamesAndNumbersAreTakenOrRefused) {
    // The services file maps one name to port_, so the name and the plain number lead to the same
    // port and serveOne can check both.
    setenv("ZQS_SERVICES", scratch_.write("services", "kvtlisten " + std::to_string(port_) + "/tcp\n").c_str(), 1);
    struct Case {
        std::string service;
        int rc;
        bool record3201;
    };
    // 70000 is the case for a number cut to 16 bits: 70000 - 65536 = 4464 would be a valid port,
    // yet the service has to be refused. The empty service has a code of its own and leaves no
    // record 3201.
    const Case cases[] = {
        {"", SQLCC_RC_NO_SERVICE_NAME, false},
        {"0", SQLCC_RC_BAD_SERVICE, true},
        {"nosuchservice", SQLCC_RC_BAD_SERVICE, true},
        {"70000", SQLCC_RC_BAD_SERVICE, true},  // not port 4464
        {"-5", SQLCC_RC_BAD_SERVICE, true},
        {"kvtlisten", SQLCC_RC_OK, false},
        {std::to_string(port_), SQLCC_RC_OK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("service \"" + c.service + "\"");
        // The log keeps growing over the cases; cutting off its earlier length leaves the records
        // of this start alone.
        const std::string before = diag();
        EXPECT_EQ(start(c.service), c.rc);
        const std::string added = diag().substr(before.size());
        EXPECT_EQ(entries(added, 3201, {c.service}).size(), c.record3201 ? 1u : 0u);
        if (c.rc == SQLCC_RC_OK) {
            EXPECT_EQ(table_.count, 1);
            EXPECT_TRUE(serveOne());
        } else {
            EXPECT_EQ(table_.count, 0);
        }
        restart();
    }
    // Counted over all seven starts: just one of them writes this line.
    EXPECT_EQ(adminLines(admin(), 7006), 1);
}

TEST_F(TcpListen, APortHeldForAllThreeTriesGives89And7007AndClosesTheSocket) {
    PortHolder holder(port_);
    ASSERT_TRUE(holder.held());
    // The manual clock is set before the starter thread exists, so that its very first wait
    // between binds is already on it.
    kvtClockUseManual(0);
    int rc = -1;
    {
        // The start blocks in its waits, so it needs a thread of its own while this one moves the
        // clock.
        zqtest::BoundedThread starter([&] { rc = start(); });
        for (unsigned bind = 1; bind <= 3; ++bind) {
            // Both conditions are needed. The bind count alone could be seen before the starter
            // sleeps, and the advance would come too early; the sleeper alone could still be the
            // one from the previous round.
            ASSERT_TRUE(zqtest::waitUntil([&] { return wsa::bindCount() == bind && kvtClockSleepers() == 1; },
                                          "the wait after bind " + std::to_string(bind)));
            // Microseconds: 2000 * 1000 is the two seconds of one wait. The third failed bind is
            // followed by a wait too, so the start gives up after six seconds of manual time.
            kvtClockAdvance(2000 * 1000);
        }
        starter.join("the start");
    }
    EXPECT_EQ(rc, SQLCC_RC_PORT_IN_USE);
    EXPECT_EQ(wsa::bindCount(), 3u);
    EXPECT_EQ(adminLines(admin(), 7007, std::to_string(port_)), 1);
    // The entry's texts keep the failed call and its Windows Sockets code, which is how the reason
    // outlives the start.
    EXPECT_STREQ(table_.entries[0].texts[3], "bind");
    EXPECT_STREQ(table_.entries[0].texts[4], "10048");
    EXPECT_STREQ(table_.entries[0].texts[0], "TCP/IP");
    EXPECT_EQ(listentest::socketsOnPort(port_), 1);  // the holder's: the listener's socket was closed
}

TEST_F(TcpListen, APortFreedBeforeTheThirdTryGivesARunningListener) {
    PortHolder holder(port_);
    ASSERT_TRUE(holder.held());
    kvtClockUseManual(0);
    int rc = -1;
    {
        zqtest::BoundedThread starter([&] { rc = start(); });
        for (unsigned bind = 1; bind <= 2; ++bind) {
            ASSERT_TRUE(zqtest::waitUntil([&] { return wsa::bindCount() == bind && kvtClockSleepers() == 1; },
                                          "the wait after bind " + std::to_string(bind)));
            // Released while the starter sleeps and before the clock moves, so the third bind is
            // sure to find the port free.
            if (bind == 2) holder.release();
            kvtClockAdvance(2000 * 1000);
        }
        starter.join("the start");
    }
    EXPECT_EQ(rc, SQLCC_RC_OK);
    EXPECT_EQ(wsa::bindCount(), 3u);
    EXPECT_TRUE(serveOne());
}

TEST_F(TcpListen, WindowsSocketsThatFailOrGrantAnotherVersionGive76) {
    wsa::failNextStartup(wsa::WSANOTINITIALISED);
    EXPECT_EQ(start(), SQLCC_RC_LISTEN_FAILED);
    EXPECT_EQ(entries(diag(), 3202, {"WSAStartup", "10093"}).size(), 1u);
    // The low byte is the major version and the high byte the minor: 0x0003 is 3.0, and 0x0101
    // below is 1.1, which is accepted.
    wsa::setGrantedVersion(0x0003);  // 3.0
    EXPECT_EQ(start(), SQLCC_RC_LISTEN_FAILED);
    // diag() returns the whole log, the first start's record included, so this count spans both
    // failed starts.
    EXPECT_EQ(entries(diag(), 3202, {"WSAStartup", "0"}).size(), 2u);
    wsa::setGrantedVersion(0x0101);  // 1.1
    EXPECT_EQ(start(), SQLCC_RC_OK);
    EXPECT_EQ(table_.count, 1);
}

TEST_F(TcpListen, ManagersStartAsEdusOfTheirRecordAndAreCountedOnce) {
    ASSERT_EQ(start(2), SQLCC_RC_OK);
    ASSERT_EQ(table_.count, 2);
    const SQLZ_EDU_START_TABLE* values = kvtKrcbOfProcess()->eduStartTable;
    for (int i = 0; i < 2; ++i) {
        const sqlcc_manager_entry& entry = table_.entries[i];
        EXPECT_EQ(entry.kind, SQLCC_MANAGER_CONNECTION);
        EXPECT_EQ(entry.postedCode, 0);
        KVT_EDU_INFO info{};
        ASSERT_EQ(kvtEduGetInfo(entry.eduId, &info), 0);
        EXPECT_STREQ(info.name, "tcpprotocm");
        EXPECT_EQ(info.attributes.stackWord, 16192u);
        EXPECT_EQ(info.attributes.secondWord, 532u);
        EXPECT_EQ(info.attributes.flagWord, 1u);
        EXPECT_EQ(info.attributes.classValue, static_cast<uint32_t>(values->connectionManager));
        EXPECT_EQ(info.attributes.eduClass, 7u);
    }
    const std::string log = diag();
    // These two counts must hold before the order is compared: if record 3000 were absent, find
    // would return npos and the comparison would pass for nothing.
    ASSERT_EQ(entries(log, 3218, {"2"}).size(), 1u);
    ASSERT_EQ(entries(log, 3000, {"TCPIP"}).size(), 1u);
    EXPECT_LT(log.find("MESSAGE 3218"), log.find("MESSAGE 3000"));
}

TEST_F(TcpListen, AnAcceptedConnectionGoesToAnAgentWithItsOptionsAndRecords) {
    ASSERT_EQ(start(), SQLCC_RC_OK);
    const int client = listentest::connectTo(port_);
    ASSERT_GE(client, 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // The client's own port is the peer port the listener sees, and so the one to look for in
    // record 3219. It is asked for while the client is still open.
    getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);
    ASSERT_TRUE(zqtest::waitUntil([&] { return served() == 1; }, "the agent's connection"));
    ::close(client);
    // Read without the lock: the one expected request has been counted and no other client
    // connects, so no agent is appending any more.
    const sqlcc_init_struct request = requests_.seen[0];
    EXPECT_EQ(request.requestKind, SQLCC_REQUEST_KIND_LISTENER);
    EXPECT_EQ(request.inbound, 1);
    EXPECT_EQ(request.agentValue, 1);
    EXPECT_EQ(request.refused, 0);
    EXPECT_GT(request.socket, 0);
    EXPECT_GT(request.listenSocket, 0);
    EXPECT_NE(request.socket, request.listenSocket);
    EXPECT_EQ(requests_.noDelay[0], 1);
    const std::string log = diag();
    EXPECT_EQ(entries(log, 3219, {"127.0.0.1", std::to_string(ntohs(local.sin_port))}).size(), 1u);
    EXPECT_EQ(entries(log, 3421, {"KVTSOSNDBUF", "65536", "accepted"}).size(), 1u);
    EXPECT_EQ(entries(log, 3421, {"KVTSORCVBUF", "65536", "accepted"}).size(), 1u);
}

TEST_F(TcpListen, RefusedOptionsAreRecordedAndTheConnectionIsHandedOnAllTheSame) {
    ASSERT_EQ(start(), SQLCC_RC_OK);
    // One failure is armed for each option and used up by the next connection, so each serveOne
    // meets a single refusal. ENOBUFS shows up as 10055, and EINVAL as 10022.
    wsa::failSetsockopt(SOL_SOCKET, SO_RCVBUF, 1, ENOBUFS);
    ASSERT_TRUE(serveOne());
    wsa::failSetsockopt(IPPROTO_TCP, TCP_NODELAY, 1, EINVAL);
    ASSERT_TRUE(serveOne());
    const std::string log = diag();
    const auto refused = entries(log, 3202, {"setsockopt(SO_RCVBUF)", "10055"});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("LEVEL:3"), std::string::npos);
    EXPECT_EQ(entries(log, 3423).size(), 0u);  // 65536 already: no second try
    EXPECT_EQ(entries(log, 3202, {"setsockopt(TCP_NODELAY)", "10022"}).size(), 1u);
    EXPECT_STREQ(table_.entries[0].texts[3], "setsockopt(TCP_NODELAY)");
    EXPECT_STREQ(table_.entries[0].texts[4], "10022");
}

TEST_F(TcpListen, WhileTheEngineRefusesConnectionsEachIsClosedWithMinus6036) {
    ASSERT_EQ(start(), SQLCC_RC_OK);
    // Taken after the start, so that entries the listener itself holds are part of the baseline.
    const int entriesBefore = sqlccEntryCount();
    listentest::refuseConnections(true);
    const int client = listentest::connectTo(port_);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(listentest::closedByPeer(client));
    ::close(client);
    // The client can see the close before the entry is gone, so the removal is waited for.
    ASSERT_TRUE(zqtest::waitUntil([&] { return sqlccEntryCount() == entriesBefore; }, "the socket's removal"));
    EXPECT_EQ(served(), 0u);
    EXPECT_EQ(kvtAgentCount(), 0);  // no agent was asked
    const std::string log = diag();
    EXPECT_EQ(entries(log, 3219, {"127.0.0.1"}).size(), 1u);
    EXPECT_EQ(adminLines(admin(), 7009, "TCPIP"), 1);
    EXPECT_NE(log.find("Return code from sqleGetAgent = "), std::string::npos);
    EXPECT_NE(log.find("6CE8FFFF"), std::string::npos) << log;  // -6036, little-endian
    // The same manager serves the next client without a restart.
    listentest::refuseConnections(false);
    EXPECT_TRUE(serveOne());
}

TEST_F(TcpListen, AHandOffThatFailsClosesTheConnectionAndTheManagerGoesOn) {
    ASSERT_EQ(start(), SQLCC_RC_OK);
    // Only one hand-off fails, which lets the last serveOne show that the manager still accepts.
    kvtAgentFailHandOffs(SQLE_RC_AGENT_LIMIT, 1);
    const int client = listentest::connectTo(port_);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(listentest::closedByPeer(client));
    ::close(client);
    EXPECT_TRUE(zqtest::waitUntil([&] { return adminLines(admin(), 7009, "TCPIP") == 1; }, "record 7009"));
    // -1226 is FFFFFB36 in 32 bits, dumped lowest byte first as 36FBFFFF.
    EXPECT_NE(diag().find("36FBFFFF"), std::string::npos);  // -1226
    EXPECT_TRUE(serveOne());
}

TEST_F(TcpListen, AnAcceptWithoutDescriptorsBacksOff100Milliseconds) {
    ASSERT_EQ(start(), SQLCC_RC_OK);
    kvtClockUseManual(0);
    // Two accepts fail, EMFILE being reported as 10024. The client is already connected as far as
    // the kernel is concerned and stays queued, so the third accept takes this same connection.
    wsa::failAccept(1, EMFILE, 2);
    const int client = listentest::connectTo(port_);
    ASSERT_GE(client, 0);
    for (size_t failure = 1; failure <= 2; ++failure) {
        // Each failure is recorded, then waited out on the clock.
        ASSERT_TRUE(zqtest::waitUntil(
            [&] { return entries(diag(), 3208, {"accept", "10024"}).size() == failure && kvtClockSleepers() == 1; },
            "the back-off after failure " + std::to_string(failure)));
        EXPECT_EQ(served(), 0u);
        // 100 * 1000 microseconds, the whole back-off; the manager stays asleep until the test
        // makes this step.
        kvtClockAdvance(100 * 1000);
    }
    EXPECT_TRUE(zqtest::waitUntil([&] { return served() == 1; }, "the connection after the back-off"));
    ::close(client);
}

TEST_F(TcpListen, TheResponderStartsOnlyInTheAdministrationServerWithDiscoveryOn) {
    struct Case {
        bool adminServer;
        int16_t discovery, mode;
        const char* protocols;
        int rc;
        bool responder;
        const char* upperCased;
    };
    // Each of the first three rows breaks one condition: administration server, discovery 2, mode
    // other than 3. There the protocol list is not even touched, and stays in lower case. Once
    // they hold, an empty list is an error, and a list without TCPIP is upper-cased but starts no
    // responder.
    const Case cases[] = {
        {false, 2, 0, "tcpip", SQLCC_RC_OK, false, "tcpip"},
        {true, 1, 0, "tcpip", SQLCC_RC_OK, false, "tcpip"},
        {true, 2, 3, "tcpip", SQLCC_RC_OK, false, "tcpip"},
        {true, 2, 0, "", SQLCC_RC_NO_DISCOVERY_LIST, false, ""},
        {true, 2, 0, "netbios", SQLCC_RC_OK, false, "NETBIOS"},
        {true, 2, 0, "npipe,tcpip", SQLCC_RC_OK, true, "NPIPE,TCPIP"},
    };
    const unsigned discoverPort = zqtest::freePort();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("protocols \"") + c.protocols + "\"");
        askForDiscovery(c.protocols, "KVTSYS1", discoverPort);
        // The row's values are applied after askForDiscovery, which sets up the full discovery
        // case, so that they override it.
        if (!c.adminServer) sqloputenv2(SQLO_ENV_ADMIN_SERVER, nullptr);
        config_.discovery = c.discovery;
        config_.discoveryMode = c.mode;
        const std::string before = diag();
        EXPECT_EQ(start(), c.rc);
        EXPECT_STREQ(config_.protocols, c.upperCased);
        ASSERT_EQ(table_.count, c.responder ? 2 : 1);  // the listener runs in every case
        EXPECT_EQ(entries(diag().substr(before.size()), 3011, {"TCPIP"}).size(), c.responder ? 1u : 0u);
        if (c.responder) {
            // The responder takes the entry after the single connection manager.
            const sqlcc_manager_entry& entry = table_.entries[1];
            EXPECT_EQ(entry.kind, SQLCC_MANAGER_DISCOVERY);
            KVT_EDU_INFO info{};
            ASSERT_EQ(kvtEduGetInfo(entry.eduId, &info), 0);
            EXPECT_STREQ(info.name, "tcpprotodm");
            EXPECT_EQ(info.attributes.eduClass, 9u);
            EXPECT_EQ(info.attributes.classValue,
                      static_cast<uint32_t>(kvtKrcbOfProcess()->eduStartTable->discoveryResponder));
        }
        restart();
        config_ = {};
    }
    EXPECT_EQ(adminLines(admin(), 7005), 1);
}

}  // namespace
