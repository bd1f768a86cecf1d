// Replays the value fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <set>

#include "fuzzcorpus.h"
#include "kvtnumbers.h"
#include "kvtvaluescheck.h"

namespace {

TEST(KvtValueFormatFuzzCorpus, EveryInputKeepsTheValueServicesProperties) {
    std::set<int> calls, answers;
    for (const auto& input : zqtest::corpusInputs(ZQ_FUZZ_CORPUS "/kvtvalues")) {
        const KvtValuesCheck result = checkKvtValuesInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        if (!input.data.empty()) calls.insert(input.data[0] % 4);
        answers.insert(result.result);
    }
    // The corpus reaches every call, its values and its refusals.
    EXPECT_EQ(calls.size(), 4u);
    for (int answer : {0, SQLV_EQUAL, SQLV_GREATER, SQLV_LESS, SQLR_STRING_TRUNCATED, SQLR_NOT_A_NUMBER,
                       SQLR_NOT_CONVERTIBLE, SQLV_NO_COMPARE_ROUTINE, SQLV_TIMESTAMP_NOT_VALID})
        EXPECT_EQ(answers.count(answer), 1u) << answer;
}

}  // namespace
