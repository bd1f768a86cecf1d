// The partitioning hash against its documented rule: for generated values
// of every key type the canonical bytes of sqlkbptn are the rule's, and the
// bucket is zlib's CRC-32 of them & 0xFFF, computed here apart from the
// engine (PartHashOracle.h); keys the rule makes equal share a bucket;
// values no key holds are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PartHashOracle.h"
#include "keycrc.h"
#include "sqlk.h"

namespace {

using parthash::KeyValue;

// The engine's canonical bytes and bucket of a key of the values given.
struct Hashed {
    // The defaults match no good result: rc is nonzero and the bucket lies above 0xFFF, the
    // largest a hash gives. A key refused early therefore cannot pass for one that was hashed.
    int rc = -1;
    std::vector<uint8_t> bytes;
    uint32_t bucket = 0xFFFFFFFF;
};

// Works as a caller of the engine would: sqlkbcan turns each column's type and length into the
// canonical ones, then sqlkbptn runs twice, once to hand back the canonical bytes and once for the
// bucket. The first nonzero code ends it and is returned in rc.
Hashed hashOf(const std::vector<const KeyValue*>& key) {
    // Both vectors get their full size up front. columns keeps pointers into values, which growth
    // of the vector would leave dangling.
    std::vector<sqlz_value> values(key.size());
    std::vector<SQLK_KEY_COLUMN> columns(key.size());
    Hashed h;
    for (size_t i = 0; i < key.size(); ++i) {
        const KeyValue& k = *key[i];
        // The value points at the key's own bytes, so each KeyValue has to outlive the call. The
        // cast only drops const to fit the field's type.
        values[i] = {k.type, int16_t(k.length), uint16_t(k.null ? SQLZ_VALUE_NULL : 0), 0,
                     const_cast<uint8_t*>(k.stored.data())};
        uint16_t type = 0, length = 0;
        if ((h.rc = sqlkbcan(k.type, k.length, &type, &length)) != 0) return h;
        columns[i] = {&values[i], type, length};
    }
    // Has to hold the canonical bytes of all the key's columns together.
    uint8_t work[256];
    uint32_t length = 0, again = 0;
    // With 1 in the fifth argument the bytes are left in work, and no bucket is asked for. A value
    // that is refused, such as a NaN, returns here with bytes still empty.
    if ((h.rc = sqlkbptn(nullptr, uint32_t(key.size()), columns.data(), work, 1, nullptr, &length)) != 0) return h;
    h.bytes.assign(work, work + length);
    // Work may be overwritten now, since the bytes were copied out. Both calls have to report the
    // same length.
    h.rc = sqlkbptn(nullptr, uint32_t(key.size()), columns.data(), work, 0, &h.bucket, &again);
    EXPECT_EQ(again, length);
    return h;
}

TEST(KvtPartHash, EveryKeyTypeHashesItsDocumentedBytes) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<KeyValue> keys = parthash::generatedKeys(seed);
        for (const KeyValue& k : keys) {
            const Hashed h = hashOf({&k});
            // Ends the test at once, since bytes and bucket mean nothing after a refusal.
            ASSERT_EQ(h.rc, 0) << k.what;
            EXPECT_EQ(h.bytes, k.documented) << k.what;
            EXPECT_EQ(h.bucket, parthash::bucketOf(k.documented)) << k.what;
        }
        // Keys of two columns: the concatenation of their bytes.
        for (size_t i = 0; i + 1 < keys.size(); ++i) {
            // Neighbours in the generated list form the pairs, so columns of different types meet.
            // No separator or length stands between the two columns' bytes.
            std::vector<uint8_t> both = keys[i].documented;
            both.insert(both.end(), keys[i + 1].documented.begin(), keys[i + 1].documented.end());
            const Hashed h = hashOf({&keys[i], &keys[i + 1]});
            ASSERT_EQ(h.rc, 0) << keys[i].what << " + " << keys[i + 1].what;
            EXPECT_EQ(h.bucket, parthash::bucketOf(both)) << keys[i].what << " + " << keys[i + 1].what;
        }
    }
}

