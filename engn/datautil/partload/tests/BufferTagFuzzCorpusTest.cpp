// The fuzz_buffer_tag corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "DatautilTestSupport.h"
#include "buffertagcheck.h"
#include "fuzzcorpus.h"
#include "sqlusBufferFormat.h"
#include "targetpaths.h"

namespace {

TEST(DataBufferTagFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/buffertag");
    ASSERT_GE(inputs.size(), 4u);
    datautiltest::DiagCapture diag;  // the refusals' lines go to a folder of the test's own
    int delivered = 0, refused = 0;
    for (const auto& input : inputs) {
        const BufferTagCheck check = checkBufferTagInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        delivered += check.reads;
        refused += check.result == SQLUS_RC_BAD_TAG ? 1 : 0;
        EXPECT_EQ(checkRecordBoundaryInput(input.data.data(), input.data.size()).failure, "") << input.name;
    }
    EXPECT_GT(delivered, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
