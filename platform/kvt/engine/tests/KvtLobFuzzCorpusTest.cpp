// Replays the LOB object fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "lobobjectcheck.h"
#include "targetpaths.h"

namespace {

TEST(KvtLobFuzzCorpus, EveryInputKeepsTheObjectRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/lobobject")) {
        const LobObjectCheck result = checkLobObjectInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches sound descriptors and pages as well as refused ones.
    EXPECT_GT(accepted, 5);
    EXPECT_GT(refused, 5);
}

}  // namespace
