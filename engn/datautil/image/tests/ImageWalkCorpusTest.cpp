// Replays the image walk fuzzer's corpus through its checks, in every
// build (`ctest -R KvtImgFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "imagewalkcheck.h"
#include "targetpaths.h"

namespace {

TEST(KvtImgFuzzCorpus, EveryInputKeepsTheReadersInAgreement) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/imagewalk")) {
        const ImageWalkCheck result = checkImageWalkInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches whole images as well as refused ones.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
