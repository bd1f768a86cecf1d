// The corpus of fuzz_utility_reply replayed through the readers of a node's
// answers to the utility calls: every input keeps their rules (see
// utilityreplycheck.h), some answers accepted and some refused.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "targetpaths.h"
#include "utilityreplycheck.h"

namespace {

TEST(KvtUtilRoutingReplyCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/utilityreply")) {
        const UtilityReplyCheck result = checkUtilityReplyInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
