// The corpus of fuzz_datetimepack replayed through its check in every build.
#include <gtest/gtest.h>

#include "datetimepackcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(DateTimePackFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/datetimepack");
    ASSERT_GE(inputs.size(), 8u);
    for (const auto& input : inputs) EXPECT_EQ(checkDateTimePack(input.data.data(), input.data.size()).failure, "") << input.name;
}

}  // namespace
