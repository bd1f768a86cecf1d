// Binary values of objects in BINARYDATA, in chunks of 128000 bytes.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "DIRBinary.h"
#include "QmdDatabase.h"
#include "TestObjects.h"
#include "ZQOdbcCursor.h"
#include "qmdfailure.h"

namespace {

// Checks how DIRBinary cuts a value into numbered chunk rows, joins them again and refuses rows
// that do not fit together, against a real database. The fixture creates one owner object; each
// test attaches holders to it and puts rows in place through store or, to get orders and sizes of
// its own choosing, through storeChunk. Results are checked by counting rows and by reading the
// value back. Where a test must show that no statement ran, it compares the cursor's execute
// counter before and after the call.
constexpr long kChunk = DIRBinary::kChunkBytes;

// The step of 31 modulo 251 repeats only every 251 bytes, and a chunk of 128000 bytes is no
// multiple of that. With seed 2 the first chunk starts at 2 and the second at 194, so swapped or
// repeated chunks show up in a comparison.
std::vector<unsigned char> pattern(long length, int seed) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    for (long i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>((i * 31 + seed) % 251);
    return bytes;
}

class DirBinary : public ::testing::Test {
protected:
    DirBinary() {
        EXPECT_EQ(owner.setName("owner"), 0);
        EXPECT_EQ(owner.create(), 0);
    }
    // Sets only the name and the owner and returns the same holder, so that a call can be chained.
    // The holder keeps pointing to the fixture's owner, which outlives the locals of a test.
    DIRBinary& fresh(DIRBinary& holder) {
        holder.setName("graphicsData");
        holder.setOwner(&owner);
        return holder;
    }
    long rows() {
        return db.number("SELECT COUNT(*) FROM " + db.table("BINARYDATA") + " WHERE rztid = '" +
                         owner.getDIRId().toString() + "'");
    }
    // A chunk stored by other means; a negative number of bytes stores NULL.
    void storeChunk(int number, long bytes) {
        ZQOdbcCursor cursor;
        cursor.connection = &db.connection();
        // Even a NULL row gets a buffer of one byte, so the size and pointer passed below stay
        // usable; the length indicator alone makes the value NULL.
        std::vector<unsigned char> data = pattern(bytes < 0 ? 1 : bytes, number);
        // ODBC reads bound input at execution and not at binding, so id, n, length and data have
        // to live until execute returns.
        std::string id = owner.getDIRId().toString().toAscii();
        SQLSMALLINT n = static_cast<SQLSMALLINT>(number);
        SQLLEN length = bytes < 0 ? SQL_NULL_DATA : bytes;
        ZQRC rc = cursor.prepare("INSERT INTO " + db.table("BINARYDATA") +
                                 " (name, rztid, seqno, data) VALUES ('graphicsData', ?, ?, ?)");
        if (rc == 0)
            rc = cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0, id.data(), 10,
                                      nullptr);
        if (rc == 0)
            rc = cursor.bindParameter(2, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &n, 0,
                                      nullptr);
        if (rc == 0)
            rc = cursor.bindParameter(3, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                      data.size(), 0, data.data(), static_cast<SQLLEN>(data.size()),
                                      &length);
        if (rc == 0) rc = cursor.execute();
        // A failed ASSERT leaves only this helper; the calling test goes on and fails in its own
        // checks too.
        ASSERT_EQ(rc, 0) << rc.GetSystemMessage().toAscii();
    }

    // Members are built in this order and destroyed in reverse, so the database is there before
    // the owner is created and after it is gone.
    qmdtest::QmdDatabase db;
    TestStep owner;
};

TEST_F(DirBinary, NoRowIsNullWithLengthZero) {
    DIRBinary h;
    // Starts as a failure, so the 0 checked below proves that getData set the code itself.
    ZQRC rc(1);
    EXPECT_EQ(fresh(h).getData(rc), nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(h.getLength(rc), 0);
    const unsigned before = ZQOdbcCursor::executeCount.load();
    h.getData(rc);
    EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before);  // loaded: no second read
}

TEST_F(DirBinary, ValuesAreCutIntoNumberedChunksAndJoinedAgain) {
    struct Case {
        long length;
        long chunks;
    };
    // The lengths lie on both sides of each chunk border: an exact multiple adds no empty last
    // row, 128001 bytes need a second one, and length 0 still takes one row. All cases store under
    // the same name and owner, so the counts hold only if a store replaces the earlier rows.
    const Case cases[] = {{0, 1},          {1, 1},          {kChunk, 1},
                          {kChunk + 1, 2}, {2 * kChunk, 2}, {2 * kChunk + 1, 3}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> value = pattern(c.length, static_cast<int>(c.chunks));
        DIRBinary writer;
        fresh(writer).setData(c.length, value.data());
        ASSERT_EQ(writer.store(), 0) << c.length;
        EXPECT_EQ(rows(), c.chunks) << c.length;
        // A second holder has nothing in memory, so its bytes must come from the rows.
        DIRBinary reader;
        ZQRC rc;
        const unsigned char* data = fresh(reader).getData(rc);
        ASSERT_EQ(rc, 0) << c.length;
        ASSERT_EQ(reader.getLength(rc), c.length);
        ASSERT_NE(data, nullptr) << c.length;  // also an empty value is there
        // The data pointer of an empty vector may be null, which memcmp must not be given.
        if (c.length > 0) {
            EXPECT_EQ(std::memcmp(data, value.data(), value.size()), 0) << c.length;
        }
    }
}

