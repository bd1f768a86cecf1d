// The two row formats byte for byte, from the rules of the standard record
// (fixed part of slots at the columns' offsets, varying part behind it) and
// the value-compression record (offset array, bit 15 marking one attribute
// byte), their reader on the same rows and on hostile ones, and the
// builders' refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DmTestSupport.h"
#include "kvtnumbers.h"
#include "sqld.h"

namespace {

using dmtest::Bytes;
using dmtest::hex;
using dmtest::RowTable;
using dmtest::Values;

// DECIMAL(31,2) 12.34: 31 digits and the sign in 16 bytes.
Bytes decimal1234() {
    // The digits sit right-aligned with the sign in the last half byte, so the tail 01 23 4C reads
    // 1234 and sign C. The scale of 2 lives in the column's length, not here, and the leading 13
    // bytes stay zero.
    Bytes d(16, 0);
    d[13] = 0x01;
    d[14] = 0x23;
    d[15] = 0x4C;
    return d;
}

const Bytes kDate = {0x20, 0x24, 0x02, 0x29};  // 2024-02-29

// The table of the cases: INTEGER NOT NULL, VARCHAR(10), DECIMAL(31,2),
// DATE NOT NULL, CHAR(5) NOT NULL compressing its system default.
RowTable fiveColumns() {
    // A DECIMAL's length packs the precision into the low byte and the scale into the high one: 31
    // | 2 << 8 is 543, or 0x021F. The tests below rely on this mix of fixed, varying, nullable and
    // NOT NULL columns, and their byte positions move if a column changes here.
    return RowTable({{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL},
                     {SQLV_TYPE_VARCHAR, 10, SQLD_COLUMN_NULLABLE},
                     {SQLV_TYPE_DECIMAL, 31 | 2 << 8, SQLD_COLUMN_NULLABLE},
                     {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NOT_NULL},
                     {SQLV_TYPE_CHAR, 5, SQLD_COLUMN_NOT_NULL | SQLD_COLUMN_COMPRESS_DEFAULT}});
}

// One set of values with the row expected from each builder. The hex strings are split at field
// borders, and adjacent literals join into one string before the comparison.
struct FormatCase {
    const char* name;
    std::function<void(Values&)> values;
    // The first four bytes are the format 1, a zero byte and the fixed part's length, low byte
    // first: 2300 is 35. Offsets count from behind this header. In the first case the VARCHAR slot
    // 2300 0300 00 means offset 35, length 3, not null, so "abc" starts at row byte 39.
    std::string standard;     // the expected standard record, in hex
    // The header holds format 2 and the column count, then come count + 1 two-byte offsets, also
    // counted from row byte 4. Five columns need six entries, 12 bytes, so the first value starts
    // at 0c00. A value's length is the distance to the next entry, and the last entry is the end
    // of the row: 2c00 is 44, for a row of 48 bytes.
    std::string compressed;   // the expected value-compression record
};

const Bytes kDec = decimal1234();

// Null and empty must stay apart in both formats. In the last case the empty VARCHAR has slot
// length 0 with indicator 00, and its compressed entries 1000 and 1080 share offset 16, which
// gives it no bytes. The 1080 belongs to the null DECIMAL after it: bit 15 is set and the byte at
// that offset is the attribute 01. In the second case the 0x10 passed with the null is kept in the
// indicator, giving 11.
const std::vector<FormatCase> kCases = {
    {.name = "every column given, a varying slot and DECIMAL(31,2)",
     .values = [](Values& v) { v.integer(0, 7).varchar(1, "abc").bytes(2, SQLV_TYPE_DECIMAL, 31 | 2 << 8, kDec)
                                   .bytes(3, SQLV_TYPE_DATE, 4, kDate).chars(4, "hi"); },
     .standard = "01002300" "07000000" "2300030000" "00000000000000000000000000" "01234c" "00" "20240229"
                 "6869202020" "616263",
     .compressed = "02000500" "0c00" "1000" "1300" "2300" "2700" "2c00" "07000000" "616263"
                   "00000000000000000000000000" "01234c" "20240229" "6869202020"},
    {.name = "nulls and a system default: indicator bytes, attribute entries",
     .values = [](Values& v) { v.integer(0, 5).null(1, SQLV_TYPE_VARCHAR).null(2, SQLV_TYPE_DECIMAL, 0x10)
                                   .bytes(3, SQLV_TYPE_DATE, 4, kDate).chars(4, "     "); },
     .standard = "01002300" "05000000" "0000000001" "0000000000000000000000000000000011" "20240229"
                 "2020202020",
     .compressed = "02000500" "0c00" "1080" "1180" "1200" "1680" "1700" "05000000" "01" "11" "20240229" "80"},
    {.name = "a column without a value takes its missing value: null for a nullable one",
     .values = [](Values& v) { v.integer(0, -1).bytes(3, SQLV_TYPE_DATE, 4, kDate).chars(4, "abcde"); },
     .standard = "01002300" "ffffffff" "0000000001" "0000000000000000000000000000000001" "20240229"
                 "6162636465",
     .compressed = "02000500" "0c00" "1080" "1180" "1200" "1600" "1b00" "ffffffff" "01" "01" "20240229"
                   "6162636465"},
    {.name = "two values of one column: the later wins; a shorter CHAR is padded",
     .values = [](Values& v) { v.integer(0, 1).integer(0, 2).varchar(1, "").null(2, SQLV_TYPE_DECIMAL)
                                   .bytes(3, SQLV_TYPE_DATE, 4, kDate).chars(4, "x"); },
     .standard = "01002300" "02000000" "2300000000" "0000000000000000000000000000000001" "20240229"
                 "7820202020",
     .compressed = "02000500" "0c00" "1000" "1080" "1100" "1500" "1a00" "02000000" "01" "20240229"
                   "7820202020"},
};

class KvtRowFormat : public ::testing::TestWithParam<FormatCase> {};

// Each case is built twice from the same values, compared as hex and then read back. A change that
// alters builder and reader alike still fails on the hex, because the expected bytes are written
// out by hand.
TEST_P(KvtRowFormat, BothFormatsAreByteExactAndReadBackEqual) {
    RowTable table = fiveColumns();
    Values values;
    GetParam().values(values);
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "value compression" : "standard");
        const Bytes row = table.build(values, compressed);
        EXPECT_EQ(hex(row), compressed ? GetParam().compressed : GetParam().standard);
        // The reader gives each column back as the builder was given it.
        std::vector<sqlz_value> read(5);
        ASSERT_EQ(sqldRowToValues(&table.tcb, row.data(), uint32_t(row.size()), read.data(), 5), 0);
        for (uint32_t c = 0; c < 5; ++c) values.expectRead(table, c, read[c]);
    }
}

