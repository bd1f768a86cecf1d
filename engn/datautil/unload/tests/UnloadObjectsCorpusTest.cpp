// Replays the unload scanners' fuzz corpus through its checks, in every
// build (`ctest -R LongScannerFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "targetpaths.h"
#include "unloadobjectscheck.h"

namespace {

TEST(LongScannerFuzzCorpus, EveryInputKeepsTheScannersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/unloadobjects")) {
        const UnloadObjectsCheck result = checkUnloadObjectsInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
