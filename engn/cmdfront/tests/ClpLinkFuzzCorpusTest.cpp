// Replays the reply fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <set>

#include "ClpTestRig.h"
#include "clpreplycheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

using ClpLinkFuzzCorpus = clptest::ClpTest;

TEST_F(ClpLinkFuzzCorpus, EveryHostileReplyIsReadOrRefusedWithinItsFields) {
    std::set<int> results;
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "clpreply")) {
        const ClpReplyCheck result = checkClpReplyInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        results.insert(result.result);
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
    // The corpus reaches both the good reads and the refusals.
    EXPECT_EQ(results, (std::set<int>{0, 1}));
}

}  // namespace
