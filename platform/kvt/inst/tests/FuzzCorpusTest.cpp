// Replays the corpora of the fuzzers of the instance's files through their
// checks, in every build.
#include <gtest/gtest.h>

#include <set>

#include "configblockcheck.h"
#include "fuzzcorpus.h"
#include "instfilecheck.h"
#include "nodefilecheck.h"

namespace {

const std::string kCorpus = ZQ_FUZZ_CORPUS;

TEST(FuzzConfigBlockCorpus, EveryInputKeepsTheReadersProperties) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(kCorpus + "/configblock")) {
        const ConfigBlockCheck result = checkConfigBlockInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // The corpus reaches the values of accepted blocks and the refusals.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(FuzzNodeFileCorpus, EveryInputKeepsTheParsersProperties) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(kCorpus + "/nodefile")) {
        const NodeFileCheck result = checkNodeFileInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(FuzzInstFileCorpus, EveryInputKeepsTheReadersProperties) {
    std::set<int> acceptedBy;
    for (const auto& input : zqtest::corpusInputs(kCorpus + "/instfile")) {
        const InstFileCheck result = checkInstFileInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        if (result.accepted) acceptedBy.insert(result.reader);
    }
    // Every reader takes some input of the corpus.
    EXPECT_EQ(acceptedBy.size(), static_cast<std::size_t>(kInstFileReaders));
}

}  // namespace
