// The SQL bridge fuzzer's corpus, replayed through its check: every input's
// statements give the page store's and SQLite's tables the same answers.
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "sqlbridgecheck.h"
#include "targetpaths.h"

namespace {

TEST(KvtSqlBridgeFuzzCorpus, EveryInputAnswersAsSqliteOwnTable) {
    int statements = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/sqlbridge")) {
        const SqlBridgeCheck result = checkSqlBridgeInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        statements += result.statements;
        refused += result.refused;
    }
    EXPECT_GT(statements, 100);
    EXPECT_GT(refused, 0) << "the corpus holds a statement that both sides refuse";
}

}  // namespace
