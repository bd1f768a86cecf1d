// Replays fuzz_readconvert's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "readconvertcheck.h"
#include "targetpaths.h"

namespace {

// Each input is judged by the check shared with the fuzzer, and a failure names the input.
TEST(ReadConvertFuzzCorpus, EveryInputKeepsTheReadersProperties) {
    int compared = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "readconvert")) {
        const ReadConvertCheck result = checkReadConvertInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        compared += result.compared ? 1 : 0;
    }
    // Without this count an empty corpus, or one whose inputs never reach the comparison, would
    // pass the loop unnoticed.
    EXPECT_GT(compared, 50) << "the corpus reaches values that iconv converts whole";
}

}  // namespace