// Test names may hold only letters, digits and underscores, so the index makes the name (case0,
// case1 and so on) instead of the case's descriptive text.
INSTANTIATE_TEST_SUITE_P(Cases, KvtRowFormat, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(KvtRowFormatLimit, ARecordAtTheMaximumIsTakenAndOneByteOverIsRefusedBeforeTheRoomEnds) {
    RowTable table = fiveColumns();
    Values values;
    values.integer(0, 7).varchar(1, "abc").bytes(2, SQLV_TYPE_DECIMAL, 31 | 2 << 8, kDec)
        .bytes(3, SQLV_TYPE_DATE, 4, kDate).chars(4, "hi");
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "value compression" : "standard");
        // A limit far above the row lets build produce it whole, so that its real size can be
        // measured. The limit does not count the four header bytes: the standard row has 42 bytes
        // and gives 38, the compressed one 48 and gives 44.
        table.tcb.maxRecordLength = 4096;
        const uint32_t data = uint32_t(table.build(values, compressed).size()) - 4;
        table.tcb.maxRecordLength = data;
        // The room is 64 bytes larger than the row, so the refusal further down can come only from
        // the record limit and not from a full buffer.
        Bytes record(data + 4 + 64, 0xEE);
        uint32_t length = 0;
        ASSERT_EQ(table.format(values, compressed, record.data(), uint32_t(record.size()), &length), 0);
        EXPECT_EQ(length, data + 4) << "the maximum plus the header";
        table.tcb.maxRecordLength = data - 1;
        EXPECT_EQ(table.format(values, compressed, record.data(), uint32_t(record.size()), &length),
                  SQLD_RECORD_TOO_LONG);
        // A room one byte short of the row stops the builder before it ends:
        // nothing is written past it.
        table.tcb.maxRecordLength = 4096;
        // The builder is told of data + 3 bytes, one less than the row needs, while the buffer has
        // 16 more filled with 0xEE as a guard. For the standard row that is a room of 41 and a
        // guard over bytes 41 to 56.
        Bytes tight(data + 4 - 1 + 16, 0xEE);
        EXPECT_EQ(table.format(values, compressed, tight.data(), data + 3, &length), SQLD_RECORD_TOO_LONG);
        for (size_t i = data + 3; i < tight.size(); ++i) ASSERT_EQ(tight[i], 0xEE) << "byte " << i;
    }
}

