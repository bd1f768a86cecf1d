// The fuzz_load_parms and fuzz_delimiter_options corpora replayed through
// their checks in every build.
#include <gtest/gtest.h>

#include "delimiteroptionscheck.h"
#include "fuzzcorpus.h"
#include "loadparmscheck.h"
#include "targetpaths.h"

namespace {

TEST(LoadParmsFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/loadparms");
    // An empty corpus would pass the loop with nothing tested; four is also the fewest inputs that
    // can cover the four modes.
    ASSERT_GE(inputs.size(), 4u);
    int accepted[4] = {};
    for (const auto& input : inputs) {
        const LoadParmsCheck check = checkLoadParmsInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.accepted) ++accepted[check.mode];
    }
    // Each mode needs an accepted input, or a check that refuses everything in one mode would
    // still pass.
    for (int mode = 0; mode < 4; ++mode) EXPECT_GT(accepted[mode], 0) << mode;
}

TEST(DelimiterOptionsFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/delimiteroptions");
    ASSERT_GE(inputs.size(), 4u);
    int accepted = 0;
    for (const auto& input : inputs) {
        const DelimiterOptionsCheck check = checkDelimiterOptionsInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        accepted += check.accepted;
    }
    // At least one input has to get through, so that a run of refusals alone does not count as a
    // pass.
    EXPECT_GT(accepted, 0);
}

}  // namespace
