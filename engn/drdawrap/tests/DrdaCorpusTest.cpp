// Replays the error mapping's fuzz corpus through its check, in every build.
#include <gtest/gtest.h>

#include "drdadiagchaincheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(DrdaErrorMapCorpus, EveryChainKeepsTheMappingsRules) {
    int chains = 0, results[3] = {0, 0, 0};
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "drdadiagchain")) {
        const DrdaDiagChainCheck result = checkDrdaDiagChainInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        if (result.records > 1) ++chains;
        ++results[result.result == 0 ? 0 : result.result == static_cast<int>(0x80260160u) ? 1 : 2];
    }
    EXPECT_GT(chains, 0);
    for (int n : results) EXPECT_GT(n, 0) << "every result is reached";
}

}  // namespace
