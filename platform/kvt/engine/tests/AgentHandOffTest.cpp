// The agent hand-off: pooled agent EDUs started on demand and reused, each
// running the registered communication entry on its own copy of the
// request; the pool's limit from the instance's MAXAGENTS; the failure
// hook; and the listener's stop, which wakes every manager of a table.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloedu.h"

namespace {

// What the entries of the tests saw, and a gate that holds them busy.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> sockets;
    std::vector<uint32_t> edus;
    std::vector<std::string> names;
    bool hold = false;
    int running = 0;
};
Seen* g_seen = nullptr;

void recordingEntry(sqlcc_init_struct* request) {
    KVT_EDU_INFO info{};
    kvtEduGetInfo(kvtEduCurrentId(), &info);
    std::unique_lock lock(g_seen->mutex);
    g_seen->sockets.push_back(request->socket);
    g_seen->edus.push_back(kvtEduCurrentId());
    g_seen->names.push_back(info.name);
    ++g_seen->running;
    g_seen->changed.notify_all();
    g_seen->changed.wait(lock, [] { return !g_seen->hold; });
    --g_seen->running;
    g_seen->changed.notify_all();
}

sqlcc_init_struct requestFor(int socket) {
    sqlcc_init_struct request{};
    request.requestKind = SQLCC_REQUEST_KIND_LISTENER;
    request.inbound = 1;
    request.agentValue = 1;
    request.socket = socket;
    return request;
}

int handOff(const sqlcc_init_struct& request) {
    return sqleGetAgent(SQLE_AGENT_COMM_REQUEST, &request, SQLE_AGENT_REASON_CONNECT, nullptr, nullptr);
}

class AgentHandOff : public testing::Test {
protected:
    void SetUp() override {
        g_seen = &seen_;
        kvtAgentSetCommEntry(recordingEntry);
    }
    void TearDown() override {
        release();
        kvtAgentPoolStop();
        kvtAgentSetCommEntry(nullptr);
        kvtAgentFailHandOffs(0, 0);
        g_seen = nullptr;
    }
    void release() {
        std::lock_guard lock(seen_.mutex);
        seen_.hold = false;
        seen_.changed.notify_all();
    }
    ::testing::AssertionResult waitRunning(int count) {
        return zqtest::waitUntil(
            [&] {
                std::lock_guard lock(seen_.mutex);
                return seen_.running == count;
            },
            std::to_string(count) + " busy agents");
    }
    ::testing::AssertionResult waitSeen(size_t count) {
        return zqtest::waitUntil(
            [&] {
                std::lock_guard lock(seen_.mutex);
                return seen_.sockets.size() == count && seen_.running == 0;
            },
            std::to_string(count) + " connections served");
    }
    Seen seen_;
};

TEST_F(AgentHandOff, AnAgentRunsTheEntryOnItsOwnCopyAndIsReused) {
    sqlcc_init_struct request = requestFor(41);
    ASSERT_EQ(handOff(request), 0);
    request.socket = 42;  // the agent holds its own copy
    ASSERT_TRUE(waitSeen(1));
    EXPECT_EQ(kvtAgentIdleCount(), 1);
    ASSERT_EQ(handOff(request), 0);
    ASSERT_TRUE(waitSeen(2));
    std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.sockets, (std::vector<int>{41, 42}));
    EXPECT_EQ(seen_.edus[0], seen_.edus[1]);  // the idle agent took the second
    EXPECT_EQ(seen_.names[0], "kvtagent");
    EXPECT_EQ(kvtAgentCount(), 1);
}

TEST_F(AgentHandOff, ThePoolStopsAtMaxAgentsWithMinus1226) {
    zqtest::KvtTestInstall install(1, {}, {});
    ASSERT_EQ(kvt::inst::updateConfig(install.layout().dbmCfg(), kvt::inst::ConfigScope::DatabaseManager,
                                      [](kvt::inst::ConfigBlock& b) { return b.set("MAXAGENTS", "2"); }),
              0);
    ASSERT_EQ(kvtAgentLimit(), 2);
    seen_.hold = true;
    ASSERT_EQ(handOff(requestFor(1)), 0);
    ASSERT_EQ(handOff(requestFor(2)), 0);
    ASSERT_TRUE(waitRunning(2));
    EXPECT_EQ(handOff(requestFor(3)), SQLE_RC_AGENT_LIMIT);
    release();
    ASSERT_TRUE(waitSeen(2));
    EXPECT_EQ(handOff(requestFor(4)), 0);  // an agent that is idle again takes it
    ASSERT_TRUE(waitSeen(3));
    EXPECT_EQ(kvtAgentCount(), 2);
}

