// The corpus of fuzz_loadpage replayed through its check in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "loadpagecheck.h"
#include "targetpaths.h"

namespace {

TEST(LoadPageFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/loadpage");
    ASSERT_GE(inputs.size(), 5u);
    for (const auto& input : inputs) EXPECT_EQ(checkLoadPage(input.data.data(), input.data.size()).failure, "") << input.name;
}

}  // namespace
