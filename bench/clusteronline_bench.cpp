// Online through the cluster library until "online" is reported, beside the
// same service started directly through the service manager's command line,
// in alternating rounds on a fake instance service; the service is stopped
// again, untimed, after each round. Real time: the library's poll of the
// start is part of what it costs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "KvtClusterRig.h"
#include "benchratio.h"
#include "clusterres.h"
#include "resourcemonitor.h"
#include "resourcetable.h"
#include "sqloenv.h"
#include "targetpaths.h"

namespace {

void BM_ClusterOnline(benchmark::State& state) {
    sqloputenv2(SQLO_ENV_COMPUTERNAME, "localhost");
    zqtest::KvtClusterRig rig(1, {ZQ_SERVICE_TOOL, KVT_FAKESVC}, {KVT_SYS_LIBRARY});
    rig.installFake("KVTT", -1);
    win::cluster::ResourceMonitor monitor;
    monitor.useStartup(clusterres::Startup);
    monitor.startup();
    if (!monitor.open("KVTT")) {
        state.SkipWithError("the resource cannot be opened");
        return;
    }
    const auto library = [&] {
        const std::size_t mark = monitor.size();
        monitor.online("KVTT");
        if (monitor.waitForState("KVTT", {CLUSTER_RESOURCE_ONLINE, CLUSTER_RESOURCE_FAILED}, std::chrono::seconds(60),
                                 mark) < 0)
            state.SkipWithError("no online report");
    };
    const auto direct = [&] {
        if (rig.tool({"start", "KVTT"}) != 0) state.SkipWithError("the direct start failed");
    };
    const auto stop = [&] {
        while (clusterres::runningWorkers() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rig.tool({"stop", "KVTT"});
    };
    zqtest::alternateRounds(state, 1, library, direct, stop);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    monitor.close("KVTT");
    clusterres::resetForTests();
    sqloputenv2(SQLO_ENV_COMPUTERNAME, nullptr);
}

BENCHMARK(BM_ClusterOnline)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"Online to online reported, against the service's direct start",
                                   {"BM_ClusterOnline/iterations:20", "class_per_s"},
                                   {"BM_ClusterOnline/iterations:20", "raw_per_s"}}});
}
