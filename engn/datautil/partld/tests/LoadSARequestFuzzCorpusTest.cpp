// The fuzz_loadsa_request corpus replayed through its check in every build.
#include <gtest/gtest.h>

#include <fstream>

#include "fuzzcorpus.h"
#include "loadsarequestcheck.h"
#include "targetpaths.h"

namespace {

TEST(LoadSARequestFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/loadsarequest");
    ASSERT_GE(inputs.size(), 2u);
    int accepted = 0;
    for (const auto& input : inputs) {
        const LoadSARequestCheck check = checkLoadSARequestInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        accepted += check.accepted;
    }
    EXPECT_GT(accepted, 0);
}

TEST(LoadSARequestFuzzCorpus, TheWholeSeedIsAcceptedAndItsCutsKeepTheRules) {
    const auto seeds = loadSARequestSeeds();
    ASSERT_EQ(seeds.size(), 2u);
    const LoadSARequestCheck whole = checkLoadSARequestInput(seeds[0].data(), seeds[0].size());
    EXPECT_EQ(whole.failure, "");
    EXPECT_TRUE(whole.accepted);
    for (size_t cut = 1; cut < seeds[0].size(); cut += 37) {
        const LoadSARequestCheck c = checkLoadSARequestInput(seeds[0].data(), cut);
        EXPECT_EQ(c.failure, "") << cut;
    }
    EXPECT_EQ(checkLoadSARequestInput(seeds[1].data(), seeds[1].size()).failure, "");
}

// Writes the seeds into the corpus folder (run with
// --gtest_also_run_disabled_tests when the stream's layout changes).
TEST(LoadSARequestFuzzCorpus, DISABLED_WriteSeeds) {
    int n = 0;
    for (const auto& seed : loadSARequestSeeds()) {
        std::ofstream out(std::string(ZQ_FUZZ_CORPUS) + "/loadsarequest/seed-mode" + std::to_string(n++),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}

}  // namespace
