// The fuzz_ixf_front corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "ixffrontcheck.h"
#include "targetpaths.h"

namespace {

TEST(IxfFrontFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/ixffront");
    ASSERT_GE(inputs.size(), 8u);
    size_t fronts = 0, records = 0;
    for (const auto& input : inputs) {
        const IxfFrontCheck check = checkIxfFrontInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.frontResult >= 0) ++fronts;
        records += check.dataRecords;
    }
    // The seeds of kvtgen's files read through.
    EXPECT_GT(fronts, 0u);
    EXPECT_GT(records, 0u);
}

}  // namespace
