// The formatters' cell directory: records linked cell by cell (each cell in
// input order, cells in the order of their first rows), "ab" and "ab " two
// cells, the records without dimensions one group in the last bucket, a
// cleared directory starting new groups; the bucket count's bounds; a
// dimension type no cell can have refused, nothing linked.
#include <gtest/gtest.h>

#include "mdctestsupport.h"

namespace {

using mdctest::Cell;
using mdctest::column;

// Feeds records to the load's cell directory without an engine and checks the list it links from
// listHead, both the order of the rows and the rows that start a cell. The fixture builds one
// table and one directory per test and runs in both row formats. A test that wants a second list
// must clear the buckets and also reset listHead and lastLinked, as the insert works from all of
// them. The tests outside the fixture build their own tables to check the bucket count and the
// failures.
struct Input {
    int32_t region;
    const char* city;
};

struct Case {
    const char* name;
    std::vector<Input> rows;
    std::vector<int32_t> order;  // row numbers (1-based) in list order
    std::vector<int32_t> heads;  // the rows that start a cell
};

// The first two columns are the dimensions. The third is not one, so records of the same cell
// still differ in their bytes.
class CellDirectory : public ::testing::TestWithParam<bool> {
protected:
    CellDirectory()
        : table_({column(SQLV_TYPE_INTEGER, 4), column(SQLV_TYPE_VARCHAR, 8), column(SQLV_TYPE_INTEGER, 4)}, {0, 1},
                 GetParam()) {
        sqlvInitNls(&nls_, 1208, nullptr);
    }
    void SetUp() override { ASSERT_EQ(sqlulCellDirCreate(&table_.tcb, &table_.dims, 0x11000, &nls_, &dir_), 0); }
    // gtest calls this even when the assertion in SetUp fails, so dir_ starts zeroed. It also runs
    // before records_ is destroyed, so the directory goes before the records it points to.
    void TearDown() override { sqlulCellDirFree(&dir_); }

    // The number goes into the third column and is also the record's row number, by which the
    // expected orders name it. The return code is left to the caller, since ASSERT macros work
    // only in void functions.
    int insert(const Input& in, int32_t number, int32_t noDimension = 0) {
        SQLU_RECLIST_REC* rec =
            records_.add(table_.row({mdctest::num(in.region), mdctest::txt(in.city), mdctest::num(number)}), number);
        return sqlulCellDirInsert(rec, nullptr, &dir_, &table_.dims, noDimension);
    }

    mdctest::Table table_;
    SQLRXNLS nls_{};
    SQLU_CELL_DIR dir_{};
    mdctest::Records records_;
};

TEST_P(CellDirectory, RecordsAreLinkedCellByCellInInputOrder) {
    const Case cases[] = {
        {"one cell", {{1, "x"}, {1, "x"}, {1, "x"}}, {1, 2, 3}, {1}},
        {"a new cell goes to the list's end, later rows behind their cell's last",
         {{1, "x"}, {2, "x"}, {1, "x"}, {3, "y"}, {2, "x"}, {1, "x"}},
         {1, 3, 6, 2, 5, 4},
         {1, 2, 4}},
        {"\"ab\" and \"ab \" are two cells", {{7, "ab"}, {7, "ab "}, {7, "ab"}, {7, "ab "}}, {1, 3, 2, 4}, {1, 2}},
        {"the second dimension alone tells cells apart", {{1, "a"}, {1, "b"}, {1, "a"}}, {1, 3, 2}, {1, 2}},
    };
    // In the second case row 3 goes behind row 1 although row 2 already ends the list: four rows
    // give 1, 3, 2, 4. Row 5 then goes behind row 2 and row 6 behind row 3, which gives 1, 3, 6,
    // 2, 5, 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.rows.size(); ++i) ASSERT_EQ(insert(c.rows[i], int32_t(i + 1)), 0);
        std::vector<int32_t> heads;
        EXPECT_EQ(mdctest::order(dir_.listHead, &heads), c.order);
        EXPECT_EQ(heads, c.heads);
        // The head's listTail must be the last record of the list, not the last one inserted: in
        // the second case that is row 4, although row 6 came later.
        EXPECT_EQ(dir_.listHead->listTail->rowNumber, c.order.back());
        // The list is handed over: the directory is cleared, the list starts anew.
        sqlulCellDirClear(dir_.buckets, dir_.bucketCount);
        // The clear is handed only the buckets and their count, so the list pointers have to be
        // reset here, or the next case would go on with this one's list.
        dir_.listHead = dir_.lastLinked = nullptr;
    }
}

