// Replays the DDL parser fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "sqlfrontparsecheck.h"
#include "targetpaths.h"

namespace {

TEST(SqlFrontParseFuzzCorpus, EveryInputKeepsTheParsersProperties) {
    int parsed = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "sqlfrontparse")) {
        const SqlFrontParseCheck result = checkSqlFrontParseInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.parsed ? parsed : refused);
    }
    // The corpus reaches statements and refusals alike.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
