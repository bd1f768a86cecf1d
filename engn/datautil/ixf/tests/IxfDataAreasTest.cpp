// The data areas of a row's data records, the selected columns' buffers and
// the per-column arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ixftestsupport.h"

namespace {

// A work area with the given columns, each ending a data record of its own.
struct Areas {
    std::unique_ptr<Uiiwa> wa = std::make_unique<Uiiwa>();
    // Declared before records, whose size the constructor takes from this member once the argument
    // has been moved into it. The work area keeps raw pointers into both vectors, so neither may
    // grow after construction.
    std::vector<IxfColumn> columns;
    std::vector<UiiwaDataRecord> records;
    SQLO_MEM_POOL pool = nullptr;
    zqtest::IxfFeed feed;

    explicit Areas(std::vector<IxfColumn> c) : columns(std::move(c)), records(columns.size()) {
        std::memset(wa.get(), 0, sizeof(Uiiwa));
        EXPECT_EQ(sqlogmpol2(nullptr, 59, -1, 0, 0, 0, &pool), 0);
        wa->columns = columns.data();
        wa->dataRecords = records.data();
        wa->dataRecordCount = int32_t(records.size());
        wa->ixfColumnCount = int32_t(columns.size());
        wa->loadCommon = &feed.cb;
        wa->sqlca = &feed.ca;
        // Column i is the last, and so the sole, column of data record i; lastColumn is a
        // zero-based index.
        for (size_t i = 0; i < records.size(); ++i) records[i].lastColumn = uint16_t(i);
    }
    ~Areas() {
        // The blocks go back while their pool still exists; closing the pool first would leave the
        // work area pointing at memory already given up.
        sqluIxfFreeBlocks(wa.get());
        (void)sqlofpol(pool);
    }
    // True when record i's area starts a block (is not right behind i - 1's).
    bool startsBlock(size_t i) const {
        // The end of the previous area is compared with the start of this one: behind an area of
        // 30000 bytes, the next shares its block when it lies exactly 30000 bytes further on.
        // Record 0 has no predecessor and counts as a start.
        return i == 0 || records[i].area != records[i - 1].area + records[i - 1].areaLength;
    }
};

// The position counts from 1, so a column needs position - 1 + length bytes of its record, and two
// more when nullable is 1. A length of 20000 at position 20001 makes an area of 40000.
IxfColumn charColumn(uint32_t position, uint16_t length, int16_t nullable = 0) {
    IxfColumn c{};
    c.typeCode = 452;
    c.length = length;
    c.position = position;
    c.nullable = nullable;
    return c;
}

// An area joins the current block while the sum stays within 64000. 40000 + 30000 pass it, so the
// second starts a block, and the 10 bytes still fit behind it; 30000 + 30000 + 10 stay together.
// An area of 70000 gets a block that takes nothing more, and one of exactly 64000 leaves no room
// for a single byte.
TEST(IxfDataAreas, BlocksOfAtMost64000Bytes) {
    struct Case {
        std::vector<uint32_t> sizes;
        std::vector<bool> starts;
    } cases[] = {
        {{40000, 30000, 10}, {true, true, false}},
        {{30000, 30000, 10}, {true, false, false}},
        {{70000, 10, 10}, {true, true, false}},
        {{64000, 1}, {true, true}},
    };
    for (const Case& c : cases) {
        std::vector<IxfColumn> columns;
        // A CHAR(20000) column at the position that makes the wanted size.
        for (uint32_t size : c.sizes)
            columns.push_back(size > 20000 ? charColumn(size - 20000 + 1, 20000) : charColumn(1, uint16_t(size)));
        Areas a(columns);
        EXPECT_EQ(sqluiirpColumns(a.wa.get(), 0, 1, a.pool), 0);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(a.records[i].areaLength, c.sizes[i]);
            ASSERT_NE(a.records[i].area, nullptr);
            EXPECT_EQ(a.startsBlock(i), c.starts[i]) << i;
            // The areas must come zeroed; a sample at every 997th byte reaches all parts of them
            // without testing up to 70000 bytes one by one.
            for (uint32_t k = 0; k < c.sizes[i]; k += 997) EXPECT_EQ(a.records[i].area[k], 0);
        }
    }
    // An error code passed in comes back unchanged and no area is made, so the step can be called
    // straight after one that failed.
    Areas failed({charColumn(1, 10)});
    EXPECT_EQ(sqluiirpColumns(failed.wa.get(), -3011, 1, failed.pool), -3011);
    EXPECT_EQ(failed.records[0].area, nullptr);
}

