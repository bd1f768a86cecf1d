// Rows read by the plan of the column matcher: over-long character values,
// damaged length prefixes, code-page conversions, graphic length fixes and
// LOB values held in files (real files in a scratch folder).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "ixfmatchsupport.h"
#include "sqldlob.h"
#include "sqlucodepage.h"

namespace {

using ixftest::Matched;
using ixftest::Target;

kvtgen::IxfFileSpec fileOf(std::vector<kvtgen::IxfColumnSpec> columns, uint32_t single = 1208, uint32_t dbl = 1200) {
    kvtgen::IxfFileSpec f;
    f.tableName = "T";
    f.qualifier = "APP";
    f.singleByteCp = single;
    f.doubleByteCp = dbl;
    f.columns = std::move(columns);
    kvtgen::placeColumns(f.columns, 32771);
    return f;
}

std::string fileWith(const kvtgen::IxfFileSpec& spec, const std::vector<std::vector<kvtgen::IxfValue>>& rows) {
    std::string out = ixftest::front(spec);
    for (const auto& row : rows)
        for (const auto& rec : kvtgen::dataRecords(spec, row)) out += rec;
    return out;
}

std::vector<int32_t> rowCodes(const Matched& m) {
    std::vector<int32_t> out;
    for (const sqlca& c : m.f.feed.messages())
        if (std::string(c.sqlerrp, 8) == "SQLUIIRR" || std::string(c.sqlerrp, 8) == "SQLUIACF") out.push_back(c.sqlcode);
    return out;
}

kvtgen::IxfValue varying(const std::string& s) { return {false, kvtgen::le16(uint16_t(s.size())) + s}; }

TEST(IxfDataReader, OverLongCharacterValues) {
    Matched m({{SQLV_TYPE_CHAR, 10}, {SQLV_TYPE_INTEGER, 4}});
    m.f.feed.options->noCheckLengths = 1;
    const auto spec = fileOf({{.name = "B", .type = 452, .length = 12, .singleByteCp = 1208},
                              {.name = "N", .type = 496}});
    ASSERT_EQ(m.match(fileWith(spec, {{{false, "abcdefghij  "}, {false, kvtgen::le32(1)}},
                                      {{false, "abcdefghijk "}, {false, kvtgen::le32(2)}},
                                      {{false, "0123456789  "}, {false, kvtgen::le32(3)}}})),
              0);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "abcdefghij");
    EXPECT_EQ(m.row(), 3108);
    EXPECT_EQ(rowCodes(m), std::vector<int32_t>{-433});
    // The rejected row leaves the next one whole.
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "0123456789");
    int32_t n;
    std::memcpy(&n, m.values[1].data, 4);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m.row(), 100);
}

// A row rejected on a later column puts an earlier varying value back
// over its prefix, so the next row reads it from the same place.
TEST(IxfDataReader, ARejectedRowPutsItsVaryingValuesBack) {
    Matched m({{SQLV_TYPE_VARCHAR, 20}, {SQLV_TYPE_CHAR, 10}});
    m.f.feed.options->noCheckLengths = 1;
    const auto spec = fileOf({{.name = "V", .type = 448, .length = 20, .singleByteCp = 1208},
                              {.name = "B", .type = 452, .length = 12, .singleByteCp = 1208}});
    ASSERT_EQ(m.match(fileWith(spec, {{varying("one"), {false, "abcdefghij  "}},
                                      {varying("two"), {false, "abcdefghijk "}},
                                      {varying("three"), {false, "0123456789  "}}})),
              0);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "one");
    EXPECT_EQ(m.row(), 3108);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "three");
    EXPECT_EQ(m.text(1), "0123456789");
    EXPECT_EQ(m.row(), 100);
}

// A prefix that counts more than its column holds ends the load with
// -3091, as a damaged record does; nothing is read past the record.
TEST(IxfDataReader, DamagedPrefixEndsTheLoad) {
    Matched m({{SQLV_TYPE_VARCHAR, 20}});
    const auto spec = fileOf({{.name = "V", .type = 448, .length = 20, .singleByteCp = 1208}});
    ASSERT_EQ(m.match(fileWith(spec, {{varying("good")}, {{false, kvtgen::le16(30) + "abc"}}})), 0);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "good");
    EXPECT_EQ(m.row(), -3091);
    EXPECT_EQ(rowCodes(m), std::vector<int32_t>{-3091});
}

