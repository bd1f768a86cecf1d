// Replays the long-field allocation page fuzzer's corpus through its
// checks, in every build (`ctest -R SmsReaderFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "lfallocpagecheck.h"
#include "targetpaths.h"

namespace {

TEST(SmsReaderFuzzCorpus, EveryAllocationPageGivesItsSizeOrMinusOneAndWholeGroups) {
    int sized = 0, inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/lfallocpage")) {
        const LfAllocPageCheck result = checkLfAllocPageInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        sized += result.sized ? 1 : 0;
        ++inputs;
    }
    EXPECT_GT(inputs, 20);
    EXPECT_GT(sized, 10) << "the corpus reaches sizes and walks";
}

}  // namespace
