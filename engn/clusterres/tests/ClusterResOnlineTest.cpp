// Online and Offline: the threads, their reports and log lines, the batch
// files, the service's start and stop through the service manager.
#include <thread>

#include "ClusterResTesting.h"

namespace clusterrestest {
namespace {

constexpr uint32_t kOnline = CLUSTER_RESOURCE_ONLINE;
constexpr uint32_t kOffline = CLUSTER_RESOURCE_OFFLINE;
constexpr uint32_t kFailed = CLUSTER_RESOURCE_FAILED;
constexpr uint32_t kOnlinePending = CLUSTER_RESOURCE_ONLINE_PENDING;
constexpr uint32_t kOfflinePending = CLUSTER_RESOURCE_OFFLINE_PENDING;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines a batch file appends to the file `log`: its name and the two
// variables it was given.
std::string batchScript(const std::string& name, const std::string& log) {
    return "echo \"" + name + " ${KVTINSTANCE-unset} ${KVTNODE-unset}\" >> '" + log + "'\n";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ClusterResTest, OnlineAndOfflineStartAndStopTheServiceBetweenTheBatchFiles) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1, {"--start-delay", "200"});
    const std::string log = r.scratchFile("batch.log");
    for (const char* name : {"KVTCPRE.BAT", "KVTCPOST.BAT", "KVTAPRE.BAT", "KVTAPOST.BAT"})
        r.writeBatch(name, batchScript(name, log));
    ASSERT_NE(openResource("KVTT"), nullptr);
    EXPECT_EQ(monitor().online("KVTT"), static_cast<uint32_t>(CLUSTER_ERROR_IO_PENDING));
    ASSERT_GE(awaitState("KVTT", {kOnline, kFailed}), 0);
    EXPECT_EQ(stateChanges("KVTT"), (std::vector<uint32_t>{kOnlinePending, kOnline}));
    EXPECT_EQ(r.state("KVTT"), 4u);
    // The checkpoint grew with each report until the final one.
    const std::vector<MonitorEvent> events = monitor().events();
    uint32_t last = 0;
    for (const MonitorEvent& e : events)
        if (e.kind == MonitorEvent::Kind::Status) {
            EXPECT_GE(e.status.CheckPoint, last);
            last = e.status.CheckPoint;
        }
    EXPECT_GT(last, 2u) << "progress while the start was pending";
    ASSERT_TRUE(workersEnded());
    EXPECT_EQ(monitor().offline("KVTT"), static_cast<uint32_t>(CLUSTER_ERROR_IO_PENDING));
    const std::size_t mark = monitor().size();
    ASSERT_GE(awaitState("KVTT", {kOffline, kOnline}, mark), 0);
    ASSERT_TRUE(workersEnded());
    EXPECT_EQ(states("KVTT").back(), kOffline);
    EXPECT_EQ(r.state("KVTT"), 1u);
    EXPECT_EQ(r.record("KVTT"), (std::vector<std::string>{"start", "running", "control 1", "stopped"}));
    // Each file ran once, in order, with the instance and without a node.
    EXPECT_EQ(fileText(log),
              "KVTCPRE.BAT KVTT unset\nKVTCPOST.BAT KVTT unset\nKVTAPRE.BAT KVTT unset\nKVTAPOST.BAT KVTT unset\n");
    EXPECT_EQ(logLines("KVTT"), std::vector<std::string>{});
    // The library's own environment was never changed.
    EXPECT_EQ(std::getenv("KVTNODE"), nullptr);
}

TEST_F(ClusterResTest, ANodeStartsWithItsArgumentsAndItsBatchFilesSeeTheNode) {
    zqtest::KvtClusterRig& r = rig(2);
    r.installFake("KVTT-1", 1);
    const std::string log = r.scratchFile("batch.log");
    r.writeBatch("KVTCPRE.BAT", batchScript("pre", log));
    ASSERT_NE(openResource("KVTT-1"), nullptr);
    monitor().online("KVTT-1");
    ASSERT_GE(awaitState("KVTT-1", {kOnline, kFailed}), 0);
    EXPECT_EQ(states("KVTT-1").back(), kOnline) << monitor().journalText();
    EXPECT_EQ(r.record("KVTT-1").front(), "start NOMSG SN");
    EXPECT_EQ(fileText(log), "pre KVTT 1\n");
}

