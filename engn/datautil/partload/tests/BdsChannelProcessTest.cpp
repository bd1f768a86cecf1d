// The BDS channel through a real kvtinstd node: a test instance of one
// node started by kvtstart, with a page-store database SAMPLE and the test
// datautil as its libdatautil.so, whose router answers an echo request
// (proberouter.h). The requester is this process: the request's data ride
// as a pending list, the reply arrives as a section, and a conversation
// after it reaches the node; kill -9 of the node fails the next exchange.
#include <signal.h>

#include <cstring>

#include "KvtCommandRun.h"
#include "datautilnodetest.h"
#include "boundedwait.h"
#include "instancecontrol.h"
#include "partloadtestsupport.h"
#include "proberouter.h"
#include "sqleagent.h"
#include "sqluCSection.h"
#include "sqlusBDSChannel.h"
#include "sqlzkrcb.h"

namespace {


// The echo router's reply data after its state word.
struct EchoReply final : sqluCSection {
    uint64_t hash = 0;
    uint32_t count = 0;
    int iAddPart1(sqluSectionEntryList* e) override {
        if (int rc = addEntry(e, 8, &hash)) return rc;
        return addEntry(e, 4, &count);
    }
};

uint64_t fnv(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

class BdsChannelProcess : public partloadtest::DatautilNodeTest {
protected:
    BdsChannelProcess() : DatautilNodeTest(PROBE_DATAUTIL) {}

    // An echo request of `payload` to node 0, sent as one pending list.
    void request(sqlusBDSChannel& channel, const std::string& payload) {
        ASSERT_EQ(channel.init(m_pool.pool, &m_agent, nullptr), 0);
        ASSERT_EQ(channel.create(SQLKD_REQUEST_LOAD_SUBAGENT, PROBE_ROUTE_ECHO, 1, 0, nullptr, nullptr), 0);
        m_count = uint32_t(payload.size());
        std::memset(m_folder, 0, sizeof m_folder);
        m_payload = payload;
        sqluSectionEntry entries[3] = {{&m_count, 4}, {m_folder, sizeof m_folder}, {m_payload.data(), m_count}};
        const sqluSectionEntryList list{entries, 3, 3};
        sqluBlockCache cache(m_pool.pool);
        ASSERT_EQ(channel.transfer(SQLUS_MODE_SEND_DATA, &list, &cache), 0);
        ASSERT_EQ(channel.sendRequest(), 0);
    }

    uint32_t m_count = 0;
    char m_folder[PROBE_ROUTE_FOLDER_SIZE];
    std::string m_payload;
};

TEST_F(BdsChannelProcess, OneNodeRequestReplyAndConversationThroughKvtinstd) {
    sqlusBDSChannel channel;
    request(channel, std::string(100000, 'p') + "end");
    EchoReply reply;
    ASSERT_EQ(reply.init(m_pool.pool), 0);
    sqluCSection* replies[SQLUS_MAX_NODES] = {&reply};
    sqlca ca{};
    ASSERT_EQ(channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, &ca, nullptr, nullptr), 0);
    EXPECT_EQ(ca.sqlcode, PROBE_ROUTE_SQLCODE(0));
    EXPECT_EQ(reply.count, m_payload.size());
    EXPECT_EQ(reply.hash, fnv(m_payload)) << "the node received the pending list's bytes";
    for (uint32_t x : {5u, 77u}) {
        uint32_t question = x, answer = 0;
        sqluSectionEntry q{&question, 4}, a{&answer, 4};
        const sqluSectionEntryList ql{&q, 1, 1}, al{&a, 1, 1};
        sqluBlockCache cache(m_pool.pool);
        ASSERT_EQ(channel.transfer(SQLUS_MODE_SEND_DATA, &ql, &cache), 0);
        ASSERT_EQ(channel.transfer(SQLUS_MODE_RECEIVE_DATA, &al, &cache), 0);
        EXPECT_EQ(answer, x) << "node 0 adds its number";
    }
    EXPECT_EQ(channel.term(), 0);
    (void)reply.term();
}

TEST_F(BdsChannelProcess, ANodeKilledAfterItsReplyFailsTheConversation) {
    sqlusBDSChannel channel;
    request(channel, "short");
    EchoReply reply;
    ASSERT_EQ(reply.init(m_pool.pool), 0);
    sqluCSection* replies[SQLUS_MAX_NODES] = {&reply};
    ASSERT_EQ(channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, nullptr, nullptr, nullptr), 0);
    const std::string service = kvt::inst::serviceNameOf("KVTT", 0, true);
    const int pid = nodePid(service);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return nodePid(service) == 0; }, "the end of " + service,
                                  std::chrono::milliseconds(30000)));
    uint32_t question = 1, answer = 0;
    sqluSectionEntry q{&question, 4}, a{&answer, 4};
    const sqluSectionEntryList ql{&q, 1, 1}, al{&a, 1, 1};
    sqluBlockCache cache(m_pool.pool);
    const int sent = channel.transfer(SQLUS_MODE_SEND_DATA, &ql, &cache);
    const int got = sent == 0 ? channel.transfer(SQLUS_MODE_RECEIVE_DATA, &al, &cache) : sent;
    EXPECT_NE(got, 0) << "a dead node answers nothing";
    EXPECT_NE(channel.lastError(), 0);
    EXPECT_EQ(channel.term(), 0) << "the channel ends cleanly all the same";
    (void)reply.term();
}

}  // namespace
