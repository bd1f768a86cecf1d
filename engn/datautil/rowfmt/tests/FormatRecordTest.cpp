// The row builders: byte-exact records of both formats, the same bytes as
// the data manager's own builders for the columns both serve, records that
// read back, the maximum record length, and the refusals.
#include <gtest/gtest.h>

#include <string.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlurowfmt.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string hex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) (out += digits[p[i] >> 4]) += digits[p[i] & 15];
    return out;
}

// A table of hand-made columns, laid out as the data manager lays them out.
struct Table {
    std::vector<SQLD_COLUMN> columns;
    std::vector<SQLD_LOB_COLUMN> lobs;
    std::vector<const sqlz_value*> missing;
    SQLD_TCB tcb{};
    Table(std::vector<SQLD_COLUMN> cs, uint32_t maxRecord) : columns(std::move(cs)), lobs(columns.size()) {
        EXPECT_EQ(sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength), 0);
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        tcb.maxRecordLength = maxRecord;
        tcb.poolId = 3;
        tcb.tableId = 9;
        for (auto& l : lobs) l.maxLength = 1000;
        tcb.lobColumns = lobs.data();
    }
    Table(const Table&) = delete;
};

// The values of a row.
struct Row {
    std::deque<Bytes> buffers;
    std::deque<SQLD_VALUE> values;
    Row& add(uint16_t column, uint16_t type, int16_t length, const Bytes& bytes, uint16_t flags = 0) {
        buffers.push_back(bytes);
        SQLD_VALUE v{};
        v.column = column;
        v.value = {type, length, flags, 0, buffers.back().empty() ? nullptr : buffers.back().data()};
        values.push_back(v);
        return *this;
    }
    Row& text(uint16_t column, uint16_t type, const std::string& s) {
        return add(column, type, int16_t(s.size()), Bytes(s.begin(), s.end()));
    }
    Row& null(uint16_t column, uint16_t type) { return add(column, type, 0, {}, SQLZ_VALUE_NULL); }
    std::vector<SQLD_VALUE*> pointers() {
        std::vector<SQLD_VALUE*> p;
        for (SQLD_VALUE& v : values) p.push_back(&v);
        return p;
    }
};

Bytes le(uint64_t v, size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(v >> (8 * i));
    return b;
}

