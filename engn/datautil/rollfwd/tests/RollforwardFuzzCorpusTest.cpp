// Replays the rollforward's fuzzers' corpora through their checks, in
// every build (`ctest -R '(RollforwardRequest|LoadCopyRestoreFile|LoadCopyRestoreMessages)FuzzCorpus'`).
#include <gtest/gtest.h>

#include <string>

#include "fuzzcorpus.h"
#include "loadcopymessagescheck.h"
#include "loadrecfilecheck.h"
#include "rollforwardrequestcheck.h"
#include "targetpaths.h"

namespace {

// Each test walks one corpus folder, expects an empty failure text for every input and tallies how
// the inputs came out. The tallies are then held to lower bounds, because a loop over an empty
// folder would otherwise pass without checking anything. Inputs can be added freely, but removing
// some may break a bound.
TEST(RollforwardRequestFuzzCorpus, EveryBodyIsAnsweredWithOneOfTheReplyWords) {
    int inputs = 0, accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/rollforwardrequest")) {
        const RollforwardRequestCheck r = checkRollforwardRequestInput(input.data.data(), input.data.size());
        EXPECT_EQ(r.failure, "") << input.name;
        accepted += r.accepted ? 1 : 0;
        // An input can count as accepted and as refused: with 19 inputs, 16 accepted and 6 refused
        // make 22, so at least three would be both.
        refused += r.sqlcode < 0 ? 1 : 0;
        ++inputs;
    }
    EXPECT_GE(inputs, 19);
    EXPECT_GT(accepted, 15) << "the corpus reaches the entry";
    EXPECT_GT(refused, 5) << "and its refusals";
}

TEST(LoadCopyRestoreFileFuzzCorpus, EveryFileIsAnsweredWithTheLookupsCodes) {
    int inputs = 0, found = 0, failed = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/loadrecfile")) {
        const LoadrecFileCheck r = checkLoadrecFileInput(input.data.data(), input.data.size());
        EXPECT_EQ(r.failure, "") << input.name;
        // A result of 0 counts in neither tally, so the two need not add up to the inputs.
        found += r.result > 0 ? 1 : 0;
        failed += r.result < 0 ? 1 : 0;
        ++inputs;
    }
    EXPECT_GE(inputs, 11);
    EXPECT_GE(found, 4);
    EXPECT_GE(failed, 3);
}

TEST(LoadCopyRestoreMessagesFuzzCorpus, EveryMessageIsAnsweredWithOneOfTheHandlersResults) {
    int inputs = 0, handled = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/loadcopymessages")) {
        const LoadCopyMessageCheck r = checkLoadCopyMessageInput(input.data.data(), input.data.size());
        EXPECT_EQ(r.failure, "") << input.name;
        handled += r.result == 0 ? 1 : 0;
        // Here every result other than 0 is a refusal, so the two tallies do add up to the inputs.
        refused += r.result != 0 ? 1 : 0;
        ++inputs;
    }
    EXPECT_GE(inputs, 12);
    EXPECT_GT(handled, 3) << "the corpus reaches the handlers' work";
    EXPECT_GT(refused, 3) << "and their refusals";
}

}  // namespace
