// The fuzz_pending_entry corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "pendingentrycheck.h"
#include "targetpaths.h"

namespace {

TEST(LoadPendingEntryFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/pendingentry");
    ASSERT_GE(inputs.size(), 10u);
    int accepted[3] = {}, refused[3] = {};
    for (const auto& input : inputs) {
        const PendingEntryCheck check = checkPendingEntryInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        (check.accepted ? accepted : refused)[check.reader]++;
    }
    for (int reader = 0; reader < 3; ++reader) {
        EXPECT_GT(accepted[reader], 0) << reader;
        EXPECT_GT(refused[reader], 0) << reader;
    }
}

}  // namespace