TEST_F(ClusterResTest, AServiceThatRunsAlreadyIsOnlineAndThePostOnlineFileRuns) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    const std::string log = r.scratchFile("batch.log");
    r.writeBatch("KVTCPOST.BAT", batchScript("post", log));
    ASSERT_EQ(r.tool({"start", "KVTT"}), 0);
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().online("KVTT");
    ASSERT_GE(awaitState("KVTT", {kOnline, kFailed}), 0);
    EXPECT_EQ(states("KVTT").back(), kOnline);
    EXPECT_TRUE(logLines("KVTT").empty()) << monitor().journalText();
    ASSERT_TRUE(zqtest::waitUntil([&] { return fileText(log) == "post KVTT unset\n"; }, "the post-online file"));
}

TEST_F(ClusterResTest, AServiceThatStopsWhileStartingFailsTheResourceWith1058) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1, {"--start-delay", "30000"});
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().online("KVTT");
    ASSERT_TRUE(r.waitForState("KVTT", 2)) << "the start is pending";
    ASSERT_EQ(r.tool({"stop", "KVTT"}), 0);  // a stop while it starts
    ASSERT_GE(awaitState("KVTT", {kOnline, kFailed}), 0);
    EXPECT_EQ(states("KVTT").back(), kFailed);
    EXPECT_EQ(logLines("KVTT"), std::vector<std::string>{"Error 1058 bringing resource online."});
    EXPECT_TRUE(contains(r.record("KVTT"), "stopped while starting"));
}

TEST_F(ClusterResTest, AServiceWhoseStartFailsFailsTheResourceWith1058) {
    zqtest::KvtClusterRig& r = rig(2);
    r.installFake("KVTT-1", 1, {"--start-fail", "13"});
    ASSERT_NE(openResource("KVTT-1"), nullptr);
    monitor().online("KVTT-1");
    ASSERT_GE(awaitState("KVTT-1", {kOnline, kFailed}), 0);
    EXPECT_EQ(states("KVTT-1").back(), kFailed);
    EXPECT_EQ(logLines("KVTT-1"), std::vector<std::string>{"Error 1058 bringing resource online."});
    EXPECT_TRUE(contains(r.record("KVTT-1"), "start failed"));
}

TEST_F(ClusterResTest, AnInstanceThatIsNotClusteredIsReportedOffline) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    r.setMachine("KVT_CLUSTERED", nullptr);
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().online("KVTT");
    ASSERT_GE(awaitState("KVTT", {kOffline, kOnline, kFailed}), 0);
    EXPECT_EQ(stateChanges("KVTT"), (std::vector<uint32_t>{kOnlinePending, kOffline}));
    const std::string line = "Error " + std::to_string(static_cast<uint32_t>(SQLO_VALUE_NOT_FOUND)) +
                             " Instance does NOT exist or is NOT clustered";
    EXPECT_EQ(logLines("KVTT"), std::vector<std::string>{line});
    EXPECT_EQ(r.state("KVTT"), 1u) << "nothing was started";
}

TEST_F(ClusterResTest, OnlineAndOfflineOfUnknownIdsAndAnOfflineWithoutOnlineAnswer5007) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    for (uintptr_t id : {uintptr_t(0), uintptr_t(3), uintptr_t(101)}) {
        EXPECT_EQ(clusterres::Online(reinterpret_cast<RESID>(id), nullptr), 5007u);
        EXPECT_EQ(clusterres::Offline(reinterpret_cast<RESID>(id)), 5007u);
    }
    ASSERT_NE(openResource("KVTT"), nullptr);
    EXPECT_EQ(monitor().offline("KVTT"), 5007u);
    EXPECT_EQ(logLines("KVTT"), std::vector<std::string>{"Offline resource sanity check failed! ResourceId = 1."});
    EXPECT_EQ(clusterres::runningWorkers(), 0);
}

TEST_F(ClusterResTest, AStandardStopThatTheServiceRefusesLeavesTheResourceOnlineWith5) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1, {"--ignore-stop"});
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().online("KVTT");
    ASSERT_GE(awaitState("KVTT", {kOnline, kFailed}), 0);
    ASSERT_TRUE(workersEnded());
    const std::size_t mark = monitor().size();
    monitor().offline("KVTT");
    ASSERT_GE(awaitState("KVTT", {kOffline, kOnline}, mark), 0);
    EXPECT_EQ(states("KVTT").back(), kOnline);
    EXPECT_TRUE(hasLine("KVTT", "Error 5 bringing resource offline.")) << monitor().journalText();
    EXPECT_EQ(r.state("KVTT"), 4u);
    EXPECT_TRUE(contains(r.record("KVTT"), "control 1"));
}

