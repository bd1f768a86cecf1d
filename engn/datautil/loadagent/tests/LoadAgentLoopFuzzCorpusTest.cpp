// Replays the corpus of the agent's message fuzzer through its checks, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "loadagentmsgcheck.h"
#include "targetpaths.h"

namespace {

TEST(LoadAgentLoopFuzzCorpus, EveryMessageKeepsTheAnswersProperties) {
    int answered = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "loadagentmsg")) {
        const LoadAgentMsgCheck result = checkLoadAgentMessage(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.answered ? answered : refused);
    }
    // The corpus reaches answers and records the read refuses.
    EXPECT_GT(answered, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
