// Replays the history file fuzzer's corpus through its checks, in every
// build (`ctest -R HistoryFormatFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "historyfilecheck.h"
#include "targetpaths.h"

namespace {

TEST(HistoryFormatFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/historyfile")) {
        const HistoryFileCheck result = checkHistoryFileInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches whole entries as well as refusals.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
