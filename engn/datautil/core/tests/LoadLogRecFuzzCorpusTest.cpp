// The fuzz_load_logrec corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "loadlogreccheck.h"
#include "targetpaths.h"

namespace {

TEST(LoadLogRecFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/loadlogrec");
    ASSERT_GE(inputs.size(), 10u);
    int accepted[3] = {};
    for (const auto& input : inputs) {
        const LoadLogRecCheck check = checkLoadLogRecInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.accepted) ++accepted[check.reader];
    }
    // The corpus holds accepted inputs of every reader.
    EXPECT_GT(accepted[0], 0);
    EXPECT_GT(accepted[1], 0);
    EXPECT_GT(accepted[2], 0);
}

}  // namespace
