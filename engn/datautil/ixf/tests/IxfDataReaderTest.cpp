// The data record reader over kvtgen's records, with the plan the column
// matcher leaves (each IXF column into the target column of its number),
// and the end routine.
#include <gtest/gtest.h>

#include <cstring>

#include "ixftestsupport.h"
#include "kvtnumbers.h"
#include "sqlz.h"

namespace {

using ixftest::Front;

// The plan for target column i = IXF column i: where its value and null
// indicator lie, its type and preset length, its prefix.
void plan(Uiiwa* wa, std::vector<sqlz_value>& values) {
    // Runs after the front has been read, as it needs the columns, the data record areas and the
    // per-column arrays. The pointers it sets lead into the current areas and hold until sqluiirp
    // makes new ones.
    values.assign(size_t(wa->ixfColumnCount), sqlz_value{});
    for (int32_t i = 0; i < wa->ixfColumnCount; ++i) {
        const IxfColumn& c = wa->columns[i];
        // Record number and position both count from 1: position 7 of record 1 is area + 6.
        uint8_t* place = wa->dataRecords[c.dataRecordNumber - 1].area + c.position - 1;
        // The two-byte indicator lies in front of the value, so a nullable column at position 1
        // has its value at area + 2.
        if (c.nullable == 1) {
            wa->nullIndicator[i] = reinterpret_cast<int16_t*>(place);
            place += 2;
        }
        sqlz_value& v = values[size_t(i)];
        v.data = place;
        switch (c.typeCode) {
            case 496: v.type = SQLV_TYPE_INTEGER, wa->presetLength[i] = 4; break;
            case 452: v.type = SQLV_TYPE_CHAR, wa->presetLength[i] = c.length; break;
            // No preset length here: the value's length differs from row to row and stands in the
            // two bytes before the text.
            case 448: v.type = SQLV_TYPE_VARCHAR, wa->prefixSize[i] = 2; break;
            // Precision goes into the low byte and scale into the next one: 9 digits with scale 2
            // give 9 + 512 = 521.
            case 484: v.type = SQLV_TYPE_DECIMAL, wa->presetLength[i] = c.length | (c.scale << 8); break;
            case 480: v.type = c.length == 8 ? SQLV_TYPE_DOUBLE : SQLV_TYPE_REAL, wa->presetLength[i] = c.length; break;
            default: break;
        }
    }
}

// The values are given as the record stores them: a little-endian integer, the CHAR text, and the
// VARCHAR text behind its two-byte length. Only the integer can be made null.
std::vector<kvtgen::IxfValue> threeValues(uint32_t a, const std::string& b, const std::string& c, bool aNull = false) {
    return {{aNull, kvtgen::le32(a)}, {false, b}, {false, kvtgen::le16(uint16_t(c.size())) + c}};
}

// Row r carries the integer r, a text with r in it and r letters x. A row delivered out of turn
// therefore shows in all three columns, and row 0 covers the empty VARCHAR.
std::string rowsOf(const kvtgen::IxfFileSpec& spec, int count) {
    std::string out;
    for (int r = 0; r < count; ++r)
        for (const auto& rec : kvtgen::dataRecords(spec, threeValues(uint32_t(r), "row" + std::to_string(r) + "      ",
                                                                      std::string(size_t(r), 'x'))))
            out += rec;
    return out;
}

struct Reader {
    Front f;
    std::vector<sqlz_value> values;
    int start(const std::string& file, size_t size) {
        const int rc = f.read(file, size);
        // A positive result is a warning and still leaves columns and areas to plan; after an
        // error they may not exist.
        if (rc >= 0) plan(f.wa, values);
        return rc;
    }
    // The formatter's part: after a row, every length-prefixed value that
    // was not null has its data pointer moved back over its prefix.
    int row(int32_t skip = 0) {
        // The reader moves a prefixed value's pointer past the prefix, from area + 16 to area + 18
        // for a column at position 17, and needs it back at the prefix for the next row. The flags
        // still describe the previous row here; a value that was null was not moved and must stay
        // where it is.
        for (size_t b = 0; moved && b < values.size(); ++b)
            if (f.wa->prefixSize[b] && !(values[b].flags & SQLZ_VALUE_NULL))
                values[b].data = static_cast<uint8_t*>(values[b].data) - f.wa->prefixSize[b];
        const int rc = sqluiirr(f.wa, skip, values.data(), int32_t(values.size()));
        // Set just for a row that was delivered. After a skipped row or the end of data no pointer
        // was moved, and another step back would land before the prefix.
        moved = rc == 0 && !skip;
        return rc;
    }
    bool moved = false;
    int32_t integer(size_t i) const {
        int32_t v;
        // The integer may lie at an address not aligned for int32_t, such as area + 2, hence the
        // copy.
        std::memcpy(&v, values[i].data, 4);
        return v;
    }
    std::string text(size_t i) const { return std::string(static_cast<const char*>(values[i].data), size_t(values[i].length)); }
};

TEST(IxfDataReader, RowsAcrossBufferSizes) {
    const auto spec = ixftest::threeColumns();
    const std::string file = ixftest::front(spec) + rowsOf(spec, 12);
    // At 61 bytes a buffer is far smaller than a table record, so the front and the rows have to
    // be put together from many pieces.
    for (size_t size : {65536u, 4096u, 61u}) {
        Reader r;
        ASSERT_EQ(r.start(file, size), 0);
        for (int i = 0; i < 12; ++i) {
            ASSERT_EQ(r.row(), 0) << size << " row " << i;
            EXPECT_EQ(r.integer(0), i);
            // Row 10 is written as row10 and six blanks, 11 characters, of which the CHAR(10)
            // column holds the first ten.
            EXPECT_EQ(r.text(1), ("row" + std::to_string(i) + "      ").substr(0, 10));
            EXPECT_EQ(r.text(2), std::string(size_t(i), 'x'));
            EXPECT_EQ(r.values[0].flags & SQLZ_VALUE_NULL, 0);
        }
        EXPECT_EQ(r.row(), SQLU_IXF_END_OF_DATA);
        EXPECT_EQ(r.f.wa->rowsRead, 12);
        EXPECT_EQ(r.f.feed.agent.inputsNotEnded, 0);
        // Asking again after the end gives the same answer and leaves the count of inputs not
        // ended at 0.
        EXPECT_EQ(r.row(), SQLU_IXF_END_OF_DATA);
        EXPECT_EQ(r.f.feed.agent.inputsNotEnded, 0);
    }
}

TEST(IxfDataReader, ARecordSplitIntoTheNextFileIsDropped) {
    const auto spec = ixftest::threeColumns();
    const std::string rows = rowsOf(spec, 2);
    Reader r;
    // The last five bytes of row 1 go into the second input, so the first ends inside that record.
    const std::string first = ixftest::front(spec) + rows.substr(0, rows.size() - 5);
    r.f.feed.addInput(first, 4096);
    r.f.feed.addInput(rows.substr(rows.size() - 5), 4096);
    r.f.feed.end();
    ASSERT_EQ(r.f.run(), 0);
    plan(r.f.wa, r.values);
    EXPECT_EQ(r.row(), 0);
    EXPECT_EQ(r.row(), SQLU_IXF_END_OF_DATA);
    EXPECT_EQ(r.f.wa->endOfInput, 1);
    // One row was delivered, yet the count is 2: the dropped row is included.
    EXPECT_EQ(r.f.wa->rowsRead, 2);
}

TEST(IxfDataReader, NullsSkipModeAndLongerRecords) {
    const auto spec = ixftest::threeColumns();
    auto records = kvtgen::dataRecords(spec, threeValues(7, "abcdefghij", "vv", true));
    // A record longer than its area: twelve more bytes, passed over.
    std::string longer = records[0] + std::string(12, 'Z');
    // The six-digit length field is raised by 12. The four zeros in front fit as long as the new
    // length has two digits.
    ixftest::patch(longer, 0, "0000" + std::to_string(std::stoi(records[0].substr(0, 6)) + 12));
    const std::string file = ixftest::front(spec) + rowsOf(spec, 1) + longer + rowsOf(spec, 2);
    Reader r;
    ASSERT_EQ(r.start(file, 61), 0);
    ASSERT_EQ(r.row(1), 0);
    // Skip mode copies nothing.
    EXPECT_EQ(r.f.wa->dataRecords[0].area[6], 0);
    ASSERT_EQ(r.row(), 0);
    EXPECT_NE(r.values[0].flags & SQLZ_VALUE_NULL, 0);
    EXPECT_EQ(r.text(1), "abcdefghij");
    ASSERT_EQ(r.row(), 0);
    // This row stands right behind the twelve extra bytes, so its 0 shows that the reader went on
    // at the proper offset.
    EXPECT_EQ(r.integer(0), 0);
    // The skipped row counts too; the fourth row in the file is never asked for.
    EXPECT_EQ(r.f.wa->rowsRead, 3);
}

TEST(IxfDataReader, DamagedRecords) {
    const auto spec = ixftest::threeColumns();
    const std::string good = rowsOf(spec, 1);
    // Offsets are within the data record: its length at 0, the record type at 6, the data record
    // number at 7. A length of 8 is a valid number but too short, and 002 is well formed although
    // these rows have just one data record.
    struct Case {
        size_t offset;
        std::string text;
        int32_t code;
    } cases[] = {{6, "X", -3089}, {0, "00002x", -3090}, {0, "000008", -3091}, {7, "002", -3092}, {7, "0a1", -3092}};
    for (const Case& c : cases) {
        std::string bad = good;
        ixftest::patch(bad, c.offset, c.text);
        Reader r;
        ASSERT_EQ(r.start(ixftest::front(spec) + bad + good, 4096), 0);
        EXPECT_EQ(r.row(), c.code) << c.text;
        EXPECT_TRUE(r.f.wrote(c.code)) << c.text;
    }
}

TEST(IxfDataReader, DecimalSignsAndFloatZeros) {
    kvtgen::IxfFileSpec s;
    s.tableName = "N";
    s.doubleByteCp = 1200;
    s.columns = {{.name = "P", .type = 484, .length = 5}, {.name = "R", .type = 480, .length = 4},
                 {.name = "D", .type = 480, .length = 8}};
    kvtgen::placeColumns(s.columns, 32771);
    const float minusZeroF = -0.0f;
    const double minusZeroD = -0.0;
    const std::string f(reinterpret_cast<const char*>(&minusZeroF), 4), d(reinterpret_cast<const char*>(&minusZeroD), 8);
    // Five digits and a sign fill three bytes, the sign in the last half byte. A and F become C,
    // and B becomes D. A negative zero turns positive, 00000D to 00000C. A half byte of 5 is no
    // sign, and the value passes unchanged. The explicit size 3 keeps the zero bytes, which would
    // otherwise end the string.
    struct Case {
        std::string packed;
        std::string expected;
    } cases[] = {{std::string("\x00\x00\x0D", 3), std::string("\x00\x00\x0C", 3)},
                 {std::string("\x00\x01\x0B", 3), std::string("\x00\x01\x0D", 3)},
                 {std::string("\x12\x34\x5A", 3), std::string("\x12\x34\x5C", 3)},
                 {std::string("\x12\x34\x5F", 3), std::string("\x12\x34\x5C", 3)},
                 {std::string("\x12\x34\x55", 3), std::string("\x12\x34\x55", 3)}};
    std::string rows;
    for (const Case& c : cases)
        for (const auto& rec : kvtgen::dataRecords(s, {{false, c.packed}, {false, f}, {false, d}})) rows += rec;
    Reader r;
    ASSERT_EQ(r.start(ixftest::front(s) + rows, 4096), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(r.row(), 0);
        EXPECT_EQ(std::string(static_cast<const char*>(r.values[0].data), 3), c.expected);
        // Minus zero differs from zero in its sign bit alone; the reader must clear it, so that
        // equal values also have equal bytes.
        EXPECT_EQ(std::string(static_cast<const char*>(r.values[1].data), 4), std::string(4, '\0'));
        EXPECT_EQ(std::string(static_cast<const char*>(r.values[2].data), 8), std::string(8, '\0'));
    }
}

TEST(IxfDataReader, EndRoutine) {
    auto spec = ixftest::threeColumns();
    {
        Reader r;
        ASSERT_EQ(r.start(ixftest::front(spec) + rowsOf(spec, 3), 4096), 0);
        while (r.row() == 0) {
        }
        // The file has no S application record, and the end routine returns the warning 3181. The
        // next case puts such a record before the rows and expects 0.
        EXPECT_EQ(sqluiire(r.f.wa), 3181);
        EXPECT_EQ(r.f.tokens(3110), std::vector<std::string>{"3"});
    }
    {
        Reader r;
        const std::string s = kvtgen::appRecord("KVT    02.00", 'S', spec, "", 111);
        ASSERT_EQ(r.start(ixftest::front(spec) + s + rowsOf(spec, 2), 4096), 0);
        while (r.row() == 0) {
        }
        EXPECT_EQ(sqluiire(r.f.wa), 0);
        EXPECT_FALSE(r.f.wrote(3181));
        EXPECT_EQ(r.f.tokens(3110), std::vector<std::string>{"2"});
    }
    {
        spec.product = "OTHER  01.00";
        Reader r;
        ASSERT_EQ(r.start(ixftest::front(spec) + rowsOf(spec, 1), 4096), 0);
        // Set after the front was read, so the row reader is the first to meet it. The end routine
        // then returns the same code, and the row count message 3110 is written all the same.
        r.f.feed.cb.interrupted = 1;
        EXPECT_EQ(r.row(), -3005);
        EXPECT_EQ(sqluiire(r.f.wa), -3005);
        EXPECT_TRUE(r.f.wrote(-3005));
        EXPECT_TRUE(r.f.wrote(3110));
    }
}

}  // namespace