TEST(KvtPartHash, KeysTheRuleMakesEqualShareABucket) {
    const KeyValue big5 = parthash::integerKey(SQLV_TYPE_BIGINT, 5), int5 = parthash::integerKey(SQLV_TYPE_INTEGER, 5),
                   small5 = parthash::integerKey(SQLV_TYPE_SMALLINT, 5);
    // The integer types share one canonical form. Without it a join of a BIGINT and an INTEGER
    // column would look for the same number in different buckets.
    EXPECT_EQ(hashOf({&big5}).bytes, hashOf({&int5}).bytes);
    EXPECT_EQ(hashOf({&small5}).bucket, hashOf({&int5}).bucket);
    // The two compare equal but differ in the sign bit, so hashing the stored bytes as they are
    // would split one key over two buckets.
    const KeyValue minus0 = parthash::doubleKey(-0.0), plus0 = parthash::doubleKey(0.0);
    EXPECT_EQ(hashOf({&minus0}).bytes, hashOf({&plus0}).bytes) << "-0.0 and +0.0 are one key";
    // In packed decimals F and C are plus signs, B and D minus signs. Each pair has to give the
    // same bytes, while plus and minus stay apart.
    const KeyValue signF = parthash::decimalKey(7, 2, {1, 2, 3}, 0xF), signC = parthash::decimalKey(7, 2, {1, 2, 3}, 0xC),
                   signB = parthash::decimalKey(7, 2, {1, 2, 3}, 0xB), signD = parthash::decimalKey(7, 2, {1, 2, 3}, 0xD);
    EXPECT_EQ(hashOf({&signF}).bytes, hashOf({&signC}).bytes);
    EXPECT_EQ(hashOf({&signB}).bytes, hashOf({&signD}).bytes);
    EXPECT_NE(hashOf({&signB}).bytes, hashOf({&signC}).bytes);
    // Zero has no sign as a key: a D sign on the digit 0 gives the bytes of the C sign.
    const KeyValue negativeZero = parthash::decimalKey(7, 2, {0}, 0xD), zero = parthash::decimalKey(7, 2, {0}, 0xC);
    EXPECT_EQ(hashOf({&negativeZero}).bytes, hashOf({&zero}).bytes);
    const KeyValue padded = parthash::charKey(SQLV_TYPE_CHAR, "ABC", 12), varying = parthash::charKey(SQLV_TYPE_VARCHAR, "ABC", 12);
    EXPECT_EQ(hashOf({&padded}).bytes, hashOf({&varying}).bytes);
    // Nulls hash as fixed bytes that real values share (kept: placement only).
    const KeyValue nullInt = parthash::nullKey(SQLV_TYPE_INTEGER, 4), int12398 = parthash::integerKey(SQLV_TYPE_INTEGER, 12398);
    EXPECT_EQ(hashOf({&nullInt}).bytes, hashOf({&int12398}).bytes);
    // A null DATE is hashed as these four letters, whatever its stored bytes are.
    const uint8_t dateNull[4] = {'D', 'A', 'T', 'E'};
    const KeyValue nullDate = parthash::nullKey(SQLV_TYPE_DATE, 4);
    EXPECT_EQ(hashOf({&nullDate}).bucket, sqlkbhsh(dateNull, 4));
}

