// Client, listener and agent over loopback: the driver's client connects to
// the listener's managers, an agent adopts the accepted connection through
// the driver's entry and echoes DSS chains; and the listener's clean stop.
#include <memory>

#include "ListenTestSupport.h"

namespace {

using listentest::ListenerTest;
using tcptest::entries;

const kvt::comm::Protocol& driver() {
    static const kvt::comm::Protocol protocol(&sqlcctcpinit);
    return protocol;
}

// The agent's communication entry: adopts the connection and echoes each
// DSS chain until the client closes.
void echoAgent(sqlcc_init_struct* request) {
    kvt::comm::Connection connection(driver());
    if (connection.adopt(*request) != SQLCC_RC_OK) return;
    std::string buffer(65536, '\0');
    for (;;) {
        uint32_t received = 0;
        if (connection.receive(SQLCC_MODE_DSS_CHAIN, buffer.data(), static_cast<int32_t>(buffer.size()), {},
                               &received) != SQLCC_RC_OK ||
            received == 0)
            return;
        if (connection.send(buffer.data(), static_cast<int32_t>(received)) != SQLCC_RC_OK) return;
    }
}

// Three chained DSS, the second continued in a further segment, then the last.
std::string chainOf(char fill) {
    return tcptest::dss(0x41, 100, false, fill) + tcptest::dss(0x41, 300, true, fill) +
           tcptest::segment(500, false, fill) + tcptest::dss(0x02, 50, false, fill);
}

// One client's round trip: the chain sent, the echo read back whole.
::testing::AssertionResult roundTrip(unsigned port, char fill) {
    kvt::comm::Connection client(driver());
    if (int16_t rc = client.open("127.0.0.1", std::to_string(port), false))
        return ::testing::AssertionFailure() << "open: " << rc << " " << client.token(7);
    const std::string chain = chainOf(fill);
    if (int16_t rc = client.send(chain.data(), static_cast<int32_t>(chain.size())))
        return ::testing::AssertionFailure() << "send: " << rc;
    std::string back(4096, '\0');
    uint32_t received = 0;
    if (int16_t rc = client.receive(SQLCC_MODE_DSS_CHAIN, back.data(), static_cast<int32_t>(back.size()), {}, &received))
        return ::testing::AssertionFailure() << "receive: " << rc << " " << client.token(7);
    if (back.substr(0, received) != chain)
        return ::testing::AssertionFailure() << "the echo differs: " << received << " of " << chain.size() << " bytes";
    if (client.chainState() != static_cast<uint32_t>(SQLCC_CHAIN_COMPLETE))
        return ::testing::AssertionFailure() << "the chain is not complete";
    return ::testing::AssertionSuccess();
}

class TcpEndToEnd : public ListenerTest {
protected:
    void SetUp() override {
        ListenerTest::SetUp();
        kvtAgentSetCommEntry(echoAgent);
    }
};

TEST_F(TcpEndToEnd, AnAgentEchoesADssChainByteExact) {
    ASSERT_EQ(start(2), SQLCC_RC_OK);
    ASSERT_EQ(table_.count, 2);
    EXPECT_TRUE(roundTrip(port_, 'a'));
    EXPECT_TRUE(roundTrip(port_, 'b'));
    // The connections' agents went back to the pool.
    EXPECT_TRUE(zqtest::waitUntil([] { return kvtAgentIdleCount() == kvtAgentCount(); }, "the idle agents"));
    EXPECT_LE(kvtAgentCount(), 2);
}

TEST_F(TcpEndToEnd, SixtyFourClientsAtOnceAllGetTheirEcho) {
    ASSERT_EQ(start(2), SQLCC_RC_OK);
    constexpr int kClients = 64;
    std::atomic<int> echoed{0};
    {
        std::vector<std::unique_ptr<zqtest::BoundedThread>> clients;
        for (int i = 0; i < kClients; ++i)
            clients.push_back(std::make_unique<zqtest::BoundedThread>([&, i] {
                if (roundTrip(port_, static_cast<char>('A' + i % 26))) ++echoed;
            }));
    }
    EXPECT_EQ(echoed.load(), kClients);
    EXPECT_EQ(entries(diag(), 3219, {"127.0.0.1"}).size(), static_cast<size_t>(kClients));
}

TEST_F(TcpEndToEnd, StopOneWithThreeManagersPostsThreeTimesAndClosesTheSocketOnce) {
    ASSERT_EQ(start(3), SQLCC_RC_OK);
    ASSERT_TRUE(roundTrip(port_, 'c'));
    // Take the start's posts back, so that the stop's posts show.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sqloResetIPCWaitPost(&table_.entries[i].waitPost), 0);
    stopListener(SQLCC_STOP_CLEAN);
    const std::string log = diag();
    EXPECT_EQ(entries(log, 3004, {"TCPIP"}).size(), 3u);
    for (int i = 0; i < 3; ++i) {
        int32_t code = -1;
        EXPECT_EQ(sqloWaitIPCWaitPost(&table_.entries[i].waitPost, &code, 0, 0), 0) << "entry " << i;
        EXPECT_EQ(code, 0);
    }
    // Closed once: no close failed, and the port is free again.
    EXPECT_EQ(entries(log, 3208, {"close"}).size(), 0u);
    EXPECT_EQ(listentest::connectTo(port_), -1);
}

}  // namespace