TEST(KvtRowFormatRefusals, NullsValuesTooLongColumnsPastTheTableAndUnconvertibleValues) {
    RowTable table = fiveColumns();
    struct Refusal {
        const char* name;
        std::function<void(Values&)> values;
        int code;
    };
    // Each length case is over by exactly one: 6 characters for CHAR(5), 11 for VARCHAR(10).
    // Columns count from 0, so column 5 is the first one past the table.
    const std::vector<Refusal> refusals = {
        {"a null for a column without the nullable flag", [](Values& v) { v.null(0, SQLV_TYPE_INTEGER); },
         SQLD_NULL_NOT_ALLOWED},
        {"a CHAR longer than its column", [](Values& v) { v.integer(0, 1).chars(4, "abcdef"); }, SQLD_VALUE_TOO_LONG},
        {"a VARCHAR longer than its column", [](Values& v) { v.integer(0, 1).varchar(1, "0123456789a"); },
         SQLD_VALUE_TOO_LONG},
        {"a value for column 5 of 5", [](Values& v) { v.integer(0, 1).integer(5, 1); }, SQLD_INTERNAL_ERROR},
        {"a value for column 1011", [](Values& v) { v.integer(1011, 1); }, SQLD_INTERNAL_ERROR},
        {"text that is no number for an INTEGER", [](Values& v) { v.varchar(0, "twelve"); }, SQLR_NOT_A_NUMBER},
    };
    for (const Refusal& r : refusals) {
        // Both builders must give the same code for the same bad value, so a caller need not know
        // which row format the table uses.
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (compressed ? ", value compression" : ", standard"));
            Values values;
            r.values(values);
            // The date is added after the case's own value and is valid in each case, so column 3
            // brings no refusal of its own.
            values.bytes(3, SQLV_TYPE_DATE, 4, kDate);
            Bytes record(512);
            uint32_t length = 0;
            EXPECT_EQ(table.format(values, compressed, record.data(), 512, &length), r.code);
        }
    }
}

TEST(KvtRowFormatRefusals, ANullIntoANotNullColumnNamesPoolTableAndColumnInTheMessage) {
    RowTable table = fiveColumns();
    table.tcb.poolId = 3;
    table.tcb.tableId = 17;
    Values values;
    // The columns before the null are valid, so the refusal falls on column 4, and the message
    // counts columns from 0 as the code does.
    values.integer(0, 1).bytes(3, SQLV_TYPE_DATE, 4, kDate).null(4, SQLV_TYPE_CHAR);
    Bytes record(512);
    uint32_t length = 0;
    ASSERT_EQ(table.format(values, false, record.data(), 512, &length), SQLD_NULL_NOT_ALLOWED);
    sqlca ca{};
    // This call is given neither pool, table nor column, so the names in the message come from
    // what the refused format call left behind. It has to follow that call directly, before
    // another error replaces them.
    sqlzelsc(nullptr, &ca, SQLD_NULL_NOT_ALLOWED);
    EXPECT_EQ(ca.sqlcode, -407);
    // The message text is bounded by sqlerrml and not by a terminating zero, so the string is made
    // from pointer and length.
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "TBSPACEID=3, TABLEID=17, COLNO=4");
}

TEST(KvtRowFormatConversion, AValueOfAnotherTypeIsConvertedIntoItsSlot) {
    RowTable table = fiveColumns();
    Values values;
    values.varchar(0, "42").bytes(3, SQLV_TYPE_DATE, 4, kDate).varchar(4, "ab");
    const Bytes row = table.build(values, false);
    // Slot offsets become row bytes by adding the header's 4: the INTEGER at offset 0 is bytes 4
    // to 7, where 42 is 2a low byte first. The CHAR(5) at offset 30 is bytes 34 to 38, padded with
    // blanks after conversion from a VARCHAR.
    EXPECT_EQ(hex(Bytes(row.begin() + 4, row.begin() + 8)), "2a000000");
    EXPECT_EQ(hex(Bytes(row.begin() + 34, row.begin() + 39)), "6162202020");
}

