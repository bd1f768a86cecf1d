// The registry of work-in-progress clients with queues of the test: who is
// registered, what each announcement sends, a client that has gone, a
// client that is slow to connect, where a registration is addressed and how
// many may register.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZQBusinessEdition.h"
#include "ZQClient.h"
#include "ZQConfiguration.h"
#include "ZQRequest.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "servercodes.h"
#include "servertesting.h"
#include "wipqueue.h"

namespace {

using servertest::ServerState;

// Every test works on the one registry behind ZQClient's static calls. A test attaches clients,
// announces an edition with UpdateAll or ChangeStatus, then drains the queues to see who was
// reached and the logger to see what was reported.
class WipClient : public ServerState {
protected:
    void TearDown() override {
        // The limit tests store rows in the configuration singleton; left there, they would bound
        // the registrations of the next test.
        ZQConfiguration::resetForTests();
        ServerState::TearDown();
    }
    // Editions differ only in their number here, since these tests ask who receives an
    // announcement rather than what it says.
    static ZQBusinessEdition edition(int number) {
        ZQBusinessEdition e;
        e.setBusinessView("LOAD ORDERS");
        e.setEditionNumber(number);
        e.setStatus(ZQBusinessEdition::kPopulating);
        return e;
    }
    // The number of messages each queue received, in the order given.
    static std::vector<std::size_t> received(std::initializer_list<WipQueue*> queues) {
        // Draining empties a queue, so each call counts just the messages since the call before. A
        // client reached by editions 1 and 2 gives 1 and 1, not 1 and 2.
        std::vector<std::size_t> counts;
        for (WipQueue* q : queues) counts.push_back(q->drain().size());
        return counts;
    }
};

// The text stops at the bracket because the port is chosen at run time. Lines are matched by this
// prefix, and "gone" is the host name under which the closed queue is registered.
constexpr const char* kLostLine = "Info - Lost connectivity to WIP client. Host (gone) port(";

TEST_F(WipClient, AClientIsItsPortAndHostName) {
    WipQueue a, b;
    const int pa = static_cast<int>(a.port()), pb = static_cast<int>(b.port());
    // Three registrations with the same port and host name must count as one client: queue a gets
    // one message per announcement, not three.
    ZQClient::Attach(ZQClient(pa, "localhost", "127.0.0.1"));
    ZQClient::Attach(ZQClient(pa, "localhost", "127.0.0.1"));
    ZQClient::Attach(ZQClient(pa, "localhost", ""));       // another address: the same client
    ZQClient::Attach(ZQClient(pb, "localhost", ""));       // another port: another client,
    ZQClient::UpdateAll(edition(1));                       // addressed by its host name
    EXPECT_EQ(received({&a, &b}), (std::vector<std::size_t>{1, 1}));

    ZQClient::Detach(ZQClient(pa, "elsewhere", "127.0.0.1"));  // not registered
    // Registered with an empty address and removed with another one: the address is no part of a
    // client's identity when it detaches either.
    ZQClient::Detach(ZQClient(pb, "localhost", "127.0.0.1"));
    ZQClient::UpdateAll(edition(2));
    EXPECT_EQ(received({&a, &b}), (std::vector<std::size_t>{1, 0}));
    // Neither the repeated registrations nor the removal of an unknown client is reported.
    EXPECT_TRUE(logger->drain().empty());
}

TEST_F(WipClient, TheMessageDescribesTheEditionWithNothingCountedSoFar) {
    WipQueue q;
    ZQClient::Attach(q.client());
    ZQBusinessEdition e = edition(42);
    e.setSourceIRName("SOURCE DB");
    e.setSourceIRType(21);
    e.setTargetIRName("TARGET DB");
    e.setTargetIRType(22);
    e.setRetries(-2);  // a 16-bit count: read as its unsigned value
    e.setScheduleTS(TimeStamp(1700000000));
    e.setCompletedTS(TimeStamp(1700003600));
    e.setAgentSiteName("site");
    e.setTargetIRQMDName("Target definition");
    e.setBVType(4);
    e.setStepGroupType(5);
    e.setProcessName("NIGHTLY");
    // This call makes the announcement, so the fields must be set before it. The setters send
    // nothing themselves, or more than one message would arrive below.
    e.ChangeStatus();
    // This client has the same port as q, so a message sent for the null edition would land in q
    // and break the count of one.
    EXPECT_EQ(ZQClient(static_cast<int>(q.port()), "localhost", "").Update(nullptr), 0);  // sends nothing
    const auto sent = q.drain();
    ASSERT_EQ(sent.size(), 1u);
    const ZQWipMessage& m = sent[0];
    EXPECT_EQ(m.GetCommand(), WIP_UPDATE);
    EXPECT_EQ(m.GetBVName(), ZQSTRING("LOAD ORDERS"));
    EXPECT_EQ(m.GetBENumber(), 42u);
    EXPECT_EQ(m.BEStatus, ZQBusinessEdition::kPopulating);
    EXPECT_EQ(m.GetSourceDBName(), ZQSTRING("SOURCE DB"));
    EXPECT_EQ(m.SourceDBType, 21);
    EXPECT_EQ(m.GetTargetDBName(), ZQSTRING("TARGET DB"));
    EXPECT_EQ(m.TargetDBType, 22);
    // The count -2 in 16 bits is 65536 - 2 = 65534.
    EXPECT_EQ(m.RetryCount, 65534);
    EXPECT_EQ(m.RowCountSoFar, 0);
    EXPECT_EQ(m.ByteCountSoFar, 0);
    EXPECT_EQ(m.GetScheduledTime(), TimeStamp(1700000000).toString());
    EXPECT_EQ(m.GetCompletedTime(), TimeStamp(1700003600).toString());
    EXPECT_EQ(m.GetAgentSiteName(), ZQSTRING("site"));
    EXPECT_EQ(m.GetTargetIRQMDName(), ZQSTRING("Target definition"));
    EXPECT_EQ(m.BVType, 4);
    EXPECT_EQ(m.StepGroupType, 5);
    EXPECT_EQ(m.GetProcessName(), ZQSTRING("NIGHTLY"));
    EXPECT_EQ(m.GetReplyNeeded(), 0);
}

TEST_F(WipClient, OfThreeTheMiddleOneHasGoneAndIsDroppedTheOthersKeepTheirOrder) {
    // The first and the third client are one queue, told apart by the
    // loopback address each message is sent to.
    WipQueue both, gone;
    // With one port for both clients, only the host names "first" and "third" make them two
    // registrations.
    const int port = static_cast<int>(both.port());
    ZQClient::Attach(ZQClient(port, "first", "127.0.0.1"));
    ZQClient::Attach(ZQClient(static_cast<int>(gone.port()), "gone", "127.0.0.2"));
    ZQClient::Attach(ZQClient(port, "third", "127.0.0.3"));
    // Closed only after its registration, so that the announcement is what finds the client gone.
    gone.close();
    std::vector<std::string> lines;
    {
        CapturedTrace trace;
        ZQClient::UpdateAll(edition(1));
        // The second announcement shows the drop: a client still registered would be tried again
        // and leave a second trace line. The two that remain get two messages each, four in all,
        // in the order of registration.
        ZQClient::UpdateAll(edition(2));
        lines = trace.lines();
    }
    std::vector<std::string> destinations;
    for (const ZQWipMessage& m : both.drain()) destinations.push_back(m.GetDestQueueHost().toAscii());
    EXPECT_EQ(destinations, (std::vector<std::string>{"127.0.0.1", "127.0.0.3", "127.0.0.1", "127.0.0.3"}));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind(kLostLine, 0) == 0; }),
              1)
        << "the client that has gone is tried once";
    EXPECT_TRUE(logger->drain().empty()) << "the logger is not told";
}

