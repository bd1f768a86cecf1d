// Generated key columns: the values the computation gets from key bytes
// (a BIGINT of 4 key bytes as an INTEGER, machine byte order), the same
// partition as the key-buffer path for the same records, a row the
// computation refuses rejected with reason 6, and no values array for a
// table without generated key columns.
#include <cstring>

#include "DatautilTestSupport.h"
#include "catalogtestutil.h"
#include "partsatestsupport.h"
#include "sqlr.h"
#include "sqluCGenColSection.h"
#include "sqluFileTMod.h"
#include "sqluTableInfo.h"
#include "sqlusPartCacheArray.h"
#include "sqlusPartGenCol.h"
#include "sqlusPartSA.h"

namespace {

using partsatest::Rig;

// A table of `types` whose partitioning key is the first `keys` columns,
// `flags` per column, with the rig's map.
struct GenTable {
    // Builds the catalog side of a test: columns from `types`, then a key of the first `keys`
    // columns in table order. With keys 0 no key record is filled, and the test can lay out a key
    // in another order itself.
    GenTable(cattest::Pool& pool, std::vector<std::pair<int16_t, uint16_t>> types, int keys,
             std::vector<int32_t> flags = {})
        : p(pool) {
        info = p.make<sqluTableInfo>();
        const int32_t n = int32_t(types.size());
        EXPECT_EQ(info->allocColumns(n), 0);
        info->numColumns = n;
        for (int32_t i = 0; i < n; ++i) {
            info->columnTypes[i] = types[size_t(i)].first;
            info->columnLengths[i] = types[size_t(i)].second;
            // `flags` may be shorter than `types`; columns beyond its end get 0, so a test names
            // flags only as far as it needs them.
            info->columnFlags[i] = size_t(i) < flags.size() ? flags[size_t(i)] : 0;
        }
        EXPECT_EQ(info->allocPartKeys(keys), 0);
        info->numPartKeyColumns = uint16_t(keys);
        for (int i = 0; i < keys; ++i) {
            // The record is filled in a local and copied in whole, because partKey(i) gives the
            // place as raw bytes.
            sqluGenColInfoRef k{};
            k.type = types[size_t(i)].first;
            k.maxLength = types[size_t(i)].second;
            k.columnIndex = i;
            // Positions count from 1 and column indexes from 0: key column 0 has position 1.
            k.position = i + 1;
            k.flags = uint32_t(info->columnFlags[i]);
            std::memcpy(info->partKey(i), &k, sizeof k);
        }
        for (int b = 0; b < SQLUS_BUCKETS; ++b) map[b] = partsatest::testMap(uint32_t(b));
        info->partitionMap = map;
        info->partitionMapBytes = sizeof map;
        // Set for every table built here; the test without generated key columns puts it back to
        // 0.
        info->hasPartKeyGenCols = 1;
    }
    ~GenTable() {
        // The map is a member of this object and not pool memory, so the table must let go of it
        // before it is dropped.
        info->partitionMap = nullptr;
        p.drop(info);
    }
    cattest::Pool& p;
    sqluTableInfo* info = nullptr;
    int16_t map[SQLUS_BUCKETS];
};

// The rig's two key columns (INTEGER, VARCHAR) as columns 0 and 1.
void keysAsColumns(Rig& rig) {
    // The column number ties a key entry to its column in the table, so it is set before
    // initGenCol is called.
    rig.keyEntries[0].columnNumber = 0;
    rig.keyEntries[1].columnNumber = 1;
}

TEST(GenColPartition, KeyBytesBecomeTheComputationsValues) {
    datautiltest::DiagCapture diag;
    cattest::Pool pool;
    struct Case {
        const char* what;
        int16_t type;
        std::string bytes;  // the key bytes, big-endian
        bool asItStands;
        uint16_t valueType;
        int16_t valueLength;
        std::string value;  // the value's bytes
    };
    // Takes the first n bytes of v as they lie in memory. On a little-endian machine these are the
    // low ones: le(7, 4) gives 07 00 00 00.
    const auto le = [](uint64_t v, int n) {
        std::string s(size_t(n), '\0');
        std::memcpy(s.data(), &v, size_t(n));
        return s;
    };
    // The values are picked so that a mistake shows: 5000000000 does not fit 32 bits, 0x01020304
    // has four different bytes and so reveals a wrong order, and the default 9 is in machine order
    // already, so swapping it would spoil it.
    const Case cases[] = {
        {"a BIGINT key 7 is an INTEGER 7", SQLV_TYPE_BIGINT, parthashtest::bigEndian(7, 4), false, SQLV_TYPE_INTEGER, 4,
         le(7, 4)},
        {"a BIGINT of 8 key bytes stays BIGINT", SQLV_TYPE_BIGINT, parthashtest::bigEndian(5000000000ull, 8), false,
         SQLV_TYPE_BIGINT, 8, le(5000000000ull, 8)},
        {"an INTEGER in machine order", SQLV_TYPE_INTEGER, parthashtest::bigEndian(0x01020304, 4), false,
         SQLV_TYPE_INTEGER, 4, le(0x01020304, 4)},
        {"a default taken as it stands", SQLV_TYPE_INTEGER, le(9, 4), true, SQLV_TYPE_INTEGER, 4, le(9, 4)},
        {"a DOUBLE in machine order", SQLV_TYPE_DOUBLE, parthashtest::doubleBytes(2.5), false, SQLV_TYPE_DOUBLE, 8,
         [] {
             double d = 2.5;
             return std::string(reinterpret_cast<char*>(&d), 8);
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Column 1 gets no value in this test; it is there to show that such a column reads as
        // null.
        GenTable t(pool, {{c.type, 8}, {SQLV_TYPE_INTEGER, 4}}, 1);
        sqlusPartCacheEntry e;
        parthashtest::pointAt(e, c.type, 8, 0, nullptr);
        e.columnNumber = 0;
        sqlusPartGenCol g;
        sqlca ca{};
        sqluFileTModOptions mods{};
        ASSERT_EQ(g.init(nullptr, pool.pool, t.info, nullptr, &mods, &e, 1, 0, &ca), 0);
        // The number of key bytes matters besides the type: the first two cases are both BIGINT,
        // but 4 bytes give an INTEGER value and 8 bytes a BIGINT.
        ASSERT_EQ(g.setValue(e, false, reinterpret_cast<const uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size()),
                             c.asItStands),
                  0);
        const sqlz_value& v = g.valueOf(0);
        EXPECT_EQ(v.type, c.valueType);
        EXPECT_EQ(v.length, c.valueLength);
        EXPECT_EQ(v.flags & SQLZ_VALUE_NULL, 0);
        // Built with the length, since the values contain zero bytes: the INTEGER 7 would
        // otherwise end after its first byte on a little-endian machine.
        EXPECT_EQ(std::string(static_cast<const char*>(v.data), size_t(v.length)), c.value);
        EXPECT_TRUE(g.valueOf(1).flags & SQLZ_VALUE_NULL) << "a column not read has no input value";
        // The same column is set again, now to null, with no bytes at all: the value of the row
        // before must not show through.
        ASSERT_EQ(g.setValue(e, true, nullptr, 0, false), 0);
        EXPECT_TRUE(g.valueOf(0).flags & SQLZ_VALUE_NULL);
        EXPECT_EQ(g.term(), 0);
    }
}

TEST(GenColPartition, TheRowHasherPlacesAsTheKeyBufferDoes) {
    datautiltest::DiagCapture diag;
    cattest::Pool pool;
    std::vector<std::string> lines;
    // The integer keys run from -700 to 61269, so both signs are hashed, and the names repeat
    // after 53 rows.
    for (int i = 0; i < 2000; ++i) lines.push_back(std::to_string(i * 31 - 700) + ",n" + std::to_string(i % 53) + ",z\n");
    const std::vector<std::string> medium = partsatest::blocksOf(lines);
    // The reference run: the same blocks without initGenCol, so its keys are hashed from the key
    // buffer. Its outputs and bucket counts are what the second run has to match.
    Rig plain(medium);
    ASSERT_EQ(plain.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);

    GenTable t(pool, {{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 20}, {SQLV_TYPE_INTEGER, 4}}, 2);
    Rig rig(medium);
    keysAsColumns(rig);
    sqluFileTModOptions mods{};
    rig.sa.agent = nullptr;
    // Set before initGenCol, which is handed no pool of its own.
    rig.sa.pool = pool.pool;
    ASSERT_EQ(rig.sa.initGenCol(t.info, nullptr, &mods), 0);
    // Has to be looked at before the loop, which leaves genCol null when it ends.
    ASSERT_NE(rig.sa.genCol, nullptr);
    EXPECT_EQ(rig.sa.keyContext.trim, 0);
    ASSERT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
    EXPECT_EQ(rig.sa.genCol, nullptr) << "ended with the loop";
    EXPECT_EQ(rig.sa.partitioned, 2000u);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(rig.out.records(n), plain.out.records(n)) << n;
    // Finer than comparing the outputs: a record in a wrong bucket that maps to the same partition
    // shows only here. ASSERT stops at the first difference instead of reporting up to 4096 of
    // them.
    for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) ASSERT_EQ(rig.sa.buckets.countOf(b), plain.sa.buckets.countOf(b));
}

TEST(GenColPartition, ARowTheComputationRefusesIsRejected) {
    datautiltest::DiagCapture diag;
    cattest::Pool pool;
    // The key column is generated always: a value given for it refuses the row.
    GenTable t(pool, {{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 20}}, 2,
               {SQLR_COLUMN_GENERATED | SQLR_COLUMN_ALWAYS, 0});
    // Describes one generated column, column 0, computed from one input, column 1. Both are key
    // columns, so the refusal concerns the key itself.
    sqluCGenColSection* section = pool.make<sqluCGenColSection>();
    ASSERT_EQ(section->setCounts(1, 1), 0);
    section->defs.columns[0].columnIndex = 0;
    section->defs.refs[0].columnIndex = 1;
    t.info->partGenColDefs = section;
    t.info->numGenColumns = 1;
    t.info->noGenColProcessing = 1;
    // The leading 5 is the value given for the generated column, and so the cause of the refusal.
    Rig rig({partloadtest::records(0, "5,x,1\n") + partloadtest::endMark(0)});
    keysAsColumns(rig);
    // Opened before the loop, so that the refused record has a file to go to.
    ASSERT_EQ(rig.sa.openDumpFile(rig.dir.file("dump").c_str(), SQLU_DUMPFILE_OPEN_FLAGS, SQLU_DUMPFILE_MODE), 0);
    sqluFileTModOptions mods{};
    rig.sa.pool = pool.pool;
    ASSERT_EQ(rig.sa.initGenCol(t.info, nullptr, &mods), 0);
    // A refused row does not fail the run: the loop still reaches the end of the data, and the
    // rejection shows in the count and as a warning in the sqlca.
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
    EXPECT_EQ(rig.sa.rejected, 1u);
    EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_WARN_REJECTED);
    EXPECT_EQ(rig.count(3550), 1) << "the computation's own message";
    // The tokens are the reason and the running count: reason 6, first rejected record.
    for (auto& m : rig.messagesWritten())
        if (m.first == SQLUS_MSG_REJECTED) EXPECT_EQ(m.second, "6|1");
    EXPECT_EQ(rig.dir.read("dump"), "5,x,1\n");
    // The section is dropped on its own here while the table lives until the end of the test, so
    // the table's pointer to it is cleared first.
    t.info->partGenColDefs = nullptr;
    pool.drop(section);
}

