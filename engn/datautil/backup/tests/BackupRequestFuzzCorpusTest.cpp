// Replays the backup request fuzzer's corpus through its checks, in every
// build (`ctest -R BackupRunRequestFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "backuprequestcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

// Runs each corpus input through checkBackupRequestInput, which names a broken rule in its failure
// text, and counts the outcomes so that a corpus that has shrunk or lost its variety fails too.
TEST(BackupRunRequestFuzzCorpus, EveryBodyIsAnsweredAndAnAbortWritesNoOutput) {
    int accepted = 0, inputs = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/backuprequest")) {
        const BackupRequestCheck result = checkBackupRequestInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        accepted += result.accepted ? 1 : 0;
        refused += result.sqlcode == -2032 ? 1 : 0;
        ++inputs;
    }
    // At least 16 inputs must be accepted and 3 refused with -2032.
    EXPECT_GE(inputs, 19);
    EXPECT_GT(accepted, 15) << "the corpus reaches the route-in";
    EXPECT_GT(refused, 2) << "and its checks";
}

}  // namespace