TEST(KvtPartHash, ValuesNoKeyHoldsAreRefused) {
    uint16_t type = 0, length = 0;
    for (uint16_t t : {SQLV_TYPE_LONG_VARCHAR, SQLV_TYPE_BLOB, SQLV_TYPE_CLOB, SQLV_TYPE_DBCLOB,
                       SQLV_TYPE_LONG_VARGRAPHIC, SQLV_TYPE_DATALINK})
        EXPECT_EQ(sqlkbcan(t, 100, &type, &length), SQLS_REQUEST_NOT_VALID) << t;
    EXPECT_EQ(sqlkbcan(SQLV_TYPE_DECIMAL, 32, &type, &length), SQLS_REQUEST_NOT_VALID) << "precision 32";
    // The length of a DECIMAL packs the precision in the low byte and the scale in the high byte;
    // here that is precision 5 and scale 6.
    EXPECT_EQ(sqlkbcan(SQLV_TYPE_DECIMAL, 5 | 6 << 8, &type, &length), SQLS_REQUEST_NOT_VALID) << "scale above precision";
    // DOUBLE is a type that keys can have, so sqlkbcan accepts it, and the refusal comes from
    // sqlkbptn once it sees the value.
    const KeyValue nan = parthash::doubleKey(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(hashOf({&nan}).rc, SQLS_REQUEST_NOT_VALID);
    KeyValue odd = parthash::graphicKey(SQLV_TYPE_VARGRAPHIC, u"ab", 0);
    // Graphic characters take two bytes each. Dropping one of the four leaves three bytes, which
    // is no whole number of characters.
    odd.stored.pop_back();
    odd.length = 3;
    EXPECT_EQ(hashOf({&odd}).rc, SQLS_REQUEST_NOT_VALID);
    KeyValue badDigit = parthash::decimalKey(7, 0, {1}, 0xC);
    // The high half of the byte becomes A, which is not a decimal digit.
    badDigit.stored[0] = 0xA0;
    EXPECT_EQ(hashOf({&badDigit}).rc, SQLS_REQUEST_NOT_VALID);
    KeyValue digitSign = parthash::decimalKey(7, 0, {1}, 0xC);
    // The low half of the last byte is the sign. Here it holds 5, a digit, where a sign from A to
    // F belongs.
    digitSign.stored.back() = 0x15;
    EXPECT_EQ(hashOf({&digitSign}).rc, SQLS_REQUEST_NOT_VALID);
}

// The key CRC is zlib's for every length on both sides of its switch to
// zlib and at every alignment, all 32 bits of it.
TEST(KvtPartHash, KeyCrcIsZlibsCrcAtEveryLengthAndAlignment) {
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(300);
    for (auto& b : bytes) b = uint8_t(random());
    // Eight offsets cover each position within an 8-byte word. The length starts at 0 and runs to
    // the buffer's end, at offset 7 up to 293 bytes.
    for (uint32_t offset = 0; offset < 8; ++offset)
        for (uint32_t n = 0; n + offset <= bytes.size(); ++n) {
            const uint8_t* p = bytes.data() + offset;
            ASSERT_EQ(parthash::keyCrc32(p, n), uint32_t(crc32(0L, p, n))) << n << " bytes at " << offset;
            // The bucket is the low 12 bits of that CRC, so it lies between 0 and 4095.
            ASSERT_EQ(sqlkbhsh(p, n), uint32_t(crc32(0L, p, n)) & 0xFFF) << n << " bytes at " << offset;
        }
}

TEST(KvtPartHash, BucketOfBytesIsTheCrcMasked) {
    std::mt19937 random(7);
    for (int n = 0; n < 200; ++n) {
        // Lengths run from 0 to 63. An empty vector may give a null pointer, so the hash must read
        // nothing when the length is 0.
        std::vector<uint8_t> bytes(size_t(random() % 64));
        for (auto& b : bytes) b = uint8_t(random());
        EXPECT_EQ(sqlkbhsh(bytes.data(), uint32_t(bytes.size())), parthash::bucketOf(bytes));
    }
    // sqlkbcnd and sqlkbenc give a DECIMAL's bytes as the key does.
    const KeyValue d = parthash::decimalKey(9, 3, {4, 5, 6, 7}, 0xF);
    // Canonical DECIMAL bytes take as much room as the stored ones: 9 digits and the sign are 5
    // bytes.
    std::vector<uint8_t> out(d.stored.size());
    ASSERT_EQ(sqlkbcnd(d.stored.data(), d.length, out.data()), 0);
    EXPECT_EQ(out, d.documented);
    // sqlkbenc returns the number of bytes written, where sqlkbcnd returns 0 for success.
    EXPECT_EQ(sqlkbenc(SQLV_TYPE_DECIMAL, d.stored.data(), d.length, out.data()), int32_t(out.size()));
    EXPECT_EQ(out, d.documented);
}

}  // namespace
