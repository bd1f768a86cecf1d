// Replays the result file fuzz corpus through its check, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "resultfilecheck.h"
#include "targetpaths.h"

namespace {

TEST(ResultFileFuzzCorpus, EveryFileIsReadAsItsContentSaysAndDeleted) {
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "resultfile")) {
        EXPECT_EQ(checkResultFileInput(input.data.data(), input.data.size()).failure, "") << input.name;
        ++inputs;
    }
    EXPECT_GE(inputs, 10);
}

}  // namespace
