// Replays the object path fuzz corpus through its check, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "objectpathcheck.h"
#include "targetpaths.h"

namespace {

TEST(ObjectPathFuzzCorpus, EveryInputParsesAsTheReferenceSays) {
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "objectpath")) {
        EXPECT_EQ(checkObjectPathInput(input.data.data(), input.data.size()).failure, "") << input.name;
        ++inputs;
    }
    EXPECT_GE(inputs, 20);
}

}  // namespace
