// The fuzz_transfer_rows corpus replayed through its check in every build.
#include <gtest/gtest.h>

#include <fstream>

#include "fuzzcorpus.h"
#include "targetpaths.h"
#include "transferrowscheck.h"

namespace {

TEST(TransferParseFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/transferrows");
    // A wrong or empty corpus folder would otherwise pass without checking anything.
    ASSERT_GE(inputs.size(), 4u);
    int rows = 0;
    for (const auto& input : inputs) {
        const TransferRowsCheck check = checkTransferRowsInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        rows += check.rows;
    }
    // Inputs that are all refused early would keep the rules too; at least one row has to come
    // through.
    EXPECT_GT(rows, 0);
}

TEST(TransferParseFuzzCorpus, TheSeedsParseWhole) {
    for (const auto& seed : transferRowsSeeds()) {
        const TransferRowsCheck check = checkTransferRowsInput(seed.data(), seed.size());
        EXPECT_EQ(check.failure, "") << int(seed[0]);
        // A seed is built to give three rows and one refusal. The first byte is printed to tell
        // which seed failed.
        EXPECT_EQ(check.rows, 3) << int(seed[0]);
        EXPECT_EQ(check.refused, 1) << int(seed[0]);
    }
}

// Writes the seeds into the corpus folder (run with
// --gtest_also_run_disabled_tests when the row format changes).
TEST(TransferParseFuzzCorpus, DISABLED_WriteSeeds) {
    // Files are numbered from seed-shape0 in the order of the seeds. One of the same name is
    // overwritten, but files beyond the current count stay.
    int n = 0;
    for (const auto& seed : transferRowsSeeds()) {
        std::ofstream out(std::string(ZQ_FUZZ_CORPUS) + "/transferrows/seed-shape" + std::to_string(n++),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}

}  // namespace
