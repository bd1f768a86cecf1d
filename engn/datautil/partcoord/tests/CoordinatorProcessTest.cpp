// The coordinator's init, catalog and micro task flow across three kvtinstd
// nodes of a test instance started by kvtstart, each loading the
// coordinator probe (the real datautil with a kind that runs the
// coordinator's steps, coordprobe/coordinatorprobe.h) as its
// libdatautil.so. The coordinator runs on node 1 for an application of
// this process: its catalog step has the catalog node 0 complete the load
// request and reserve the three nodes through their init sub-agents, and
// its micro tasks hold and give back the catalog row on node 0. The
// reservations outlive the requests that took them: another application's
// load is refused with -2038. Node 2 killed with -9 midway, the next
// catalog step fails with -1229 and the other nodes go on serving the load;
// the coordinator's node 1 killed with -9, node 0 releases what it kept for
// the load.
#include <signal.h>

#include <cstdio>
#include <string>

#include "KvtCommandRun.h"
#include "boundedwait.h"
#include "coordinatorprobe.h"
#include "datautilnodetest.h"
#include "initsarequest.h"
#include "instancecontrol.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlusBDSChannel.h"
#include "sqlusFlagsWord.h"
#include "sqlusMicroTaskSA.h"

namespace {

constexpr int kNodes = 3, kCoordinatorNode = 1;

class CoordinatorProcess : public partloadtest::DatautilNodeTest {
protected:
    CoordinatorProcess() : DatautilNodeTest(COORDPROBE_LIBRARY, kNodes) {}