// A record that stops inside a value: the value is not taken from the
// bytes an earlier row left in the area.
TEST(IxfDataReader, ShortRecordLeavesNoStaleValue) {
    Matched m({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 20}});
    const auto spec = fileOf({{.name = "N", .type = 496}, {.name = "V", .type = 448, .length = 20, .singleByteCp = 1208}});
    std::string file = fileWith(spec, {{{false, kvtgen::le32(7)}, varying("first row value")}});
    // A second row whose record ends after the prefix: 8 bytes of record
    // fields, then the integer and the prefix, which counts one byte more.
    std::string rec = kvtgen::dataRecords(spec, {{false, kvtgen::le32(8)}, varying("x")})[0];
    rec = rec.substr(0, 6 + 8 + 4 + 2);
    rec.replace(0, 6, "000014");
    file += rec;
    ASSERT_EQ(m.match(file), 0);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(1), "first row value");
    EXPECT_EQ(m.row(), -3091);
}

TEST(IxfDataReader, ConversionIntoTheDatabaseCodePage) {
    Matched m({{SQLV_TYPE_VARCHAR, 20}, {SQLV_TYPE_CHAR, 6}});
    m.f.feed.codePages.inputCodePage = 850;
    m.f.feed.codePages.inputSingleByte = 850;
    const auto spec = fileOf({{.name = "V", .type = 448, .length = 10, .singleByteCp = 850},
                              {.name = "C", .type = 452, .length = 3, .singleByteCp = 850}},
                             850, 0);
    // 0x82 is e acute in 850.
    ASSERT_EQ(m.match(fileWith(spec, {{varying("caf\x82"), {false, "\x82t\x82"}}})), 0);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "caf\xC3\xA9");
    EXPECT_EQ(m.text(1), "\xC3\xA9t\xC3\xA9");
}

// Mixed double-byte input: 943 (its parts 897 and 301 in the header) into
// a UTF-8 database.
TEST(IxfDataReader, MixedCodePageIntoUtf8) {
    Matched m({{SQLV_TYPE_VARCHAR, 30}});
    const auto spec = fileOf({{.name = "V", .type = 448, .length = 10, .singleByteCp = 897, .doubleByteCp = 301}},
                             897, 301);
    // Hiragana A (0x82A0) and 'x'.
    ASSERT_EQ(m.match(fileWith(spec, {{varying("\x82\xA0x")}})), 0);
    EXPECT_EQ(m.f.feed.codePages.inputCodePage, 943u);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "\xE3\x81\x82x");
}

// Varying character data read into a graphic column of a Unicode database:
// the byte count becomes a character count; an odd one rejects the row.
TEST(IxfDataReader, GraphicLengthFixes) {
    Matched m({{SQLV_TYPE_VARGRAPHIC, 20, SQLU_COLUMN_NULLABLE, 0, 1200}});
    const auto spec = fileOf({{.name = "V", .type = 448, .length = 10}});
    ASSERT_EQ(m.match(fileWith(spec, {{varying(std::string("\0a\0b", 4))}, {varying(std::string("\0a\0", 3))},
                                      {varying(std::string("\0c", 2))}})),
              0);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.values[0].type, SQLV_TYPE_VARGRAPHIC);
    EXPECT_EQ(m.text(0), std::string("\0a\0b", 4));
    EXPECT_EQ(m.row(), 3108);
    EXPECT_EQ(rowCodes(m), std::vector<int32_t>{3330});
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), std::string("\0c", 2));

    // With several inputs the row id carries the input's number.
    Matched several({{SQLV_TYPE_VARGRAPHIC, 20, SQLU_COLUMN_NULLABLE, 0, 1200}});
    several.f.feed.agent.inputFileCount = 2;
    several.f.feed.formatter.inputFileNumber = 3;
    ASSERT_EQ(several.match(fileWith(spec, {{varying(std::string("\0a", 2))}, {varying(std::string("\0a\0", 3))}})), 0);
    ASSERT_EQ(several.row(), 0);
    EXPECT_EQ(several.f.feed.formatter.rowIdWithFileNumber, 0);
    EXPECT_EQ(several.row(), 3108);
    EXPECT_EQ(several.f.tokens(3330), std::vector<std::string>{"F3-2"});
    EXPECT_EQ(several.f.feed.formatter.rowIdWithFileNumber, 1);

    // NOROWWARNINGS: the row is rejected all the same, without its message.
    Matched quiet({{SQLV_TYPE_VARGRAPHIC, 20, SQLU_COLUMN_NULLABLE, 0, 1200}});
    quiet.f.feed.options->rowWarnings = 0;
    ASSERT_EQ(quiet.match(fileWith(spec, {{varying(std::string("\0a\0", 3))}})), 0);
    EXPECT_EQ(quiet.row(), 3108);
    EXPECT_TRUE(rowCodes(quiet).empty());
}

