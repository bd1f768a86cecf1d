// A partition-only load over three in-process nodes: once rows have
// reached node 2's partition file, node 2 is killed (its transport ends at
// once, as a killed process's does). The load ends with -1229 within the
// bound, never a success. A program of its own: a harness after a killed
// node shares the process's transport no further test should meet.
#include <atomic>
#include <filesystem>
#include <thread>

#include "boundedwait.h"
#include "partitionloadrig.h"
#include "sqlusBDSChannel.h"

namespace {

TEST(PartitionOnlyKill, ANodeKilledMidwayFailsTheLoadCleanly) {
    partloadrig::Rig rig("partonlykill");
    ASSERT_EQ(rig.open(), "");
    // Enough rows that the load is still running when node 2 has its first.
    std::string text;
    for (int i = 0; i < 1500000; ++i) text += std::to_string(i) + ",\"k" + std::to_string(i) + "\",\"v\"\n";
    const std::string input = rig.scratch.write("rows.del", text);
    std::atomic<bool> done{false}, killed{false};
    zqtest::BoundedThread killer([&] {
        const std::string part2 = input + ".002";
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (std::error_code e; !done && std::chrono::steady_clock::now() < bound; e.clear()) {
            if (std::filesystem::file_size(part2, e) > 0 && !e) {
                rig.harness.killNode(2);
                killed = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    datautiltest::DiagCapture diag;
    const partloadrig::Outcome o = rig.run(input);
    done = true;
    killer.join("the killer");
    ASSERT_TRUE(killed.load()) << "node 2 never got rows\n" << diag.all();
    EXPECT_EQ(o.ca.sqlcode, SQLUS_RC_NODE_FAILURE) << "a load that lost a node is no success\n" << diag.all();
}

}  // namespace
