// The fuzz_cursor_rows corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include <fstream>

#include "cursorrowscheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

// Feeds stored inputs and built-in seeds to the same row checker: a corpus input must only break
// no rule, while a seed must also give exact counts. A disabled test writes those seeds out as
// corpus files.
TEST(CursorMppFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/cursorrows");
    ASSERT_GE(inputs.size(), 4u);
    int rows = 0;
    for (const auto& input : inputs) {
        const CursorRowsCheck check = checkCursorRowsInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        rows += check.rows;
    }
    // Without this the test would also pass if no input got as far as a single row.
    EXPECT_GT(rows, 0);
}

TEST(CursorMppFuzzCorpus, TheSeedsReadWhole) {
    for (const auto& seed : cursorRowsSeeds()) {
        const CursorRowsCheck check = checkCursorRowsInput(seed.data(), seed.size());
        EXPECT_EQ(check.failure, "") << int(seed[1]);
        // Every seed must yield three rows and one refusal; its second byte labels a failure.
        EXPECT_EQ(check.rows, 3) << int(seed[1]);
        EXPECT_EQ(check.refused, 1) << int(seed[1]);
    }
}

// Writes the seeds into the corpus folder (run with
// --gtest_also_run_disabled_tests when the row format changes).
TEST(CursorMppFuzzCorpus, DISABLED_WriteSeeds) {
    // Numbers the files in seed order, so a new run overwrites seed-shape0 and those after it.
    int n = 0;
    for (const auto& seed : cursorRowsSeeds()) {
        std::ofstream out(std::string(ZQ_FUZZ_CORPUS) + "/cursorrows/seed-shape" + std::to_string(n++),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}

}  // namespace
