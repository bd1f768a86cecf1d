// Replays the lexer fuzzer's corpus through its checks, in every build.
#include <gtest/gtest.h>

#include <set>

#include "ClpTestRig.h"
#include "clplexcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

using ClpLexerFuzzCorpus = clptest::ClpTest;

TEST_F(ClpLexerFuzzCorpus, EveryInputKeepsTheLexersProperties) {
    std::set<int> results;
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "clplex")) {
        const ClpLexCheck result = checkClpLexInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        results.insert(result.result);
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
    // The corpus reaches the clean end and every failure of the lexer.
    for (int r : {8, 5, 10, 11}) EXPECT_EQ(results.count(r), 1u) << r;
}

}  // namespace