// The area is position - 1, plus 2 for a null indicator, plus the type's own bytes: type 452 with
// length 10 at position 5, nullable, gives 4 + 2 + 10 = 16. Packed decimals (484) take length / 2
// + 1, so 31 digits need 16 bytes and 4 need 3. Type 456 has a 2-byte prefix: 2 + 2 + 10 = 14.
// Type 468 counts two-byte characters, 10 making 20. The 408 row has nullable 2, which adds
// nothing: just 1 means an indicator.
TEST(IxfDataAreas, AreaLengthByType) {
    struct Case {
        int16_t type;
        uint16_t length;
        uint32_t position;
        int16_t nullable;
        uint32_t area;
    } cases[] = {
        {452, 10, 5, 1, 16}, {496, 0, 1, 1, 6},   {412, 100, 1, 0, 204}, {500, 0, 1, 0, 2},  {492, 0, 3, 0, 10},
        {480, 4, 1, 0, 4},   {484, 31, 1, 0, 16}, {484, 4, 1, 0, 3},    {448, 10, 1, 0, 12}, {456, 10, 1, 1, 14},
        {396, 10, 1, 0, 12}, {384, 0, 1, 0, 10},  {388, 0, 1, 0, 8},    {392, 0, 1, 0, 26},  {468, 10, 1, 0, 20},
        {464, 10, 1, 0, 22}, {472, 10, 1, 0, 22}, {404, 10, 1, 0, 14},  {408, 10, 1, 2, 14}, {916, 0, 1, 0, 267},
        {965, 0, 1, 0, 255}, {999, 0, 1, 0, 2},
    };
    for (const Case& c : cases) {
        IxfColumn column{};
        column.typeCode = c.type;
        column.length = c.length;
        column.position = c.position;
        column.nullable = c.nullable;
        EXPECT_EQ(sqluIxfAreaLength(&column), c.area) << c.type;
    }
}

TEST(IxfDataAreas, ColumnArrays) {
    Areas a({charColumn(1, 10), charColumn(11, 10)});
    // The arrays follow the table's 5 columns, not the 2 columns of the file. With 0 as the third
    // argument the null indicators are allocated and the prefix sizes are not.
    a.wa->tableColumnCount = 5;
    EXPECT_EQ(sqluiirpAlloc(a.wa.get(), a.pool, 0, &a.feed.ca), 0);
    ASSERT_NE(a.wa->nullIndicator, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.wa->nullIndicator[i], nullptr);
    EXPECT_EQ(a.wa->prefixSize, nullptr);
    // A second call on the same work area, now with 1, must also give prefixSize, conversions and
    // targetMaxLength.
    EXPECT_EQ(sqluiirpAlloc(a.wa.get(), a.pool, 1, &a.feed.ca), 0);
    ASSERT_NE(a.wa->prefixSize, nullptr);
    ASSERT_NE(a.wa->conversions, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.wa->targetMaxLength[i], 0);
}

TEST(IxfDataAreas, AllocationFailures) {
    Areas a({charColumn(1, 10)});
    SQLO_MEM_POOL tiny = nullptr;
    ASSERT_EQ(sqlogmpol2(nullptr, 59, 64, 0, 0, 0, &tiny), 0);
    a.wa->tableColumnCount = 100000;
    EXPECT_EQ(sqluiirpAlloc(a.wa.get(), tiny, 1, &a.feed.ca), -3011);
    a.wa->tableColumnCount = 0;
    // The work area is pointed at another column array; its data record still ends at column 0, so
    // the area asked for is now 30000 bytes, far more than the tiny pool has.
    std::vector<IxfColumn> big = {charColumn(1, 30000)};
    a.wa->columns = big.data();
    EXPECT_EQ(sqluiirpColumns(a.wa.get(), 0, 1, tiny), -3011);
    EXPECT_EQ(a.feed.ca.sqlcode, -3011);
    // Whatever came from the tiny pool must go before that pool is closed. The destructor of Areas
    // calls this again on the same work area, so a repeated call has to find nothing left to free.
    sqluIxfFreeBlocks(a.wa.get());
    (void)sqlofpol(tiny);
}