// Builds with ours (or the data manager's) into a buffer of exactly the
// maximum + 4 bytes, guarded behind it.
struct Built {
    int rc = 0;
    Bytes record;
};
Built build(Table& t, Row& r, bool packed, bool engine = false) {
    const uint32_t room = t.tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE;
    Bytes buffer(room + 64, 0xA5);
    uint32_t length = 0;
    std::vector<SQLD_VALUE*> p = r.pointers();
    Built b;
    if (engine)
        b.rc = packed ? sqldFastFormatValCompress(&t.tcb, p.data(), uint32_t(p.size()), buffer.data(), room, &length)
                      : sqldFastFormatFixedVar(&t.tcb, p.data(), uint32_t(p.size()), buffer.data(), room, &length);
    else
        b.rc = (packed ? sqluFormatRecord2 : sqluFormatRecordA)(nullptr, nullptr, buffer.data(), p.data(),
                                                                 uint32_t(p.size()), &t.tcb, &length, nullptr,
                                                                 nullptr);
    for (size_t i = room; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << "a write past the record at " << i;
    if (b.rc >= 0) {
        EXPECT_LE(length, room);
        b.record.assign(buffer.begin(), buffer.begin() + length);
    }
    return b;
}

// SMALLINT, CHAR(10) NOT NULL, VARCHAR(8), INTEGER NOT NULL compressed,
// DECIMAL(5,2) with a non-null missing value, BLOB and LONG VARCHAR NOT NULL.
class FormatRecordFixture : public ::testing::Test {
protected:
    FormatRecordFixture() {
        t.missing.assign(t.columns.size(), nullptr);
        t.missing[4] = &decimal150;
        t.tcb.missingValues = t.missing.data();
    }
    uint8_t packed150[3] = {0x00, 0x15, 0x0C};
    sqlz_value decimal150{SQLV_TYPE_DECIMAL, 5 | 2 << 8, 0, 0, packed150};
    Table t{{{SQLV_TYPE_SMALLINT, 2, SQLD_COLUMN_NULLABLE, 0},
             {SQLV_TYPE_CHAR, 10, SQLD_COLUMN_NOT_NULL, 0},
             {SQLV_TYPE_VARCHAR, 8, SQLD_COLUMN_NULLABLE, 0},
             {SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL | SQLD_COLUMN_COMPRESS_DEFAULT, 0},
             {SQLV_TYPE_DECIMAL, 5 | 2 << 8, SQLD_COLUMN_NULLABLE, 0},
             {SQLV_TYPE_BLOB, SQLD_LOB_DESCRIPTOR_SIZE, SQLD_COLUMN_NOT_NULL, 0},
             {SQLV_TYPE_LONG_VARCHAR, SQLD_LONG_DESCRIPTOR_SIZE, SQLD_COLUMN_NOT_NULL, 0}},
            200};
};

const std::string kLobDefault = std::string(44, '0') + "1800";  // 24 bytes, its length at 22
const std::string kLongDefault(40, '0');

TEST_F(FormatRecordFixture, StandardRecordByteForByte) {
    Row r;
    r.add(0, SQLV_TYPE_SMALLINT, 2, le(7, 2)).text(1, SQLV_TYPE_CHAR, "abcd").null(2, SQLV_TYPE_VARCHAR);
    r.add(3, SQLV_TYPE_INTEGER, 4, le(5, 4)).add(3, SQLV_TYPE_INTEGER, 4, le(0, 4));  // the later value wins
    const Built b = build(t, r, false);
    ASSERT_EQ(b.rc, 0);
    const std::string expect = "01002200"                      // code 1, the fixed part of 34 bytes
                               "070000"                        // SMALLINT 7, indicator 0
                               "61626364202020202020"          // CHAR(10) "abcd" and six blanks
                               "0000000001"                    // VARCHAR null: zeros, indicator 1
                               "00000000"                      // INTEGER 0
                               "00150c00"                      // DECIMAL missing: 1.50, indicator 0
                               "22001800"                      // BLOB missing: its empty descriptor at 34, 24 bytes
                               "3a001400"                      // LONG VARCHAR missing: at 58, 20 bytes
                               + kLobDefault + kLongDefault;
    EXPECT_EQ(hex(b.record.data(), b.record.size()), expect);
    EXPECT_EQ(b.record.size(), 82u);
}

TEST_F(FormatRecordFixture, ValueCompressionRecordByteForByte) {
    Row r;
    r.add(0, SQLV_TYPE_SMALLINT, 2, le(7, 2)).text(1, SQLV_TYPE_CHAR, "abcd").null(2, SQLV_TYPE_VARCHAR);
    r.add(3, SQLV_TYPE_INTEGER, 4, le(0, 4));
    const Built b = build(t, r, true);
    ASSERT_EQ(b.rc, 0);
    const std::string expect = "02000700"                                  // code 2, 7 columns
                               "1000" "1200" "1c80" "1d80" "1e00" "2180" "2280" "2300"  // 8 offsets
                               "0700"                                      // SMALLINT 7
                               "61626364202020202020"                      // CHAR(10)
                               "01"                                        // VARCHAR null
                               "80"                                        // INTEGER 0: the system default
                               "00150c"                                    // DECIMAL missing 1.50
                               "80" "80";                                  // empty LOB and long field
    EXPECT_EQ(hex(b.record.data(), b.record.size()), expect);
}

TEST_F(FormatRecordFixture, CharLengthsAndRefusals) {
    for (const char* text : {"0123456789", "01234567890"}) {
        Row r;
        r.text(1, SQLV_TYPE_CHAR, text).add(3, SQLV_TYPE_INTEGER, 4, le(1, 4)).text(2, SQLV_TYPE_VARCHAR, "xyz");
        const Built b = build(t, r, false);
        if (strlen(text) == 10) {
            ASSERT_EQ(b.rc, 0);
            EXPECT_EQ(std::string(b.record.begin() + 7, b.record.begin() + 17), text);
            EXPECT_EQ(hex(b.record.data() + 4, 3), "000001") << "SMALLINT missing: null";
            EXPECT_EQ(hex(b.record.data() + 17, 5), "2200030000") << "VARCHAR at 34 of 3 bytes";
        } else {
            EXPECT_EQ(b.rc, SQLD_VALUE_TOO_LONG);
        }
    }
    // A null into the NOT NULL CHAR: its token and the builders' routine name.
    sqle_agent_privatecb agent{};
    Row r;
    r.null(1, SQLV_TYPE_CHAR).add(3, SQLV_TYPE_INTEGER, 4, le(1, 4));
    std::vector<SQLD_VALUE*> p = r.pointers();
    Bytes record(t.tcb.maxRecordLength + 4);
    uint32_t length = 0;
    EXPECT_EQ(sqluFormatRecord2(&agent, nullptr, record.data(), p.data(), uint32_t(p.size()), &t.tcb, &length, nullptr,
                                nullptr),
              SQLD_NULL_NOT_ALLOWED);
    EXPECT_EQ(std::string(agent.ca.sqlerrp, 8), "sqldFmt2");
    sqlca ca{};
    sqlzelsc(&agent, &ca, SQLD_NULL_NOT_ALLOWED);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "TBSPACEID=3, TABLEID=9, COLNO=1");
    // A value naming a column past the table's.
    Row past;
    past.add(7, SQLV_TYPE_INTEGER, 4, le(1, 4));
    EXPECT_EQ(build(t, past, false).rc, SQLD_RECORD_TOO_LONG);
    EXPECT_EQ(build(t, past, true).rc, SQLD_RECORD_TOO_LONG);
}

