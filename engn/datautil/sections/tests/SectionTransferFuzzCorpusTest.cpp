// The fuzz_section_transfer corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "sectiontransfercheck.h"
#include "targetpaths.h"

namespace {

TEST(SectionTransferFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/sectiontransfer");
    // An empty or thinned corpus would let the loop below pass without checking anything, so a
    // minimum count is required first.
    ASSERT_GE(inputs.size(), 4u);
    int accepted[2] = {};
    for (const auto& input : inputs) {
        const SectionTransferCheck check = checkSectionTransferInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.accepted) ++accepted[check.reader];
    }
    // Each of the two readers must accept some input, or one that refused everything would still
    // pass.
    EXPECT_GT(accepted[0], 0);
    EXPECT_GT(accepted[1], 0);
}

}  // namespace
