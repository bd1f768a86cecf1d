// Replays the log reader fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "logreadercheck.h"
#include "targetpaths.h"

namespace {

TEST(KvtLogFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/logreader")) {
        const LogReaderCheck result = checkLogReaderInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches records, controls and entries as well as refusals.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
