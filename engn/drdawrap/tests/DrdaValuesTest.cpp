// The value routines in process: the literal printer's edge cases, the
// buffer widths, the input converters and the readers of fetched texts.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DrdaTesting.h"
#include "drdavalues.h"
#include "sqlr.h"
#include "sqlv.h"

namespace drdatest {
namespace {

// A run-time column over its own bytes.
struct Column {
    // Short data is padded with NULs to 16 bytes, and `value.data` is set after that resize
    // because the resize can move the string. Without an explicit length the value takes the
    // unpadded byte count, so a 2-byte text has length 2 and a buffer_length of 16. A copied
    // Column still points at the bytes of the one it was copied from, so the source must outlive
    // the copy.
    Column(uint16_t kind, const std::string& bytes, int16_t length = -1) : data(bytes) {
        data.resize(std::max<size_t>(data.size(), 16));
        std::memcpy(column.eye, SQLRI_RCOL_EYE, 4);
        column.value.type = kind;
        column.value.length = length >= 0 ? length : static_cast<int16_t>(bytes.size());
        column.value.codepage = 1208;
        column.value.data = data.data();
        column.buffer_length = static_cast<int32_t>(data.size());
    }
    // A VARCHAR of the bytes (the kind set after).
    Column(const std::string& bytes, int16_t length = -1) : Column(257, bytes, length) {}
    std::string data;
    sqlri_rcol column{};
};

// The value's memory image becomes the column's data, in the byte order of the machine running the
// test. T has to have the width the kind expects, as int16_t has for kind 0.
template <class T>
Column number(uint16_t kind, T value) {
    return Column(kind, std::string(reinterpret_cast<const char*>(&value), sizeof value), sizeof value);
}

Column decimal(const std::string& text) {
    uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
    int32_t p = 0, s = 0;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(sqlrxa2d(text.data(), static_cast<uint32_t>(text.size()), packed, &p, &s), 0);
    // The length field packs two numbers, precision in the low byte and scale in the next:
    // precision 4 and scale 2 give 4 | 2 << 8 = 516. The whole packed array is handed over,
    // whatever the precision.
    return Column(2, std::string(reinterpret_cast<char*>(packed), sizeof packed), static_cast<int16_t>(p | s << 8));
}

struct Printed {
    int rc;
    int length;
    std::string text;
};

// On any return code but 0 the text stays empty, while `length` keeps what printCol reported, so a
// test can still check the size it asked for. The vector has at least one byte even for size 0,
// but printCol is told the size as passed.
Printed print(const Column& c, int size = 65535, int maxHex = 254, int maxChar = 254) {
    std::vector<char> buffer(static_cast<size_t>(std::max(size, 1)));
    Printed p{};
    p.rc = printCol(maxHex, maxChar, buffer.data(), size, &c.column, &p.length);
    if (p.rc == 0) p.text.assign(buffer.data(), static_cast<size_t>(p.length));
    return p;
}

class DrdaPrintCol : public DrdaTest {};

TEST_F(DrdaPrintCol, TheEdgeCases) {
    struct Case {
        const char* what;
        Column column;
        int size, maxHex;
        int rc, length;
        const char* text;
    };
    // Forty bytes need 80 hex digits, one more than the limit of 79 that the table sets for this
    // column.
    Column bits("0123456789012345678901234567890123456789");
    bits.column.value.type = 257;
    bits.column.bit_data = 1;
    Column hex("\x01\xAB");
    hex.column.value.type = 256;
    hex.column.bit_data = 1;
    // The explicit count of 3 keeps the embedded NUL; built from the bare literal, the string
    // would end after "a".
    Column nul(std::string("a\0b", 3));
    nul.column.value.type = 257;
    Column quote("it's");
    quote.column.value.type = 257;
    Column empty("", 0);
    empty.column.value.type = 257;
    Column emptyGraphic("", 0);
    emptyGraphic.column.value.type = 513;
    // Two decimal digits per byte: the ten bytes read as 2004 03 07, 10 30 15 and the six fraction
    // digits 123456. The date and time below use the same packing in four and three bytes.
    Column stamp("\x20\x04\x03\x07\x10\x30\x15\x12\x34\x56");
    stamp.column.value.type = 263;
    Column date("\x19\x99\x12\x31");
    date.column.value.type = 261;
    Column time("\x23\x59\x58");
    time.column.value.type = 262;
    // Graphic data is UTF-16; the literal holds its characters as UTF-8.
    Column graphic(std::string("\x00\xE4\x00'", 4));
    // The four bytes are two UTF-16 units, 00E4 and 0027. The first becomes two UTF-8 bytes and
    // the second is a quote, which is doubled, so the literal has 2 (G and quote) + 2 + 2 + 1 = 7
    // bytes.
    graphic.column.value.type = 513;
    graphic.column.value.codepage = 1200;
    // Return code 0 means printed, 1 a buffer too small with the needed length reported (6 for
    // "-32768" in 5 bytes), and -1 a value refused. The BIGINT has 19 digits and a sign, 20 in
    // all. DOUBLE is printed with 17 significant digits and REAL with 9. The named columns are
    // copied in, so their locals have to stay in scope for the loop.
    const Case cases[] = {
        {"SMALLINT -32768", number<int16_t>(0, -32768), 65535, 254, 0, 6, "-32768"},
        {"SMALLINT in 5 bytes", number<int16_t>(0, -32768), 5, 254, 1, 6, ""},
        {"INTEGER", number<int32_t>(1, 2147483647), 65535, 254, 0, 10, "2147483647"},
        {"BIGINT as DECIMAL(19,0)", number<int64_t>(5, -42), 65535, 254, 0, 20, "-0000000000000000042"},
        {"positive DECIMAL", decimal("12.50"), 65535, 254, 0, 5, "12.50"},
        {"negative DECIMAL", decimal("-12.50"), 65535, 254, 0, 6, "-12.50"},
        {"DOUBLE", number<double>(3, 0.1), 65535, 254, 0, 22, "1.0000000000000001e-01"},
        {"REAL", number<float>(4, 1.5f), 65535, 254, 0, 14, "1.50000000e+00"},
        {"a quote doubled", quote, 65535, 254, 0, 7, "'it''s'"},
        {"a NUL refused", nul, 65535, 254, -1, 65536, ""},
        {"empty VARCHAR", empty, 65535, 254, 0, 2, "''"},
        {"empty VARGRAPHIC", emptyGraphic, 65535, 254, 0, 3, "G''"},
        {"bit data", hex, 65535, 254, 0, 7, "x'01AB'"},
        {"40 bytes of bit data, limit 79", bits, 65535, 79, -1, 0, ""},
        {"TIMESTAMP", stamp, 65535, 254, 0, 28, "'2004-03-07-10.30.15.123456'"},
        {"DATE", date, 65535, 254, 0, 12, "'1999-12-31'"},
        {"TIME", time, 65535, 254, 0, 10, "'23.59.58'"},
        {"VARGRAPHIC", graphic, 65535, 254, 0, 7, "G'\xC3\xA4" "'''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Printed p = print(c.column, c.size, c.maxHex);
        EXPECT_EQ(p.rc, c.rc);
        // The pair -1 and 0 marks a row whose length isn't compared, which is the bit data over
        // its limit. The refused NUL does have its length checked.
        if (c.rc != -1 || c.length != 0) EXPECT_EQ(p.length, c.length);
        EXPECT_EQ(p.text, c.text);
    }
}

TEST_F(DrdaPrintCol, ADoubleUnderADecimalCommaLocaleStillHasAPoint) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned. If
    // both switches below fail, the locale is unchanged and there is nothing to restore.
    const std::string saved = before ? before : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        FAIL() << "no decimal-comma locale here: scripts/setup makes de_DE.UTF-8";
    // The locale is in force: the C library's own number text has a comma.
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    const Printed p = print(number<double>(3, 2.5));
    // Restored before the first ASSERT, which would otherwise leave the function on failure with
    // the comma locale still set for later tests. Both texts were made while it was in force.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_STREQ(probe, "2,5");
    EXPECT_EQ(p.text, "2.5000000000000000e+00");
}

TEST_F(DrdaPrintCol, ATimestampInTooSmallABufferRaises) {
    Column stamp("\x20\x04\x03\x07\x10\x30\x15\x12\x34\x56");
    stamp.column.value.type = 263;
    // The quoted timestamp is 28 bytes, so 27 is one short. Unlike a number in a short buffer,
    // which gives 1, this raises an error.
    const Printed p = print(stamp, 27);
    EXPECT_EQ(p.rc, -1822);
    EXPECT_EQ(takeError().tokens, "Invalid Buffer Size");
}

TEST_F(DrdaPrintCol, AnUnknownKindRaises) {
    Column blob("abc");
    // The kind is replaced after construction, so the bytes are an ordinary text and the refusal
    // comes from the kind alone.
    blob.column.value.type = 264;
    EXPECT_EQ(print(blob).rc, -901);
    const Raised raised = takeError();
    EXPECT_EQ(raised.tokens, "Unknown type");
}

class DrdaWidths : public DrdaTest {};

TEST_F(DrdaWidths, InputAndOutputWidthsByKind) {
    struct Case {
        const char* what;
        uint16_t kind;
        int16_t length;
        int32_t columnLength;
        int16_t maximumLength;
        uint16_t target;
        int input, output;
    };
    // DECIMAL takes its precision plus 2 for input, 7 + 2 = 9 and 31 + 2 = 33. VARCHAR(20) goes by
    // the column length and not the value's 3, giving 20 + 2 = 22. A maximum length of 3 cuts CHAR
    // input to 3 but leaves output at 6. Output of DATE, TIME and TIMESTAMP is the text plus one
    // byte: 10 + 1, 8 + 1 and 26 + 1.
    const Case cases[] = {
        {"SMALLINT", 0, 2, 0, 0, 0, 2, 2},
        {"INTEGER", 1, 4, 0, 0, 0, 4, 4},
        {"BIGINT without maximum", 5, 8, 0, 0, 0, 34, 8},
        {"BIGINT to BIGINT", 5, 8, 0, 0, 5, 8, 8},
        {"DECIMAL(7,2)", 2, 7 | 2 << 8, 0, 0, 0, 9, 32},
        {"DECIMAL(31,2)", 2, 31 | 2 << 8, 0, 0, 0, 33, 34},
        {"DOUBLE", 3, 8, 0, 0, 0, 8, 8},
        {"REAL", 4, 4, 0, 0, 0, 4, 4},
        {"CHAR(5)", 256, 5, 5, 0, 0, 5, 6},
        {"CHAR capped", 256, 5, 5, 3, 0, 3, 6},
        {"VARCHAR(20)", 257, 3, 20, 0, 0, 22, 22},
        {"GRAPHIC(5)", 512, 10, 10, 0, 0, 10, 12},
        {"DATE", 261, 4, 0, 0, 0, 6, 11},
        {"TIME", 262, 3, 0, 0, 0, 6, 9},
        {"TIMESTAMP", 263, 10, 0, 0, 0, 16, 27},
        {"LONG VARCHAR", 260, 0, 0, 0, 0, 32700, 32700},
        {"CLOB", 265, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqlri_rcol column{};
        column.value.type = c.kind;
        column.value.length = c.length;
        column.column_length = c.columnLength;
        column.maximum_length = c.maximumLength;
        column.target_kind = c.target;
        EXPECT_EQ(input_width(&column), c.input);
        EXPECT_EQ(output_width(&column), c.output);
    }
}

TEST_F(DrdaWidths, PackedValuesIntoTheCliStructures) {
    const uint8_t date[] = {0x19, 0x99, 0x12, 0x31};
    DrdaCliDate d{};
    int64_t length = 0;
    convert_date_input(date, &d, &length);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(d.year, 1999);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
    const uint8_t stamp[] = {0x20, 0x04, 0x03, 0x07, 0x10, 0x30, 0x15, 0x12, 0x34, 0x56};
    DrdaCliTimestamp t{};
    convert_timestamp_input(stamp, &t, &length);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(t.year, 2004);
    EXPECT_EQ(t.second, 15);
    // The CLI structure counts the fraction in billionths of a second, so the packed 123456
    // microseconds are multiplied by 1000.
    EXPECT_EQ(t.fraction, 123456000u);
    const uint8_t time[] = {0x23, 0x59, 0x58};
    DrdaCliTime m{};
    convert_time_input(time, &m, &length);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(m.hour, 23);
    EXPECT_EQ(m.second, 58);
}

class DrdaRowConvert : public DrdaTest {};

TEST_F(DrdaRowConvert, DatesAndTimesInTheirForms) {
    struct Case {
        const char* text;
        bool date;
        const char* packed;  // empty: refused
    };
    // Three date orders are accepted, each tied to its separator: year first with hyphens, month
    // first with slashes, day first with points. Slashes with the year first are refused. An
    // afternoon hour gains 12, so 10:30 PM is 22, but 12 PM stays 12 and 12 AM becomes 0.
    const Case cases[] = {
        {"2004-03-07", true, "\x20\x04\x03\x07"}, {"03/07/2004", true, "\x20\x04\x03\x07"},
        {"07.03.2004", true, "\x20\x04\x03\x07"}, {"2004/03/07", true, ""},
        {"20x4-03-07", true, ""},                 {"2004-03", true, ""},
        {"10:30 PM", false, "\x22\x30\x00"},      {"12:15 PM", false, "\x12\x15\x00"},
        {"12:15 AM", false, "\x00\x15\x00"},      {"10.30.15", false, "\x10\x30\x15"},
        {"10:30:15", false, "\x10\x30\x15"},      {"10-30-15", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t out[4] = {};
        const size_t n = std::strlen(c.text);
        const int rc = c.date ? convert_date(c.text, n, out) : convert_time(c.text, n, out);
        const size_t bytes = c.date ? 4 : 3;
        // Midnight packs to a first byte of 0, which looks like the empty text that marks a
        // refusal, so that row is exempted by name.
        if (c.packed[0] == '\0' && (c.date || std::strcmp(c.text, "12:15 AM") != 0)) {
            EXPECT_EQ(rc, -901);
            EXPECT_EQ(takeError().tokens, c.date ? "Bad date format" : "Bad time format");
        } else {
            EXPECT_EQ(rc, 0);
            // Both strings are built with an explicit count, since packed times contain zero bytes
            // that would end a C string early.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), bytes), std::string(c.packed, bytes));
        }
    }
}

TEST_F(DrdaRowConvert, DecimalTextsIntoTheValue) {
    struct Case {
        const char* text;
        int precision, scale;
        const char* printed;  // empty: refused
    };
    // Either a comma or a point may separate the fraction, but "1,2,3" has two separators and is
    // refused. The printed form has a sign and as many integer digits as precision minus scale: 5
    // and 2 give "+012.50". "2.5" has to be accepted although its text is empty; its printed form
    // just isn't compared.
    const Case cases[] = {{"12,50", 5, 2, "+012.50"}, {"2.5", 31, 2, ""}, {"-0.75", 7, 2, "-00000.75"},
                          {"0", 3, 0, "+000."},    {"abc", 5, 2, ""},    {"1,2,3", 5, 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
        sqlz_value value{};
        value.type = 2;
        value.length = static_cast<int16_t>(c.precision | c.scale << 8);
        value.data = packed;
        const int rc = convert_decimal_output(c.text, std::strlen(c.text), &value);
        if (c.printed[0] == '\0' && std::strcmp(c.text, "2.5") != 0) {
            EXPECT_EQ(rc, -901);
            EXPECT_EQ(takeError().tokens, "cannot print decimal column");
            continue;
        }
        ASSERT_EQ(rc, 0) << takeError().tokens;
        // Large enough for the widest row: 31 digits, a sign, a point and the terminator make 34.
        char text[40] = {};
        ASSERT_EQ(sqlrxDecToCharWithDelimiter(packed, text, c.precision, c.scale, '.'), 0);
        if (c.printed[0] != '\0') EXPECT_STREQ(text, c.printed);
    }
}

}  // namespace
}  // namespace drdatest
