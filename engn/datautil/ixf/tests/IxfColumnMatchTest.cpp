// The column matching of IXF input over kvtgen's files: the selection, the
// compatibility table with its length and code-page rules, the plan of
// each value, and rows read by that plan.
#include <gtest/gtest.h>

#include "ixfmatchsupport.h"

namespace {

using ixftest::Matched;
using ixftest::Target;

// The columns are placed after they are moved in, so a test gives only type, length and code pages
// and leaves record and position to placeColumns.
kvtgen::IxfFileSpec fileOf(std::vector<kvtgen::IxfColumnSpec> columns, uint32_t doubleByte = 1200) {
    kvtgen::IxfFileSpec f;
    f.tableName = "T";
    f.qualifier = "APP";
    f.doubleByteCp = doubleByte;
    f.columns = std::move(columns);
    kvtgen::placeColumns(f.columns, 32771);
    return f;
}

// The matcher's messages (the front writes its own before them).
std::vector<int32_t> codesOf(const Matched& m) {
    std::vector<int32_t> out;
    // The filter goes by the routine name in sqlerrp, which has eight characters and no
    // terminator.
    for (const sqlca& c : m.f.feed.messages())
        if (std::string(c.sqlerrp, 8) == "SQLUIIRB") out.push_back(c.sqlcode);
    return out;
}

// One matching: the file's columns, the targets, the selection, and the expected return code,
// messages and null targets.
struct Case {
    const char* what;
    std::vector<kvtgen::IxfColumnSpec> ixf;
    uint32_t fileDoubleByte;
    std::vector<Target> targets;
    char method;                           // 0: none
    std::vector<sqluColumnSelectionEntry> entries;
    bool noCheckLengths;
    int rc;
    std::vector<int32_t> codes;
    std::vector<bool> nulls;               // per target: loaded as null
};

// Runs each row through a whole match. A positive code is a warning, under which the match goes on
// and an unusable target is loaded as null; a negative code is an error.
TEST(IxfColumnMatch, Table) {
    const kvtgen::IxfColumnSpec intA{.name = "A", .type = 496, .nullable = true};
    const kvtgen::IxfColumnSpec charB{.name = "B", .type = 452, .length = 12, .singleByteCp = 1208};
    // Has the same name as intA but is CHAR, so selecting "A" by name into an INTEGER target shows
    // which of the two was taken.
    const kvtgen::IxfColumnSpec dupA{.name = "A", .type = 452, .length = 3, .singleByteCp = 1208};
    // Five characters are too few for a DATE and eight are enough, so vc5 ends as a null with 3168
    // and vc8 loads.
    const kvtgen::IxfColumnSpec vc5{.name = "V", .type = 448, .nullable = true, .length = 5, .singleByteCp = 1208};
    const kvtgen::IxfColumnSpec vc8{.name = "W", .type = 448, .nullable = true, .length = 8, .singleByteCp = 1208};
    const kvtgen::IxfColumnSpec gr{.name = "G", .type = 468, .length = 4, .doubleByteCp = 1200};
    // With no code page given the column is binary, which a character target refuses with 3169 and
    // then 3168.
    const kvtgen::IxfColumnSpec bin{.name = "Z", .type = 452, .length = 4};
    const Target int4{SQLV_TYPE_INTEGER, 4};
    const Target char10{SQLV_TYPE_CHAR, 10};
    // The 0 takes the place of the nullable flag. CHAR(12) then fails with -3088, where the
    // nullable char10 gets warning 3168 and a null.
    const Target char10NotNull{SQLV_TYPE_CHAR, 10, 0};
    const Target date{SQLV_TYPE_DATE, 4};
    // Both code pages are 0, which makes the target binary; it accepts the GRAPHIC column that
    // char10 refuses.
    const Target binChar{SQLV_TYPE_CHAR, 8, SQLU_COLUMN_NULLABLE, 0, 0};
    const Case cases[] = {
        {"default", {intA, charB}, 1200, {int4, {SQLV_TYPE_CHAR, 12}}, 0, {}, false, 0, {}, {false, false}},
        {"N takes the first of two names", {intA, dupA}, 1200, {int4}, 'N', {{1, "A"}}, false, 0, {}, {false}},
        {"position 0", {intA, charB}, 1200, {int4}, 'P', {{0, nullptr}}, false, 3166, {3166}, {true}},
        {"position above the count", {intA, charB}, 1200, {int4, char10NotNull}, 'p', {{1, nullptr}, {3, nullptr}}, false,
         -3086, {-3086}, {false, true}},
        {"CHAR(12) into CHAR(10)", {charB}, 1200, {char10}, 0, {}, false, 3168, {3168}, {true}},
        {"CHAR(12) into CHAR(10) not null", {charB}, 1200, {char10NotNull}, 0, {}, false, -3088, {-3088}, {true}},
        {"CHAR(12) into CHAR(10), NOCHECKLENGTHS", {charB}, 1200, {char10}, 0, {}, true, 0, {}, {false}},
        {"VARCHAR(5) into DATE", {vc5}, 1200, {date}, 0, {}, false, 3168, {3168}, {true}},
        {"VARCHAR(8) into DATE", {vc8}, 1200, {date}, 0, {}, false, 0, {}, {false}},
        {"GRAPHIC into a character CHAR", {gr}, 1200, {char10}, 0, {}, false, 3168, {3168}, {true}},
        {"GRAPHIC into a binary CHAR", {gr}, 1200, {binChar}, 0, {}, false, 0, {}, {false}},
        {"binary into a character CHAR", {bin}, 1200, {char10}, 0, {}, false, 3168, {3169, 3168}, {true}},
        {"bad method", {intA}, 1200, {int4}, 'X', {{1, nullptr}}, false, -3032, {-3032}, {false}},
        {"no entries", {intA}, 1200, {int4}, 'P', {}, false, -3046, {-3046}, {false}},
        {"more entries than targets", {intA, charB}, 1200, {int4}, 'P', {{1, nullptr}, {2, nullptr}}, false, 3102, {3102},
         {false}},
        {"a column left out", {intA}, 1200, {int4, {SQLV_TYPE_CHAR, 3, SQLU_COLUMN_OMITTABLE}}, 0, {}, false, 3166, {3166},
         {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Matched for each row keeps the messages and the plan of one row out of the next.
        Matched m(c.targets);
        m.f.feed.options->noCheckLengths = c.noCheckLengths;
        // The selection only points at the row's entries, which outlive the call. With no entries
        // the count is 0, which must give -3046.
        sqluColumnSelection selection{uint16_t(c.method), int16_t(c.entries.size()), c.entries.data()};
        const auto spec = fileOf(c.ixf, c.fileDoubleByte);
        // Method 0 passes no selection at all, so the columns are matched in their own order.
        EXPECT_EQ(m.match(ixftest::front(spec), 65536, c.method ? &selection : nullptr), c.rc);
        EXPECT_EQ(codesOf(m), c.codes);
        // These two codes refuse the selection itself, so no target has a null state worth
        // comparing.
        if (c.rc == -3032 || c.rc == -3046) continue;
        for (size_t b = 0; b < c.nulls.size(); ++b) {
            // After an error only the targets expected to be null are looked at. In the row with
            // position 3 of two columns that is the second target, not the first.
            if (c.rc < 0 && !c.nulls[b]) continue;
            EXPECT_EQ(m.isNull(b), c.nulls[b]) << b;
        }
    }
}

// The plan of single cases: lengths, types, copies, source lengths.
TEST(IxfColumnMatch, Plans) {
    {
        SCOPED_TRACE("NOCHECKLENGTHS: the value keeps its 12 bytes");
        Matched m({{SQLV_TYPE_CHAR, 10}});
        m.f.feed.options->noCheckLengths = 1;
        ASSERT_EQ(m.match(ixftest::front(fileOf({{.name = "B", .type = 452, .length = 12, .singleByteCp = 1208}}))), 0);
        // The source length stays 12 although the target is CHAR(10): with the length check off,
        // the value is not cut to the target here.
        EXPECT_EQ(m.f.wa->sourceLength[0], 12);
        EXPECT_EQ(m.values[0].type, SQLV_TYPE_CHAR);
    }
    {
        SCOPED_TRACE("GRAPHIC(4) into binary CHAR(8): character data of 8 bytes");
        Matched m({{SQLV_TYPE_CHAR, 8, SQLU_COLUMN_NULLABLE, 0, 0}});
        ASSERT_EQ(m.match(ixftest::front(fileOf({{.name = "G", .type = 468, .length = 4, .doubleByteCp = 1200}}, 1200))), 0);
        EXPECT_EQ(m.values[0].type, SQLV_TYPE_CHAR);
        // Four double-byte characters are 8 bytes, so the length is now in bytes and the type is
        // CHAR, not GRAPHIC.
        EXPECT_EQ(m.values[0].length, 8);
    }
    {
        SCOPED_TRACE("two targets of one IXF column: the second a private copy");
        Matched m({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_INTEGER, 4}});
        // Both entries name position 1, so one file column feeds two targets.
        const std::vector<sqluColumnSelectionEntry> entries{{1, nullptr}, {1, nullptr}};
        sqluColumnSelection selection{'P', 2, entries.data()};
        ASSERT_EQ(m.match(ixftest::front(fileOf({{.name = "A", .type = 496, .nullable = true}})), 65536, &selection), 0);
        EXPECT_EQ(m.f.wa->columnUses[0], 2);
        // Two uses need one copy: the first target uses the value where it was read, and
        // copyTarget leads to the second target's own buffer.
        EXPECT_EQ(m.f.wa->copyCount, 1);
        EXPECT_NE(m.values[0].data, m.values[1].data);
        EXPECT_EQ(m.f.wa->copyTarget[0], m.values[1].data);
    }
    {
        SCOPED_TRACE("without report: used in place twice, nothing counted");
        Matched m({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_INTEGER, 4}});
        const std::vector<sqluColumnSelectionEntry> entries{{1, nullptr}, {1, nullptr}};
        sqluColumnSelection selection{'P', 2, entries.data()};
        // The last argument turns the report off. Both targets then point at the same data, unlike
        // in the block before.
        ASSERT_EQ(m.match(ixftest::front(fileOf({{.name = "A", .type = 496}})), 65536, &selection, 0), 0);
        EXPECT_EQ(m.f.wa->copyCount, 0);
        EXPECT_EQ(m.values[0].data, m.values[1].data);
    }
    {
        SCOPED_TRACE("850 into a 1208 database: a conversion into a private buffer");
        Matched m({{SQLV_TYPE_VARCHAR, 20}});
        // The feed, the file and the column must all say 850, so that the conversion to the 1208
        // database is the only difference in play.
        m.f.feed.codePages.inputCodePage = 850;
        m.f.feed.codePages.inputSingleByte = 850;
        kvtgen::IxfFileSpec spec = fileOf({{.name = "C", .type = 448, .length = 10, .singleByteCp = 850}});
        spec.singleByteCp = 850;
        spec.doubleByteCp = 0;
        ASSERT_EQ(m.match(ixftest::front(spec)), 0);
        EXPECT_EQ(m.f.wa->conversionCount, 1);
        EXPECT_EQ(m.f.wa->conversionCodePage[0], 850u);
        EXPECT_EQ(m.f.wa->prefixSize[0], 2);
        EXPECT_EQ(m.values[0].type, SQLV_TYPE_VARCHAR);
    }
    {
        SCOPED_TRACE("a DBCLOB used twice: its copy takes 4 + 2 x length bytes");
        Matched m({{SQLV_TYPE_DBCLOB, 0, SQLU_COLUMN_NULLABLE, 0, 1200, 200}, {SQLV_TYPE_DBCLOB, 0, SQLU_COLUMN_NULLABLE, 0, 1200, 200}});
        const std::vector<sqluColumnSelectionEntry> entries{{1, nullptr}, {1, nullptr}};
        sqluColumnSelection selection{'P', 2, entries.data()};
        ASSERT_EQ(m.match(ixftest::front(fileOf({{.name = "Q", .type = 412, .length = 100, .doubleByteCp = 1200}}, 1200)),
                          65536, &selection),
                  0);
        ASSERT_EQ(m.f.wa->copyCount, 1);
        // The copy is sized by the file's column of 100 characters, giving 204 bytes, and not by
        // the target's limit of 200 characters.
        EXPECT_EQ(m.f.wa->copyLength[0], 4 + 2 * 100);
        // The room may be larger than the length, so only the lower bound is checked.
        EXPECT_GE(m.f.wa->copyRoom[0], 4 + 2 * 100);
        EXPECT_EQ(m.values[1].type, SQLV_TYPE_DBCLOB);
    }
    {
        SCOPED_TRACE("a long VARCHAR into a CLOB: behind a header of kind 1");
        Matched m({{SQLV_TYPE_CLOB, 0, SQLU_COLUMN_NULLABLE, 1208, 0, 100000}});
        ASSERT_EQ(m.match(ixftest::front(fileOf({{.name = "L", .type = 456, .length = 32700, .singleByteCp = 1208}}))), 0);
        EXPECT_EQ(m.values[0].type, SQLV_TYPE_CLOB);
        // The value's length is that of the header, 48, and not the column's 32700; the target's
        // real limit is kept apart in targetMaxLength.
        EXPECT_EQ(m.values[0].length, 48);
        EXPECT_EQ(m.f.wa->lobHeaded[0], 1);
        EXPECT_EQ(m.f.wa->targetMaxLength[0], 100000);
    }
}

// The interrupt flag ends the matching after the column in hand.
TEST(IxfColumnMatch, Interrupted) {
    Matched m({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_INTEGER, 4}});
    // The file is read before the flag is set, because the column record reader obeys the same
    // flag and would end with -3005 itself.
    ASSERT_GE(m.f.read(ixftest::front(fileOf({{.name = "A", .type = 496}, {.name = "B", .type = 496}}))), 0);
    m.f.feed.cb.interrupted = 1;
    EXPECT_EQ(m.run(), -3005);
    // One message for two columns shows that the matching stopped at the first. The matcher writes
    // -3005 itself, which the column record reader leaves undone.
    EXPECT_EQ(codesOf(m), std::vector<int32_t>{-3005});
}

}  // namespace
