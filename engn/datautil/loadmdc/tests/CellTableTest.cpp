// The cell table of an MDC load in a temporary table of a real agent: an
// update of a missing cell inserts it and any row of the cell finds it,
// "ab" and "ab " and a null are three cells, include flags change only the
// columns they name, a failing cursor close keeps the table; rows of both
// formats.
#include <gtest/gtest.h>

#include <memory>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "mdctestsupport.h"

namespace {

using mdctest::column;
using mdctest::num;
using mdctest::txt;

// Runs the cell table inside a database that the harness starts in a scratch folder for each test.
// Most tests go through withCells, which creates the table, hands it to the test body and drops it
// again. Within the body, update writes a cell's ten words and lookup reads them back, and both
// are given a whole row from which the cell is found by its dimensions.
class CellTable : public ::testing::TestWithParam<bool> {
protected:
    // The dimensions are listed as city, then region, so their order differs from the order of the
    // columns.
    CellTable()
        : table_({column(SQLV_TYPE_INTEGER, 4), column(SQLV_TYPE_VARCHAR, 8), column(SQLV_TYPE_INTEGER, 4)}, {1, 0},
                 GetParam()) {}
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    // The engine has to go before scratch_, whose folder holds its database.
    void TearDown() override { harness_.reset(); }

    // A fatal assertion inside fn returns from fn alone, so the drop still runs. If the create
    // fails, both fn and the drop are skipped.
    void withCells(const std::function<void(sqle_agent_privatecb*, sqluCellTableCB*)>& fn) {
        const sqlca ca = harness_->run([&](sqle_agent_privatecb* agent) {
            sqluCellTableCB* h = nullptr;
            ASSERT_EQ(sqluCellTableCreate(agent, harness_->database().globals, &table_.tcb, &table_.dims, &h), 0);
            fn(agent, h);
            EXPECT_EQ(sqluCellTableDrop(agent, h), 0);
        });
        EXPECT_EQ(ca.sqlcode, 0);
    }
    // A null city makes a null value, while "" makes an empty string that is not null.
    std::vector<uint8_t> row(int32_t region, const char* city, int32_t amount) {
        mdctest::Cell c;
        if (city) c = txt(city);
        c.null = city == nullptr;
        return table_.row({num(region), c, num(amount)});
    }
    // Word 0 gets base and words 1 to 9 get base + 1 to base + 9, so base 100 stores 100 to 109
    // and a wrong word shows where it came from.
    static int update(sqle_agent_privatecb* agent, sqluCellTableCB* h, const std::vector<uint8_t>& r, uint32_t base,
                      const uint8_t include[10]) {
        uint32_t values[9];
        for (uint32_t i = 0; i < 9; ++i) values[i] = base + i + 1;
        return sqluCellTableUpdate(h, agent, r.data(), uint32_t(r.size()), base, values, include);
    }
    // The entry starts zeroed, and a wrong return code is recorded without ending the test.
    static SQLU_CELL_ENTRY lookup(sqle_agent_privatecb* agent, sqluCellTableCB* h, const std::vector<uint8_t>& r,
                                  int expected = 0) {
        SQLU_CELL_ENTRY e{};
        EXPECT_EQ(sqluCellTableLookup(h, agent, r.data(), uint32_t(r.size()), &e), expected);
        return e;
    }
    static constexpr uint8_t kAll[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    mdctest::Table table_;
    zqtest::ScratchFolder scratch_{"celltable"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_P(CellTable, AnUpdateOfAMissingCellInsertsItAndEveryRowOfTheCellFindsIt) {
    withCells([&](sqle_agent_privatecb* agent, sqluCellTableCB* h) {
        lookup(agent, h, row(1, "x", 5), SQLU_RC_CELL_NOT_FOUND);
        ASSERT_EQ(update(agent, h, row(1, "x", 5), 100, kAll), 0);
        ASSERT_EQ(update(agent, h, row(2, "x", 5), 200, kAll), 0);
        // The amount 999 was never stored. It is not a dimension, so the row still leads to the
        // cell written with amount 5.
        const SQLU_CELL_ENTRY a = lookup(agent, h, row(1, "x", 999));  // another row of the cell
        for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(a.word[i], 100 + i) << i;
        EXPECT_EQ(lookup(agent, h, row(2, "x", 0)).word[3], 203u);
        lookup(agent, h, row(1, "y", 5), SQLU_RC_CELL_NOT_FOUND);
    });
}

TEST_P(CellTable, TrailingBlanksAndNullMakeCellsOfTheirOwn) {
    withCells([&](sqle_agent_privatecb* agent, sqluCellTableCB* h) {
        struct Cell {
            const char* city;
            uint32_t base;
        } cells[] = {{"ab", 10}, {"ab ", 20}, {nullptr, 30}, {"", 40}, {"ab  ", 50}};
        // All five cells are written before the first is read. If "ab" and "ab " were one cell,
        // the second update would overwrite the first and "ab" would read 20 instead of 10.
        for (const Cell& c : cells) ASSERT_EQ(update(agent, h, row(7, c.city, 0), c.base, kAll), 0) << c.base;
        for (const Cell& c : cells) EXPECT_EQ(lookup(agent, h, row(7, c.city, 1)).word[0], c.base) << c.base;
    });
}

TEST_P(CellTable, IncludeFlagsChangeOnlyTheColumnsTheyName) {
    withCells([&](sqle_agent_privatecb* agent, sqluCellTableCB* h) {
        ASSERT_EQ(update(agent, h, row(3, "c", 0), 100, kAll), 0);
        const uint8_t onlyOne[10] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        // The values run from 500 to 509, but only flag 1 is set, so word 1 becomes 501 and the
        // others keep 100 + i.
        ASSERT_EQ(update(agent, h, row(3, "c", 0), 500, onlyOne), 0);
        const SQLU_CELL_ENTRY e = lookup(agent, h, row(3, "c", 0));
        for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(e.word[i], i == 1 ? 501u : 100 + i) << i;
        // A new cell takes what the array last held for the columns not included.
        const uint8_t firstOnly[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(update(agent, h, row(4, "d", 0), 900, firstOnly), 0);
        const SQLU_CELL_ENTRY f = lookup(agent, h, row(4, "d", 0));
        EXPECT_EQ(f.word[0], 900u);
        // The update passed 901 and 902 for these words without including them. 501 is left from
        // the second update and 102 from the first.
        EXPECT_EQ(f.word[1], 501u);
        EXPECT_EQ(f.word[2], 102u);
    });
}

// Does not use withCells, which expects its one drop to succeed; here the first drop must fail and
// the second must work.
TEST_P(CellTable, AFailingCursorCloseKeepsTheTable) {
    const sqlca ca = harness_->run([&](sqle_agent_privatecb* agent) {
        sqluCellTableCB* h = nullptr;
        ASSERT_EQ(sqluCellTableCreate(agent, harness_->database().globals, &table_.tcb, &table_.dims, &h), 0);
        ASSERT_EQ(update(agent, h, row(1, "k", 0), 11, kAll), 0);
        h->failCursorClose = SQLD_INTERNAL_ERROR;
        EXPECT_EQ(sqluCellTableDrop(agent, h), SQLD_INTERNAL_ERROR);
        // Fatal on purpose, as the lookup below needs the table still in place.
        ASSERT_NE(h->tcb.state, nullptr);
        EXPECT_EQ(lookup(agent, h, row(1, "k", 0)).word[0], 11u);
        // The test does not reset failCursorClose, so this also shows that the forced failure does
        // not outlast the first drop.
        EXPECT_EQ(sqluCellTableDrop(agent, h), 0);
    });
    EXPECT_EQ(ca.sqlcode, 0);
}

INSTANTIATE_TEST_SUITE_P(BothRowFormats, CellTable, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ValueCompression" : "Standard"; });

}  // namespace
