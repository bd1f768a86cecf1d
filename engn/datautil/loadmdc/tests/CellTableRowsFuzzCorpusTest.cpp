// The corpus of fuzz_cell_table_rows replayed through its check in every build.
#include <gtest/gtest.h>

#include "celltablerowscheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(CellTableRowsFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/celltablerows");
    ASSERT_GE(inputs.size(), 40u);
    for (const auto& input : inputs)
        EXPECT_EQ(checkCellTableRows(input.data.data(), input.data.size()).failure, "") << input.name;
}

}  // namespace
