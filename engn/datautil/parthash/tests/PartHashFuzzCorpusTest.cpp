// The fuzz_part_header and fuzz_preparser corpora replayed through their
// checks in every build.
#include <gtest/gtest.h>

#include "DatautilTestSupport.h"
#include "fuzzcorpus.h"
#include "partheadercheck.h"
#include "preparsercheck.h"
#include "sqlu_header.h"
#include "targetpaths.h"

namespace {

TEST(PartFileHeaderFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/partheader");
    // Without a minimum, a wrong path or an empty directory would give no inputs and the loop
    // would pass without testing anything.
    ASSERT_GE(inputs.size(), 8u);
    datautiltest::DiagCapture diag;
    int read = 0, refused = 0;
    for (const auto& input : inputs) {
        const PartHeaderCheck check = checkPartHeaderInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        (check.result == 0 ? read : refused) += 1;
    }
    // Both outcomes have to occur: a reader that refused everything, or accepted everything, could
    // keep the rules on each input and still be wrong.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

TEST(PreParserFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/preparser");
    ASSERT_GE(inputs.size(), 6u);
    datautiltest::DiagCapture diag;
    int calls = 0;
    for (const auto& input : inputs) {
        const PreParserCheck check = checkPreParserInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        calls += check.calls;
        // The same bytes also drive the record readers, so one corpus serves both checks.
        EXPECT_EQ(checkRecordReaderInput(input.data.data(), input.data.size()).failure, "") << input.name;
    }
    // Guards against inputs that all end before the preparser is called even once.
    EXPECT_GT(calls, 0);
}

}  // namespace
