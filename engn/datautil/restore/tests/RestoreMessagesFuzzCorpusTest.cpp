// Replays the restore handlers' fuzzer corpus through its checks, in every
// build (`ctest -R RestoreMessagesFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "restoremessagescheck.h"
#include "targetpaths.h"

namespace {

TEST(RestoreMessagesFuzzCorpus, EveryRecordIsAnsweredWithACodeWithinTheAgentsArea) {
    int inputs = 0, answered = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/restoremessages")) {
        const RestoreMessagesCheck result = checkRestoreMessagesInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        answered += result.answered;
        ++inputs;
    }
    EXPECT_GE(inputs, 10);
    EXPECT_GT(answered, 0) << "the corpus reaches refusals";
}

}  // namespace