// LOB values named by the rows: plain names and location specifiers under
// two LOB paths, a missing file null or rejecting its row.
TEST(IxfDataReader, LobValuesFromFiles) {
    zqtest::ScratchFolder folder("ixflobs");
    const std::string one = folder.file("one"), two = folder.file("two");
    ASSERT_EQ(mkdir(one.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(two.c_str(), 0700), 0);
    std::ofstream(two + "/a.txt") << std::string(120, 'a');
    std::ofstream(one + "/b.txt") << "hello";
    const char* paths[] = {one.c_str(), two.c_str()};
    for (bool nullable : {true, false}) {
        Matched m({{SQLV_TYPE_CLOB, 0, nullable ? SQLU_COLUMN_NULLABLE : 0u, 1208, 0, 1000}});
        m.f.feed.cb.lobPaths = paths;
        m.f.feed.cb.lobPathCount = 2;
        m.f.feed.cb.lobLocationMode = 1;
        const auto spec = fileOf({{.name = "L", .type = 920, .length = 40, .singleByteCp = 1208}});
        auto name = [](std::string s) { return kvtgen::IxfValue{false, s + std::string(40 - s.size(), ' ')}; };
        ASSERT_EQ(m.match(fileWith(spec, {{name("a.txt")}, {name("a.txt.100.20/")}, {name("b.txt")},
                                          {name("missing.txt")}, {name("a.txt.0.-1/")}})),
                  0);
        auto header = [&] { return static_cast<sqllf_cso*>(m.values[0].data); };
        ASSERT_EQ(m.row(), 0);
        EXPECT_EQ(std::string(sqluCsoFileName(header())), two + "/a.txt");
        EXPECT_EQ(sqllfFirstPiece(header())->length, 120u);
        EXPECT_EQ(m.f.wa->lobFileState.firstPath, 1);
        ASSERT_EQ(m.row(), 0);
        EXPECT_EQ(sqllfFirstPiece(header())->length, 20u);
        EXPECT_EQ(sqluCsoFileOffset(header()), 100u);
        ASSERT_EQ(m.row(), 0);
        EXPECT_EQ(std::string(sqluCsoFileName(header())), one + "/b.txt");
        EXPECT_EQ(sqllfFirstPiece(header())->length, 5u);
        EXPECT_EQ(m.row(), nullable ? 3511 : 3108);
        if (nullable) {
            EXPECT_TRUE(m.isNull(0));
        }
        EXPECT_EQ(rowCodes(m), std::vector<int32_t>{nullable ? 3511 : 3512});
        EXPECT_EQ(m.row(), 0);
        EXPECT_TRUE(m.isNull(0));
        EXPECT_EQ(m.row(), 100);
    }
}

// DATALINK values: linked files are off in this engine, so every value is
// refused: a nullable column is null with 3133, another rejects its row
// with 3134; a value made null in one row starts the next one not null.
TEST(IxfDataReader, DatalinkValuesRefused) {
    for (bool nullable : {true, false}) {
        Matched m({{SQLV_TYPE_DATALINK, 200, nullable ? SQLU_COLUMN_NULLABLE : 0u}, {SQLV_TYPE_INTEGER, 4}});
        const auto spec = fileOf({{.name = "D", .type = 396, .length = 200, .singleByteCp = 1208},
                                  {.name = "N", .type = 496}});
        ASSERT_EQ(m.match(fileWith(spec, {{varying("http://host/a"), {false, kvtgen::le32(1)}},
                                          {varying("http://host/b"), {false, kvtgen::le32(2)}}})),
                  0);
        EXPECT_EQ(m.row(), nullable ? 3133 : 3108);
        if (nullable) {
            EXPECT_TRUE(m.isNull(0));
        }
        EXPECT_EQ(rowCodes(m), std::vector<int32_t>{nullable ? 3133 : 3134});
        EXPECT_EQ(m.row(), nullable ? 3133 : 3108);
        EXPECT_EQ(m.row(), 100);
    }
}


// Rows of plain columns (numbers, a date, CHAR and VARCHAR in the file's
// code page) are made ready by the quick plan the matcher's arrays give.
// The same file read with one more target on one of its columns (whose
// private copy sends every row the general way) gives the same values, row
// by row: nulls at random places, every sign nibble of packed values and
// their minus zeros, float zeros of both signs, varying lengths 0 to the
// column's, in whole records and in records split over 61-byte buffers.
// A record that stops before the plan's last value is read in place when
// the buffer holds all the plan reads of it; the bytes behind it are the
// next record's. The value the record did not deliver changes none of
// them, whatever they look like: here a present indicator and a packed
// minus zero inside the next row's CHAR value.
TEST(IxfDataReader, ShortRecordInPlaceChangesNoByteBehindIt) {
    Matched m({{SQLV_TYPE_CHAR, 4}, {SQLV_TYPE_CHAR, 20}, {SQLV_TYPE_DECIMAL, 5}});
    const auto spec = fileOf({{.name = "A", .type = 452, .length = 4, .singleByteCp = 1208},
                              {.name = "B", .type = 452, .length = 20, .singleByteCp = 1208},
                              {.name = "P", .type = 484, .nullable = true, .length = 5}});
    const std::string packed = kvtgen::packedDecimal("12345", true, 5);
    std::string file = fileWith(spec, {{{false, "row1"}, {false, std::string(20, 'b')}, {false, packed}}});
    // The second row's record ends behind A (8 bytes of record fields and
    // 4 of data). P's indicator and bytes would lie 20 and 22 bytes into
    // the next record, which are bytes 2 to 6 of the third row's B.
    std::string rec = kvtgen::dataRecords(spec, {{false, "row2"}, {false, std::string(20, 'c')}, {false, packed}})[0];
    rec = rec.substr(0, 6 + 8 + 4);
    rec.replace(0, 6, "000012");
    file += rec;
    const std::string third = std::string("xy") + std::string("\0\0\0\0\x0D", 5) + std::string(13, 'z');
    ASSERT_EQ(third.size(), 20u);
    file += kvtgen::dataRecords(spec, {{false, "row3"}, {false, third}, {true, std::string(3, '\0')}})[0];
    ASSERT_EQ(m.match(file), 0);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "row1");
    EXPECT_EQ(m.row(), -3091);
    ASSERT_EQ(m.row(), 0);
    EXPECT_EQ(m.text(0), "row3");
    EXPECT_EQ(m.text(1), third);
    EXPECT_TRUE(m.isNull(2));
    EXPECT_EQ(m.row(), SQLU_IXF_END_OF_DATA);
}