TEST_F(DirBinary, StoreWritesOnlyAfterAChange) {
    DIRBinary h;
    const unsigned before = ZQOdbcCursor::executeCount.load();
    EXPECT_EQ(fresh(h).store(), 0);
    EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before);
    EXPECT_EQ(rows(), 0);
}

TEST_F(DirBinary, ChunksStoredInAnyOrderReadBackByteForByte) {
    // The last chunk goes in first, so the read has to order by number and not rely on the order
    // of insertion.
    storeChunk(3, 5);
    storeChunk(1, kChunk);
    storeChunk(2, kChunk);
    DIRBinary h;
    ZQRC rc;
    const unsigned char* data = fresh(h).getData(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(h.getLength(rc), 2 * kChunk + 5);
    for (int n = 1; n <= 3; ++n) {
        // The seed is the chunk's number, so each part is recognised at its own offset: chunk 2 at
        // 128000, chunk 3 at 256000.
        const std::vector<unsigned char> chunk = pattern(n == 3 ? 5 : kChunk, n);
        EXPECT_EQ(std::memcmp(data + (n - 1) * kChunk, chunk.data(), chunk.size()), 0) << n;
    }
}

TEST_F(DirBinary, ChunksThatDoNotJoinFailCleanly) {
    struct Chunk {
        int number;
        long bytes;  // negative: NULL
    };
    // Every chunk but the last must be full: 100 and 10 bytes could be joined to 110, yet the read
    // must fail rather than return a value that may lack bytes.
    const std::vector<std::vector<Chunk>> damaged = {
        {{1, kChunk}, {3, 10}},              // a gap
        {{1, 100}, {2, 10}},                 // a short chunk before the last
        {{1, kChunk}, {2, -1}},              // a NULL chunk
        {{0, 10}},                           // a number below 1
        {{2, 10}},                           // no first chunk
        {{1, kChunk + 1}},                   // a chunk longer than a chunk
        {{1, kChunk + 5000}},                // longer than the read buffer
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        ASSERT_EQ(db.exec("DELETE FROM " + db.table("BINARYDATA")), 0);
        for (const Chunk& c : damaged[i]) storeChunk(c.number, c.bytes);
        // The same holder is used for the failing and the mended read, so a failure must not leave
        // it marked as loaded.
        DIRBinary h;
        ZQRC rc;
        EXPECT_EQ(fresh(h).getData(rc), nullptr) << i;
        EXPECT_NE(rc, 0) << i;
        EXPECT_NE(rc.GetComment().toAscii().find("DIRBinary::getData"), std::string::npos) << i;
        EXPECT_EQ(h.getLength(rc), 0) << i;
        // Mended, the next call reads again.
        ASSERT_EQ(db.exec("DELETE FROM " + db.table("BINARYDATA")), 0);
        storeChunk(1, 7);
        EXPECT_NE(h.getData(rc), nullptr) << i;
        EXPECT_EQ(rc, 0) << i;
        EXPECT_EQ(h.getLength(rc), 7) << i;
    }
}

TEST_F(DirBinary, AValueSetAfterAReadReplacesItWithoutAQuery) {
    storeChunk(1, 3);
    DIRBinary h;
    ZQRC rc;
    ASSERT_NE(fresh(h).getData(rc), nullptr);
    const unsigned char replacement[] = {9, 8};
    h.setData(2, replacement);
    const unsigned before = ZQOdbcCursor::executeCount.load();
    const unsigned char* data = h.getData(rc);
    EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before);
    EXPECT_EQ(h.getLength(rc), 2);
    // The stored chunk starts with 1, so a 9 can only come from the replacement.
    EXPECT_EQ(data[0], 9);
}

TEST_F(DirBinary, RemoveDeletesTheRowsAndNoRowIsNoFailure) {
    DIRBinary h;
    EXPECT_EQ(fresh(h).removeDB(), 0);
    const unsigned char bytes[] = {1, 2, 3};
    h.setData(3, bytes);
    ASSERT_EQ(h.store(), 0);
    EXPECT_EQ(h.removeDB(), 0);
    EXPECT_EQ(rows(), 0);
}

}  // namespace
