// The mini task's half of the fuzz_cursor_rows corpus replayed through its
// check in every build.
#include <gtest/gtest.h>

#include "DatautilTestSupport.h"
#include "fuzz_cursor_rows_minitask.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(MiniTaskSAFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/cursorrows");
    datautiltest::DiagCapture diag;
    int mine = 0, refused = 0, freed = 0;
    for (const auto& input : inputs) {
        if (input.data.empty() || input.data[0] % 2 == 0) continue;  // the transfer rows' half
        ++mine;
        const MiniTaskServeRun run = checkMiniTaskInput(input.data.data() + 1, input.data.size() - 1);
        EXPECT_EQ(run.failure, "") << input.name;
        refused += run.result != 0 ? 1 : 0;
        freed += int(run.freed);
    }
    EXPECT_GE(mine, 4);
    EXPECT_GT(refused, 0);
    EXPECT_GT(freed, 0);
}

}  // namespace
