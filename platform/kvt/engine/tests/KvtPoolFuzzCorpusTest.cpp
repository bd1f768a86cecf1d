// Replays the pool table fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "pooltablecheck.h"

namespace {

TEST(KvtPoolFuzzCorpus, EveryInputKeepsTheOpenPathsProperties) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(ZQ_FUZZ_CORPUS "/pooltable")) {
        const PoolTableCheck result = checkPoolTableInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches databases that open and files that are refused.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
