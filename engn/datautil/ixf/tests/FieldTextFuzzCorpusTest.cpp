// The fuzz_field_text corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "fieldtextcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(DateTimeConvertFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/fieldtext");
    ASSERT_GE(inputs.size(), 10u);
    int accepted[5] = {};
    for (const auto& input : inputs) {
        const FieldTextCheck check = checkFieldTextInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.accepted) ++accepted[check.reader];
    }
    // The seeds' formats compile and their fields convert; a LOB location
    // of length -1 is null.
    EXPECT_GT(accepted[0], 0);
    EXPECT_GT(accepted[2], 0);
    EXPECT_GT(accepted[3], 0);
    EXPECT_GT(accepted[4], 0);  // a null location
}

}  // namespace
