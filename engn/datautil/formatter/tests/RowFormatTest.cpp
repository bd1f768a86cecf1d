// Row formatting against the engine's own builders: every record the
// formatter puts into its record list must equal, byte for byte, what
// sqldFastFormatFixedVar or sqldFastFormatValCompress make of the same
// values; FASTPARSE must give the same records; a row the engine refuses is
// rejected with its row-level code while the load goes on. Also the
// FASTPARSE time and timestamp parsers.
#include "formattersupport.h"

#include "kvtnumbers.h"

namespace {

using frmtest::col;

// Later code addresses these columns by position: 1 is the nullable BIGINT, 3 the VARCHAR of 20, 5
// the DATE, 6 the TIME and 7 the TIMESTAMP, so a change of order must also be made in sampleRow
// and in the bad rows' column numbers. A DECIMAL's length word holds the precision in its low byte
// and the scale in its high byte: 12 | (2 << 8) is DECIMAL(12,2).
std::vector<SQLD_COLUMN> mixedColumns() {
    return {col(SQLV_TYPE_INTEGER, 4, false),   col(SQLV_TYPE_BIGINT, 8, true),
            col(SQLV_TYPE_DECIMAL, int16_t(12 | (2 << 8)), true), col(SQLV_TYPE_VARCHAR, 20, true),
            col(SQLV_TYPE_CHAR, 5, false),      col(SQLV_TYPE_DATE, 4, true),
            col(SQLV_TYPE_TIME, 3, true),       col(SQLV_TYPE_TIMESTAMP, 10, false)};
}

frmtest::Row sampleRow(int i) {
    frmtest::Row r;
    // The decimal carries its text's own scale, not the column's: "7.5" has scale 1 and must be
    // brought to scale 2.
    r.integer(i).bigint(int64_t(i) * 1000003).decimal(std::to_string(i) + ".5");
    r.text(SQLV_TYPE_VARCHAR, "name" + std::to_string(i)).text(SQLV_TYPE_CHAR, "ab");
    r.text(SQLV_TYPE_CHAR, "2024-02-29").text(SQLV_TYPE_CHAR, "23.59.58");
    r.text(SQLV_TYPE_CHAR, "2001-12-31-08.30.00.123456");
    // Every third row, from row 0 on, has a null BIGINT. Rows 1 and 2, which the rejection test
    // uses, have a value in every column.
    if (i % 3 == 0) r.values[1] = {SQLV_TYPE_BIGINT, 8, SQLZ_VALUE_NULL, 0, nullptr};
    return r;
}

// What the engine builds of the row's values directly.
std::vector<uint8_t> engineRecord(const SQLD_TCB& t, const frmtest::Row& row) {
    // Sized before the loop, so the addresses collected in p stay valid.
    std::vector<SQLD_VALUE> v(row.values.size());
    std::vector<SQLD_VALUE*> p;
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].column = uint16_t(i);
        v[i].value = row.values[i];
        p.push_back(&v[i]);
    }
    std::vector<uint8_t> out(t.maxRecordLength + SQLD_ROW_HEADER_SIZE);
    uint32_t length = 0;
    const int rc = (t.flags & SQLD_TCB_VALUE_COMPRESSION)
                       ? sqldFastFormatValCompress(&t, p.data(), uint32_t(p.size()), out.data(), uint32_t(out.size()), &length)
                       : sqldFastFormatFixedVar(&t, p.data(), uint32_t(p.size()), out.data(), uint32_t(out.size()), &length);
    EXPECT_EQ(rc, 0);
    // The buffer was sized for the longest record; cut to the reported length, it can be compared
    // as a whole vector.
    out.resize(length);
    return out;
}

// The entry's length counts 4 bytes more than the row bytes returned here: a length of 30 gives
// 26. Only for accepted entries, since a rejected one has length 0 and the end would fall before
// the start.
std::vector<uint8_t> recordBytes(SQLU_RECLIST_REC* r) {
    uint8_t* row = sqlulRecRow(r);
    return {row, row + (r->length - 4)};
}

struct FormatCase {
    uint32_t tableFlags;
    int32_t mode;
    bool fastParse;
};