TEST_P(CellDirectory, AClearedDirectoryStartsNewGroups) {
    ASSERT_EQ(insert({1, "x"}, 1), 0);
    ASSERT_EQ(insert({2, "x"}, 2), 0);
    // Kept before listHead is reset, as it is the test's only way back to the old list.
    SQLU_RECLIST_REC* first = dir_.listHead;
    sqlulCellDirClear(dir_.buckets, dir_.bucketCount);
    dir_.listHead = dir_.lastLinked = nullptr;
    ASSERT_EQ(insert({2, "x"}, 3), 0);
    ASSERT_EQ(insert({1, "x"}, 4), 0);
    ASSERT_EQ(insert({2, "x"}, 5), 0);
    std::vector<int32_t> heads;
    // Rows 3 and 5 share region 2 and row 4 has region 1. An entry left over from before the clear
    // would have put row 3 behind row 2 in the old list.
    EXPECT_EQ(mdctest::order(dir_.listHead, &heads), (std::vector<int32_t>{3, 5, 4}));
    EXPECT_EQ(heads, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(mdctest::order(first), (std::vector<int32_t>{1, 2}));  // the old list is left as it was
    // Cells with dimensions stay out of the last bucket, which is kept for the records without
    // any.
    for (uint32_t b = 0; b < dir_.bucketCount; ++b)
        for (SQLU_CELL_DIR_ENTRY* e = dir_.buckets[b]; e; e = e->next) EXPECT_LT(b, dir_.bucketCount - 1);
}

TEST_P(CellDirectory, RecordsWithoutDimensionsFormOneGroupInTheLastBucket) {
    // The three rows differ in both dimensions and would be three cells, so a single group shows
    // that the flag makes the insert ignore their values.
    ASSERT_EQ(insert({1, "x"}, 1, 1), 0);
    ASSERT_EQ(insert({2, "y"}, 2, 1), 0);
    ASSERT_EQ(insert({3, "z"}, 3, 1), 0);
    std::vector<int32_t> heads;
    EXPECT_EQ(mdctest::order(dir_.listHead, &heads), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(heads, (std::vector<int32_t>{1}));
    ASSERT_NE(dir_.buckets[dir_.bucketCount - 1], nullptr);
    EXPECT_EQ(dir_.buckets[dir_.bucketCount - 1]->next, nullptr);
    // Written as b + 1 < bucketCount because bucketCount - 1 would wrap to a huge number if the
    // count were 0.
    for (uint32_t b = 0; b + 1 < dir_.bucketCount; ++b) EXPECT_EQ(dir_.buckets[b], nullptr) << b;
}

TEST_P(CellDirectory, ComparesVaryingValuesByCollationThenLength) {
    // The result is seen from the row's side, though the entry is passed first: 1 for identical
    // values, 2 when the row's value has more trailing blanks, 3 when it has fewer. Only values
    // that differ in more than blanks give less or greater.
    struct Pair {
        const char* row;
        const char* entry;
        int result;
    } pairs[] = {
        {"ab", "ab", 1}, {"ab", "ab ", 3}, {"ab  ", "ab", 2}, {"ab", "ac", SQLV_LESS}, {"b", "a", SQLV_GREATER}};
    for (const Pair& p : pairs) {
        std::vector<sqlz_value> row(3), entry(3);
        const auto a = table_.row({mdctest::num(1), mdctest::txt(p.row), mdctest::num(0)});
        const auto b = table_.row({mdctest::num(1), mdctest::txt(p.entry), mdctest::num(0)});
        ASSERT_EQ(sqlulRecordValues(&table_.tcb, &table_.dims, a.data(), uint32_t(a.size()), row.data()), 0);
        ASSERT_EQ(sqlulRecordValues(&table_.tcb, &table_.dims, b.data(), uint32_t(b.size()), entry.data()), 0);
        EXPECT_EQ(sqlulCellDirCompare(&nls_, &table_.tcb, &table_.dims, entry.data(), row.data()), p.result)
            << p.row << "|" << p.entry;
    }
    // With no dimensions there is nothing to compare, which has a return code of its own instead
    // of counting as equal.
    const SQLU_MDC_DIMS none{0, nullptr};
    std::vector<sqlz_value> v(3);
    EXPECT_EQ(sqlulCellDirCompare(&nls_, &table_.tcb, &none, v.data(), v.data()), SQLU_RC_CELL_NO_HASH);
}

INSTANTIATE_TEST_SUITE_P(BothRowFormats, CellDirectory, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ValueCompression" : "Standard"; });

TEST(CellDirectoryBuckets, FollowTheRowsADataBufferHoldsWithinTheirBounds) {
    // A bucket count of 0 is a marker, not an expectation: the count is then worked out from the
    // table's longest row.
    struct Bound {
        uint32_t bufferSize;
        int16_t varcharLength;  // sets the table's longest row
        uint32_t buckets;
    } bounds[] = {
        {0x11000, 8, 0},        // computed below from the table
        {100, 8, 2},            // a row longer than the buffer: still two buckets
        {0x7FFFFFFF, 8, 4097},  // capped
    };
    for (const Bound& b : bounds) {
        mdctest::Table t({column(SQLV_TYPE_INTEGER, 4), column(SQLV_TYPE_VARCHAR, b.varcharLength)}, {0});
        SQLU_CELL_DIR dir{};
        ASSERT_EQ(sqlulCellDirCreate(&t.tcb, &t.dims, b.bufferSize, nullptr, &dir), 0);
        // The uncapped count is the rows that fit in the buffer, at 52 bytes more than the longest
        // record each, plus one. For 0x7FFFFFFF any divisor up to 524287 gives at least 4097, so
        // that case meets the cap.
        const uint32_t expected = b.buckets ? b.buckets : b.bufferSize / (t.tcb.maxRecordLength + 52) + 1;
        EXPECT_EQ(dir.bucketCount, expected) << b.bufferSize;
        sqlulCellDirFree(&dir);
    }
}

TEST(CellDirectoryTypes, ADimensionOfATypeNoCellHasIsAnInternalError) {
    mdctest::Table t({column(SQLV_TYPE_INTEGER, 4), column(SQLV_TYPE_BLOB, 100)}, {0, 1});
    SQLU_CELL_DIR dir{};
    EXPECT_EQ(sqlulCellDirCreate(&t.tcb, &t.dims, 0x11000, nullptr, &dir), SQLU_RC_MDC_INTERNAL);
    // The refused create leaves no bucket array behind, which is why this test has nothing to
    // free.
    EXPECT_EQ(dir.buckets, nullptr);
    sqlz_value values[2]{};
    const uint8_t junk[8] = {1, 0, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(sqlulRecordValues(&t.tcb, &t.dims, junk, sizeof junk, values), SQLU_RC_MDC_INTERNAL);
}

TEST(CellDirectoryTypes, ARecordThatDoesNotReadDropsTheListAndLinksNothing) {
    mdctest::Table t({column(SQLV_TYPE_INTEGER, 4), column(SQLV_TYPE_VARCHAR, 8)}, {0, 1});
    SQLU_CELL_DIR dir{};
    ASSERT_EQ(sqlulCellDirCreate(&t.tcb, &t.dims, 0x11000, nullptr, &dir), 0);
    mdctest::Records records;
    SQLU_RECLIST_REC* good = records.add(t.row({mdctest::num(1), mdctest::txt("a")}), 1);
    ASSERT_EQ(sqlulCellDirInsert(good, nullptr, &dir, &t.dims, 0), 0);
    std::vector<uint8_t> cut = t.row({mdctest::num(2), mdctest::txt("abcdef")});
    // Three bytes off the end leave a record too short for the six-character city it announces.
    cut.resize(cut.size() - 3);
    SQLU_RECLIST_REC* bad = records.add(cut, 2);
    EXPECT_EQ(sqlulCellDirInsert(bad, nullptr, &dir, &t.dims, 0), SQLU_RC_MDC_INTERNAL);
    // The failure also gives up the list that already held the good record, so a caller cannot go
    // on with a part of its rows.
    EXPECT_EQ(dir.listHead, nullptr);
    EXPECT_EQ(good->next, nullptr);
    sqlulCellDirFree(&dir);
}

}  // namespace