// The other fixed, varying, LOB and long-field types: BIGINT, REAL, DOUBLE
// compressed, DATE, TIME and TIMESTAMP missing, GRAPHIC(2), VARGRAPHIC(4),
// CLOB, DBCLOB and LONG VARGRAPHIC missing.
TEST(FormatRecordTypes, EveryOtherTypeByteForByte) {
    Table t({{SQLV_TYPE_BIGINT, 8, SQLD_COLUMN_NOT_NULL, 0},
             {SQLV_TYPE_REAL, 4, SQLD_COLUMN_NULLABLE, 0},
             {SQLV_TYPE_DOUBLE, 8, SQLD_COLUMN_NOT_NULL | SQLD_COLUMN_COMPRESS_DEFAULT, 0},
             {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NULLABLE, 0},
             {SQLV_TYPE_TIME, 3, SQLD_COLUMN_NOT_NULL, 0},
             {SQLV_TYPE_TIMESTAMP, 10, SQLD_COLUMN_NOT_NULL, 0},
             {SQLV_TYPE_GRAPHIC, 4, SQLD_COLUMN_NOT_NULL, 0},
             {SQLV_TYPE_VARGRAPHIC, 8, SQLD_COLUMN_NULLABLE, 0},
             {SQLV_TYPE_CLOB, SQLD_LOB_DESCRIPTOR_SIZE, SQLD_COLUMN_NOT_NULL, 0},
             {SQLV_TYPE_DBCLOB, SQLD_LOB_DESCRIPTOR_SIZE, SQLD_COLUMN_NULLABLE, 0},
             {SQLV_TYPE_LONG_VARGRAPHIC, SQLD_LONG_DESCRIPTOR_SIZE, SQLD_COLUMN_NOT_NULL, 0}},
            400);
    Row r;
    r.add(0, SQLV_TYPE_BIGINT, 8, le(1, 8)).null(1, SQLV_TYPE_REAL).add(2, SQLV_TYPE_DOUBLE, 8, le(0, 8));
    r.add(6, SQLV_TYPE_GRAPHIC, 4, {0x00, 'A', 0x00, 'B'}).add(7, SQLV_TYPE_VARGRAPHIC, 2, {0x00, 'C'});
    const Built a = build(t, r, false), b = build(t, r, true);
    ASSERT_EQ(a.rc, 0);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(hex(a.record.data(), a.record.size()),
              "01003d00"                            // the fixed part of 61 bytes
              "0100000000000000"                    // BIGINT 1
              "0000000001"                          // REAL null
              "0000000000000000"                    // DOUBLE 0
              "0000000001"                          // DATE missing: null
              "000000"                              // TIME missing: 00.00.00
              "00010101000000000000"                // TIMESTAMP missing: 0001-01-01-00.00.00
              "00410042"                            // GRAPHIC
              "3d00020000"                          // VARGRAPHIC at 61, 2 bytes
              "3f001800"                            // CLOB missing: the empty descriptor at 63
              "0000000001"                          // DBCLOB missing: null
              "57001400"                            // LONG VARGRAPHIC missing at 87
              "0043" + kLobDefault + kLongDefault);
    EXPECT_EQ(hex(b.record.data(), b.record.size()),
              "02000b00"                                                    // 11 columns
              "1800" "2080" "2180" "2280" "2300" "2600" "3000" "3400" "3680" "3780" "3880" "3900"
              "0100000000000000" "01" "80" "01" "000000" "00010101000000000000" "00410042" "0043" "80" "01" "80");
    // The same bytes as the data manager's builders.
    EXPECT_EQ(a.record, build(t, r, false, true).record);
    EXPECT_EQ(b.record, build(t, r, true, true).record);
}

