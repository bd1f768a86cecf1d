// Replays fuzz_row_format's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <set>

#include "fuzzcorpus.h"
#include "kvtnumbers.h"
#include "rowformatcheck.h"
#include "targetpaths.h"

namespace {

TEST(FormatRecordFuzzCorpus, EveryInputKeepsTheBuildersProperties) {
    std::set<int> answers;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "rowformat")) {
        const RowFormatCheck result = checkRowFormatInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        answers.insert(result.result);
    }
    // The corpus reaches built rows and the refusals.
    for (int answer : {0, SQLD_RECORD_TOO_LONG, SQLD_NULL_NOT_ALLOWED}) EXPECT_EQ(answers.count(answer), 1u) << answer;
}

}  // namespace