// An older row version: the table had four columns when the row was
// built; the fifth is the table's missing value, in both formats.
TEST(KvtRowFormatMissing, AColumnAnOlderRowLacksIsItsMissingValue) {
    // These are the first four columns of fiveColumns with the same types and flags, so their
    // slots fall at the same offsets. Its fixed part is 30 bytes, which is just where the fifth
    // column's slot begins in the newer table.
    RowTable older({{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL},
                    {SQLV_TYPE_VARCHAR, 10, SQLD_COLUMN_NULLABLE},
                    {SQLV_TYPE_DECIMAL, 31 | 2 << 8, SQLD_COLUMN_NULLABLE},
                    {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NOT_NULL}});
    RowTable table = fiveColumns();
    char dflt[5] = {'o', 'l', 'd', ' ', ' '};
    sqlz_value missing{SQLV_TYPE_CHAR, 5, 0, 0, dflt};
    // One pointer for each column, null where the table has no missing value. The control block
    // keeps only the address, so the array and the value must live as long as the reads.
    const sqlz_value* missingValues[5] = {nullptr, nullptr, nullptr, nullptr, &missing};
    table.tcb.missingValues = missingValues;
    Values values;
    values.integer(0, 9).varchar(1, "z").null(2, SQLV_TYPE_DECIMAL).bytes(3, SQLV_TYPE_DATE, 4, kDate);
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "value compression" : "standard");
        // The row is built with the old layout and read with the new one. Its own header tells how
        // much it holds: a fixed part of 30 in the standard format, a count of 4 in the compressed
        // one.
        const Bytes row = older.build(values, compressed);
        std::vector<sqlz_value> read(5);
        ASSERT_EQ(sqldRowToValues(&table.tcb, row.data(), uint32_t(row.size()), read.data(), 5), 0);
        EXPECT_EQ(dmtest::integerOf(read[0]), 9);
        EXPECT_EQ(std::string(static_cast<char*>(read[4].data), size_t(read[4].length)), "old  ");
        // Without a missing value a NOT NULL column reads as its system default.
        table.tcb.missingValues = nullptr;
        ASSERT_EQ(sqldRowToValues(&table.tcb, row.data(), uint32_t(row.size()), read.data(), 5), 0);
        EXPECT_EQ(std::string(static_cast<char*>(read[4].data), size_t(read[4].length)), "     ");
        // Put back for the second pass of the loop, whose first read expects "old  " again.
        table.tcb.missingValues = missingValues;
    }
}

// Rows that no builder writes: each is refused, none is followed.
TEST(KvtRowFormatReader, HostileRowsAreRefusedNeverFollowed) {
    RowTable table = fiveColumns();
    Values values;
    values.integer(0, 7).varchar(1, "abc").bytes(2, SQLV_TYPE_DECIMAL, 31 | 2 << 8, kDec)
        .bytes(3, SQLV_TYPE_DATE, 4, kDate).chars(4, "hi");
    const Bytes standard = table.build(values, false);
    const Bytes compressed = table.build(values, true);
    Values withNulls;
    withNulls.integer(0, 5).null(1, SQLV_TYPE_VARCHAR).null(2, SQLV_TYPE_DECIMAL).bytes(3, SQLV_TYPE_DATE, 4, kDate)
        .chars(4, "     ");
    // The CHAR's entry is 1680, so its attribute lies at offset 22, which is row byte 26 once the
    // header is added.
    const Bytes nulls = table.build(withNulls, true);  // col4's attribute 0x80 at row byte 26
    struct Damage {
        const char* name;
        const Bytes* row;
        // The position counts from the start of the row, header included. In the compressed row
        // the offset entries begin at byte 4, so entry 1 is bytes 6 and 7, and the final entry is
        // bytes 14 and 15.
        size_t at;
        uint8_t value;
        size_t cut = 0;  // bytes cut from the end
    };
    // Each entry breaks one rule of an otherwise good row. Writing 0x80 to byte 7 turns entry 1
    // from 0x0010 into 0x8010, an attribute that would run to 0x13, three bytes instead of one.
    // Writing 0x2B to byte 14 ends the values at 43 when the row ends at 44. The two cut cases
    // write the format byte already there, so that only the missing last byte matters.
    const std::vector<Damage> damages = {
        {"an unknown format", &standard, 0, 3},
        {"a non-zero second byte", &standard, 1, 1},
        {"a fixed part past the row", &standard, 2, 0xFF},
        {"a varying offset past the row", &standard, 8, 0x40},
        {"a varying length past the row", &standard, 10, 0x20},
        {"an even non-zero null indicator", &standard, 12, 2},
        {"a row cut short", &standard, 0, 1, 1},
        {"a column count past the table", &compressed, 2, 6},
        {"an offset before the array's end", &compressed, 6, 2},
        {"offsets going backwards", &compressed, 8, 0x0B},
        {"a final entry short of the row", &compressed, 14, 0x2B},
        {"an attribute longer than one byte", &compressed, 7, 0x80},
        {"an attribute that is neither null nor default", &nulls, 26, 0x02},
        {"a null attribute for a NOT NULL column", &nulls, 26, 0x01},
        {"a compressed row cut short", &compressed, 0, 2, 1},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes row = *d.row;
        row[d.at] = d.value;
        row.resize(row.size() - d.cut);
        std::vector<sqlz_value> read(5);
        EXPECT_EQ(sqldRowToValues(&table.tcb, row.data(), uint32_t(row.size()), read.data(), 5), SQLD_BAD_DATA_PAGE);
    }
    // A VARCHAR longer than its column is declared.
    table.columns[1].length = 2;
    // Six places, because the last call below asks for six values; the array has to be as large as
    // the count passed even where a refusal is expected.
    std::vector<sqlz_value> read(6);
    EXPECT_EQ(sqldRowToValues(&table.tcb, standard.data(), uint32_t(standard.size()), read.data(), 5),
              SQLD_BAD_DATA_PAGE);
    EXPECT_EQ(sqldRowToValues(&table.tcb, compressed.data(), uint32_t(compressed.size()), read.data(), 5),
              SQLD_BAD_DATA_PAGE);
    // With the declared length back at 10 the row is good again, so the next refusal is due to the
    // count of 6 alone.
    table.columns[1].length = 10;
    EXPECT_EQ(sqldRowToValues(&table.tcb, standard.data(), uint32_t(standard.size()), read.data(), 6),
              SQLD_INTERNAL_ERROR)
        << "more values than the table's columns";
}