// A listening port whose backlog is full: connections to it wait for the
// connect time-out, without an answer.
class FullListener {
public:
    // Binds to port 0 so that the system picks a free port, and reads that port back with
    // getsockname. On return the one place in the queue is taken.
    FullListener() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no listener");
        port_ = ntohs(address.sin_port);
        // Never accepted: it fills the queue.
        filler_ = socket(AF_INET, SOCK_STREAM, 0);
        // The system finishes this handshake without an accept, and a backlog of 0 still holds one
        // finished connection on Linux. The next connection gets no answer and stays in SYN_SENT.
        if (connect(filler_, reinterpret_cast<sockaddr*>(&address), size) != 0)
            throw std::runtime_error("the queue cannot be filled");
    }
    ~FullListener() {
        close(filler_);
        close(listener_);
    }
    int port() const { return port_; }
    // Whether a connection to the port waits for its handshake now (SYN_SENT).
    bool connectionWaits() const {
        std::ifstream tcp("/proc/net/tcp");
        char remote[32];
        std::snprintf(remote, sizeof remote, "0100007F:%04X", port_);
        for (std::string line; std::getline(tcp, line);) {
            std::istringstream fields(line);
            std::string slot, local, peer, state;
            fields >> slot >> local >> peer >> state;
            // The filler has the same peer, but its connection is established, so the state tells
            // it from one that waits. The table's heading line matches neither value.
            if (peer == remote && state == "02") return true;
        }
        return false;
    }

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

