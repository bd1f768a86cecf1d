// Replays the error mapping's fuzz corpus through its check, in every build.
#include <gtest/gtest.h>

#include "drdadiagchaincheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

// Runs stored fuzz inputs through three checks, one corpus directory to a test, and expects an
// empty failure text for each input. Every test also tallies what the inputs led to and requires
// the tallies to be above zero, so an empty or one-sided corpus fails.
TEST(DrdaErrorMapCorpus, EveryChainKeepsTheMappingsRules) {
    int chains = 0, results[3] = {0, 0, 0};
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "drdadiagchain")) {
        const DrdaDiagChainCheck result = checkDrdaDiagChainInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        if (result.records > 1) ++chains;
        // Slot 0 takes a result of 0, slot 1 the value 0x80260160 and slot 2 the remaining ones;
        // the cast gives the unsigned constant the signed form it is compared in.
        ++results[result.result == 0 ? 0 : result.result == static_cast<int>(0x80260160u) ? 1 : 2];
    }
    EXPECT_GT(chains, 0);
    for (int n : results) EXPECT_GT(n, 0) << "every result is reached";
}

}  // namespace

#include "drdamarkerscheck.h"
#include "drdarowconvertcheck.h"

namespace {

TEST(DrdaRowConvertCorpus, EveryFetchedTextIsReadWithinItsBytes) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "drdarowconvert")) {
        const DrdaRowConvertCheck result = checkDrdaRowConvertInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        // The conditional yields the counter itself, so the increment lands on one of the two.
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(DrdaMarkersCorpus, MarkersAreFoundAsTheReferenceFindsThem) {
    int bound = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "drdamarkers")) {
        const DrdaMarkersCheck result = checkDrdaMarkersInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        bound += result.bound;
    }
    EXPECT_GT(bound, 0);
}

}  // namespace