TEST(GenColPartition, NoGeneratedKeyColumnsBuildNoValuesArray) {
    datautiltest::DiagCapture diag;
    cattest::Pool pool;
    GenTable t(pool, {{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 20}}, 2);
    // Undoes what the GenTable constructor set; this alone makes initGenCol leave genCol null and
    // succeed.
    t.info->hasPartKeyGenCols = 0;
    Rig rig({partloadtest::records(0, "5,x,1\n") + partloadtest::endMark(0)});
    sqluFileTModOptions mods{};
    rig.sa.pool = pool.pool;
    const uint64_t before = rig.pool.used();
    ASSERT_EQ(rig.sa.initGenCol(t.info, nullptr, &mods), 0);
    EXPECT_EQ(rig.sa.genCol, nullptr);
    EXPECT_EQ(rig.sa.keyContext.trim, 1) << "keys are trimmed and hashed from the key buffer";
    EXPECT_EQ(rig.pool.used(), before);
    // The loop has to work with genCol null as well: the single record is placed by its key
    // buffer.
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
    EXPECT_EQ(rig.sa.partitioned, 1u);
}

}  // namespace

namespace {

// The cache array of a table whose key is (c2 generated from c0, c1): the
// key columns first in key order, then the generated column's input that is
// no key column; an earlier array is replaced; positional input takes its
// fields' locations.
TEST(GenColPartition, TheCacheArrayHoldsTheKeyColumnsThenTheGeneratedInputs) {
    datautiltest::DiagCapture diag;
    cattest::Pool pool;
    // No keys are asked of the constructor, since it can only take the first columns in table
    // order and this key is column 2 followed by column 1.
    GenTable t(pool, {{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 12}, {SQLV_TYPE_BIGINT, 8}}, 0,
               {0, SQLR_COLUMN_NULLABLE, SQLR_COLUMN_GENERATED | SQLR_COLUMN_ALWAYS});
    // Key: c2, c1 (records of the catalog, positions among the load's fields).
    ASSERT_EQ(t.info->allocPartKeys(2), 0);
    t.info->numPartKeyColumns = 2;
    const int32_t keyColumns[2] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        sqluGenColInfoRef k{};
        const int32_t c = keyColumns[i];
        k.type = t.info->columnTypes[c];
        k.maxLength = t.info->columnLengths[c];
        k.columnIndex = c;
        std::memcpy(t.info->partKey(i), &k, sizeof k);
        // Written into the record at its byte offset, after k was copied with position 0. This
        // number counts from 0: column 2 is field 2, and the cache entry checked below then has
        // position 3.
        const int32_t field = c;  // the load's field of the column
        std::memcpy(t.info->partKey(i) + SQLU_PARTCOL_POSITION, &field, 4);
    }
    sqluCGenColSection* section = pool.make<sqluCGenColSection>();
    ASSERT_EQ(section->setCounts(1, 2), 0);
    section->defs.columns[0].columnIndex = 2;
    section->defs.refs[0].columnIndex = 0;  // not a key column
    // Column 0 has no key record to describe it, so its reference carries the type and length; the
    // third cache entry is expected to be an INTEGER.
    section->defs.refs[0].type = SQLV_TYPE_INTEGER;
    section->defs.refs[0].maxLength = 4;
    section->defs.refs[1].columnIndex = 1;  // a key column (second in the key)
    // The place in the key, counted from 1: column 1 is keyColumns[1]. Being a key column already,
    // it must not get a second entry as an input.
    section->defs.refs[1].position = 2;
    t.info->partGenColDefs = section;