TEST_F(WipClient, AClientThatIsSlowToConnectHoldsUpNoRegistration) {
    // The time-out has to outlast the registration below, or the announcement could end first. The
    // variable is set before the thread starts and removed after it is joined, because changing
    // the environment while another thread reads it is a race.
    setenv("ZQS_CONNECT_TIMEOUT", "5000", 1);
    FullListener slow;
    WipQueue late;
    ZQClient::Attach(ZQClient(slow.port(), "slow", "127.0.0.1"));
    // Written by the announcing thread and read by the test's, hence atomic.
    std::atomic<bool> announced{false};
    zqtest::BoundedThread announcer([&] {
        ZQClient::UpdateAll(edition(1));
        announced = true;
    });
    // Without this wait the registration could come before the announcement had begun, and the
    // test would pass without showing anything.
    ASSERT_TRUE(zqtest::waitUntil([&] { return slow.connectionWaits(); }, "a connection to the slow client"));
    zqtest::within("a registration while an announcement waits", [&] {
        ZQClient::Attach(late.client());
        return true;
    });
    // Still false means that Attach returned while the connect was pending, so the registry is not
    // locked while a message is sent.
    EXPECT_FALSE(announced) << "the registration waited for the announcement";
    announcer.join("the announcement to the slow client");
    unsetenv("ZQS_CONNECT_TIMEOUT");

    // The slow client was dropped; the one that registered meanwhile stays.
    ZQClient::UpdateAll(edition(2));
    // One message, not two: the client that registered during the first announcement is not part
    // of it and receives edition 2 alone.
    EXPECT_EQ(late.drain().size(), 1u);
    EXPECT_FALSE(slow.connectionWaits());
}

TEST_F(WipClient, ARegistrationIsAddressedWhereItCameFromNotWhereItSays) {
    WipQueue q;
    ZQKernelMessage request;
    request.SetCommand(REGISTER_CLIENT);
    request.SetOriginQueuePort(q.port());
    request.SetOriginQueueHost("elsewhere.example");
    request.SetOrigInetAddr("192.0.2.1");
    // The second argument of the request is the address it came from. It replaces the address that
    // the message states, while port and host name are still taken from the message.
    const ZQClient client(ZQRequest(request, "127.0.0.1"), "anna");
    EXPECT_EQ(client.getInetAddress(), ZQSTRING("127.0.0.1"));
    EXPECT_EQ(client.getHostName(), ZQSTRING("elsewhere.example"));
    ZQClient::Attach(client);
    ZQClient::UpdateAll(edition(1));
    ASSERT_EQ(q.drain().size(), 1u);
}

