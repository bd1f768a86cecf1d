// The fuzz_ixf_rows corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "ixfrowscheck.h"
#include "targetpaths.h"

namespace {

TEST(IxfDataReaderFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/ixfrows");
    ASSERT_GE(inputs.size(), 8u);
    size_t matched = 0, rows = 0;
    for (const auto& input : inputs) {
        const IxfRowsCheck check = checkIxfRowsInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.matchResult >= 0 && check.frontResult >= 0) ++matched;
        rows += check.rows;
    }
    // The seeds of kvtgen's files are matched and read through.
    EXPECT_GT(matched, 0u);
    EXPECT_GT(rows, 0u);
}

}  // namespace
