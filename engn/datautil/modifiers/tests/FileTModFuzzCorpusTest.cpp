// The fuzz_filetmod corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "filetmodcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(FileTypeModFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/filetmod");
    ASSERT_GE(inputs.size(), 20u);
    // Counts accepted inputs per reader, so a corpus whose texts are all refused for one reader
    // cannot pass unnoticed. check.reader indexes this array directly and therefore has to stay
    // within 0 to 4.
    int accepted[5] = {};
    for (const auto& input : inputs) {
        const FileTModCheck check = checkFileTModInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.accepted) ++accepted[check.reader];
    }
    for (int reader = 0; reader < 5; ++reader) EXPECT_GT(accepted[reader], 0) << reader;
}

}  // namespace
