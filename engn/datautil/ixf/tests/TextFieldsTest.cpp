// The date and time converter, the position list check and the numeric
// classifier of the text readers, as tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqluFileTMod.h"
#include "sqluint.h"

namespace {

// One element of a picture as the cases write it: its code, the length given for it, and the
// character expected after it, where 0 means that none follows.
struct Element {
    int32_t code;
    int32_t length;
    char separator;
};

// Packs the elements in list order from index 0. The format starts zeroed, so fields not set here,
// and entries past elementCount, stay 0.
sqluDateTimeFormat formatOf(std::initializer_list<Element> elements) {
    sqluDateTimeFormat f{};
    int32_t i = 0;
    for (const Element& e : elements) {
        f.elementCode[i] = e.code;
        f.elementLength[i] = e.length;
        // The width follows from the code alone, not from the length: the three-digit day in
        // yyyyddd and the five-digit seconds both get 2.
        f.elementWidth[i] = e.code == SQLU_ELEMENT_YEAR ? 4 : e.code == SQLU_ELEMENT_FRACTION ? 6 : 2;
        f.separators[i] = e.separator;
        ++i;
    }
    f.elementCount = i;
    return f;
}

TEST(DateTimeConvert, Table) {
    const auto ddmmyyyy = formatOf({{8, 2, '.'}, {5, 2, '.'}, {0, 4, 0}});
    // Length 1 is a minimum here: the cases read both "2/5/2004" and "12/25/2004" with it.
    const auto mdyyyy = formatOf({{5, 1, '/'}, {8, 1, '/'}, {0, 4, 0}});
    // Length 3 for code 5 takes a month name, in either case; "fev" is no known name and gives
    // 3191.
    const auto ddmmmyyyy = formatOf({{8, 2, '-'}, {5, 3, '-'}, {0, 4, 0}});
    // Code 8 without a month element counts days of the year. Day 60 is 31 + 29 in 2004, so
    // February 29, but 31 + 28 + 1 in 2003, so March 1; day 0, and day 366 of 2003, are refused.
    const auto yyyyddd = formatOf({{0, 4, 0}, {8, 3, 0}});
    // Seconds alone count from midnight: 86399 is 23 * 3600 + 59 * 60 + 59, and 86400 is still
    // accepted, as 24.00.00.
    const auto seconds = formatOf({{17, 5, 0}});
    const auto hhmmtt = formatOf({{11, 2, ':'}, {14, 2, ' '}, {27, 2, 0}});
    // No fraction element is given, so the expected output ends in six zeros.
    const auto stamp = formatOf({{0, 4, '-'}, {5, 2, '-'}, {8, 2, ' '}, {11, 2, ':'}, {14, 2, ':'}, {17, 2, 0}});
    struct Case {
        const sqluDateTimeFormat* format;
        std::string input;
        // 1 converts to a date, 2 to a time, 3 to a timestamp.
        int32_t kind;
        int32_t rc;
        std::string output;
    } cases[] = {
        {&ddmmyyyy, "12.02.2004", 1, 0, "2004-02-12"},
        {&mdyyyy, "2/5/2004", 1, 0, "2004-02-05"},
        {&mdyyyy, "12/25/2004", 1, 0, "2004-12-25"},
        {&ddmmmyyyy, "12-feb-2004", 1, 0, "2004-02-12"},
        {&ddmmmyyyy, "12-FEB-2004", 1, 0, "2004-02-12"},
        {&ddmmmyyyy, "12-fev-2004", 1, 3191, ""},
        {&yyyyddd, "2004060", 1, 0, "2004-02-29"},
        {&yyyyddd, "2004061", 1, 0, "2004-03-01"},
        {&yyyyddd, "2003060", 1, 0, "2003-03-01"},
        {&yyyyddd, "2003061", 1, 0, "2003-03-02"},
        {&yyyyddd, "2003365", 1, 0, "2003-12-31"},
        {&yyyyddd, "2003366", 1, 3191, ""},
        {&yyyyddd, "2003000", 1, 3191, ""},
        {&seconds, "86399", 2, 0, "23.59.59"},
        {&seconds, "86400", 2, 0, "24.00.00"},
        {&seconds, "86401", 2, 3191, ""},
        {&hhmmtt, "12:30 PM", 2, 0, "12.30.00"},
        {&hhmmtt, "12:30 AM", 2, 0, "00.30.00"},
        {&hhmmtt, "01:30 PM", 2, 0, "13.30.00"},
        {&hhmmtt, "01:30 pm", 2, 0, "01.30.00"},
        {&ddmmyyyy, "  12.02.2004   ", 1, 0, "2004-02-12"},
        {&ddmmyyyy, "12.02.2004 x", 1, 3191, ""},
        {&ddmmyyyy, "12-02.2004", 1, 3191, ""},
        {&ddmmyyyy, "12.02", 1, 3191, ""},
        {&stamp, "2004-02-12 10:11:12", 3, 0, "2004-02-12-10.11.12.000000"},
    };
    for (const Case& c : cases) {
        char out[40];
        // The fill lets the refused cases show that the output's start was left alone, and the
        // accepted ones that the converter ends its text itself.
        std::memset(out, '#', sizeof out);
        const int32_t rc =
            sqluConvertDateTime(out, c.input.data(), c.input.data() + c.input.size(), c.format, ' ', 1208, 1208, c.kind);
        EXPECT_EQ(rc, c.rc) << c.input;
        if (rc == 0) {
            EXPECT_EQ(std::string(out), c.output) << c.input;
        } else {
            EXPECT_EQ(out[0], '#') << c.input;
        }
    }
    char out[4] = "xx";
    // A null input range counts as success and leaves the output as it was.
    EXPECT_EQ(sqluConvertDateTime(out, nullptr, nullptr, &ddmmyyyy, ' ', 1208, 1208, 1), 0);
    EXPECT_STREQ(out, "xx");
    sqluDateTimeFormat hostile = ddmmyyyy;
    hostile.elementCode[0] = 28;
    EXPECT_EQ(sqluConvertDateTime(out, "12.02.2004", "12.02.2004" + 10, &hostile, ' ', 1208, 1208, 1), 3191);
    // Copying the good format again restores the first code, so that the count is the only thing
    // wrong in the next call.
    hostile = ddmmyyyy;
    hostile.elementCount = 9;
    EXPECT_EQ(sqluConvertDateTime(out, "12.02.2004", "12.02.2004" + 10, &hostile, ' ', 1208, 1208, 1), 3191);
}

TEST(ValueAreas, PositionListCheck) {
    int16_t sorted[3], indexes[3], bad = 0;
    const int16_t entries[] = {3, 1, 2};
    ASSERT_EQ(sqluiccp(entries, 3, sorted, indexes, &bad, '1'), 0);
    EXPECT_EQ((std::vector<int16_t>{sorted[0], sorted[1], sorted[2]}), (std::vector<int16_t>{1, 2, 3}));
    // Indexes are zero-based places in the input: the smallest entry, 1, stood at 1, and the
    // largest, 3, at 0.
    EXPECT_EQ((std::vector<int16_t>{indexes[0], indexes[1], indexes[2]}), (std::vector<int16_t>{1, 2, 0}));
    // Positions start at 1; the highest accepted is 1024 for file type '1' and 1012 for '4'.
    struct Case {
        int16_t value;
        char fileType;
        int32_t rc;
    } cases[] = {{0, '1', -3045}, {1025, '1', -3045}, {1024, '1', 0}, {1013, '4', -3045}, {1012, '4', 0}};
    for (const Case& c : cases) {
        const int16_t one[] = {5, c.value};
        bad = 0;
        EXPECT_EQ(sqluiccp(one, 2, sorted, indexes, &bad, c.fileType), c.rc) << c.value;
        // The check hands back the offending position itself, not its index in the list.
        if (c.rc) { EXPECT_EQ(bad, c.value); }
    }
}

TEST(NumericClassifier, Table) {
    const sqluNumericChars chars{'.', '+', '-', {'E', 'e'}, '.', '0', '9', nullptr};
    // 496 is a plain integer, 484 a number with a decimal point, 480 one with an exponent, -1 no
    // number. The limits show in pairs: 31 digits pass and 32 do not, and a four-digit exponent is
    // refused.
    struct Case {
        const char* text;
        int32_t kind;
    } cases[] = {{"+12.5E-3", 480}, {"12.", 484}, {"007", 496},   {"1E", -1},    {"E5", -1},
                 {"1.2.3", -1},     {"1-2", -1},  {"-7", 496},    {"1e+10", 480}, {"1E1234", -1},
                 {"12345678901234567890123456789012", -1}, {"1234567890123456789012345678901", 496}, {"", -1}};
    for (const Case& c : cases) {
        // The classifier rewrites its text in place, so each literal is copied first; no length is
        // passed, so the terminating null marks the end.
        std::string text = c.text;
        EXPECT_EQ(sqluClassifyNumericText(text.data(), &chars), c.kind) << c.text;
    }
    std::string lower = "1e5";
    ASSERT_EQ(sqluClassifyNumericText(lower.data(), &chars), 480);
    EXPECT_EQ(lower, "1E5");
    // The first character is the decimal point looked for, the fifth the one written in its place,
    // so "3,25" becomes "3.25".
    const sqluNumericChars comma{',', '+', '-', {'E', 'e'}, '.', '0', '9', nullptr};
    std::string decimal = "3,25";
    ASSERT_EQ(sqluClassifyNumericText(decimal.data(), &comma), 484);
    EXPECT_EQ(decimal, "3.25");
}

}  // namespace