TEST(IxfDataReader, PlainRowsGiveTheGeneralWaysValues) {
    const auto spec = fileOf({{.name = "P", .type = 484, .nullable = true, .length = 5},
                              {.name = "R", .type = 480, .nullable = true, .length = 4},
                              {.name = "D", .type = 480, .nullable = true, .length = 8},
                              {.name = "V", .type = 448, .nullable = true, .length = 6, .singleByteCp = 1208},
                              {.name = "I", .type = 496, .nullable = true},
                              {.name = "C", .type = 452, .length = 4, .singleByteCp = 1208},
                              {.name = "T", .type = 384, .nullable = true}});
    const std::vector<Target> plain{{SQLV_TYPE_DECIMAL, 5}, {SQLV_TYPE_REAL, 4},    {SQLV_TYPE_DOUBLE, 8},
                                    {SQLV_TYPE_VARCHAR, 6}, {SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_CHAR, 4},
                                    {SQLV_TYPE_DATE, 4}};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const float floats[] = {0.0f, -0.0f, 1.5f, -2.25f};
    const double doubles[] = {0.0, -0.0, 3.75, -1e300};
    std::vector<std::vector<kvtgen::IxfValue>> rows;
    for (int i = 0; i < 300; ++i) {
        // Three bytes of packed digits: all zero digits a third of the time
        // (the minus zeros), any sign nibble.
        std::string packed(3, '\0');
        if (next(3) != 0)
            for (char& c : packed) c = char((next(10) << 4) | next(10));
        packed[2] = char((packed[2] & 0xF0) | next(16));
        const float f = floats[next(4)];
        const double d = doubles[next(4)];
        std::string text(next(7), 'a');
        for (char& c : text) c = char('a' + next(26));
        std::vector<kvtgen::IxfValue> row{{false, packed},
                                          {false, std::string(reinterpret_cast<const char*>(&f), 4)},
                                          {false, std::string(reinterpret_cast<const char*>(&d), 8)},
                                          varying(text),
                                          {false, kvtgen::le32(uint32_t(i))},
                                          {false, std::string(1, char('A' + i % 26)) + "xyz"},
                                          {false, "2004-02-" + std::to_string(10 + i % 19)}};
        for (size_t b = 0; b < row.size(); ++b)
            if (spec.columns[b].nullable && next(4) == 0) row[b].null = true;
        rows.push_back(row);
    }
    const std::string file = fileWith(spec, rows);
    for (const size_t buffer : {size_t(65536), size_t(61)}) {
        SCOPED_TRACE("buffers of " + std::to_string(buffer) + " bytes");
        Matched quick(plain);
        ASSERT_EQ(quick.match(file, buffer), 0);
        std::vector<Target> withCopy = plain;
        withCopy.push_back({SQLV_TYPE_INTEGER, 4});
        Matched general(withCopy);
        std::vector<sqluColumnSelectionEntry> entries;
        for (int16_t c = 1; c <= int16_t(plain.size()); ++c) entries.push_back({c, nullptr});
        entries.push_back({5, nullptr});
        const sqluColumnSelection selection{'P', int16_t(entries.size()), entries.data()};
        ASSERT_EQ(general.match(file, buffer, &selection), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            ASSERT_EQ(quick.row(), 0);
            ASSERT_EQ(general.row(), 0);
            for (size_t b = 0; b < plain.size(); ++b) {
                SCOPED_TRACE("column " + std::to_string(b + 1));
                ASSERT_EQ(quick.isNull(b), rows[i][b].null);
                ASSERT_EQ(general.isNull(b), rows[i][b].null);
                if (rows[i][b].null) continue;
                EXPECT_EQ(quick.values[b].length, general.values[b].length);
                EXPECT_EQ(quick.text(b), general.text(b));
            }
            // The second target's copy of column I holds its value too.
            if (!rows[i][4].null) EXPECT_EQ(general.text(plain.size()), general.text(4));
        }
        EXPECT_EQ(quick.row(), SQLU_IXF_END_OF_DATA);
        EXPECT_EQ(general.row(), SQLU_IXF_END_OF_DATA);
    }
}

