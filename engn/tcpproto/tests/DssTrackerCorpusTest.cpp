// Replays the DSS tracker fuzzer's corpus through its check, in every build.
#include <gtest/gtest.h>

#include "dsstrackercheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(DssTrackerCorpus, EveryInputAgreesWithTheReference) {
    int rejected = 0, more = 0, complete = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "dsstracker")) {
        const DssTrackerCheck result = checkDssTrackerInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        if (result.rejected) ++rejected;
        else if (result.endedMore) ++more;
        else if (result.chunks > 0) ++complete;
    }
    // The corpus reaches the rejections, the chains that ask for more and the complete ones.
    EXPECT_GT(rejected, 0);
    EXPECT_GT(more, 0);
    EXPECT_GT(complete, 0);
}

}  // namespace