TEST(FormatRecordLength, ExactlyTheMaximumAndOneMore) {
    for (bool packed : {false, true}) {
        // A VARCHAR(100) and a table whose maximum leaves 50 bytes for it.
        const uint32_t head = 4;  // an offset array of 2 entries, or a slot's offset and length
        Table t({{SQLV_TYPE_VARCHAR, 100, SQLD_COLUMN_NOT_NULL, 0}}, head + 50);
        for (size_t n : {50u, 51u}) {
            Row r;
            r.text(0, SQLV_TYPE_VARCHAR, std::string(n, 'v'));
            const Built b = build(t, r, packed);
            if (n == 50) {
                ASSERT_EQ(b.rc, 0) << packed;
                EXPECT_EQ(b.record.size(), t.tcb.maxRecordLength + 4) << packed;
            } else {
                EXPECT_EQ(b.rc, SQLD_RECORD_TOO_LONG) << packed;
            }
        }
    }
}

// Random tables and rows: the same bytes and the same refusals as the data
// manager's builders, and every record reads back.
const uint16_t kTypes[] = {SQLV_TYPE_SMALLINT, SQLV_TYPE_INTEGER, SQLV_TYPE_BIGINT, SQLV_TYPE_DECIMAL,
                           SQLV_TYPE_REAL,     SQLV_TYPE_DOUBLE,  SQLV_TYPE_CHAR,   SQLV_TYPE_VARCHAR,
                           SQLV_TYPE_DATE,     SQLV_TYPE_TIME,    SQLV_TYPE_TIMESTAMP, SQLV_TYPE_GRAPHIC,
                           SQLV_TYPE_VARGRAPHIC, SQLV_TYPE_BLOB,  SQLV_TYPE_CLOB,   SQLV_TYPE_LONG_VARCHAR};