// Rows whose data records lie whole in a transfer buffer are read in place
// there; the others are copied into the areas. Rows of three data records
// each, with buffers cut exactly at a record's end, one byte before it,
// inside the next record's head and in the middle of a record, and in
// 61-byte buffers, give the values of the same rows read with one more
// target, whose private copy sends every record into its area and every
// row the general way. Each buffer handed back is overwritten at once, as
// its next filling would, so a value left pointing into it shows. A last
// row with a damaged prefix ends both with -3091.
TEST(IxfDataReader, RecordsReadInPlaceGiveTheCopiedValues) {
    auto spec = fileOf({{.name = "P", .type = 484, .nullable = true, .length = 5},
                        {.name = "R", .type = 480, .nullable = true, .length = 4},
                        {.name = "V", .type = 448, .nullable = true, .length = 6, .singleByteCp = 1208},
                        {.name = "I", .type = 496, .nullable = true},
                        {.name = "D", .type = 480, .nullable = true, .length = 8},
                        {.name = "C", .type = 452, .length = 4, .singleByteCp = 1208},
                        {.name = "W", .type = 448, .nullable = true, .length = 8, .singleByteCp = 1208}});
    kvtgen::placeColumns(spec.columns, 21);
    ASSERT_EQ(spec.columns.back().dataRecord, 3);
    const std::vector<Target> plain{{SQLV_TYPE_DECIMAL, 5}, {SQLV_TYPE_REAL, 4},    {SQLV_TYPE_VARCHAR, 6},
                                    {SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_DOUBLE, 8}, {SQLV_TYPE_CHAR, 4},
                                    {SQLV_TYPE_VARCHAR, 8}};
    uint32_t seed = 777;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const float floats[] = {0.0f, -0.0f, 1.5f, -2.25f};
    const double doubles[] = {0.0, -0.0, 3.75, -1e300};
    auto text = [&](uint32_t most) {
        std::string t(next(most + 1), 'a');
        for (char& c : t) c = char('a' + next(26));
        return t;
    };
    std::string file = ixftest::front(spec);
    std::vector<size_t> recordEnds;
    constexpr int kRows = 240;
    for (int i = 0; i < kRows; ++i) {
        std::string packed(3, '\0');
        if (next(3) != 0)
            for (char& c : packed) c = char((next(10) << 4) | next(10));
        packed[2] = char((packed[2] & 0xF0) | next(16));
        const float f = floats[next(4)];
        const double d = doubles[next(4)];
        std::vector<kvtgen::IxfValue> row{{false, packed},
                                          {false, std::string(reinterpret_cast<const char*>(&f), 4)},
                                          varying(text(6)),
                                          {false, kvtgen::le32(uint32_t(i))},
                                          {false, std::string(reinterpret_cast<const char*>(&d), 8)},
                                          {false, std::string(1, char('A' + i % 26)) + "xyz"},
                                          varying(text(8))};
        for (size_t b = 0; b < row.size(); ++b)
            if (spec.columns[b].nullable && next(4) == 0) row[b].null = true;
        for (const std::string& rec : kvtgen::dataRecords(spec, row)) {
            file += rec;
            recordEnds.push_back(file.size());
        }
    }
    // The damaged row: its first varying value counts 7 bytes of 6.
    {
        std::vector<kvtgen::IxfValue> row{{false, std::string("\x00\x00\x1C", 3)}, {false, std::string(4, '\0')},
                                          {false, kvtgen::le16(7) + "abcdef"}, {false, kvtgen::le32(1)},
                                          {false, std::string(8, '\0')}, {false, "abcd"}, varying("x")};
        for (const std::string& rec : kvtgen::dataRecords(spec, row)) file += rec;
    }
    // Cuts by record: at its end, one byte before it, 5 bytes into the
    // next record's head, in its middle, or none.
    std::vector<size_t> cuts;
    for (size_t k = 0; k < recordEnds.size(); ++k) {
        const size_t end = recordEnds[k], begin = k ? recordEnds[k - 1] : ixftest::front(spec).size();
        size_t cut = 0;
        switch (k % 5) {
        case 0: cut = end; break;
        case 1: cut = end - 1; break;
        case 2: cut = end + 5; break;
        case 3: cut = begin + (end - begin) / 2; break;
        default: continue;
        }
        if (cuts.empty() || cut > cuts.back()) cuts.push_back(cut);
    }
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "buffers cut at record ends" : "buffers of 61 bytes");
        auto start = [&](Matched& m, const sqluColumnSelection* selection) {
            if (cut) m.f.feed.addInputCuts(file, cuts);
            else m.f.feed.addInput(file, 61);
            m.f.feed.end();
            m.f.feed.scribbleReturned = true;
            ASSERT_EQ(m.f.run(), 0);
            ASSERT_EQ(m.run(selection), 0);
        };
        Matched inPlace(plain);
        start(inPlace, nullptr);
        std::vector<Target> withCopy = plain;
        withCopy.push_back({SQLV_TYPE_INTEGER, 4});
        Matched copied(withCopy);
        std::vector<sqluColumnSelectionEntry> entries;
        for (int16_t c = 1; c <= int16_t(plain.size()); ++c) entries.push_back({c, nullptr});
        entries.push_back({4, nullptr});
        const sqluColumnSelection selection{'P', int16_t(entries.size()), entries.data()};
        start(copied, &selection);
        // Where each record's values were read: in the buffer, or the area.
        int readInPlace = 0, readFromArea = 0;
        for (int i = 0; i < kRows; ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            ASSERT_EQ(inPlace.row(), 0);
            ASSERT_EQ(copied.row(), 0);
            inPlace.f.feed.takeReturned();
            copied.f.feed.takeReturned();
            for (size_t b = 0; b < plain.size(); ++b) {
                SCOPED_TRACE("column " + std::to_string(b + 1));
                ASSERT_EQ(inPlace.isNull(b), copied.isNull(b));
                if (copied.isNull(b)) continue;
                EXPECT_EQ(inPlace.values[b].length, copied.values[b].length);
                EXPECT_EQ(inPlace.text(b), copied.text(b));
                const UiiwaDataRecord& rec = inPlace.f.wa->dataRecords[spec.columns[b].dataRecord - 1];
                const auto* at = static_cast<const uint8_t*>(inPlace.values[b].data);
                (at >= rec.area && at < rec.area + rec.areaLength ? readFromArea : readInPlace) += 1;
            }
        }
        EXPECT_GT(readInPlace, 0);
        EXPECT_GT(readFromArea, 0);
        EXPECT_EQ(inPlace.row(), -3091);
        EXPECT_EQ(copied.row(), -3091);
    }
}

}  // namespace
