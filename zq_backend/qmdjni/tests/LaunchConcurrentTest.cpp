// launch (launch.h) without a virtual machine, from several threads at
// once, as the GUI's threads may call it: each call waits for its own
// program and gets its own status, whatever the others' programs write.
// Run under tsan too.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ZQSTRING.h"
#include "launch.h"
#include "launchtesting.h"

namespace {

TEST(QmdjniLaunchConcurrent, EachCallerGetsTheStatusOfItsOwnProgram) {
    constexpr int kThreads = 4, kRounds = 3;
    std::vector<qmdjnitest::LaunchRun> runs(kThreads);
    std::vector<std::vector<int>> statuses(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const std::string line = runs[t].line("--out 300000 --err 1000 --exit " + std::to_string(10 + t));
                statuses[t].push_back(qmdjni::launch(ZQSTRING(line)));
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(statuses[t], std::vector<int>(kRounds, 10 + t)) << "thread " << t;
}

}  // namespace
