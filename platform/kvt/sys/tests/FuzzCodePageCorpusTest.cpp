// Replays the code-page fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <set>

#include "codepagecheck.h"
#include "fuzzcorpus.h"
#include "kvtnumbers.h"
#include "targetpaths.h"

namespace {

TEST(FuzzCodePageCorpus, EveryInputKeepsTheConvertersProperties) {
    std::set<int> answers;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "codepage")) {
        const CodePageCheck result = checkCodePageInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        answers.insert(result.result);
    }
    // The corpus reaches the conversions, the truncations and the refusals.
    for (int answer : {0, SQLO_CP_SUBSTITUTED, SQLO_CP_TRUNCATED, SQLO_CP_NO_CONVERSION, SQLO_CALL_FAILED})
        EXPECT_EQ(answers.count(answer), 1u) << answer;
}

}  // namespace