    sqlusPartCacheEntry** array = nullptr;
    sqlca ca{};
    // The second round passes in the array of the first. Two key columns and one further input
    // make 3 entries, and the total must still be 3 afterwards.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(sqluInitializePartCacheArray(nullptr, pool.pool, &array, t.info, SQLUS_PCACHE_DELIMITED, 0,
                                               nullptr, &ca),
                  0);
        ASSERT_EQ(t.info->numPartColumnsTotal, 3) << "an earlier array is replaced, not added to";
        const int32_t columns[3] = {2, 1, 0}, types[3] = {SQLV_TYPE_BIGINT, SQLV_TYPE_VARCHAR, SQLV_TYPE_INTEGER};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(array[i]->columnNumber, columns[i]) << i;
            EXPECT_EQ(array[i]->sqlType, types[i]) << i;
            EXPECT_EQ(array[i]->position, columns[i] + 1) << "delimited: the field number + 1";
        }
        // Only column 1 was made nullable, and it is the second entry because the array follows
        // the key order, not the table order.
        EXPECT_TRUE(array[1]->flags & SQLUS_PCF_NULLABLE);
        EXPECT_FALSE(array[0]->flags & SQLUS_PCF_NULLABLE);
    }
    // The name the request descriptor calls: the same routine.
    void* cache = array;
    // Handed the array of the last round, it may put another in its place, so from here on only
    // `cache` is used.
    ASSERT_EQ(sqlusPartSAGetDefaults(nullptr, pool.pool, &cache, t.info, SQLUS_PCACHE_DELIMITED, 0, nullptr, &ca), 0);
    EXPECT_EQ(t.info->numPartColumnsTotal, 3);
    // The entry count comes from the table, so the array is freed while the table is still there.
    sqluFreePartCacheArray(static_cast<sqlusPartCacheEntry**>(cache), t.info->numPartColumnsTotal);
    t.info->partGenColDefs = nullptr;
    pool.drop(section);
}

}  // namespace
