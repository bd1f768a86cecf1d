// The row hasher: the key buffer it reserves, the DECIMAL areas only for
// DECIMAL keys, rows of another node, DECIMAL values of another shape
// converted before the hash (and DATE, TIME, TIMESTAMP text), failures that leave the row unplaced and the
// pointers restored, and a term that frees everything it took.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DatautilTestSupport.h"
#include "kvtnumbers.h"
#include "parthashtestsupport.h"
#include "sqld.h"
#include "sqlr.h"
#include "sqlk.h"
#include "sqluHashRow.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"

namespace {

using namespace parthashtest;

sqluGenColInfoRef keyColumn(int32_t type, int32_t length, int32_t scale, int32_t column) {
    sqluGenColInfoRef k{};
    k.type = type;
    k.maxLength = length;
    k.scale = scale;
    k.columnIndex = column;
    return k;
}

// A table description with a map whose buckets alternate between nodes 0 and 1.
struct Table {
    explicit Table(TestPool& p) {
        EXPECT_EQ(sqluCreateChild(p.pool, &info), 0);
        for (int i = 0; i < 4096; ++i) map[i] = int16_t(i % 2);
        info->partitionMap = map;
        info->partitionMapBytes = sizeof map;
    }
    ~Table() {
        info->partitionMap = nullptr;
        (void)info->term();
        (void)sqlofmblkEx(info);
    }
    sqluTableInfo* info = nullptr;
    int16_t map[4096];
};

TEST(RowHasher, IntegerAndCharKeysHashTheDocumentedBytes) {
    TestPool p;
    Table t(p);
    const sqluGenColInfoRef keys[] = {keyColumn(1, 4, 0, 2), keyColumn(257, 10, 0, 0)};
    SQLD_VALUE row[3]{};
    int32_t id = 42;
    char name[] = "abc  ";
    row[2].value = {1, 4, 0, 0, &id};
    row[0].value = {257, 5, 0, 0, name};
    sqluRowHasher h;
    sqlca ca{};
    ASSERT_EQ(sqluHashRowInit(nullptr, p.pool, keys, 2, row, nullptr, &h, &ca), 0);
    EXPECT_EQ(h.keyBufferBytes, 14u);
    EXPECT_EQ(h.ownsKeyBuffer, 1);
    EXPECT_EQ(h.decimalCount, 0);
    EXPECT_EQ(h.decimalAreas, nullptr);
    EXPECT_EQ(h.decimalValues, nullptr);
    uint32_t bucket = 99;
    int16_t node = 7;
    ASSERT_EQ(sqluHashRow(nullptr, &h, t.info, &bucket, &node), 0);
    const uint32_t expected = bucketOf(integerBytes(42) + "abc");
    EXPECT_EQ(bucket, expected);
    EXPECT_EQ(node, int16_t(expected % 2));
    // The own node is 0 on this thread: a row of node 1 does not belong.
    int32_t belongs = -1;
    ASSERT_EQ(sqluHashRowVerify(nullptr, &h, t.info, &belongs), 0);
    EXPECT_EQ(belongs, expected % 2 == 0 ? 1 : 0);
    id = 43;
    ASSERT_EQ(sqluHashRowVerify(nullptr, &h, t.info, &belongs), 0);
    EXPECT_EQ(belongs, bucketOf(integerBytes(43) + "abc") % 2 == 0 ? 1 : 0);
    EXPECT_EQ(sqluHashRowTerm(&h), 0);
    EXPECT_EQ(h.keyBuffer, nullptr);
}

TEST(RowHasher, DecimalKeysAreConvertedToTheirColumnsShapeBeforeTheHash) {
    datautiltest::DiagCapture diag;
    TestPool p;
    Table t(p);
    const uint64_t before = p.used();
    const sqluGenColInfoRef keys[] = {keyColumn(2, 31, 5, 0)};
    SQLD_VALUE row[1]{};
    // 12.5 as a DECIMAL(3,1) value: the row's own shape, not the column's.
    uint8_t value[2] = {0x12, 0x5C};
    row[0].value = {2, int16_t(3 | (1 << 8)), 0, 0, value};
    sqluRowHasher h;
    sqlca ca{};
    ASSERT_EQ(sqluHashRowInit(nullptr, p.pool, keys, 1, row, nullptr, &h, &ca), 0);
    EXPECT_EQ(h.keyBufferBytes, 16u);
    ASSERT_EQ(h.decimalCount, 1);
    int32_t belongs = -1;
    ASSERT_EQ(sqluHashRowVerify(nullptr, &h, t.info, &belongs), 0);
    const uint32_t bucket = bucketOf(packed("1250000", 31, false));
    EXPECT_EQ(belongs, bucket % 2 == 0 ? 1 : 0);
    EXPECT_EQ(h.columns[0].value, &row[0].value);  // pointed back at the row
    // The plain hash takes the value as it stands: another shape is no key.
    uint32_t b = 1;
    int16_t node = 5;
    EXPECT_LT(sqluHashRow(nullptr, &h, t.info, &b, &node), 0);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(node, -1);
    EXPECT_LT(ca.sqlcode, 0);
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUHASH");
    // A null DECIMAL stays null through the conversion.
    ca = sqlca{};
    row[0].value.flags = SQLZ_VALUE_NULL;
    ASSERT_EQ(sqluHashRowVerify(nullptr, &h, t.info, &belongs), 0);
    EXPECT_EQ(belongs, bucketOf("D") % 2 == 0 ? 1 : 0);
    // A value that does not convert: belongs 0, the pointers restored.
    row[0].value.flags = 0;
    uint8_t bad[2] = {0xAB, 0x5C};
    row[0].value.data = bad;
    belongs = 1;
    EXPECT_LT(sqluHashRowVerify(nullptr, &h, t.info, &belongs), 0);
    EXPECT_EQ(belongs, 0);
    EXPECT_EQ(h.columns[0].value, &row[0].value);
    EXPECT_EQ(sqluHashRowTerm(&h), 0);
    EXPECT_EQ(p.used(), before);
}

// A DATE, TIME or TIMESTAMP key whose row value is a reader's text is
// converted into its type first: it hashes as the engine's bytes of the
// value (two decimal digits a byte), like the value in its own form.
TEST(RowHasher, DateTimeAndTimestampTextIsConvertedBeforeTheHash) {
    TestPool p;
    Table t(p);
    const struct {
        int32_t type, length;
        std::string text, bytes;
    } cases[] = {
        {SQLV_TYPE_DATE, 4, "2026-12-30", std::string("\x20\x26\x12\x30", 4)},
        {SQLV_TYPE_TIME, 3, "12.34.56", std::string("\x12\x34\x56", 3)},
        {SQLV_TYPE_TIMESTAMP, 10, "2026-12-30-12.34.56.123456",
         std::string("\x20\x26\x12\x30\x12\x34\x56\x12\x34\x56", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const sqluGenColInfoRef keys[] = {keyColumn(c.type, c.length, 0, 0)};
        SQLD_VALUE row[1]{};
        std::string text = c.text;
        row[0].value = {SQLV_TYPE_CHAR, int16_t(text.size()), 0, 0, text.data()};
        sqluRowHasher h;
        sqlca ca{};
        ASSERT_EQ(sqluHashRowInit(nullptr, p.pool, keys, 1, row, nullptr, &h, &ca), 0);
        const uint32_t bucket = bucketOf(c.bytes);
        int32_t belongs = -1;
        ASSERT_EQ(sqluHashRowVerify(nullptr, &h, t.info, &belongs), 0) << ca.sqlcode;
        EXPECT_EQ(belongs, bucket % 2 == 0 ? 1 : 0);
        EXPECT_EQ(h.columns[0].value, &row[0].value);  // pointed back at the row
        // The value in its own form hashes alike.
        std::string own = c.bytes;
        row[0].value = {uint16_t(c.type), int16_t(own.size()), 0, 0, own.data()};
        uint32_t b = 0;
        int16_t node = -1;
        ASSERT_EQ(sqluHashRow(nullptr, &h, t.info, &b, &node), 0);
        EXPECT_EQ(b, bucket);
        EXPECT_EQ(sqluHashRowTerm(&h), 0);
    }
}

TEST(RowHasher, AGivenKeyBufferStaysTheCallersAndTermIsSafeTwice) {
    TestPool p;
    Table t(p);
    const sqluGenColInfoRef keys[] = {keyColumn(0, 2, 0, 0), keyColumn(5, 8, 0, 1)};
    SQLD_VALUE row[2]{};
    int16_t a = -1;
    int64_t big = int64_t(1) << 40;
    row[0].value = {0, 2, 0, 0, &a};
    row[1].value = {5, 8, 0, 0, &big};
    uint8_t buffer[32];
    sqluRowHasher h;
    sqlca ca{};
    ASSERT_EQ(sqluHashRowInit(nullptr, p.pool, keys, 2, row, buffer, &h, &ca), 0);
    EXPECT_EQ(h.ownsKeyBuffer, 0);
    uint32_t bucket = 0;
    int16_t node = -1;
    ASSERT_EQ(sqluHashRow(nullptr, &h, t.info, &bucket, &node), 0);
    EXPECT_EQ(bucket, bucketOf(integerBytes(-1) + integerBytes(big)));
    EXPECT_EQ(sqluHashRowTerm(&h), 0);
    EXPECT_EQ(sqluHashRowTerm(&h), 0);
    sqluRowHasher never;
    EXPECT_EQ(sqluHashRowTerm(&never), 0);
}

TEST(RowHasher, AKeyTypeTheHashRefusesFailsTheSetUp) {
    datautiltest::DiagCapture diag;
    TestPool p;
    const sqluGenColInfoRef keys[] = {keyColumn(264, 100, 0, 0)};  // a BLOB
    SQLD_VALUE row[1]{};
    sqluRowHasher h;
    sqlca ca{};
    EXPECT_LT(sqluHashRowInit(nullptr, p.pool, keys, 1, row, nullptr, &h, &ca), 0);
    EXPECT_LT(ca.sqlcode, 0);
    EXPECT_EQ(sqluHashRowTerm(&h), 0);
}

TEST(RowHasher, AOneEntryMapSendsEveryBucketToItsNode) {
    const int16_t one[1] = {3};
    EXPECT_EQ(sqluMapBucket(one, 2, 4095), 3);
    int16_t map[4096] = {};
    map[4095] = 9;
    EXPECT_EQ(sqluMapBucket(map, sizeof map, 4095), 9);
    EXPECT_EQ(sqluMapBucket(map, sizeof map, 4096), -1);
    EXPECT_EQ(sqluMapBucket(nullptr, 0, 1), -1);
}

}  // namespace
