// Replays the index page fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "indexpagecheck.h"
#include "targetpaths.h"

namespace {

TEST(KvtIndexFuzzCorpus, EveryInputKeepsTheIndexPageRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/indexpage")) {
        const IndexPageCheck result = checkIndexPageInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches sound objects as well as refused pages.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
