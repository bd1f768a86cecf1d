// DATEFORMAT, TIMEFORMAT and TIMESTAMPFORMAT compiled into their blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "modtestutil.h"

namespace {

// Runs modifier texts through parseModifiers and compares the compiled block of the keyword with
// the element codes, lengths, separators and text range expected of it. The table test covers what
// a format may hold and sets each format between two other modifiers, so that offsets and the
// continued parse are checked too. The second test covers widths, repeats, file kinds and missing
// quotes, then calls sqluParseDateTimeFormat directly with a cursor of its own. The assertions
// ahead of them fix the block's layout at compile time.
static_assert(sizeof(sqluDateTimeFormat) == 120);
// The size alone would not show two members of equal size changing places, so the offsets are
// fixed too: 32-byte arrays up to 96, 8 bytes of separators, then four words that end at 120.
static_assert(offsetof(sqluDateTimeFormat, elementLength) == 32 && offsetof(sqluDateTimeFormat, elementWidth) == 64 &&
              offsetof(sqluDateTimeFormat, separators) == 96 && offsetof(sqluDateTimeFormat, elementCount) == 104 &&
              offsetof(sqluDateTimeFormat, totalLength) == 108 && offsetof(sqluDateTimeFormat, textStart) == 112 &&
              offsetof(sqluDateTimeFormat, textEnd) == 116);

// The result refers into `o`, which must outlive it. A keyword other than the first two gives the
// timestamp block, so a misspelt one in the table is not noticed here.
const sqluDateTimeFormat& blockOf(const sqluFileTModOptions& o, const std::string& keyword) {
    return keyword == "DATEFORMAT" ? o.dateFormat : keyword == "TIMEFORMAT" ? o.timeFormat : o.timestampFormat;
}

// A code is the element's position in YYYY-MM-DD-HH.MM.SS.UUU, whatever order the format uses:
// DD.MM.YYYY gives 8, 5, 0. MM is a month (5) beside a day or year and minutes (14) beside hours
// or seconds; alone in a timestamp it is ambiguous and gives -3192.
TEST(DateTimeFormat, FormatsCompileIntoTheirElements) {
    const struct {
        std::string keyword, format;
        int32_t rc;
        std::vector<int32_t> codes, lengths;
        // One byte for each gap that has a separator, so HHMM expects an empty text. An escaped
        // letter counts without its backslash: YYYY\TMM\TDD expects "TT".
        std::string separators;
    } cases[] = {
        {"DATEFORMAT", "YYYY-MM-DD", 0, {0, 5, 8}, {4, 2, 2}, "--"},
        {"TIMEFORMAT", "HH:MM:SS", 0, {11, 14, 17}, {2, 2, 2}, "::"},
        {"DATEFORMAT", "DD.MM.YYYY", 0, {8, 5, 0}, {2, 2, 4}, ".."},
        {"TIMESTAMPFORMAT", "YYYY-MM-DD HH:MM:SS", 0, {0, 5, 8, 11, 14, 17}, {4, 2, 2, 2, 2, 2}, "-- ::"},
        {"TIMESTAMPFORMAT", "MM/DD/YYYY HH:MM", 0, {5, 8, 0, 11, 14}, {2, 2, 4, 2, 2}, "// :"},
        {"TIMESTAMPFORMAT", "HH:MM", 0, {11, 14}, {2, 2}, ":"},
        {"TIMESTAMPFORMAT", "MM:SS", 0, {14, 17}, {2, 2}, ":"},
        {"DATEFORMAT", "D.M.YYYY", 0, {8, 5, 0}, {1, 1, 4}, ".."},
        {"DATEFORMAT", "YYYY\\TMM\\TDD", 0, {0, 5, 8}, {4, 2, 2}, "TT"},
        {"TIMEFORMAT", "HH:MM:SS TT", 0, {11, 14, 17, 27}, {2, 2, 2, 2}, ":: "},
        {"TIMESTAMPFORMAT", "YYYY-MM-DD-HH.MM.SS.UUU", 0, {0, 5, 8, 11, 14, 17, 20}, {4, 2, 2, 2, 2, 2, 3}, "---..."},
        {"TIMEFORMAT", "SSSSS", 0, {17}, {5}, ""},
        {"DATEFORMAT", "DDD.YYYY", 0, {8, 0}, {3, 4}, "."},
        {"DATEFORMAT", "yyyy/mmm/dd", 0, {0, 5, 8}, {4, 3, 2}, "//"},
        {"DATEFORMAT", "YY-MM-DD", -3192, {}, {}, ""},
        {"DATEFORMAT", "DMM", -3192, {}, {}, ""},
        {"TIMESTAMPFORMAT", "DDD YYYY MM", -3192, {}, {}, ""},
        {"DATEFORMAT", "YYYY TT", -3192, {}, {}, ""},
        {"DATEFORMAT", "--", -3192, {}, {}, ""},
        {"DATEFORMAT", "", -3192, {}, {}, ""},
        {"DATEFORMAT", "YYYY-", -3192, {}, {}, ""},
        {"TIMESTAMPFORMAT", "YYYY-MM-DD UUUUUUU", -3192, {}, {}, ""},
        {"TIMEFORMAT", "MMM", -3192, {}, {}, ""},
        {"TIMEFORMAT", "HH:MM:SSSS", -3192, {}, {}, ""},
        {"TIMEFORMAT", "HH:SSSSS", -3192, {}, {}, ""},
        {"TIMESTAMPFORMAT", "MM", -3192, {}, {}, ""},
        {"DATEFORMAT", "YYYY--MM", -3192, {}, {}, ""},
        {"DATEFORMAT", "YYYY\\1MM", -3192, {}, {}, ""},
        {"DATEFORMAT", "YYYYQMM", -3192, {}, {}, ""},
        {"DATEFORMAT", "HH", -3192, {}, {}, ""},
        {"TIMEFORMAT", "HHMM", 0, {11, 14}, {2, 2}, ""},
        {"TIMEFORMAT", "HMM", -3192, {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword + "=\"" + c.format + "\"");
        // The leading modifier and its blank take 10 bytes, which puts the keyword at offset 10
        // and not at 0, where a start that was never set would pass unseen.
        const std::string text = "NOEOFCHAR " + c.keyword + "=\"" + c.format + "\" NOHEADER";
        const ModParse p = parseModifiers(text, '1');
        EXPECT_EQ(p.rc, c.rc);
        const sqluDateTimeFormat& b = blockOf(p.o, c.keyword);
        // A refused format must leave its block with no elements, since a count of 0 is what marks
        // a block as unused to sqluFormatStringOf.
        if (c.rc != 0) {
            EXPECT_EQ(b.elementCount, 0);
            EXPECT_EQ(p.sqlcode, c.rc);
            ASSERT_EQ(p.tokens.size(), 2u);
            EXPECT_EQ(p.tokens[0], c.keyword);
            continue;
        }
        ASSERT_EQ(b.elementCount, int32_t(c.codes.size()));
        // The total is the width of a data field, not of the format text. YYYY-MM-DD gives 2 + 4 +
        // 2 + 2 = 10, and YYYY\TMM\TDD also gives 10 although it is written with 12 characters.
        int32_t total = int32_t(c.separators.size());
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(b.elementCode[i], c.codes[i]) << i;
            EXPECT_EQ(b.elementLength[i], c.lengths[i]) << i;
            total += c.lengths[i];
        }
        for (size_t i = 0; i < c.separators.size(); ++i) EXPECT_EQ(b.separators[i], c.separators[i]);
        EXPECT_EQ(b.totalLength, total);
        EXPECT_EQ(b.textStart, 10);
        // The 3 stands for the equals sign and the two quotes, and the end is one past the closing
        // quote. DATEFORMAT="YYYY-MM-DD" gives 10 + 10 + 3 + 10 = 33.
        EXPECT_EQ(b.textEnd, int32_t(10 + c.keyword.size() + 3 + c.format.size()));
        EXPECT_EQ(p.o.noHeader, 1);  // the parse went on after the closing quote
    }
}

TEST(DateTimeFormat, WidthsRepeatsAndKinds) {
    ModParse p = parseModifiers("TIMESTAMPFORMAT=\"YYYY-MM-DD-HH.MM.SS.UUU\"", '4');
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.o.timestampFormat.elementWidth[6], 3);
    EXPECT_EQ(p.o.timestampFormat.elementWidth[0], 4);
    EXPECT_EQ(p.o.timestampFormat.elementWidth[1], 2);

