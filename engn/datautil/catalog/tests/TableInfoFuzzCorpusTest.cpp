// The fuzz_table_info corpus replayed through its check in every build.
#include <gtest/gtest.h>

#include <fstream>

#include "fuzzcorpus.h"
#include "tableinfocheck.h"
#include "targetpaths.h"

namespace {

// The inputs are read from a folder at run time, so the minimum of 3 keeps an empty folder from
// passing as a loop over nothing. Modes 0 and 1 each need an accepted input, or only refusals
// would be exercised.
TEST(TableInfoFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/tableinfo");
    ASSERT_GE(inputs.size(), 3u);
    // Indexed by the mode of the check, which must stay within 0 to 2.
    int accepted[3] = {};
    for (const auto& input : inputs) {
        const TableInfoCheck check = checkTableInfoInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.accepted) ++accepted[check.mode];
    }
    EXPECT_GT(accepted[0], 0);
    EXPECT_GT(accepted[1], 0);
}

// The seeds are built in memory, so this holds whatever the folder contains. Mode 2 has to keep
// the rules but may be refused.
TEST(TableInfoFuzzCorpus, TheSeedsAreAcceptedWhole) {
    const auto seeds = tableInfoSeeds();
    ASSERT_EQ(seeds.size(), 3u);
    for (const auto& seed : seeds) {
        const TableInfoCheck check = checkTableInfoInput(seed.data(), seed.size());
        EXPECT_EQ(check.failure, "") << check.mode;
        if (check.mode != 2) {
            EXPECT_TRUE(check.accepted) << check.mode;
        }
    }
}

// Writes the seeds into the corpus folder (run with
// --gtest_also_run_disabled_tests when the stream's layout changes).
TEST(TableInfoFuzzCorpus, DISABLED_WriteSeeds) {
    // Numbers the files in the order in which tableInfoSeeds returns them.
    int n = 0;
    for (const auto& seed : tableInfoSeeds()) {
        std::ofstream out(std::string(ZQ_FUZZ_CORPUS) + "/tableinfo/seed-mode" + std::to_string(n++),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}

}  // namespace