    void SetUp() override {
        DatautilNodeTest::SetUp();
        if (HasFatalFailure()) return;
        // A second application of this process: the same id, another sequence.
        m_otherApp = m_app;
        m_otherApp.applicationSequence = 7;
        m_other.application = &m_otherApp;
        m_other.database = &m_db;
        kvtpeerstest::ChannelClient client("KVTT", 0);
        ASSERT_EQ(client.connect("SAMPLE"), 0);
        ASSERT_EQ(client.sql("CREATE TABLESPACE SALESTS MANAGED BY SYSTEM USING ('SALESTS')"), 0);
        ASSERT_EQ(client.sql("CREATE TABLE KVTOWNER.SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SALESTS"), 0);
        std::FILE* f = std::fopen(m_input.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("1,\"a\"\n", f);
        std::fclose(f);
    }

    // A step of the coordinator on node 1 for `agent`'s application: the
    // probe's reply (rc -1 and the channel's code in sqlcode when none came).
    CoordProbeReply step(sqle_agent_privatecb* agent, uint32_t what, int32_t taskType = 0, uint32_t node = 0) {
        CoordProbeRequest request;
        CoordProbeReply reply;
        EXPECT_EQ(request.init(m_pool.pool), 0);
        EXPECT_EQ(reply.init(m_pool.pool), 0);
        request.step = what;
        request.taskType = taskType;
        request.node = node;
        std::snprintf(request.input, sizeof request.input, "%s", m_input.c_str());
        sqlusBDSChannel channel;
        int rc = channel.init(m_pool.pool, agent, nullptr);
        if (rc == 0) rc = channel.create(SQLUS_REQUEST_SUBAGENT, COORDPROBE_SUB_REQUEST, 1, kCoordinatorNode, nullptr, nullptr);
        if (rc == 0) rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
        if (rc == 0) rc = channel.sendRequest();
        sqluCSection* replies[1] = {&reply};
        sqlca ca{};
        if (rc == 0)
            rc = channel.receive(replies, SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16 | SQLUS_RECEIVE_NO_FAILED_LIST,
                                 nullptr, &ca, nullptr, nullptr);
        (void)channel.term();
        if (rc != 0) {
            reply.rc = -1;
            reply.sqlcode = rc;
        }
        (void)request.term();
        (void)reply.term();
        return reply;
    }
    CoordProbeReply catalogStep(sqle_agent_privatecb* agent) { return step(agent, COORDPROBE_CATALOG_STEP); }
    CoordProbeReply microTask(int32_t type, uint32_t node) { return step(&m_agent, COORDPROBE_MICRO_TASK, type, node); }
    std::string diag() { return kvtpeerstest::fileText(m_install.layout().logFolder() + "/kvtdiag.log"); }

    zqtest::ScratchFolder m_scratch{"coordproc"};
    const std::string m_input = m_scratch.file("sales.del");
    sqle_appcb m_otherApp{};
    sqle_agent_privatecb m_other{};
};

TEST_F(CoordinatorProcess, CatalogInitAndMicroTaskOverThreeNodesANodeAndTheCoordinatorKilled) {
    const CoordProbeReply first = catalogStep(&m_agent);
    ASSERT_EQ(first.rc, 0) << first.sqlcode << "\n" << diag();
    EXPECT_EQ(first.sqlcode, 0);
    EXPECT_EQ(first.tableNodes, kNodes);
    EXPECT_EQ(first.flagsWord, uint32_t(SQLUS_PHASE_PREPART | SQLUS_PHASE_PARTITION | SQLUS_PHASE_LOAD));
    EXPECT_EQ(first.loading, 0x7u) << "nodes 0, 1 and 2 load";

    const CoordProbeReply held = microTask(SQLUS_MICRO_TASK_HOLD, 0);
    EXPECT_EQ(held.rc, 0);
    EXPECT_EQ(held.sqlcode, 0);
    EXPECT_EQ(held.state, 1);

    // The first load's reservations were taken by requests that ended.
    const CoordProbeReply second = catalogStep(&m_other);
    EXPECT_EQ(second.sqlcode, -2038) << diag();
    EXPECT_EQ(std::string(second.token), std::to_string(int(SQLP_LOCK_TIMEOUT)));

    ASSERT_TRUE(killNode(kvt::inst::serviceNameOf("KVTT", 2, false)));
    const CoordProbeReply again = catalogStep(&m_agent);
    EXPECT_NE(again.rc, 0);
    EXPECT_EQ(again.sqlcode, -1229) << "the node's failure, not a system error";
    EXPECT_NE(diag().find("Catalog SA: failure acquiring loading resources. -1229"), std::string::npos)
        << "node 2 is gone\n" << diag();

    // The living nodes still serve the load: node 0 gives the row back. (The
    // catalog node's interrupt of the failed step may still reach node 1
    // and end the first request after it.)
    CoordProbeReply unheld;
    EXPECT_TRUE(zqtest::waitUntil([&] { return (unheld = microTask(SQLUS_MICRO_TASK_UNHOLD, 0)).rc == 0; },
                                  "node 0 giving back the catalog row", std::chrono::milliseconds(30000)))
        << unheld.sqlcode << "\n" << diag();
    EXPECT_EQ(unheld.sqlcode, 0);
    EXPECT_EQ(unheld.state, 1);

    // Node 1 is the coordinator's: its end is the application's, and node 0
    // gives back the partitioning reservation it kept for it.
    const partcoordtest::InitAsk partitioning{
        .resource = SQLUS_RESOURCE_PARTITIONING, .node = 0, .poolId = first.poolId, .objectId = first.objectId};
    ASSERT_TRUE(first.partitioning & 1u) << "node 0 partitions";
    EXPECT_EQ(partcoordtest::askInit(m_pool.pool, &m_other, m_input, partitioning).ca.sqlcode, -2038)
        << "the first load keeps node 0's partitioning lock";
    ASSERT_TRUE(killNode(kvt::inst::serviceNameOf("KVTT", kCoordinatorNode, false)));
    partcoordtest::Answer freed;
    EXPECT_TRUE(zqtest::waitUntil(
        [&] { return (freed = partcoordtest::askInit(m_pool.pool, &m_other, m_input, partitioning)).ca.sqlcode == 0; },
        "node 0 releasing what it kept for the killed coordinator", std::chrono::milliseconds(30000)))
        << freed.ca.sqlcode << "\n" << diag();
}

}  // namespace
