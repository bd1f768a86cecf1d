// The transport between nodes with three kvtinstd processes of a test
// instance, started by kvtstart, each with a page-store database SAMPLE of
// its own (kvteng create, catalogued on every node) and the test datautil
// as its libdatautil.so, whose router answers the requests; the requester
// is this process, speaking as node 0. kill -9 of a node is its failure.
#include <signal.h>

#include <cstring>

#include "KvtCommandRun.h"
#include "PartHashOracle.h"
#include "PartTestSupport.h"
#include "boundedwait.h"
#include "instancecontrol.h"
#include "sqlzkrcb.h"

namespace {

using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;
using parttest::Requester;

class KvtMultiNodeProcess : public InstanceTest {
protected:
    void SetUp() override {
        m_install.linkLibrary(PROBE_DATAUTIL, "libdatautil.so");
        for (int node = 0; node < 3; ++node) {
            const ProgramRun made = run("kvteng", {"create", m_install.layout().databaseFolder(node, 1)});
            ASSERT_EQ(made.status, 0) << made.errors;
            ASSERT_EQ(m_install.catalogPageStore("SAMPLE", 1, node), 0);
        }
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
        // The requester: an application of this process on node 0 of the
        // instance, connected to SAMPLE.
        kvtKrcbInit(&m_krcb);
        kvtKrcbSetNode(&m_krcb, 0);
        std::strcpy(m_db.alias, "SAMPLE");
        m_app.handle = 1;
        std::snprintf(m_app.applicationId, sizeof m_app.applicationId, "*LOCAL.%d", int(getpid()));
        m_app.database = &m_db;
        m_agent.application = &m_app;
        m_agent.database = &m_db;
    }
    zqtest::KvtTestInstall& install() override { return m_install; }

    // kill -9 of the node's process, and its end seen by the service manager.
    void killNode(int node) {
        const std::string service = kvt::inst::serviceNameOf("KVTT", node, false);
        const int pid = nodePid(service);
        ASSERT_GT(pid, 0) << service;
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        ASSERT_TRUE(zqtest::waitUntil([&] { return nodePid(service) == 0; }, "the end of " + service,
                                      std::chrono::milliseconds(30000)));
    }

    zqtest::KvtTestInstall m_install{3, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY}};
    std::string m_go = m_scratch.folder("go");
    SQLZ_KRCB m_krcb{};
    sqle_dbcb m_db{};
    sqle_appcb m_app{};
    sqle_agent_privatecb m_agent{};
};

TEST_F(KvtMultiNodeProcess, MaskRepliesArriveInTheOrderTheNodesAnswer) {
    Requester r(&m_agent, &m_krcb);
    parttest::checkRepliesInOrderOfAnswers(r, m_go);
}

TEST_F(KvtMultiNodeProcess, InterruptNamesTheDeadNodeInBAndNotInA) {
    Requester r(&m_agent, &m_krcb);
    parttest::checkInterruptWithDeadNode(r, 1, [&] { killNode(1); });
}

TEST_F(KvtMultiNodeProcess, NodeKilledBeforeItsReplyFailsAndAfterItFailsNothing) {
    Requester r(&m_agent, &m_krcb);
    parttest::checkKilledBeforeAndAfterReply(r, m_go, [&](int n) { killNode(n); });
}

// Every node process hashes generated keys of every type to the buckets
// of the documented rule (zlib's CRC-32 of the bytes, computed here).
TEST_F(KvtMultiNodeProcess, EveryNodeProcessHashesKeysByTheDocumentedRule) {
    const std::vector<parthash::KeyValue> keys = parthash::generatedKeys(11);
    std::vector<uint8_t> records;
    std::vector<uint32_t> expected;
    for (const parthash::KeyValue& k : keys) {
        const uint16_t head[4] = {k.type, k.length, uint16_t(k.null ? SQLZ_VALUE_NULL : 0), uint16_t(k.stored.size())};
        const auto* h = reinterpret_cast<const uint8_t*>(head);
        records.insert(records.end(), h, h + 8);
        records.insert(records.end(), k.stored.begin(), k.stored.end());
        expected.push_back(parthash::bucketOf(k.documented));
    }
    Requester r(&m_agent, &m_krcb);
    for (int node = 0; node < 3; ++node)
        EXPECT_EQ(r.bucketsOnNode(node, records, uint32_t(keys.size())), expected) << "node " << node;
}

// A peer that names another instance is closed unanswered; the node serves on.
TEST_F(KvtMultiNodeProcess, PeerOfAnotherInstanceIsClosedUnanswered) {
    int fd = -1;
    ASSERT_EQ(kvtChannelConnectNamed("KVTT", 2, "part", &fd), 0);
    const std::string other = "OTHER";
    std::vector<uint8_t> hello = {1, 0, 0, 0, uint8_t(other.size()), 0};
    hello.insert(hello.end(), other.begin(), other.end());
    hello.insert(hello.end(), {0, 0});
    ASSERT_EQ(kvtChannelSend(fd, KVT_PART_HELLO, hello.data(), uint32_t(hello.size())), 0);
    std::vector<uint8_t> body(KVT_CHANNEL_MAX_BODY);
    uint32_t kind = 0, length = 0;
    EXPECT_EQ(kvtChannelReceive(fd, &kind, body.data(), uint32_t(body.size()), &length, 30000), SQLO_CONNECTION_CLOSED);
    kvtChannelClose(fd);
    EXPECT_NE(kvtpeerstest::fileText(m_install.layout().logFolder() + "/kvtdiag.log").find("refused a transport peer"),
              std::string::npos);
    Requester r(&m_agent, &m_krcb);
    ASSERT_EQ(r.dispatch({2}, PROBE_ROUTE_ECHO, parttest::payloadOf(70000)), 0);
    std::vector<uint8_t> outstanding = parttest::maskOf({2});
    const parttest::Reply reply = r.receive(outstanding);
    EXPECT_EQ(reply.rc, 0);
    EXPECT_EQ(reply.node, 2);
    EXPECT_EQ(reply.hash, parttest::fnv(parttest::payloadOf(70000)));
}

}  // namespace