TEST(LoadRowFormat, RecordsEqualTheEnginesInEveryMode) {
    // The last case asks for FASTPARSE by the mode argument while the load's modifier is off; the
    // records must still be the same.
    const std::vector<FormatCase> cases = {{0, SQLU_FORMAT_ENGINE, false},
                                           {SQLD_TCB_VALUE_COMPRESSION, SQLU_FORMAT_ENGINE, false},
                                           {0, SQLU_FORMAT_FASTPARSE, true},
                                           {SQLD_TCB_VALUE_COMPRESSION, SQLU_FORMAT_FASTPARSE, true},
                                           {0, SQLU_FORMAT_FASTPARSE, false}};
    for (const FormatCase& k : cases) {
        frmtest::Table t(mixedColumns(), k.tableFlags);
        frmtest::Load l(t);
        l.mods.fastParse = k.fastParse ? 1 : 0;
        ASSERT_EQ(l.setUp(), 0);
        ASSERT_EQ(sqlulInitFormatPad(&l.blocks.cacb), 0);
        ASSERT_EQ(l.blocks.acb.convResult, 1);
        // The rows are kept until the comparison, because engineRecord reads their values again
        // through the same pointers.
        std::vector<frmtest::Row> rows;
        for (int i = 0; i < 40; ++i) rows.push_back(sampleRow(i));
        for (auto& r : rows)
            ASSERT_EQ(sqluLoadFormat(&l.blocks.cacb, &l.frm, int32_t(r.values.size()), r.values.data(), nullptr,
                                     nullptr, k.mode), 0);
        int i = 0;
        for (SQLU_RECLIST_REC* r = l.frm.listHead; r; r = r->next, ++i) {
            // Stops before rows is indexed past its end if the list holds too many records; the
            // count after the loop catches too few.
            ASSERT_LT(i, 40);
            EXPECT_EQ(r->rejected, 0);
            EXPECT_EQ(recordBytes(r), engineRecord(t.tcb, rows[size_t(i)])) << "row " << i << " mode " << k.mode;
        }
        EXPECT_EQ(i, 40);
        // The readers' values are unchanged by the conversions.
        EXPECT_EQ(rows[0].values[5].type, SQLV_TYPE_CHAR);
    }
}

TEST(LoadRowFormat, RowTheEngineRefusesIsRejectedAndTheLoadGoesOn) {
    struct Bad {
        int column;
        std::string text;
    };
    // In order: month 13, 25 characters for a VARCHAR of 20, hour 25, a letter among the minutes,
    // and 30 February.
    const std::vector<Bad> bads = {{5, "2024-13-01"}, {3, std::string(25, 'x')}, {6, "25:00:00"}, {6, "12:6x:00"},
                                   {7, "2001-02-30-00.00.00"}};
    for (bool fast : {false, true}) {
        for (const Bad& b : bads) {
            // A new load for each text, so its list holds just the bad entry and then the good
            // one.
            frmtest::Table t(mixedColumns());
            frmtest::Load l(t);
            l.mods.fastParse = fast ? 1 : 0;
            ASSERT_EQ(l.setUp(), 0);
            ASSERT_EQ(sqlulInitFormatPad(&l.blocks.cacb), 0);
            frmtest::Row bad = sampleRow(1);
            bad.values[size_t(b.column)] = frmtest::Row().text(SQLV_TYPE_CHAR, b.text).values[0];
            // The descriptor above came from a temporary Row whose bytes are gone by now. The text
            // is copied into the row itself and the data pointer set to that copy; type and length
            // stay as copied.
            bad.bytes.push_back(std::vector<uint8_t>(b.text.begin(), b.text.end()));
            bad.values[size_t(b.column)].data = bad.bytes.back().data();
            const int32_t mode = fast ? SQLU_FORMAT_FASTPARSE : SQLU_FORMAT_ENGINE;
            EXPECT_EQ(sqluLoadFormat(&l.blocks.cacb, &l.frm, 8, bad.values.data(), nullptr, nullptr, mode),
                      SQLU_RC_ROW_REJECTED) << b.text << " fast " << fast;
            EXPECT_TRUE(sqlulRowLevelCode(l.frm.ca.sqlcode)) << l.frm.ca.sqlcode;
            ASSERT_NE(l.frm.listTail, nullptr);
            EXPECT_EQ(l.frm.listTail->rejected, 1);
            EXPECT_EQ(l.frm.listTail->length, 0);
            // Clears the rejected row's code before the next row is formatted with the same sqlca.
            sqloinca(&l.frm.ca);
            frmtest::Row good = sampleRow(2);
            EXPECT_EQ(sqluLoadFormat(&l.blocks.cacb, &l.frm, 8, good.values.data(), nullptr, nullptr, mode), 0);
            EXPECT_EQ(recordBytes(l.frm.listTail), engineRecord(t.tcb, good));
            // The rejected entry keeps its place before the good one.
            EXPECT_EQ(l.frm.listHead->next, l.frm.listTail);
        }
    }
}

