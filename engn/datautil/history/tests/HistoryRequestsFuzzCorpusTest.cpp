// Replays the history requests fuzzer's corpus through its checks, in every
// build (`ctest -R HistoryRequestsFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "historyrequestscheck.h"
#include "targetpaths.h"

namespace {

// Runs each stored input through the shared check, which must report no failure, and tallies
// accepted inputs, those refused with -2032, and accepted ones whose first byte leaves 7 when
// divided by 8. The minimum tallies make a missing or shrunken corpus fail instead of passing with
// nothing tested.
TEST(HistoryRequestsFuzzCorpus, EveryRequestIsAnsweredAndEveryMatrixHoldsItsRoles) {
    int accepted = 0, inputs = 0, refused = 0, chains = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/historyrequests")) {
        const HistoryRequestsCheck result = checkHistoryRequestsInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        accepted += result.accepted ? 1 : 0;
        refused += result.sqlcode == -2032 ? 1 : 0;
        chains += result.accepted && !input.data.empty() && input.data[0] % 8 == 7 ? 1 : 0;
        ++inputs;
    }
    EXPECT_GE(inputs, 40);
    EXPECT_GT(accepted, 20) << "the corpus reaches the route-ins";
    EXPECT_GT(refused, 4) << "and their checks";
    EXPECT_GE(chains, 2) << "and the matrix of a real chain's history";
}

}  // namespace
