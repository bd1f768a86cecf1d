// Replays the corpora of the fuzzers of the instance's files through their
// checks, in every build.
#include <gtest/gtest.h>

#include <set>

#include "configblockcheck.h"
#include "fuzzcorpus.h"
#include "instfilecheck.h"
#include "nodefilecheck.h"
#include "targetpaths.h"

namespace {

const std::string kCorpus = ZQ_FUZZ_CORPUS;

struct Outcomes {
    int accepted = 0;
    int refused = 0;
};

// Replays a corpus folder through a check: each input must keep every
// property; the counts of inputs accepted and refused.
template <class Check>
Outcomes replay(const std::string& folder, Check check) {
    Outcomes outcomes;
    for (const auto& input : zqtest::corpusInputs(kCorpus + "/" + folder)) {
        const auto result = check(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << folder << "/" << input.name;
        ++(result.accepted ? outcomes.accepted : outcomes.refused);
    }
    return outcomes;
}

TEST(FuzzConfigBlockCorpus, EveryInputKeepsTheReadersProperties) {
    const Outcomes outcomes = replay("configblock", checkConfigBlockInput);
    // The corpus reaches the values of accepted blocks and the refusals.
    EXPECT_GT(outcomes.accepted, 0);
    EXPECT_GT(outcomes.refused, 0);
}

TEST(FuzzNodeFileCorpus, EveryInputKeepsTheParsersProperties) {
    const Outcomes outcomes = replay("nodefile", checkNodeFileInput);
    EXPECT_GT(outcomes.accepted, 0);
    EXPECT_GT(outcomes.refused, 0);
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
