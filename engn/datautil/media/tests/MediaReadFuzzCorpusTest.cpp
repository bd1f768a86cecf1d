// Replays the media reader fuzzer's corpus through its checks, in every
// build (`ctest -R MediaReaderFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "mediareadcheck.h"
#include "targetpaths.h"

namespace {

TEST(MediaReaderFuzzCorpus, EveryInputGetsACodeAndNothingIsReadPastIt) {
    int taken = 0, refused = 0, tails = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/mediaread")) {
        const MediaReadCheck result = checkMediaReadInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.headerTaken ? taken : refused);
        tails += result.tailFound;
    }
    // The corpus reaches headers taken and refused, and the tail.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(tails, 0);
}

}  // namespace
