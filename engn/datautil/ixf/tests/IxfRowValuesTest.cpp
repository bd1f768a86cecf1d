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

}  // namespace