TEST_F(AgentHandOff, WithoutAnInstanceTheLimitIs200) {
    unsetenv("KVT_INSTROOT");
    sqlo_force_refresh_env();
    EXPECT_EQ(kvtAgentLimit(), 200);
}

TEST_F(AgentHandOff, TheHookFailsTheNextHandOffsWithItsCode) {
    kvtAgentFailHandOffs(-1234, 2);
    EXPECT_EQ(handOff(requestFor(7)), -1234);
    EXPECT_EQ(handOff(requestFor(7)), -1234);
    EXPECT_EQ(kvtAgentCount(), 0);  // no agent was started for them
    EXPECT_EQ(handOff(requestFor(7)), 0);
    EXPECT_TRUE(waitSeen(1));
}

TEST_F(AgentHandOff, OtherKindsReasonsOrNoRequestAreRefused) {
    const sqlcc_init_struct request = requestFor(5);
    EXPECT_EQ(sqleGetAgent(2, &request, SQLE_AGENT_REASON_CONNECT, nullptr, nullptr), SQLO_CALL_FAILED);
    EXPECT_EQ(sqleGetAgent(SQLE_AGENT_COMM_REQUEST, &request, 34, nullptr, nullptr), SQLO_CALL_FAILED);
    EXPECT_EQ(sqleGetAgent(SQLE_AGENT_COMM_REQUEST, nullptr, SQLE_AGENT_REASON_CONNECT, nullptr, nullptr),
              SQLO_CALL_FAILED);
    EXPECT_EQ(kvtAgentCount(), 0);
}

TEST_F(AgentHandOff, WithoutAnEntryTheAgentClosesTheSocket) {
    kvtAgentSetCommEntry(nullptr);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    sqlccAddEntry(pair[0], SQLCC_ENTRY_SOCKET, nullptr);
    const int entries = sqlccEntryCount();
    ASSERT_EQ(handOff(requestFor(pair[0])), 0);
    pollfd wait{.fd = pair[1], .events = POLLIN, .revents = 0};
    ASSERT_EQ(poll(&wait, 1, 60000), 1) << "the agent did not close the socket";
    char byte;
    EXPECT_EQ(read(pair[1], &byte, 1), 0);
    EXPECT_EQ(sqlccEntryCount(), entries - 1);
    close(pair[1]);
}

// A manager of the stop test: holds the interrupt back, waits on its
// socket, and ends when the stop byte is set after a wait that came back.
struct FakeManager {
    sqlcc_listen_table* table;
    int socket;
    std::atomic<int>* ended;
};

void fakeManager(void* block, uint32_t) {
    FakeManager m;
    std::memcpy(&m, block, sizeof m);
    kvtInterruptHold();
    while (std::atomic_ref<uint8_t>(m.table->stop).load() == 0) kvtInterruptibleWait(m.socket, POLLIN, 0);
    ++*m.ended;
}

TEST_F(AgentHandOff, TheListenersStopWakesEveryManagerOfTheTable) {
    sqlcc_listen_table table{};
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    std::atomic<int> ended{0};
    SQLO_EDU_SPAWN_ATTRS attributes{};
    std::strcpy(attributes.name, "tcpprotocm");
    for (int i = 0; i < 3; ++i) {
        FakeManager m{&table, pair[0], &ended};
        ASSERT_EQ(sqloSpawnEDU(fakeManager, &m, sizeof m, &attributes, &table.entries[i].eduId), 0);
        table.count = static_cast<int16_t>(i + 1);
    }
    EXPECT_EQ(kvtListenerStop(&table, 0), SQLO_CALL_FAILED);
    EXPECT_EQ(kvtListenerStop(nullptr, SQLCC_STOP_CLEAN), SQLO_CALL_FAILED);
    ASSERT_EQ(kvtListenerStop(&table, SQLCC_STOP_CLEAN), 0);
    EXPECT_TRUE(zqtest::waitUntil([&] { return ended.load() == 3; }, "the end of three managers"));
    for (int i = 0; i < 3; ++i) kvtEduJoin(table.entries[i].eduId);
    EXPECT_EQ(table.stop, SQLCC_STOP_CLEAN);
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
