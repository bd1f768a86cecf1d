// The corpus of fuzz_gendata replayed through its check in every build.
#include <gtest/gtest.h>

#include "DatautilTestSupport.h"
#include "fuzzcorpus.h"
#include "gendatacheck.h"
#include "targetpaths.h"

namespace {

TEST(GenDataFuzzCorpus, EveryInputKeepsTheRules) {
    datautiltest::ThreadStaticData data;
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/gendata");
    ASSERT_GE(inputs.size(), 8u);
    for (const auto& input : inputs) EXPECT_EQ(checkGenData(input.data.data(), input.data.size()).failure, "") << input.name;
}

}  // namespace
