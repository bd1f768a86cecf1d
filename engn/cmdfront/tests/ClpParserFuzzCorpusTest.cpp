// Replays the parser fuzzer's corpus through its checks, with the front
// end's grammar and with the tests' clause grammar, in every build.
#include <set>

#include "ClpParseRig.h"
#include "clp_grammar.h"
#include "clpparsecheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

using ClpParserFuzzCorpus = clptest::ClpParseTest;

TEST_F(ClpParserFuzzCorpus, EveryInputKeepsTheParsersProperties) {
    int inputs = 0;
    for (auto install : {clp_install, clpt_install}) {
        std::set<int32_t> sqlcodes;
        for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "clpparse")) {
            const ClpParseCheck result = checkClpParseInput(input.data.data(), input.data.size(), install);
            EXPECT_EQ(result.failure, "") << input.name;
            sqlcodes.insert(result.sqlcode);
            ++inputs;
        }
        // The corpus reaches parses, passed-on statements and reports.
        for (int32_t code : {0, -104, -7}) EXPECT_EQ(sqlcodes.count(code), 1u) << code;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