    // A keyword given twice is refused even when both formats are good, and the message carries no
    // tokens. Two different keywords are no repeat, as each has its own block.
    p = parseModifiers("DATEFORMAT=\"YYYY-MM-DD\" DATEFORMAT=\"DD.MM.YYYY\"", '1');
    EXPECT_EQ(p.rc, -3318);
    EXPECT_TRUE(p.tokens.empty());
    p = parseModifiers("DATEFORMAT=\"YYYY-MM-DD\" TIMEFORMAT=\"HH:MM\"", '1');
    EXPECT_EQ(p.rc, 0);
    // Not taken by IXF input.
    p = parseModifiers("DATEFORMAT=\"YYYY-MM-DD\"", '3');
    EXPECT_EQ(p.rc, -3016);
    // An unclosed format, and one that is not quoted.
    EXPECT_EQ(parseModifiers("DATEFORMAT=\"YYYY-MM-DD", '1').rc, -3192);
    // The tokenizer keeps '=' inside a word, so DATEFORMAT=YYYY arrives as one token with no
    // quoted string behind it.
    EXPECT_EQ(parseModifiers("DATEFORMAT=YYYY", '1').rc, -3192);
    EXPECT_EQ(parseModifiers("DATEFORMAT", '1').rc, -3192);

    // Any other kind is refused with -901.
    const std::string text = "DATEFORMAT=\"YYYY\"";
    sqluTokenCursor c = sqluTokenCursorOf(text.data(), text.size(), 0);
    // The cursor points into `text` and has no token until it is scanned, so this step puts it on
    // the keyword before the parser is called.
    sqluTokenize(&c);
    sqluFileTModOptions o{};
    sqlca ca{};
    // The fourth argument is the format kind. The result is -901 and not the -3192 of a bad
    // format, so the two failures stay distinguishable.
    EXPECT_EQ(sqluParseDateTimeFormat(&c, text.data(), &o, 4, &ca), -901);
    EXPECT_EQ(ca.sqlcode, -901);
    EXPECT_EQ(sqlcaTokens(ca), std::vector<std::string>{"Invalid formatType"});
}

}  // namespace
