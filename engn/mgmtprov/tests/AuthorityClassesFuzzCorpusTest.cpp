// Replays the authority path fuzz corpus through its check, in every build.
#include <gtest/gtest.h>

#include "authoritypathcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(AuthorityClassesFuzzCorpus, EveryPathParsesWithinItsBuffersAndEveryPlanParsesOrIsRefused) {
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "authoritypath")) {
        EXPECT_EQ(checkAuthorityPathInput(MGMTPROV_SCHEMA, input.data.data(), input.data.size()).failure, "")
            << input.name;
        ++inputs;
    }
    EXPECT_GE(inputs, 20);
}

}  // namespace
