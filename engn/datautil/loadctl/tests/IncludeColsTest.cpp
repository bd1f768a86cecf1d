// Include columns of the load's index keys: their bytes after the prefix,
// the round trip of null and non-null values of each layout, a key buffer
// too short for them, and the detection on the indexes of a real table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqluint.h"
#include "sqlulcb.h"

namespace {

// A table of four columns: C0 INTEGER (the ordering part), then VARCHAR(20),
// CHAR(4) and DECIMAL(5,2) as include columns, nullable as asked.
struct Layout {
    // The table and its index definition point into this same object, so a Layout has to stay
    // where it was built: a copy would still refer to the original's columns.
    SQLD_COLUMN columns[4] = {};
    SQLD_TCB table{};
    SQLD_IDEF def{};
    explicit Layout(bool nullable) {
        const uint16_t types[] = {SQLV_TYPE_INTEGER, SQLV_TYPE_VARCHAR, SQLV_TYPE_CHAR, SQLV_TYPE_DECIMAL};
        // A DECIMAL's length packs two numbers, the precision in the low byte and the scale in the
        // next one. The shift binds tighter than the or, so 5 | 2 << 8 is 5 + 512 = 517 for
        // DECIMAL(5,2).
        const int16_t lengths[] = {4, 20, 4, int16_t(5 | 2 << 8)};
        for (uint16_t c = 0; c < 4; ++c) {
            // C0 stays not null even in the nullable layout, since c is 0 for it; just the three
            // include columns can have a null byte.
            columns[c] = {types[c], lengths[c], uint16_t(nullable && c ? SQLD_COLUMN_NULLABLE : 0), 0};
            // Key part c is column c. Part 0 has no flag and orders the index, parts 1 to 3 carry
            // the include flag.
            def.keys[c] = {c, uint16_t(c ? SQLD_IDEF_KEY_INCLUDE : 0), types[c], lengths[c], 0};
        }
        table.columnCount = 4;
        table.columns = columns;
        table.indexCount = 1;
        table.indexDefs = &def;
        def.keyCount = 4;
        def.flags = SQLD_IDEF_UNIQUE;
    }
};

struct Row {
    const char* varchar;  // null: a null value
    const char* chars;
    const uint8_t* decimal;
};

// The values point into keep, so keep has to outlive them. Growing keep moves the inner vectors
// but not their heap bytes, so pointers taken earlier stay valid. Slot 0, the ordering column, is
// left zeroed.
std::vector<sqlz_value> valuesOf(const Row& row, std::vector<std::vector<uint8_t>>& keep) {
    std::vector<sqlz_value> v(4);
    auto set = [&](int c, uint16_t type, const void* data, size_t n, int16_t length) {
        v[c].type = type;
        v[c].length = length;
        // Type and length are already set here, so a null value still tells its type. Null is told
        // by the flag and not by the length: an empty string has length 0 as well, but its flag
        // stays clear.
        if (!data) {
            v[c].flags = SQLZ_VALUE_NULL;
            return;
        }
        keep.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
        v[c].data = keep.back().data();
    };
    set(1, SQLV_TYPE_VARCHAR, row.varchar, row.varchar ? std::strlen(row.varchar) : 0,
        int16_t(row.varchar ? std::strlen(row.varchar) : 0));
    set(2, SQLV_TYPE_CHAR, row.chars, 4, 4);
    set(3, SQLV_TYPE_DECIMAL, row.decimal, 3, int16_t(5 | 2 << 8));
    return v;
}

struct Built {
    int rc = 0;
    std::vector<uint8_t> key;
    uint32_t length = 0;
};

// The return code is handed back unchecked, so that failing builds can be examined too. The length
// is the final offset, which counts the prefix as well as the columns.
Built build(Layout& layout, const std::vector<sqlz_value>& values, int longPrefix, uint32_t room = 64) {
    sqlulacb acb{};
    sqlucacb cacb{};
    cacb.pLoadACB = &acb;
    cacb.tableTCB = &layout.table;
    Built b;
    b.key.assign(room + 8, 0xEE);  // 8 guard bytes past the room
    sqluIncColsPos pos{};
    pos.buffer = b.key.data();
    pos.room = room;
    b.rc = sqluBuildIncColsKeydata(&cacb, &pos, values.data(), &layout.def, longPrefix);
    b.length = pos.offset;
    return b;
}

// Packed decimal: five digits and the sign nibble C fill the three bytes, and the column's scale
// of 2 places the point.
const uint8_t kDecimal[3] = {0x12, 0x34, 0x5C};  // +123.45

TEST(IncludeCols, NullAndNonNullValuesOfEachLayoutRoundTrip) {
    const Row rows[] = {
        {.varchar = "abc", .chars = "wxyz", .decimal = kDecimal},
        {.varchar = nullptr, .chars = nullptr, .decimal = nullptr},
        {.varchar = "", .chars = "a   ", .decimal = nullptr},
        {.varchar = nullptr, .chars = "1234", .decimal = kDecimal},
    };
    for (bool nullable : {true, false})
        for (int longPrefix : {0, 1})
            for (const Row& row : rows) {
                // A layout without nullable columns has no null bytes to mark a missing value, so
                // just the first row, with its three real values, runs on it.
                if (!nullable && (!row.varchar || !row.chars || !row.decimal)) continue;
                SCOPED_TRACE(std::to_string(nullable) + " " + std::to_string(longPrefix) + " " +
                             (row.varchar ? row.varchar : "(null)"));
                Layout layout(nullable);
                std::vector<std::vector<uint8_t>> keep;
                const std::vector<sqlz_value> in = valuesOf(row, keep);
                const Built b = build(layout, in, longPrefix);
                ASSERT_EQ(b.rc, 0);
                const uint32_t prefix = longPrefix ? SQLU_KEY_LONG_PREFIX : SQLU_KEY_PREFIX;
                // For the "abc" row in the nullable layout the sum below is 1 + 3 + 4 + 3 + 3 = 14
                // bytes after the prefix; for the row of nulls it is 1 + 0 + 4 + 3 + 3 = 11.
                const uint32_t varLength = row.varchar ? uint32_t(std::strlen(row.varchar)) : 0;
                // length byte, null bytes, the data; a null CHAR and DECIMAL keep their bytes as zeros
                EXPECT_EQ(b.length, prefix + 1 + varLength + 4 + 3 + (nullable ? 3u : 0u));
                EXPECT_EQ(b.key[prefix], varLength);
                // The VARCHAR's null byte stands after its length byte. Without nullable columns
                // the data starts at this place, so there is nothing to check.
                if (nullable) {
                    EXPECT_EQ(b.key[prefix + 1], row.varchar ? 0 : SQLZ_VALUE_NULL);
                }
                EXPECT_EQ(b.key[b.length], 0xEE) << "nothing written past the columns";

                // chars has no room for a terminator, so the string comparisons below pass an
                // explicit length.
                char varchar[20] = {}, chars[4] = {};
                // The fill is neither zero nor a byte of kDecimal, so copying out the zeros stored
                // for a null DECIMAL would show.
                uint8_t decimal[3] = {0xAA, 0xAA, 0xAA};
                std::vector<sqlz_value> out(4);
                out[1].data = varchar;
                out[2].data = chars;
                out[3].data = decimal;
                key_data_info key{b.key.data(), b.length, &layout.table};
                // With -1 the reader fills in all three include columns. It gets the key's real
                // length, which is its bound for reading.
                ASSERT_EQ(sqluGetIncColsFromKeydata(&key, &layout.def, longPrefix, -1, out.data()), 0);
                EXPECT_EQ(out[1].type, SQLV_TYPE_VARCHAR);
                EXPECT_EQ(out[1].flags & SQLZ_VALUE_NULL, row.varchar ? 0 : SQLZ_VALUE_NULL);
                // A null VARCHAR comes back with length 0, while a null CHAR keeps its declared
                // length of 4.
                EXPECT_EQ(out[1].length, int16_t(varLength));
                if (row.varchar) {
                    EXPECT_EQ(std::string(varchar, varLength), row.varchar);
                }
                EXPECT_EQ(out[2].flags & SQLZ_VALUE_NULL, row.chars ? 0 : SQLZ_VALUE_NULL);
                EXPECT_EQ(out[2].length, 4);
                if (row.chars) {
                    EXPECT_EQ(std::string(chars, 4), row.chars);
                }
                EXPECT_EQ(out[3].type, SQLV_TYPE_DECIMAL);
                EXPECT_EQ(out[3].length, int16_t(5 | 2 << 8));
                EXPECT_EQ(out[3].flags & SQLZ_VALUE_NULL, row.decimal ? 0 : SQLZ_VALUE_NULL);
                if (row.decimal) {
                    EXPECT_EQ(std::memcmp(decimal, kDecimal, 3), 0);
                } else {
                    EXPECT_EQ(decimal[0], 0xAA) << "a null value's buffer is left alone";
                }
            }
}

TEST(IncludeCols, TheExactBytesOfANullVarcharAndANullChar) {
    Layout layout(true);
    std::vector<std::vector<uint8_t>> keep;
    const Built b = build(layout, valuesOf({.varchar = nullptr, .chars = nullptr, .decimal = kDecimal}, keep), 0);
    ASSERT_EQ(b.rc, 0);
    const std::vector<uint8_t> expected = {0, SQLZ_VALUE_NULL,                  // VARCHAR: length 0, null, no data
                                           SQLZ_VALUE_NULL, 0, 0, 0, 0,         // CHAR(4): null, four zeros
                                           0, 0x12, 0x34, 0x5C};                // DECIMAL(5,2): not null, 3 bytes
    // Comparing the whole range up to the key's length pins the count as well: 2 bytes for the
    // VARCHAR, 5 for the CHAR and 4 for the DECIMAL make 11.
    EXPECT_EQ(std::vector<uint8_t>(b.key.begin() + SQLU_KEY_PREFIX, b.key.begin() + b.length), expected);
}

TEST(IncludeCols, TheLongPrefixNeedsTheDefinitionsFlagClear) {
    Layout layout(false);
    // This flag in the definition outweighs the long prefix that the build below asks for with its
    // last argument.
    layout.def.flags |= SQLU_IDEF_SHORT_PREFIX;
    std::vector<std::vector<uint8_t>> keep;
    const Built b = build(layout, valuesOf({.varchar = "q", .chars = "abcd", .decimal = kDecimal}, keep), 1);
    ASSERT_EQ(b.rc, 0);
    // The length byte of "q" is 1 and comes first after the prefix, so it shows where the columns
    // start.
    EXPECT_EQ(b.key[SQLU_KEY_PREFIX], 1) << "the short prefix all the same";
}

TEST(IncludeCols, AnotherColumnReadsNothing) {
    Layout layout(true);
    std::vector<std::vector<uint8_t>> keep;
    const Built b = build(layout, valuesOf({.varchar = "abc", .chars = "wxyz", .decimal = kDecimal}, keep), 0);
    std::vector<sqlz_value> out(4);
    // A marker in each type shows whether the reader touched a value. The data pointers stay null,
    // as no buffer is to be filled.
    for (sqlz_value& v : out) v.type = 999;
    key_data_info key{b.key.data(), b.length, &layout.table};
    // Asked with 3 instead of the -1 of the round trip, the reader still returns 0; having nothing
    // to read is no failure.
    ASSERT_EQ(sqluGetIncColsFromKeydata(&key, &layout.def, 0, 3, out.data()), 0);
    for (const sqlz_value& v : out) EXPECT_EQ(v.type, 999);
}

TEST(IncludeCols, AKeyTooShortIsAFailureAndNeverAWritePastIt) {
    Layout layout(true);
    std::vector<std::vector<uint8_t>> keep;
    const std::vector<sqlz_value> values = valuesOf({.varchar = "abcdef", .chars = "wxyz", .decimal = kDecimal}, keep);
    // The full length counts the prefix too, so the loop tries each room from 0 up to one byte too
    // few.
    const uint32_t whole = build(layout, values, 0).length;
    for (uint32_t room = 0; room < whole; ++room) {
        SCOPED_TRACE(room);
        // There is a new capture in each round, so the probe found below was logged for this room
        // and not for an earlier one.
        datautiltest::DiagCapture diag;
        const Built b = build(layout, values, 0, room);
        EXPECT_EQ(b.rc, SQLO_AREA_TOO_SMALL);
        for (uint32_t i = room; i < room + 8; ++i) ASSERT_EQ(b.key[i], 0xEE) << "written past the room at " << i;
        // 0x150 is 336 in hexadecimal; the comma keeps a longer number that starts with the same
        // digits from matching.
        EXPECT_NE(diag.all().find("0x150,"), std::string::npos) << "probe 336: " << diag.all();
    }
    // Read back from a key cut short, nothing is read past its end.
    const Built b = build(layout, values, 0);
    char varchar[20] = {}, chars[4] = {};
    uint8_t decimal[3] = {};
    // The shortest cut leaves the bare prefix, the longest lacks a single byte, the last one of
    // the DECIMAL.
    for (uint32_t cut = SQLU_KEY_PREFIX; cut < b.length; ++cut) {
        std::vector<sqlz_value> out(4);
        out[1].data = varchar;
        out[2].data = chars;
        out[3].data = decimal;
        // The copy is exactly cut bytes long and in a block of its own, so a read past its end
        // would leave the block instead of quietly finding the rest of the full key.
        std::vector<uint8_t> shortKey(b.key.begin(), b.key.begin() + cut);
        key_data_info key{shortKey.data(), cut, &layout.table};
        EXPECT_EQ(sqluGetIncColsFromKeydata(&key, &layout.def, 0, 0, out.data()), SQLO_AREA_TOO_SMALL) << cut;
    }
    // A varying value longer than its length byte can say.
    std::vector<sqlz_value> longer = values;
    // One length byte reaches 255, and 300 would wrap to 44. The room of 512 is ample, so the
    // failure comes from the length and not from the buffer.
    std::string text(300, 'x');
    longer[1].data = text.data();
    longer[1].length = 300;
    EXPECT_EQ(build(layout, longer, 0, 512).rc, SQLO_AREA_TOO_SMALL);
}

TEST(IncludeCols, TheIndexesOfARealTableSetTheFlagOnlyWithIncludeColumns) {
    zqtest::ScratchFolder scratch("includecols");
    zqtest::KvtEngineHarness harness(scratch.folder("db"));
    KVT_CATALOG* catalog = harness.database().catalog;
    // One of WIDE's two indexes has no include columns, so a single index with them has to be
    // enough to set the flag. PLAINY has two ordering parts, which must not be taken for include
    // columns.
    const char* ddl[] = {
        "CREATE TABLE PLAIN (C1 INTEGER NOT NULL, C2 VARCHAR(10))",
        "CREATE UNIQUE INDEX PLAINX ON PLAIN (C1)",
        "CREATE INDEX PLAINY ON PLAIN (C2, C1)",
        "CREATE TABLE WIDE (C1 INTEGER NOT NULL, C2 VARCHAR(10), C3 DECIMAL(5,2))",
        "CREATE INDEX WIDEY ON WIDE (C2)",
        "CREATE UNIQUE INDEX WIDEX ON WIDE (C1) INCLUDE (C2, C3)",
    };
    for (const char* text : ddl) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER", text, &ca), 0) << text << " " << ca.sqlcode;
    }
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    uint16_t pool = 0, plain = 0, wide = 0;
    ASSERT_EQ(kvtCatalogSnapshotTake(catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "PLAIN", &pool, &plain), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "WIDE", &pool, &wide), 0);
    // The numbers were copied out, so the snapshot can go before they are used. Both finds wrote
    // the same pool variable, so the loop below relies on the two tables sharing a table space.
    kvtCatalogSnapshotRelease(snap);
    harness.run([&](sqle_agent_privatecb* agent) {
        for (auto [table, expected] : {std::pair{plain, 0}, std::pair{wide, 1}}) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
            // The block is zeroed for each table, so the 1 expected for WIDE has to come from the
            // detection itself.
            sqlulacb acb{};
            sqlucacb cacb{};
            cacb.pLoadACB = &acb;
            cacb.tableTCB = tcb;
            sqlca ca{};
            // The checks between fix and unfix are EXPECTs: a failed one does not leave the
            // lambda, and the table's block is still unfixed.
            EXPECT_EQ(sqluAnyIndexHasIncCols(&cacb, &ca), 0);
            EXPECT_EQ(acb.indexHasIncludeCols, expected) << table;
            EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
        }
    });
}

}  // namespace
