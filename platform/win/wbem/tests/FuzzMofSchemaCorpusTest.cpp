// Replays the schema reader's fuzz corpus through its checks, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "mofschemacheck.h"
#include "targetpaths.h"

namespace {

TEST(FuzzMofSchemaCorpus, EveryInputKeepsTheReadersProperties) {
    int loaded = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "mofschema")) {
        const MofSchemaCheck result = checkMofSchemaInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        (result.loaded ? loaded : refused)++;
    }
    EXPECT_GE(loaded, 1);
    EXPECT_GE(refused, 10);
}

}  // namespace