TEST_F(WipClient, ARegistrationPastTheLimitIsDroppedAndReported) {
    struct Case {
        const char* name;
        int limit;  // 0: no MAXWIPCLIENTS row
        int registered;
    };
    for (const Case& c : {Case{"the configured limit", 2, 2}, Case{"the default", 0, ZQClient::kDefaultMaxClients}}) {
        // Both cases count their ports from 1, so clients left from the first would pass for
        // repeats in the second.
        servertest::resetServerState();
        ZQConfiguration::resetForTests();
        if (c.limit > 0) {
            ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_RTK, "MAXWIPCLIENTS", c.limit, ""), 0);
        }
        // Each of another user: the bound of a user does not come first.
        const auto of = [](int port) { return ZQClient(port, "gui", "", "user" + ZQSTRING::number(static_cast<long>(port))); };
        // One more than the limit: with a limit of 2, ports 1 and 2 are registered and port 3 is
        // dropped with a report.
        for (int port = 1; port <= c.registered + 1; ++port) ZQClient::Attach(of(port));
        // The registry is full here, so a repeat must be recognised before the limit is applied;
        // otherwise there would be two reports.
        ZQClient::Attach(of(1));  // registered already: no report
        const auto sent = logger->drain();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        const ZQRC& rc = sent[0].GetRC();
        EXPECT_EQ(rc.GetCode(), srvcode::kWipClientsFull) << c.name;
        EXPECT_EQ(sent[0].LogMessageType, 17) << c.name << ": a warning";
        // The report names the host, the refused port and the limit: "gui", 3 and 2 in the
        // configured case.
        EXPECT_EQ(rc.token(0), ZQSTRING("gui"));
        EXPECT_EQ(rc.token(1), ZQSTRING::number(static_cast<long>(c.registered + 1)));
        EXPECT_EQ(rc.token(2), ZQSTRING::number(static_cast<long>(c.registered)));
    }
}

TEST_F(WipClient, AUserHoldsAFewClientsAndOnlyTheUserEndsThem) {
    struct Case {
        const char* name;
        int limit;  // 0: no MAXWIPCLIENTSPERUSER row
        int held;
    };
    for (const Case& c : {Case{"the configured limit", 2, 2}, Case{"the default", 0, ZQClient::kDefaultMaxClientsPerUser}}) {
        servertest::resetServerState();
        ZQConfiguration::resetForTests();
        if (c.limit > 0) {
            ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_RTK, "MAXWIPCLIENTSPERUSER", c.limit, ""), 0);
        }
        // The same user throughout, so the bound per user is met at port held + 1. The report then
        // carries the user between the port and the limit.
        for (int port = 1; port <= c.held + 1; ++port) ZQClient::Attach(ZQClient(port, "gui", "", "anna"));
        const auto sent = logger->drain();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        const ZQRC& rc = sent[0].GetRC();
        EXPECT_EQ(rc.GetCode(), srvcode::kWipClientsOfUserFull) << c.name;
        EXPECT_EQ(sent[0].LogMessageType, 17) << c.name << ": a warning";
        EXPECT_EQ(rc.token(0), ZQSTRING("gui"));
        EXPECT_EQ(rc.token(1), ZQSTRING::number(static_cast<long>(c.held + 1)));
        EXPECT_EQ(rc.token(2), ZQSTRING("anna"));
        EXPECT_EQ(rc.token(3), ZQSTRING::number(static_cast<long>(c.held)));
        // Another user still registers.
        ZQClient::Attach(ZQClient(100, "gui", "", "bert"));
        EXPECT_TRUE(logger->drain().empty()) << c.name;
    }
    // Only the owner ends a registration, and its end makes room again.
    WipQueue q;
    const ZQClient annas(static_cast<int>(q.port()), "gui", "127.0.0.1", "anna");
    // Anna is at her limit after the last case, so without this reset her next registration would
    // be refused.
    servertest::resetServerState();
    ZQClient::Attach(annas);
    // Port, host name and address all match; the user alone differs, and that keeps the
    // registration in place.
    ZQClient::Detach(ZQClient(static_cast<int>(q.port()), "gui", "127.0.0.1", "bert"));
    ZQClient::UpdateAll(edition(1));
    EXPECT_EQ(q.drain().size(), 1u) << "another user's deregistration changes nothing";
    ZQClient::Detach(annas);
    ZQClient::UpdateAll(edition(2));
    EXPECT_TRUE(q.drain().empty());
}

}  // namespace
