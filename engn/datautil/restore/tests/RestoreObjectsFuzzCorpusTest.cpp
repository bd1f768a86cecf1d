// Replays the restore readers' fuzzer corpus through its checks, in every
// build (`ctest -R RestoreObjectsFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "restoreobjectscheck.h"
#include "targetpaths.h"

namespace {

TEST(RestoreObjectsFuzzCorpus, EveryInputAnswersACodeAndStaysInItsBuffers) {
    int tails = 0, inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/restoreobjects")) {
        const RestoreObjectsCheck result = checkRestoreObjectsInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        tails += result.tail ? 1 : 0;
        ++inputs;
    }
    EXPECT_GT(inputs, 10);
    EXPECT_GT(tails, 0) << "the corpus reaches whole walks";
}

}  // namespace