TEST(KvtRowFormatLayout, SlotsFollowTheColumnsTypesAndNullability) {
    RowTable table = fiveColumns();
    // Each offset is the sum of the slots before it: INTEGER 4, VARCHAR 2 + 2 + 1 for offset,
    // length and indicator, DECIMAL 16 + 1, DATE 4, CHAR 5, in all 35. Only the nullable columns
    // have an indicator byte.
    const uint16_t offsets[] = {0, 4, 9, 26, 30};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(table.columns[c].offset, offsets[c]) << "column " << c;
    EXPECT_EQ(table.tcb.fixedLength, 35);
    // A type the layout does not know must be refused, since it has no slot size from which the
    // following offsets could be reckoned.
    SQLD_COLUMN unknown{999, 4, 0, 0};
    uint16_t fixed = 0;
    EXPECT_EQ(sqldLayoutColumns(&unknown, 1, &fixed), SQLD_INTERNAL_ERROR);
}

TEST(KvtRowFormatDefaults, TheSystemDefaultAreaHoldsEachTypesDefaultWhereTheFormatsLookForIt) {
    const uint8_t* area = sqldSystemDefaults();
    // The area begins its date with 00010101, the day 0001-01-01 in the same packed digits as
    // kDate.
    EXPECT_EQ(hex(Bytes(area + SQLD_DEFAULT_DATE, area + SQLD_DEFAULT_DATE + 10)), "00010101000000000000");
    EXPECT_EQ(area[SQLD_DEFAULT_CHAR + 253], ' ');
    // GRAPHIC blanks are two bytes each with the high byte first, unlike the lengths and offsets
    // in a row, which have the low byte first.
    EXPECT_EQ(hex(Bytes(area + SQLD_DEFAULT_GRAPHIC, area + SQLD_DEFAULT_GRAPHIC + 4)), "00200020");
    // The decimal zero is located by its end, because the sign half byte c comes last whatever the
    // precision.
    EXPECT_EQ(hex(Bytes(area + SQLD_DEFAULT_DECIMAL_END - 3, area + SQLD_DEFAULT_DECIMAL_END)), "00000c");
    EXPECT_EQ(area[SQLD_DEFAULT_LONG + 2], SQLD_LONG_DESCRIPTOR_SIZE);
    EXPECT_EQ(area[SQLD_DEFAULT_LOB + 4 + 22], SQLD_LOB_DESCRIPTOR_SIZE);
}

}  // namespace