struct TimeCase {
    std::string text;
    int rc;
    // Left empty when only the return code is checked.
    std::vector<uint8_t> packed;
};

TEST(DateTimePack, TimeTexts) {
    // Packed bytes hold two decimal digits each, so 23 becomes 0x23. Leading blanks don't count
    // towards the length: "     1.2" has eight characters but is short with the three that remain.
    // Hour 24 is accepted only as 24.00.00.
    const std::vector<TimeCase> cases = {
        {"9.05.07", 0, {0x09, 0x05, 0x07}},
        {"   23:59:58", 0, {0x23, 0x59, 0x58}},
        {"24.00.00", 0, {0x24, 0x00, 0x00}},
        {"1:2:3 ", 0, {}},  // six characters, one digit each
        {"12:3", SQLU_RC_DATETIME_SHORT, {}},
        {"     1.2", SQLU_RC_DATETIME_SHORT, {}},
        {"25:00:00", SQLV_TIME_NOT_VALID, {}},
        {"12:6x:00", SQLV_TIME_NOT_VALID, {}},
        {"12:60:00", SQLV_TIME_NOT_VALID, {}},
        {"24:00:01", SQLV_TIME_NOT_VALID, {}},
        {"2x:61:00", SQLV_TIME_NOT_VALID, {}},
        {"12::3:00", SQLV_TIME_NOT_VALID, {}},
    };
    for (const TimeCase& k : cases) {
        // Filled with a non-zero pattern, so the zero bytes expected for 24.00.00 must come from
        // the parser.
        uint8_t out[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(sqlulParseTime(k.text.data(), int32_t(k.text.size()), out), k.rc) << k.text;
        if (!k.packed.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + 3), k.packed) << k.text;
        }
    }
    // With no text and no output area the parser returns 0, even for a length of 8.
    EXPECT_EQ(sqlulParseTime(nullptr, 8, nullptr), 0);
}

TEST(DateTimePack, TimestampTexts) {
    // Ten bytes: two for the year, one each for month, day, hour, minute and second, three for the
    // fraction. A short fraction is filled with zeros on the right: .123 gives 12 30 00. 29
    // February passes for 2024 but not for 2023, and a bad date or time part gives the timestamp's
    // code.
    const std::vector<TimeCase> cases = {
        {"2001-12-31-08.30.00", 0, {0x20, 0x01, 0x12, 0x31, 0x08, 0x30, 0x00, 0x00, 0x00, 0x00}},
        {"2001-12-31 08:30:00.123", 0, {0x20, 0x01, 0x12, 0x31, 0x08, 0x30, 0x00, 0x12, 0x30, 0x00}},
        {"2024-2-29-1.2.3.123456", 0, {0x20, 0x24, 0x02, 0x29, 0x01, 0x02, 0x03, 0x12, 0x34, 0x56}},
        {"2024-1-1", SQLU_RC_DATETIME_SHORT, {}},
        {"2023-02-29-00.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2023-13-01-00.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2023-12-01-25.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"2023-12-01-12.6x.00", SQLV_TIMESTAMP_NOT_VALID, {}},
        {"20x3-12-01-12.00.00", SQLV_TIMESTAMP_NOT_VALID, {}},
    };
    for (const TimeCase& k : cases) {
        uint8_t out[10] = {};
        EXPECT_EQ(sqlulParseTimestamp(k.text.data(), int32_t(k.text.size()), out), k.rc) << k.text;
        if (!k.packed.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + 10), k.packed) << k.text;
        }
    }
}

}  // namespace
