// The fuzz_coord_request corpus replayed through its check in every build
// (`ctest -R 'InitSA|CatalogSA'`).
#include <gtest/gtest.h>

#include <fstream>

#include "coordrequestcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(InitSAAndCatalogSARequestCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/coordrequest");
    ASSERT_GE(inputs.size(), 2u);
    int accepted[2] = {};
    for (const auto& input : inputs) {
        const CoordRequestCheck check = checkCoordRequestInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        if (check.accepted) ++accepted[check.kind];
    }
    EXPECT_GT(accepted[0], 0);
    EXPECT_GT(accepted[1], 0);
}

// Every cut of a seed is refused or taken whole, never read past.
TEST(InitSAAndCatalogSARequestCorpus, TheSeedsAreAcceptedWholeAndTheirCutsRefused) {
    const auto seeds = coordRequestSeeds();
    ASSERT_EQ(seeds.size(), 2u);
    for (const auto& seed : seeds) {
        const CoordRequestCheck whole = checkCoordRequestInput(seed.data(), seed.size());
        EXPECT_EQ(whole.failure, "") << whole.kind;
        EXPECT_TRUE(whole.accepted) << whole.kind;
        for (size_t cut = 1; cut < seed.size(); cut += seed.size() / 97 + 1) {
            const CoordRequestCheck check = checkCoordRequestInput(seed.data(), cut);
            EXPECT_EQ(check.failure, "") << whole.kind << " cut at " << cut;
        }
    }
}

// Writes the seeds into the corpus folder (run with
// --gtest_also_run_disabled_tests when the requests' layout changes).
TEST(InitSAAndCatalogSARequestCorpus, DISABLED_WriteSeeds) {
    int n = 0;
    for (const auto& seed : coordRequestSeeds()) {
        std::ofstream out(std::string(ZQ_FUZZ_CORPUS) + "/coordrequest/seed-kind" + std::to_string(n++),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}

}  // namespace
