// The node file rewrite of a node that fails over to this computer; one
// machine plays computer A and computer B through KVT_COMPUTERNAME and
// KVT_HOSTNAME.
#include "ClusterResTesting.h"
#include "kvtnodes.h"
#include "nodefilerewrite.h"
#include "sqlocluster.h"
#include "sqlofile.h"
#include "sqlotime.h"
#include "sqlt.h"

namespace clusterrestest {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class NodeFileRewrite : public ClusterResTest {
protected:
    void SetUp() override {
        ClusterResTest::SetUp();
        rig();
        playComputer("B", "hostb.cluster.example");
    }
    void playComputer(const char* computer, const char* host) {
        sqloputenv2(SQLO_ENV_COMPUTERNAME, computer);
        sqloputenv2(SQLO_ENV_HOSTNAME, host);
    }
    std::string nodesCfg() const { return m_rig->install().layout().nodesCfg(); }
    std::string nodesNew() const { return m_rig->install().layout().nodesNew(); }
    void writeNodes(const std::string& text) const { std::ofstream(nodesCfg(), std::ios::binary) << text; }
    int rewrite(int node) const {
        clusterres::ResourceEntry entry;
        entry.instance = "KVTT";
        entry.partitioned = true;
        entry.node = node;
        entry.serviceName = "KVTT-" + std::to_string(node);
        return clusterres::RewriteNodeFile(entry, nullptr);
    }
};

TEST_F(NodeFileRewrite, TheNodeGetsThisComputerAndAFreePortAndTheOtherLinesStayAsRead) {
    struct Case {
        const char* what;
        const char* before;
        int node;
        const char* after;  // null: the file stays as it was
    } cases[] = {
        {"already on this computer, in another letter case",
         "0 hosta A 0\n1 hostb b 0\n", 1, nullptr},
        {"port 0 of A moves: node 1 takes it, its host cut at the dot",
         "0 hosta.cluster.example A 0\n1 hosta.cluster.example A 1\n2 hostb B 0\n3  hostc   C  7\n", 0,
         "0 hostb B 1\r\n1 hosta A 0\r\n2 hostb B 0\r\n3  hostc   C  7\r\n"},
        {"ports 0 to 2 taken here: port 3, and no successor for an old port 1",
         "0 hb B 0\n1 hb B 1\n2 hb B 2\n3 ha A 1\n4 ha A 0\n", 3,
         "0 hb B 0\r\n1 hb B 1\r\n2 hb B 2\r\n3 hostb B 3\r\n4 ha A 0\r\n"},
        {"three fields get a port; a successor of three fields keeps three",
         "0 ha A\r\n1 ha.x A\r\n", 0, "0 hostb B 0\r\n1 ha A\r\n"},
        {"five fields keep their net name, the successor's too",
         "0 ha A 0 net0\n1 ha.x.y A 4 net1\n2 ha A 6\n", 0, "0 hostb B 0 net0\r\n1 ha A 0 net1\r\n2 ha A 6\r\n"},
        {"four fields of a successor get port 0",
         "5 ha A 0\n6 hz Z 0\n7 ha A 3\n", 5, "5 hostb B 0\r\n6 hz Z 0\r\n7 ha A 0\r\n"},
        {"the lowest successor port wins, the first on a tie",
         "0 ha A 0\n1 ha A 9\n2 ha A 4\n3 ha A 4\n", 0, "0 hostb B 0\r\n1 ha A 9\r\n2 ha A 0\r\n3 ha A 4\r\n"},
    };
    for (const Case& c : cases) {
        writeNodes(c.before);
        std::filesystem::remove(nodesNew());
        EXPECT_EQ(rewrite(c.node), 0) << c.what;
        EXPECT_EQ(fileText(nodesCfg()), c.after ? c.after : c.before) << c.what;
        EXPECT_FALSE(std::filesystem::exists(nodesNew())) << c.what;
    }
}

TEST_F(NodeFileRewrite, TheSuccessorsServiceOnTheComputerLeftIsAskedToStop) {
    const std::string folder = m_rig->scratchFile("diag");
    std::filesystem::create_directories(folder);
    sqltSetDiagPath(folder.c_str());
    writeNodes("0 ha A 0\n1 ha A 1\n2 hb B 0\n");
    EXPECT_EQ(rewrite(0), 0);
    sqltSetDiagPath(nullptr);
    // Computer A's services are not this computer's: the stop is recorded.
    EXPECT_NE(fileText(folder + "/kvtdiag.log").find("The service KVTT-1 of computer A cannot be stopped"),
              std::string::npos);
}

TEST_F(ClusterResTest, TheLayerStopsAServiceOfThisComputerAndRecordsOneOfAnother) {
    zqtest::KvtClusterRig& r = rig(3);
    r.installFake("KVTT-1", 1);
    r.installFake("KVTT-2", 2);
    ASSERT_EQ(r.tool({"start", "KVTT-1"}), 0);
    ASSERT_EQ(r.tool({"start", "KVTT-2"}), 0);
    char work[SQLO_SERVICE_WORK_SIZE] = {};
    int32_t result = -1;
    EXPECT_EQ(sqloStopKVTService("KVTT-1", work, "OTHER", 151, &result), SQLO_NOT_SUPPORTED);
    EXPECT_EQ(result, SQLO_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(r.state("KVTT-1"), 4u);
    EXPECT_EQ(sqloStopKVTService("KVTT-1", work, "LOCALHOST", 151, &result), 0) << "names compare in any case";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(r.state("KVTT-1"), 1u);
    EXPECT_NE(std::find(r.record("KVTT-1").begin(), r.record("KVTT-1").end(), "control 151"),
              r.record("KVTT-1").end());
    // The other nodes of this computer end at once; node 1 is not running.
    ASSERT_EQ(r.tool({"start", "KVTT-1"}), 0);
    EXPECT_EQ(sqloClusterKillOtherMLNNodes("KVTT", 1), 0);
    EXPECT_TRUE(r.waitForState("KVTT-2", 1));
    EXPECT_EQ(r.state("KVTT-1"), 4u) << "its own node stays";
    const std::vector<std::string> record = r.record("KVTT-2");
    EXPECT_NE(std::find(record.begin(), record.end(), "control 131"), record.end());
}

TEST_F(NodeFileRewrite, FailuresEndTheRewriteWithTheirCodesAndLeaveTheNodeFileAlone) {
    const std::string before = "0 ha A 0\n1 ha A 1\n";
    writeNodes(before);
    EXPECT_EQ(rewrite(7), SQLF_NODES_LINE_NOT_VALID) << "a node the file does not hold";
    writeNodes("0 ha A 0\n1 ha\n");
    EXPECT_EQ(rewrite(0), SQLF_NODES_LINE_NOT_VALID) << "a line the parser refuses";
    writeNodes(before);
    // The rename of the new file fails: an error, and the old file stays.
    kvtFaultFailMove(1);
    EXPECT_EQ(rewrite(0), SQLO_ACCESS_DENIED);
    EXPECT_EQ(fileText(nodesCfg()), before);
    EXPECT_EQ(fileText(nodesNew()), "0 hostb B 0\r\n1 ha A 0\r\n") << "the new file was written whole";
    // No instance root at the cluster level.
    m_rig->setCluster("KVT_INSTANCE_ROOT", nullptr);
    EXPECT_EQ(rewrite(0), clusterres::kNoInstanceRoot);
}

TEST_F(NodeFileRewrite, ALockHeldThroughThirtyTriesEndsTheRewrite) {
    writeNodes("0 ha A 0\n");
    SQLO_FHANDLE held = -1;
    const int locked = sqloopenp(m_rig->install().layout().nodesLock().c_str(), SQLO_OPEN_LOCK, 0600, &held);
    ASSERT_TRUE(locked == 0 || locked == SQLO_FILE_EXISTED) << "the test holds the lock";
    SQLO_TIME before{}, after{};
    sqlogmt2(&before);
    EXPECT_EQ(rewrite(0), SQLO_FILE_LOCKED);
    sqlogmt2(&after);
    // 29 pauses of 2 seconds between the 30 tries.
    EXPECT_GE(after.seconds - before.seconds, 58u);
    sqloclose(held);
    EXPECT_EQ(rewrite(0), 0) << "free again";
}

TEST_F(NodeFileRewrite, AFailedRewriteFailsTheOnlineAndStartsNoService) {
    writeNodes("0 ha A 0\n1 ha A 1\n");
    m_rig->installFake("KVTT-0", 0);
    kvtFaultFailMove(1);
    ASSERT_NE(openResource("KVTT-0"), nullptr);
    monitor().online("KVTT-0");
    ASSERT_GE(awaitState("KVTT-0", {CLUSTER_RESOURCE_ONLINE, CLUSTER_RESOURCE_FAILED}), 0);
    EXPECT_EQ(states("KVTT-0").back(), static_cast<uint32_t>(CLUSTER_RESOURCE_FAILED));
    EXPECT_EQ(logLines("KVTT-0"),
              std::vector<std::string>{"Error " + std::to_string(static_cast<uint32_t>(SQLO_ACCESS_DENIED)) +
                                       " bringing resource online."});
    EXPECT_EQ(m_rig->state("KVTT-0"), 1u);
    // Without the fault the node comes online here, on its new line.
    ASSERT_TRUE(workersEnded());
    const std::size_t mark = monitor().size();
    monitor().online("KVTT-0");
    ASSERT_GE(awaitState("KVTT-0", {CLUSTER_RESOURCE_ONLINE, CLUSTER_RESOURCE_FAILED}, mark), 0);
    EXPECT_EQ(states("KVTT-0").back(), static_cast<uint32_t>(CLUSTER_RESOURCE_ONLINE)) << monitor().journalText();
    EXPECT_EQ(fileText(nodesCfg()), "0 hostb B 0\r\n1 ha A 0\r\n");
}

}  // namespace
}  // namespace clusterrestest
