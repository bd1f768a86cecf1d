// Replays the constraint path fuzz corpus through its check, in every build.
#include <gtest/gtest.h>

#include "constraintpathcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(ConstraintPathFuzzCorpus, EveryPathIsBoundedAndEveryMediaAndDescriptorListStaysInItsFields) {
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "constraintpath")) {
        EXPECT_EQ(checkConstraintPathInput(MGMTPROV_SCHEMA, input.data.data(), input.data.size()).failure, "")
            << input.name;
        ++inputs;
    }
    EXPECT_GE(inputs, 20);
}

}  // namespace
