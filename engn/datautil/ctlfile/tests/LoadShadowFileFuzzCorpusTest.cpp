// Replays the control file fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include "ctlfileopencheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(LoadShadowFileFuzzCorpus, EveryInputKeepsTheOpenPathsProperties) {
    int opened = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "ctlfileopen")) {
        const CtlFileOpenCheck result = checkCtlFileOpenInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.opened ? opened : refused);
    }
    // The corpus reaches files that open and files that are refused.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
