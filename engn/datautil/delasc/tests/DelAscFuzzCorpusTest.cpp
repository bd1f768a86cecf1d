// The fuzz_del_asc corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "delasccheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(DelAscFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/delasc");
    ASSERT_GE(inputs.size(), 8u);
    size_t del = 0, asc = 0;
    for (const auto& input : inputs) {
        const DelAscCheck check = checkDelAscInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        (check.asc ? asc : del) += check.rows;
    }
    // The seeds of kvtgen's files give rows through both readers.
    EXPECT_GT(del, 0u);
    EXPECT_GT(asc, 0u);
}

}  // namespace
