// The fixture file reader's fuzz corpus (fuzz_cli_fixture), replayed: every
// file is refused with one of its line numbers or loaded whole.
#include <gtest/gtest.h>

#include "clifixturecheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

TEST(CliFakeDsnCorpus, EveryFileIsRefusedWithItsLineOrLoadedWhole) {
    const auto inputs = zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "clifixture");
    ASSERT_FALSE(inputs.empty());
    int accepted = 0;
    for (const auto& input : inputs) {
        const CliFixtureCheck check = checkCliFixtureInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        accepted += check.accepted ? 1 : 0;
    }
    EXPECT_GT(accepted, 0) << "the corpus holds files that load";
}