TEST_F(ClusterResTest, TheForcedStopSendsTheForcedControlOfAnInstanceOrANode) {
    zqtest::KvtClusterRig& r = rig(2);
    r.setCluster("KVT_FORCED_STOP", "YES");
    r.installFake("KVTT", -1);
    r.installFake("KVTT-0", 0);
    for (const auto& [name, control] : {std::pair{"KVTT", "control 145"}, std::pair{"KVTT-0", "control 151"}}) {
        ASSERT_EQ(r.tool({"start", name}), 0);
        ASSERT_NE(openResource(name), nullptr);
        monitor().online(name);
        ASSERT_GE(awaitState(name, {kOnline, kFailed}), 0);
        ASSERT_TRUE(workersEnded());
        const std::size_t mark = monitor().size();
        monitor().offline(name);
        ASSERT_GE(awaitState(name, {kOffline, kOnline}, mark), 0);
        EXPECT_EQ(states(name).back(), kOffline) << monitor().journalText();
        EXPECT_TRUE(contains(r.record(name), control)) << name;
    }
}

TEST_F(ClusterResTest, ANodesOfflineLeavesTheStopMarker) {
    zqtest::KvtClusterRig& r = rig(2);
    std::filesystem::create_directories(r.folder() + "/ctrl");
    r.installFake("KVTT-1", 1);
    ASSERT_EQ(r.tool({"start", "KVTT-1"}), 0);
    ASSERT_NE(openResource("KVTT-1"), nullptr);
    monitor().online("KVTT-1");
    ASSERT_GE(awaitState("KVTT-1", {kOnline, kFailed}), 0);
    ASSERT_TRUE(workersEnded());
    monitor().offline("KVTT-1");
    ASSERT_GE(awaitState("KVTT-1", {kOffline}, 0), 0);
    EXPECT_EQ(fileText(r.folder() + "/ctrl/kvtstp.lck"), "SIN");
}

TEST_F(ClusterResTest, AForcedStopThatTakesTenMinutesSetsTheShutdownEvent) {
    zqtest::KvtClusterRig& r = rig();
    r.setCluster("KVT_FORCED_STOP", "1");
    r.setCluster("KVT_SHUTDOWN_EVENTS", "48879 2 3");
    r.installFake("KVTT", -1, {"--ignore-stop"});
    ASSERT_EQ(r.tool({"start", "KVTT"}), 0);
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().online("KVTT");
    ASSERT_GE(awaitState("KVTT", {kOnline, kFailed}), 0);
    ASSERT_TRUE(workersEnded());
    const std::size_t mark = monitor().size();
    monitor().offline("KVTT");
    ASSERT_GE(awaitState("KVTT", {kOffline, kOnline}, mark), 0);
    EXPECT_EQ(states("KVTT").back(), kOffline) << monitor().journalText();
    const std::vector<std::string> record = r.record("KVTT");
    EXPECT_TRUE(contains(record, "event KVTSHUTDOWNSEM0000beef"));
    EXPECT_TRUE(contains(record, "control 145"));
    EXPECT_TRUE(contains(record, "control 131")) << "the end-now control while it ran on";
    EXPECT_TRUE(contains(record, "shutdown event"));
}

TEST_F(ClusterResTest, TheOnlineThreadThatNeverGetsTheLibraryLockFailsAndIsCleared) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    ASSERT_NE(openResource("KVTT"), nullptr);
    std::unique_lock<std::recursive_timed_mutex> held(clusterres::libraryLock());
    monitor().online("KVTT");
    ASSERT_GE(awaitState("KVTT", {kOnline, kFailed}), 0);
    held.unlock();
    EXPECT_EQ(logLines("KVTT"), std::vector<std::string>{"Error 5 bringing resource online."});
    // 601 tries, each with a progress report, after the first.
    EXPECT_GE(states("KVTT").size(), 601u);
    ASSERT_TRUE(workersEnded());
    EXPECT_FALSE(clusterres::entryOf(monitor().idOf("KVTT"))->onlineRun) << "the thread's record is cleared";
    EXPECT_EQ(r.state("KVTT"), 1u);
}

TEST_F(ClusterResTest, TerminateEndsAnOnlineThreadAtItsNextStepWithoutAnotherReport) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    r.writeBatch("KVTCPRE.BAT", "sleep 5\n");
    kvtClockSetScale(1);  // the pre-online file's wait lasts while Terminate comes
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().online("KVTT");
    ASSERT_TRUE(zqtest::waitUntil([&] { return states("KVTT").size() >= 3; }, "the pre-online file's wait"));
    monitor().terminate("KVTT");
    ASSERT_TRUE(workersEnded());
    const std::size_t after = monitor().size();
    EXPECT_EQ(r.state("KVTT"), 1u) << "never started";
    for (uint32_t s : states("KVTT")) EXPECT_EQ(s, kOnlinePending);
    EXPECT_EQ(monitor().size(), after);
}

}  // namespace
}  // namespace clusterrestest
