// The fuzz_delete_phase corpus replayed through its checks in every build,
// with rows the data manager builds (both formats) beside it.
#include <gtest/gtest.h>

#include "deletephasecheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(DeletePhaseFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/deletephase");
    ASSERT_GE(inputs.size(), 10u);
    int accepted[3] = {}, refused[3] = {};
    for (const auto& input : inputs) {
        const DeletePhaseCheck check = checkDeletePhaseInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        (check.accepted ? accepted : refused)[check.reader]++;
    }
    for (bool compressed : {false, true})
        for (bool withNull : {false, true}) {
            const std::string built = deletePhaseRecordInput(compressed, 1234, withNull);
            ASSERT_FALSE(built.empty());
            const DeletePhaseCheck check =
                checkDeletePhaseInput(reinterpret_cast<const uint8_t*>(built.data()), built.size());
            EXPECT_EQ(check.failure, "");
            EXPECT_TRUE(check.accepted) << compressed << withNull;
            // Every shorter record is refused or read within its bytes.
            for (size_t cut = 2; cut < built.size(); ++cut) {
                const DeletePhaseCheck c = checkDeletePhaseInput(reinterpret_cast<const uint8_t*>(built.data()), cut);
                EXPECT_EQ(c.failure, "") << cut;
            }
        }
    for (int reader = 0; reader < 2; ++reader) {
        EXPECT_GT(accepted[reader], 0) << reader;
        EXPECT_GT(refused[reader], 0) << reader;
    }
}

}  // namespace