SQLD_COLUMN randomColumn(std::mt19937& g) {
    const uint16_t type = kTypes[g() % (sizeof kTypes / sizeof kTypes[0])];
    int16_t length = 0;
    switch (type) {
    case SQLV_TYPE_SMALLINT: length = 2; break;
    case SQLV_TYPE_INTEGER: case SQLV_TYPE_REAL: case SQLV_TYPE_DATE: length = 4; break;
    case SQLV_TYPE_BIGINT: case SQLV_TYPE_DOUBLE: length = 8; break;
    case SQLV_TYPE_TIME: length = 3; break;
    case SQLV_TYPE_TIMESTAMP: length = 10; break;
    case SQLV_TYPE_DECIMAL: { const int p = 1 + int(g() % 31); length = int16_t(p | int(g() % (p + 1)) << 8); break; }
    case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR: length = int16_t(1 + g() % 40); break;
    case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC: length = int16_t(2 * (1 + g() % 20)); break;
    case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: length = SQLD_LOB_DESCRIPTOR_SIZE; break;
    default: length = SQLD_LONG_DESCRIPTOR_SIZE; break;
    }
    uint16_t flags = g() % 2 ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL;
    if (g() % 3 == 0) flags |= SQLD_COLUMN_COMPRESS_DEFAULT;
    return {type, length, flags, 0};
}

bool longOrLob(uint16_t type) {
    return type == SQLV_TYPE_BLOB || type == SQLV_TYPE_CLOB || type == SQLV_TYPE_LONG_VARCHAR;
}

void randomValue(std::mt19937& g, const SQLD_COLUMN& c, uint16_t column, Row& r) {
    if (g() % 5 == 0) {
        r.null(column, c.type);
        return;
    }
    uint32_t n = 0;
    switch (c.type) {
    case SQLV_TYPE_DECIMAL: n = uint32_t((c.length & 0xFF) + 2) / 2; break;
    case SQLV_TYPE_VARCHAR: n = g() % (c.length + 2); break;  // now and then one byte too long
    case SQLV_TYPE_CHAR: n = g() % 4 ? uint32_t(c.length) : g() % (c.length + 2); break;
    case SQLV_TYPE_VARGRAPHIC: n = 2 * (g() % (c.length / 2 + 1)); break;
    default: n = uint32_t(c.length); break;
    }
    Bytes b(n);
    // Zeros now and then, so that system defaults come up.
    const bool zeros = g() % 3 == 0;
    for (uint8_t& x : b) x = zeros ? 0 : uint8_t(g());
    if (c.type == SQLV_TYPE_DECIMAL)  // digits 0 to 7 and the plus sign
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i + 1 == n ? (b[i] & 0x70) | 0x0C : b[i] & 0x77);
    r.add(column, c.type, c.type == SQLV_TYPE_DECIMAL ? c.length : int16_t(n), b);
}

TEST(FormatRecordRandom, SameBytesAsTheDataManagersBuildersAndReadBack) {
    std::mt19937 g(20261229);
    int built = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<SQLD_COLUMN> columns;
        const int count = 1 + int(g() % (round % 10 == 0 ? 300 : 12));
        for (int i = 0; i < count; ++i) columns.push_back(randomColumn(g));
        Table t(columns, 64 + g() % 3000);
        Row r;
        for (int i = 0; i < count; ++i)
            if (!longOrLob(t.columns[size_t(i)].type) && g() % 4) randomValue(g, t.columns[size_t(i)], uint16_t(i), r);
        if (r.values.empty()) continue;
        for (bool packed : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (packed ? " format 2" : " format 1"));
            const Built ours = build(t, r, packed), theirs = build(t, r, packed, true);
            ASSERT_EQ(ours.rc, theirs.rc);
            if (ours.rc < 0) continue;
            ASSERT_EQ(hex(ours.record.data(), ours.record.size()), hex(theirs.record.data(), theirs.record.size()));
            std::vector<sqlz_value> read(t.columns.size());
            ASSERT_EQ(sqldRowToValues(&t.tcb, ours.record.data(), uint32_t(ours.record.size()), read.data(),
                                      uint32_t(read.size())),
                      0);
            ++built;
        }
    }
    EXPECT_GT(built, 200) << "most rounds build a row";
}

}  // namespace
