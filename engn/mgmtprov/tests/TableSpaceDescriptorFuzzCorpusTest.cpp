// Replays the table-space descriptor fuzz corpus through its check, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "tablespacedescriptorcheck.h"
#include "targetpaths.h"

namespace {

TEST(TableSpaceDescriptorFuzzCorpus, EveryInputReadsToAClauseTheStoreTakesOrANamedField) {
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "tablespacedescriptor")) {
        EXPECT_EQ(checkTableSpaceDescriptorInput(MGMTPROV_SCHEMA, input.data.data(), input.data.size()).failure, "")
            << input.name;
        ++inputs;
    }
    EXPECT_GE(inputs, 20);
}

}  // namespace
