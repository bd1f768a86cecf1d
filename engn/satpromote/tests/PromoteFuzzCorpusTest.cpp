// Replays the corpora of fuzz_write_script_line, fuzz_connection_info and
// fuzz_promote_parameters through their checks, in every build.
#include <gtest/gtest.h>

#include "connectioninfocheck.h"
#include "fuzzcorpus.h"
#include "promoteparameterscheck.h"
#include "targetpaths.h"
#include "writescriptlinecheck.h"

namespace {

std::vector<zqtest::CorpusInput> corpus(const char* name) {
    return zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / name);
}

TEST(ScriptLineWriterFuzzCorpus, EveryTextIsWrittenWholeInShortLinesOrRefusedUnchanged) {
    int written = 0, refused = 0;
    for (const auto& input : corpus("writescriptline")) {
        const WriteScriptLineCheck result = checkWriteScriptLine(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        written += result.written;
        refused += result.refused;
    }
    EXPECT_GT(written, 0);
    EXPECT_GT(refused, 0);
}

TEST(ConnectionInfoFuzzCorpus, EveryTextIsReadWithinItselfAndItsFields) {
    int triples = 0, refused = 0;
    for (const auto& input : corpus("connectioninfo")) {
        const ConnectionInfoCheck result = checkConnectionInfo(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        triples += result.triples;
        refused += result.refused;
    }
    EXPECT_GT(triples, 0);
    EXPECT_GT(refused, 0);
}

TEST(PromoteParametersFuzzCorpus, EveryAreaIsReadAndWrittenWithinItsRoom) {
    int accepted = 0, refused = 0;
    for (const auto& input : corpus("promoteparameters")) {
        const PromoteParametersCheck result = checkPromoteParameters(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        accepted += result.accepted;
        refused += result.refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
    EXPECT_GE(accepted + refused, 10);
}

}  // namespace
