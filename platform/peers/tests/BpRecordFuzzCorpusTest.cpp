// The corpus of fuzz_bp_record replayed through the back end's record
// readers: every input is read within its record and block.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "bprecordcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(BpRecordFuzzCorpus, EveryHostileRecordIsReadWithinItsBlockAndFields) {
    std::set<int> readers;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "bprecord")) {
        const BpRecordCheck result = checkBpRecordInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        readers.insert(result.reader);
    }
    // The corpus reaches every reader.
    EXPECT_EQ(readers, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
