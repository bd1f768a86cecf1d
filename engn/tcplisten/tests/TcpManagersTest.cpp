// The connection managers: how many start (the count variable, or the
// processors), a manager whose start fails while another runs, and the
// stop request that ends them without cleaning up.
#include "ListenTestSupport.h"

namespace {

using listentest::adminLines;
using listentest::ListenerTest;
using tcptest::entries;

// Serves tests that only need to know that a connection was accepted: the client sees it closed.
// The entry is removed first, while the descriptor number cannot yet be reused.
void closeAtOnce(sqlcc_init_struct* request) {
    sqlccRemEntry(request->socket, SQLCC_ENTRY_SOCKET);
    ::close(request->socket);
}

class TcpManagers : public ListenerTest {
protected:
    void SetUp() override {
        ListenerTest::SetUp();
        kvtAgentSetCommEntry(closeAtOnce);
    }
    void restart() {
        stopListener(SQLCC_STOP_CLEAN);
        table_ = {};
    }
};

// Starting with a count of 0 leaves the number of managers to the variable. Values outside the
// range are moved to its nearer end and recorded; 5 is within it and is taken silently.
TEST_F(TcpManagers, TheCountVariableIsKeptWithinOneToEight) {
    struct Case {
        const char* value;
        int managers;
        bool record;
    };
    const Case cases[] = {{"0", 1, true}, {"-3", 1, true}, {"12", 8, true}, {"5", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("KVT_CONNECTION_MANAGERS=") + c.value);
        sqloputenv2(SQLO_ENV_CONNECTION_MANAGERS, c.value);
        // The administration log keeps the lines of earlier cases, so only the growth is compared.
        const int before = adminLines(admin(), 7008);
        ASSERT_EQ(start(std::to_string(port_), 0), SQLCC_RC_OK);
        EXPECT_EQ(table_.count, c.managers);
        // For "12" this gives 1="12", 2="8": the value asked for, then the one used. Each value
        // occurs in one case, so its line is expected once in the whole log.
        const std::string inserts = std::string("1=\"") + c.value + "\", 2=\"" + std::to_string(c.managers) + "\"";
        EXPECT_EQ(adminLines(admin(), 7008), before + (c.record ? 1 : 0));
        if (c.record) {
            EXPECT_EQ(adminLines(admin(), 7008, inserts), 1);
        }
        restart();
    }
}

TEST_F(TcpManagers, UnsetTheCountFollowsTheSquareRootOfTheProcessors) {
    // A status other than 0 marks a counter as not available, whatever its value.
    auto counter = [](int64_t value, uint32_t status = 0) { return OSSSysInfoSint{value, status}; };
    struct Case {
        const char* name;
        OSSCPUInfo info;
        int result;
        int processors;
        int managers;
    };
    const OSSSysInfoSint one = counter(1), ticks = counter(100);
    // The processors are the second counter divided by the last, the threads of a core: 34 / 2 =
    // 17. The managers are the square root rounded up: 17 gives 4.12, so 5. A partial answer still
    // counts if those two are usable, as with 9; without either of them, or after a failed call,
    // one processor is assumed.
    const Case cases[] = {
        {"1 processor", {one, one, one, ticks, one}, 0, 1, 1},
        {"4 processors", {counter(4), counter(4), counter(4), ticks, one}, 0, 4, 2},
        {"17 cores of 34 threads", {counter(34), counter(34), counter(34), ticks, counter(2)}, 0, 17, 5},
        {"64 processors", {counter(64), counter(64), counter(64), ticks, one}, 0, 64, 8},
        {"a failed call", {counter(16), counter(16), counter(16), ticks, one}, SQLO_CALL_FAILED, 1, 1},
        {"a partial answer", {counter(0, 1), counter(9), counter(9), ticks, one}, OSS_INFO_PARTIAL, 9, 3},
        {"no online count", {counter(16), counter(0, 1), counter(16), ticks, one}, OSS_INFO_PARTIAL, 1, 1},
        {"no threads a core", {counter(16), counter(16), counter(16), ticks, counter(0)}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtOssSetCPUInfo(&c.info, c.result);
        ASSERT_EQ(start(std::to_string(port_), 0), SQLCC_RC_OK);
        EXPECT_EQ(table_.count, c.managers);
        EXPECT_EQ(tcplisten::processorCount(), c.processors);
        restart();
    }
    // A count worked out from the processors is never recorded as corrected.
    EXPECT_EQ(adminLines(admin(), 7008), 0);
}

TEST_F(TcpManagers, ASecondManagerThatCannotListenEndsTheStartWithItsCode) {
    // Only the second listen fails, with EOPNOTSUPP reported as 10045. A third manager would have
    // succeeded, so the count of 1 below also shows that the start went no further.
    wsa::failListen(2, EOPNOTSUPP);
    EXPECT_EQ(start(3), SQLCC_RC_LISTEN_FAILED);
    EXPECT_EQ(table_.count, 1);
    EXPECT_EQ(entries(diag(), 3218, {"1"}).size(), 1u);
    EXPECT_EQ(entries(diag(), 3000).size(), 0u);
    // The failed manager is not in the count, but its entry keeps the posted code and the texts
    // that explain it.
    EXPECT_EQ(table_.entries[1].postedCode, SQLCC_RC_LISTEN_FAILED);
    EXPECT_STREQ(table_.entries[1].texts[3], "listen");
    EXPECT_STREQ(table_.entries[1].texts[4], "10045");
    EXPECT_EQ(entries(diag(), 3202, {"listen", "10045"}).size(), 1u);
    // The first manager still runs on the socket the second let go.
    const int client = listentest::connectTo(port_);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(listentest::closedByPeer(client));
    ::close(client);
    EXPECT_EQ(entries(diag(), 3219).size(), 1u);
}

TEST_F(TcpManagers, AnotherStopValueEndsEachManagerAtOnceAndLeavesTheSocket) {
    ASSERT_EQ(start(2), SQLCC_RC_OK);
    // The posts made by the start are taken back; otherwise the waits below would find those and
    // not show whether the stop posted.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sqloResetIPCWaitPost(&table_.entries[i].waitPost), 0);
    stopListener(2);
    EXPECT_EQ(entries(diag(), 3005, {"TCPIP"}).size(), 2u);
    EXPECT_EQ(entries(diag(), 3004).size(), 0u);
    for (int i = 0; i < 2; ++i) {
        int32_t code = -1;
        // With no time to wait, a timeout means that nothing was posted: unlike the clean stop,
        // this one leaves the entries untouched.
        EXPECT_EQ(sqloWaitIPCWaitPost(&table_.entries[i].waitPost, &code, 0, 0), SQLO_TIMED_OUT) << "entry " << i;
    }
    // The socket still listens (the kernel takes the connection), though no one accepts.
    const int client = listentest::connectTo(port_);
    EXPECT_GE(client, 0);
    ::close(client);
    listentest::socketsOnPort(port_, true);  // the test's own clean-up
}

}  // namespace
