// Replays the data page fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include "datapagecheck.h"
#include "fuzzcorpus.h"

namespace {

TEST(KvtDataPageFuzzCorpus, EveryInputKeepsThePageRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(ZQ_FUZZ_CORPUS "/datapage")) {
        const DataPageCheck result = checkDataPageInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches sound pages and rows as well as refused ones.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