TEST(IxfFront, ColumnCountsAndTheSelectedBuffers) {
    // 1024 columns are the most a file may have. One more ends the read with -3077, whose tokens
    // are the count found and the limit.
    for (int columns : {1024, 1025}) {
        kvtgen::IxfFileSpec s;
        s.tableName = "WIDE";
        s.doubleByteCp = 1200;
        for (int i = 0; i < columns; ++i) s.columns.push_back({.name = "C" + std::to_string(i), .type = 500});
        kvtgen::placeColumns(s.columns, 32771);
        ixftest::Front f;
        if (columns == 1024) {
            EXPECT_EQ(f.read(ixftest::front(s)), 0);
            EXPECT_EQ(f.wa->ixfColumnCount16, 1024);
            EXPECT_EQ(f.wa->selectedCount, 1024);
        } else {
            EXPECT_EQ(f.read(ixftest::front(s)), -3077);
            EXPECT_EQ(f.tokens(-3077), (std::vector<std::string>{"1025", "1024"}));
        }
    }
    // W and X share data record 1, X beginning at position 30001; N and D have a record each. N is
    // a nullable integer and takes 2 + 4 = 6 bytes.
    kvtgen::IxfFileSpec s;
    s.tableName = "B";
    s.columns = {{.name = "W", .type = 452, .length = 30000, .singleByteCp = 1208, .dataRecord = 1, .position = 1},
                 {.name = "X", .type = 452, .length = 30000, .singleByteCp = 1208, .dataRecord = 1, .position = 30001},
                 {.name = "N", .type = 496, .nullable = true, .dataRecord = 2, .position = 1},
                 {.name = "D", .type = 412, .length = 100, .doubleByteCp = 1200, .dataRecord = 3, .position = 1}};
    s.doubleByteCp = 1200;
    ixftest::Front f;
    ASSERT_EQ(f.read(ixftest::front(s)), 0);
    ASSERT_EQ(f.wa->selectedCount, 4);
    // A column's buffer is sized from the start of its data record to the column's end, so X needs
    // 60000 bytes although its value has 30000.
    const uint32_t sizes[] = {30000, 60000, 6, 204};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.wa->selected[i].columnNumber, i + 1);
        EXPECT_EQ(f.wa->selected[i].bufferSize, sizes[i]);
    }
    // 30000 + 60000 pass 64000: the second starts a block, which the two
    // small ones share.
    EXPECT_NE(f.wa->selected[1].buffer, f.wa->selected[0].buffer + 30000);
    EXPECT_EQ(f.wa->selected[2].buffer, f.wa->selected[1].buffer + 60000);
    EXPECT_EQ(f.wa->selected[3].buffer, f.wa->selected[2].buffer + 6);
    ASSERT_EQ(f.wa->dataRecordCount, 3);
    // A record's area reaches to the furthest end among its columns, 60000 here, and is not the
    // 90000 that the buffers of W and X add up to.
    EXPECT_EQ(f.wa->dataRecords[0].areaLength, 60000u);
    EXPECT_EQ(f.wa->dataRecords[1].areaLength, 6u);
    EXPECT_EQ(f.wa->dataRecords[2].areaLength, 204u);
}

TEST(IxfFront, NoInputAndLaterFiles) {
    ixftest::Front none;
    none.feed.end();
    EXPECT_EQ(none.run(), -3025);
    EXPECT_TRUE(none.wrote(-3025));

    ixftest::Front f;
    ASSERT_EQ(f.read(ixftest::front(ixftest::threeColumns())), 0);
    uint8_t* before = f.wa->dataRecords[0].area;
    // f.wa already holds the work area of the first read. The call must put new areas into it, so
    // a plan made on the old areas has to be made again.
    EXPECT_EQ(sqluiirp(&f.feed.cb, &f.feed.formatter, &f.wa, nullptr, 0, &f.feed.ca, 0), 0);
    EXPECT_NE(f.wa->dataRecords[0].area, nullptr);
    EXPECT_NE(f.wa->dataRecords[0].area, before);
    // A step below -5 does nothing.
    EXPECT_EQ(f.run(-6), 0);
}

}  // namespace
