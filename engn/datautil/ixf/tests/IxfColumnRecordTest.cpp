// The column record reader: each field's cases as tables, the placement
// rule, the length-fix list and the interrupt.
#include <gtest/gtest.h>

#include "ixftestsupport.h"
#include "sqloenv.h"

namespace {

using ixftest::Front;
using ixftest::patch;

// A front whose column `column` has `text` at `offset` of its record.
struct Patched {
    // Counted from 0, so 1 means column B of threeColumns.
    size_t column;
    size_t offset;
    std::string text;
};

// Builds a valid front first and then overwrites single fields, so a row differs from a good file
// only in what it names. Offsets count from the start of the column's own record.
std::string patched(const kvtgen::IxfFileSpec& spec, const std::vector<Patched>& patches) {
    std::string bytes = ixftest::front(spec);
    for (const Patched& p : patches) patch(bytes, ixftest::columnOffset(spec, p.column) + p.offset, p.text);
    return bytes;
}

// Each row damages one field of column B. Codes from 3155 to 3165 are warnings; the negative ones
// end the read and are also its result.
TEST(IxfColumnRecord, FieldCasesMarkTheColumnOrEndTheRead) {
    const auto spec = ixftest::threeColumns();
    struct Case {
        const char* what;
        std::vector<Patched> patches;
        int32_t result;
        int32_t written;
        // -1 marks the column as unusable. It stays 0 where the name length is 000, and where the
        // record's type or length field is already wrong.
        int16_t notLoadable;  // of column 1 (B)
    } cases[] = {
        {"name length 000", {{1, 7, "000"}}, 3155, 3155, 0},
        {"name length 300", {{1, 7, "300"}}, 3155, 3155, -1},
        {"name length 12x", {{1, 7, "12x"}}, 3155, 3155, -1},
        {"nullable Q", {{1, 266, "Q"}}, 3156, 3156, -1},
        {"type 0", {{1, 272, "000"}}, 3157, 3157, -1},
        {"char with double-byte only", {{1, 275, "0000000001"}}, 3157, 3157, -1},
        {"single-byte code page", {{1, 275, "12x45"}}, 3158, 3158, -1},
        {"double-byte code page", {{1, 280, "-0001"}}, 3159, 3159, -1},
        {"length 0", {{1, 285, "00000"}}, 3160, 3160, -1},
        {"type 805", {{1, 272, "805"}}, 3165, 3165, -1},
        {"marker X", {{1, 875, "X"}}, -3517, -3517, -1},
        {"data record 000", {{1, 290, "000"}}, -3083, -3083, -1},
        {"position 0", {{1, 293, "000000"}}, -3084, -3084, -1},
        {"position 40000", {{1, 293, "040000"}}, -3084, -3084, -1},
        {"type C", {{1, 6, "X"}}, -3081, -3081, 0},
        {"length letters", {{1, 0, "0008x2"}}, -3079, -3079, 0},
    };
    for (const Case& c : cases) {
        Front f;
        EXPECT_EQ(f.read(patched(spec, c.patches)), c.result) << c.what;
        EXPECT_TRUE(f.wrote(c.written)) << c.what;
        // A read that ended early may have left no columns to look at.
        if (f.wa && f.wa->columns) { EXPECT_EQ(f.wa->columns[1].notLoadable, c.notLoadable) << c.what; }
    }
}

// A length of 000 is the mild case among bad name lengths: 300 and 12x also give 3155 but mark the
// column as not loadable.
TEST(IxfColumnRecord, NameLengthZeroKeepsTheColumnWithoutAName) {
    const auto spec = ixftest::threeColumns();
    Front f;
    EXPECT_EQ(f.read(patched(spec, {{1, 7, "000"}})), 3155);
    EXPECT_EQ(f.wa->columns[1].nameLength, 0);
    EXPECT_EQ(f.wa->columns[1].notLoadable, 0);
    // The column stays selected; a warning is no end.
    EXPECT_EQ(f.wa->selectedCount, 3);
}

TEST(IxfColumnRecord, NullableWithDefaultAndTypeFamilies) {
    auto spec = ixftest::threeColumns();
    spec.columns[1].withDefault = true;
    Front withDefault;
    ASSERT_EQ(withDefault.read(ixftest::front(spec)), 0);
    EXPECT_EQ(withDefault.wa->columns[0].nullable, 1);
    // nullable has a third value: 1 is plain nullable, and 2 is nullable with a default.
    EXPECT_EQ(withDefault.wa->columns[1].nullable, 2);
    EXPECT_EQ(withDefault.wa->columns[2].nullable, 1);

    struct Case {
        int32_t type;
        // Ten characters that overwrite two neighbouring five-character fields, at offsets 275 and
        // 280: "0120800000" is single-byte 1208 and double-byte 0.
        const char* codePages;  // single- and double-byte fields
        // Type 452 refuses a double-byte code page alone and 468 a single-byte one alone, while
        // 404 accepts neither and passes only with both 0.
        int32_t result;
    } cases[] = {{452, "0000000001", 3157}, {468, "0120800000", 3157}, {404, "0120800000", 3157},
                 {404, "0000000001", 3157}, {404, "0000000000", 0},    {468, "0000001200", 0}};
    for (const Case& c : cases) {
        auto s = ixftest::threeColumns();
        s.columns[1].type = c.type;
        Front f;
        EXPECT_EQ(f.read(patched(s, {{1, 275, c.codePages}})), c.result) << c.type << " " << c.codePages;
    }
}

// For type 484 the five characters are three of precision and two of scale, so "03105" is 31 and
// 5. "03205" fails on precision 32, and "00506" because scale 6 exceeds precision 5.
TEST(IxfColumnRecord, FloatAndDecimalLengths) {
    struct Case {
        int32_t type;
        const char* length;
        int32_t result;
        // Kept apart from result because the two can differ: a blank length for type 480 writes
        // 3163 and takes 8, yet the read returns 0.
        std::vector<int32_t> written;
        uint16_t gotLength;
        uint16_t gotScale;
    } cases[] = {
        {480, "     ", 0, {3163}, 8, 0},
        {480, "00004", 0, {}, 4, 0},
        {480, "00005", 3164, {3164}, 0, 0},
        {484, "03105", 0, {}, 31, 5},
        {484, "03205", 3161, {3161}, 0, 5},
        {484, "00506", 3162, {3162}, 5, 0},
    };
    for (const Case& c : cases) {
        auto s = ixftest::threeColumns();
        s.columns[1].type = c.type;
        s.columns[1].singleByteCp = 0;
        Front f;
        EXPECT_EQ(f.read(patched(s, {{1, 285, c.length}})), c.result) << c.length;
        std::vector<int32_t> typeMessages;
        // Only the codes for column fields are compared, so other messages of the read do not
        // disturb the row.
        for (int32_t code : f.codes())
            if (code >= 3155 && code <= 3165) typeMessages.push_back(code);
        EXPECT_EQ(typeMessages, c.written) << c.length;
        // The length is compared only where the read settled on one: with no message, or with 3163
        // and its default.
        if (c.written.empty() || c.written[0] == 3163) { EXPECT_EQ(f.wa->columns[1].length, c.gotLength) << c.length; }
        if (c.type == 484 && c.written.size() == 1 && c.written[0] == 3161) { EXPECT_EQ(f.wa->columns[1].scale, c.gotScale); }
        if (c.result == 0 && c.type == 484) { EXPECT_EQ(f.wa->columns[1].scale, c.gotScale) << c.length; }
    }
}

// The same file is read twice, with the setting off and on. Type 960 is accepted at first and
// refused with 3165 once the setting is YES.
TEST(IxfColumnRecord, LocatorTypesAndTheRefusingSetting) {
    auto spec = ixftest::threeColumns();
    spec.columns[1].type = 960;
    spec.columns[1].singleByteCp = 0;
    {
        Front f;
        EXPECT_EQ(f.read(ixftest::front(spec)), 0);
    }
    ASSERT_EQ(sqloputenv2(378, "YES"), 0);
    {
        // A second Front, so that neither the first read's messages nor its columns can satisfy
        // the checks.
        Front f;
        EXPECT_EQ(f.read(ixftest::front(spec)), 3165);
        const auto tokens = f.tokens(3165);
        ASSERT_GE(tokens.size(), 2u);
        EXPECT_EQ(tokens[0], "960");
        EXPECT_EQ(tokens[1], "B");
    }
    // Clears the setting again, as later tests in the same process would otherwise find locator
    // types refused.
    ASSERT_EQ(sqloputenv2(378, nullptr), 0);
}

// Within a data record the positions must rise, though gaps are allowed; a new record must be the
// next number and start at position 1. So 1, 3, 2 fails at the third column, and a jump from
// record 1 to record 3 at the second.
TEST(IxfColumnRecord, PlacementRule) {
    struct Case {
        std::vector<std::pair<int, int>> places;
        int32_t result;
        size_t failingColumn;  // the column after which the read ended (count read)
    } cases[] = {
        {{{1, 1}, {1, 5}, {1, 9}, {2, 1}}, 0, 4},
        {{{1, 1}, {1, 5}, {2, 3}}, -3085, 3},
        {{{1, 1}, {1, 3}, {1, 2}, {1, 9}}, -3085, 3},
        {{{1, 2}}, -3085, 1},
        {{{1, 1}, {3, 1}}, -3085, 2},
    };
    for (const Case& c : cases) {
        kvtgen::IxfFileSpec s;
        s.tableName = "P";
        s.doubleByteCp = 1200;
        // The places come straight from the row, without placeColumns, which could not produce the
        // broken ones.
        for (size_t i = 0; i < c.places.size(); ++i)
            s.columns.push_back({.name = "C" + std::to_string(i), .type = 500, .dataRecord = c.places[i].first,
                                 .position = c.places[i].second});
        Front f;
        EXPECT_EQ(f.read(ixftest::front(s)), c.result);
        // The column that breaks the rule is counted too, so a failure on the very first column
        // gives 1.
        EXPECT_EQ(f.wa->columnIndex, int32_t(c.failingColumn));
        if (c.result == 0) {
            EXPECT_EQ(f.wa->dataRecordCount, 2);
            // lastColumn is an index from 0: columns 0 to 2 lie in the first record and column 3
            // in the second.
            EXPECT_EQ(f.wa->dataRecords[0].lastColumn, 2);
            EXPECT_EQ(f.wa->dataRecords[1].lastColumn, 3);
        }
    }
}

// The target decides which double-byte columns are listed. With 1208, 1208 and 0 these are types
// 464 and 472, at indexes 0 and 2; with the Front's own target it is only type 412, at index 1.
TEST(IxfColumnRecord, LengthFixColumnsByTarget) {
    kvtgen::IxfFileSpec s;
    s.tableName = "G";
    s.doubleByteCp = 1200;
    s.columns = {{.name = "V", .type = 464, .length = 10, .doubleByteCp = 1200},
                 {.name = "D", .type = 412, .length = 10, .doubleByteCp = 1200},
                 {.name = "L", .type = 472, .length = 10, .doubleByteCp = 1200}};
    kvtgen::placeColumns(s.columns, 32771);
    Front single;
    single.feed.setTarget(1208, 1208, 0);
    ASSERT_GE(single.read(ixftest::front(s)), 0);
    EXPECT_EQ(single.wa->lengthFixCount, 2);
    EXPECT_EQ(single.wa->lengthFixColumns[0], 0);
    EXPECT_EQ(single.wa->lengthFixColumns[1], 2);
    Front dbcs;
    ASSERT_GE(dbcs.read(ixftest::front(s)), 0);
    EXPECT_EQ(dbcs.wa->lengthFixCount, 1);
    EXPECT_EQ(dbcs.wa->lengthFixColumns[0], 1);
}

// The flag is set before the read begins, yet the first column is still filled in, so the check
// comes after a column and not before it.
TEST(IxfColumnRecord, InterruptEndsTheReadAfterTheColumnInHand) {
    const auto spec = ixftest::threeColumns();
    Front f;
    f.feed.cb.interrupted = 1;
    EXPECT_EQ(f.read(ixftest::front(spec)), -3005);
    EXPECT_EQ(f.wa->columnIndex, 1);
    EXPECT_EQ(f.wa->columns[0].typeCode, 496);
    EXPECT_EQ(f.wa->columns[1].typeCode, 0);
    // The reader only returns -3005 and leaves the message to others.
    EXPECT_FALSE(f.wrote(-3005));
}

// In a version 1 file type 804 is taken as 916, and the marker lies inside the description instead
// of at offset 875; the default flag reads as in the later layout.
TEST(IxfColumnRecord, VersionOneQuirks) {
    auto spec = ixftest::threeColumns(1);
    spec.columns[1].type = 804;
    spec.columns[1].singleByteCp = 0;
    spec.columns[1].length = 100;
    Front fileRef;
    EXPECT_EQ(fileRef.read(ixftest::front(spec)), 0);
    EXPECT_EQ(fileRef.wa->columns[1].typeCode, 916);

    auto marker = ixftest::threeColumns(1);
    Front bad;
    // The 30th character of the description (offset 58) is the marker.
    EXPECT_EQ(bad.read(patched(marker, {{2, 87, "X"}})), -3517);
    EXPECT_TRUE(bad.wrote(-3517));

    auto withDefault = ixftest::threeColumns(1);
    withDefault.columns[1].withDefault = true;
    Front d;
    ASSERT_EQ(d.read(ixftest::front(withDefault)), 0);
    EXPECT_EQ(d.wa->columns[1].nullable, 2);
}

// The extra bytes behind the known fields must be skipped exactly, or the next record would be
// read from the wrong place.
TEST(IxfColumnRecord, LongerRecordsArePassedOver) {
    auto spec = ixftest::threeColumns();
    spec.extraColumn = 22;  // 900-byte column records
    // The last size is far below one 900-byte record, so records and their tails must be put
    // together across several reads.
    for (size_t size : {65536u, 4096u, 61u}) {
        Front f;
        EXPECT_EQ(f.read(ixftest::front(spec), size), 0) << size;
        EXPECT_EQ(f.wa->columns[2].length, 20);
    }
    // The input ends inside the last record's tail.
    std::string bytes = ixftest::front(spec);
    // Five bytes fewer cut only into the 22 extra ones. All fields of the last column are
    // complete, and the read must still fail with -3082.
    bytes.resize(bytes.size() - 5);
    Front cut;
    EXPECT_EQ(cut.read(bytes, 100), -3082);
    EXPECT_EQ(cut.wa->endOfInput, 1);
}

TEST(IxfColumnRecord, NamesConvertedToTheTarget) {
    auto spec = ixftest::threeColumns();
    spec.singleByteCp = 850;
    spec.doubleByteCp = 0;
    spec.columns[1].name = "N\x82";  // e-acute in 850
    spec.columns[1].singleByteCp = 850;
    spec.columns[2].singleByteCp = 850;
    Front f;
    // The target must be set before the read, since the names are converted while the column
    // records are read.
    f.feed.setTarget(1208, 1208, 0);
    EXPECT_EQ(f.read(ixftest::front(spec)), 3050);
    // The single byte 82 becomes the two bytes C3 A9, so the name grows from 2 to 3 bytes and
    // nameLength must be that of the converted name.
    EXPECT_EQ(std::string(f.wa->columns[1].name, f.wa->columns[1].nameLength), "N\xC3\xA9");
}

}  // namespace
