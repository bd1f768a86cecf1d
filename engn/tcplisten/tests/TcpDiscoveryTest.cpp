// Discovery over loopback: the driver's client broadcasts its request to
// 127.255.255.255 on the tests' port, and responders (hosts in processes of
// their own, or the listener in the test process) answer; the client's wait,
// its broadcast address and its judgement of each datagram; the responder's
// start, its judgement of requests and its limit of replies.
#include <poll.h>

#include <memory>
#include <set>

#include "ListenTestSupport.h"
#include "pipedchild.h"
#include "targetpaths.h"

namespace {

using listentest::adminLines;
using listentest::ListenerTest;
using tcptest::entries;

constexpr char kLoopbackBroadcast[] = "127.255.255.255";

std::string hostName() {
    char name[256] = {};
    gethostname(name, 255);
    return name;
}

// A UDP socket of the test, bound to `port` of any address (0: one the system picks).
class Datagrams {
public:
    explicit Datagrams(unsigned port = 0, bool reuse = true, const char* local = "0.0.0.0") {
        s_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (reuse) ::setsockopt(s_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(s_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = inet_addr(local);
        bound_ = ::bind(s_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Datagrams() { ::close(s_); }
    bool bound() const { return bound_; }
    void sendTo(const std::string& bytes, unsigned port, const char* address = "127.0.0.1") {
        sockaddr_in to = zqtest::loopbackAddress(port);
        to.sin_addr.s_addr = inet_addr(address);
        ::sendto(s_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    void reply(const std::string& bytes) {
        ::sendto(s_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&from_), sizeof from_);
    }
    // The next datagram within `ms` (real time); nullopt when none came.
    std::optional<std::string> receive(int ms = 60000) {
        pollfd wait{.fd = s_, .events = POLLIN, .revents = 0};
        if (::poll(&wait, 1, ms) != 1) return std::nullopt;
        char buffer[2048];
        socklen_t length = sizeof from_;
        const ssize_t n = ::recvfrom(s_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from_), &length);
        if (n < 0) return std::nullopt;
        return std::string(buffer, static_cast<size_t>(n));
    }

private:
    int s_ = -1;
    bool bound_ = false;
    sockaddr_in from_{};
};

std::string request() {
    char bytes[SQLCC_DISCOVER_REQUEST_SIZE];
    tcpproto::buildDiscoverRequest(bytes);
    return std::string(bytes, sizeof bytes);
}

std::string replyOf(const std::string& system, const std::string& host = "somehost") {
    char bytes[SQLCC_DISCOVER_REPLY_SIZE];
    tcpproto::buildDiscoverReply(bytes, system, host);
    return std::string(bytes, sizeof bytes);
}

// The discovery client of the driver's own copy, terminated when it goes.
struct Client {
    tcpDiscoveryTable table{};
    sqlcc_comm_err err{};
    int16_t initRc = sqlcctcpdiscoverinit(nullptr, &table, &err);
    ~Client() {
        if (initRc == SQLCC_RC_OK) table.term(&table, &err);
    }
    int16_t discover() { return table.discover(&table, &err); }
    std::vector<const tcpDiscoveryEntry*> results() const {
        std::vector<const tcpDiscoveryEntry*> list;
        for (const tcpDiscoveryEntry* e = *table.results; e; e = e->next) list.push_back(e);
        return list;
    }
};

class TcpDiscovery : public ListenerTest {
protected:
    void SetUp() override {
        ListenerTest::SetUp();
        kvtAgentSetCommEntry(closeAtOnce);
        discoverPort_ = zqtest::freePort();
        useDiscovery("1");
    }
    static void closeAtOnce(sqlcc_init_struct* request) {
        sqlccRemEntry(request->socket, SQLCC_ENTRY_SOCKET);
        ::close(request->socket);
    }
    // The client's port, address and wait.
    void useDiscovery(const char* wait) {
        sqloputenv2(SQLO_ENV_DISCOVER_PORT, std::to_string(discoverPort_).c_str());
        sqloputenv2(SQLO_ENV_DISCOVER_ADDRESS, kLoopbackBroadcast);
        sqloputenv2(SQLO_ENV_DISCOVER_WAIT, wait);
    }
    // The listener of the test process as the administration server's.
    int startResponder(const char* system) {
        askForDiscovery("tcpip", system, discoverPort_);
        return start();
    }
    unsigned discoverPort_ = 0;
};

TEST_F(TcpDiscovery, ThreeRespondersAnswerOneDiscovery) {
    useDiscovery("2");  // room for three processes to answer on a busy machine
    const std::string systems[] = {"SYSALPHA", "SYSBETA", "SYSGAMMA"};
    std::vector<std::unique_ptr<zqtest::PipedChild>> hosts;
    for (const std::string& system : systems) {
        hosts.push_back(std::make_unique<zqtest::PipedChild>(
            std::vector<std::string>{RESPONDER_HOST, TCPLISTEN_DIR, std::to_string(zqtest::freePort())},
            std::vector<std::pair<std::string, std::string>>{
                {"KVT_ADMIN_SERVER", "1"},
                {"KVTSYSTEM", system},
                {"KVT_DISCOVER_PORT", std::to_string(discoverPort_)},
                {"KVT_DIAGPATH", scratch_.folder("diag-" + system)}}));
        zqtest::PipedChild& host = *hosts.back();
        EXPECT_EQ(zqtest::within("the start of responder " + system, [&] { return host.line(); }), "started 0");
    }
    Client client;
    ASSERT_EQ(client.initRc, SQLCC_RC_OK);
    ASSERT_EQ(client.discover(), SQLCC_RC_OK) << client.err.tokens[6];
    const auto results = client.results();
    ASSERT_EQ(results.size(), 3u);
    std::set<std::string> names;
    for (const tcpDiscoveryEntry* e : results) {
        names.insert(e->system);
        EXPECT_EQ(e->host, hostName());
    }
    EXPECT_EQ(names, (std::set<std::string>{systems[0], systems[1], systems[2]}));
    EXPECT_EQ(results.back()->next, nullptr);
}

TEST_F(TcpDiscovery, NoResponderGivesAnEmptyListAnd0) {
    Client client;
    ASSERT_EQ(client.initRc, SQLCC_RC_OK);
    EXPECT_NE(client.table.results, nullptr);
    EXPECT_EQ(client.discover(), SQLCC_RC_OK);
    EXPECT_TRUE(client.results().empty());
}

TEST_F(TcpDiscovery, TheWaitIsSecondsOrTenthsFromOneToNinety) {
    struct Case {
        const char* text;
        uint32_t ms;
    };
    const Case cases[] = {{".5", 500}, {"0", 1000}, {"200", 90000}, {nullptr, 1000}, {"3", 3000},
                          {"-4", 1000}, {"abc", 1000}, {".0", 100}, {".900", 9000}};
    for (const Case& c : cases)
        EXPECT_EQ(tcpproto::discoverWaitMs(c.text), c.ms) << (c.text ? c.text : "unset");
    // The client sleeps the wait on the engine clock.
    kvtClockUseManual(0);
    for (const Case& c : {cases[0], cases[1], cases[2], cases[3]}) {
        SCOPED_TRACE(c.text ? c.text : "unset");
        sqloputenv2(SQLO_ENV_DISCOVER_WAIT, c.text);
        Client client;
        int16_t rc = -1;
        zqtest::BoundedThread discovering([&] { rc = client.discover(); });
        ASSERT_TRUE(zqtest::waitUntil([] { return kvtClockSleepers() == 1; }, "the discovery's wait"));
        kvtClockAdvance((c.ms - 1) * 1000LL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(kvtClockSleepers(), 1) << "the wait ended before " << c.ms << " ms";
        kvtClockAdvance(1000);
        discovering.join("the end of the discovery");
        EXPECT_EQ(rc, SQLCC_RC_OK);
    }
}

TEST_F(TcpDiscovery, TheBroadcastAddressFollowsTheLocalAddressClass) {
    EXPECT_EQ(sqloAmIWin2K(), 1);
    struct Case {
        const char* local;
        const char* broadcast;
    };
    const Case cases[] = {{"9.26.43.60", "9.255.255.255"},
                          {"150.10.2.3", "150.10.255.255"},
                          {"200.1.2.3", "200.1.2.255"},
                          {"230.1.2.3", "255.255.255.255"}};
    for (const Case& c : cases) {
        const uint32_t local = ntohl(inet_addr(c.local));
        EXPECT_EQ(tcpproto::discoverBroadcast(local, false), ntohl(inet_addr(c.broadcast))) << c.local;
        EXPECT_EQ(tcpproto::discoverBroadcast(local, true), 0xFFFFFFFFu) << c.local;
    }
}

TEST_F(TcpDiscovery, WithoutTheAllOnesAnswerTheLocalClassBroadcastReachesTheResponder) {
    ASSERT_EQ(startResponder("CLASSA"), SQLCC_RC_OK);
    sqloputenv2(SQLO_ENV_DISCOVER_ADDRESS, nullptr);
    kvtSetAmIWin2K(0);
    // The host's address, 127.1.2.3 (class A), broadcasts to 127.255.255.255.
    const std::string host = hostName();
    wsa::setResolver([host](const std::string& name, std::vector<uint32_t>& addresses) {
        if (name != host) return EAI_NONAME;
        addresses.push_back(inet_addr("127.1.2.3"));
        return 0;
    });
    Client client;
    ASSERT_EQ(client.discover(), SQLCC_RC_OK);
    const auto results = client.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0]->system, "CLASSA");
}

TEST_F(TcpDiscovery, AnotherStopValueEndsTheResponderWith153) {
    ASSERT_EQ(startResponder("KVTSYS"), SQLCC_RC_OK);
    ASSERT_EQ(table_.count, 2);
    stopListener(7);
    EXPECT_EQ(table_.entries[1].postedCode, SQLCC_RC_DISCOVERY_FAILED);
    EXPECT_EQ(entries(diag(), 3005, {"TCPIP"}).size(), 1u);  // the manager's; the responder records none
    Datagrams rebind(discoverPort_, false);
    EXPECT_TRUE(rebind.bound()) << "the responder's socket is still open";
    listentest::socketsOnPort(port_, true);  // the manager left the listening socket open
}

TEST_F(TcpDiscovery, WithoutKvtsystemTheResponderGives81AndTheManagersStillAccept) {
    EXPECT_EQ(startResponder(nullptr), SQLCC_RC_OTHER_FAILURE);
    EXPECT_EQ(entries(diag(), 3012, {"TCPIP"}).size(), 1u);
    EXPECT_NE(diag().find("Error retrieving admininstration server parameter, KVTSYSTEM."), std::string::npos);
    ASSERT_EQ(table_.count, 1);
    EXPECT_EQ(table_.entries[1].kind, SQLCC_MANAGER_DISCOVERY);
    EXPECT_EQ(table_.entries[1].postedCode, SQLCC_RC_OTHER_FAILURE);
    const int client = listentest::connectTo(port_);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(listentest::closedByPeer(client));
    ::close(client);
}

TEST_F(TcpDiscovery, ALongSystemNameGoesOutAs21CharactersAndTheStopEndsTheResponder) {
    ASSERT_EQ(startResponder("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), SQLCC_RC_OK);
    EXPECT_EQ(entries(diag(), 3011, {"TCPIP"}).size(), 1u);
    {
        Client client;
        ASSERT_EQ(client.discover(), SQLCC_RC_OK);
        const auto results = client.results();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_STREQ(results[0]->system, "ABCDEFGHIJKLMNOPQRSTU");
        EXPECT_EQ(results[0]->host, hostName());
    }
    stopListener(SQLCC_STOP_CLEAN);
    const auto stopped = entries(diag(), 3004, {"TCPIP"});
    EXPECT_EQ(stopped.size(), 2u);  // the manager's and the responder's
    int responderRecords = 0;
    for (const std::string& e : stopped)
        if (e.find("COMPONENT:25") != std::string::npos && e.find("LEVEL:3") != std::string::npos) ++responderRecords;
    EXPECT_EQ(responderRecords, 1);
}

TEST_F(TcpDiscovery, OnlyAFullRequestIsAnsweredAndTheRestIsDropped) {
    ASSERT_EQ(startResponder("KVTSYS"), SQLCC_RC_OK);
    Datagrams peer;
    const std::string full = request();
    std::string reply = replyOf("KVTSYS").substr(0, SQLCC_DISCOVER_REQUEST_SIZE);  // "KVTRETADDR"
    peer.sendTo(reply, discoverPort_);
    peer.sendTo(full.substr(0, 11), discoverPort_);  // short
    peer.sendTo(full + std::string(20, 'x'), discoverPort_);  // oversized
    std::string other = full;
    other[11] = 'Z';  // bytes 11 to 19 are not looked at
    peer.sendTo(other, discoverPort_);
    const auto answer = peer.receive();
    ASSERT_TRUE(answer.has_value()) << "no reply";
    ASSERT_EQ(answer->size(), static_cast<size_t>(SQLCC_DISCOVER_REPLY_SIZE));
    EXPECT_EQ(answer->substr(0, 11), std::string("KVTRETADDR\0", 11));
    EXPECT_EQ(answer->substr(11, 9), std::string("SQL08015\0", 9));
    EXPECT_EQ(std::string(answer->c_str() + SQLCC_DISCOVER_SYSTEM_OFFSET), "KVTSYS");
    EXPECT_EQ(std::string(answer->c_str() + SQLCC_DISCOVER_HOST_OFFSET), hostName());
    EXPECT_FALSE(peer.receive(100).has_value()) << "a dropped datagram was answered";
    // The responder still answers.
    peer.sendTo(full, discoverPort_);
    EXPECT_TRUE(peer.receive().has_value());
}

TEST_F(TcpDiscovery, EachAddressGetsAtMostTenRepliesASecond) {
    ASSERT_EQ(startResponder("KVTSYS"), SQLCC_RC_OK);
    kvtClockUseManual(0);
    Datagrams peer;
    for (int i = 0; i < 15; ++i) peer.sendTo(request(), discoverPort_);
    int replies = 0;
    while (replies < 10 && peer.receive().has_value()) ++replies;
    ASSERT_EQ(replies, 10);
    // Another address's request, answered once the fifteen are judged.
    Datagrams marker(0, true, "127.0.0.2");
    marker.sendTo(request(), discoverPort_);
    ASSERT_TRUE(marker.receive().has_value());
    kvtClockAdvance(1000 * 1000);
    peer.sendTo(request(), discoverPort_);  // the next second: answered, and the dropped counted
    ASSERT_TRUE(peer.receive().has_value());
    EXPECT_FALSE(peer.receive(100).has_value());
    EXPECT_NE(diag().find("replies a second to one address: 5"), std::string::npos) << diag();
}

TEST_F(TcpDiscovery, TheClientJudgesEachDatagramOnItsOwn) {
    Datagrams fake(discoverPort_);
    ASSERT_TRUE(fake.bound());
    zqtest::BoundedThread responder([&] {
        if (!fake.receive()) return;
        fake.reply(replyOf("SHORT").substr(0, 60));           // short: one entry
        fake.reply(request());                                  // another client's request: dropped
        fake.reply(replyOf("HUGE") + std::string(200, 'x'));    // oversized: dropped
        std::string unended = replyOf("");
        std::memset(unended.data() + SQLCC_DISCOVER_SYSTEM_OFFSET, 'S', SQLCC_DISCOVER_SYSTEM_SIZE);
        fake.reply(unended);                                    // no zero in the system name
        fake.reply(replyOf("LAST"));
    });
    Client client;
    ASSERT_EQ(client.discover(), SQLCC_RC_OK);
    responder.join("the fake responder");
    const auto results = client.results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_STREQ(results[0]->system, "SHORT");
    EXPECT_STREQ(results[0]->host, "somehost");
    EXPECT_EQ(std::string(results[1]->system), std::string(21, 'S'));
    EXPECT_STREQ(results[2]->system, "LAST");
    EXPECT_EQ(results[2]->next, nullptr);
}

TEST_F(TcpDiscovery, AResponderPortHeldForAllThreeTriesGives89And7007) {
    Datagrams holder(discoverPort_, false);
    ASSERT_TRUE(holder.bound());
    kvtClockUseManual(0);
    int rc = -1;
    {
        zqtest::BoundedThread starter([&] { rc = startResponder("KVTSYS"); });
        // The listening socket's bind, then the responder's three.
        for (unsigned bind = 2; bind <= 4; ++bind) {
            ASSERT_TRUE(zqtest::waitUntil([&] { return wsa::bindCount() == bind && kvtClockSleepers() == 1; },
                                          "the wait after bind " + std::to_string(bind)));
            kvtClockAdvance(2000 * 1000);
        }
        starter.join("the start");
    }
    EXPECT_EQ(rc, SQLCC_RC_PORT_IN_USE);
    EXPECT_EQ(adminLines(admin(), 7007, std::to_string(discoverPort_)), 1);
    EXPECT_EQ(entries(diag(), 3012, {"TCPIP"}).size(), 1u);
    EXPECT_EQ(table_.count, 1);  // the manager runs
    EXPECT_STREQ(table_.entries[1].texts[3], "bind");
}

TEST_F(TcpDiscovery, TheClientsEntryFillsTheTableOrGives54) {
    {
        Client client;
        ASSERT_EQ(client.initRc, SQLCC_RC_OK);
        EXPECT_EQ(client.table.discover, &sqlcctcpdiscover);
        EXPECT_EQ(client.table.term, &sqlcctcpdiscoverterm);
        EXPECT_EQ(*client.table.results, nullptr);
    }
    wsa::failNextStartup(10091);
    Client failing;
    EXPECT_EQ(failing.initRc, SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(std::string(failing.err.tokens[0]), "10091");
    EXPECT_EQ(std::string(failing.err.tokens[5]), "");
    EXPECT_EQ(std::string(failing.err.tokens[6]), "WSAStartup");
}

}  // namespace
