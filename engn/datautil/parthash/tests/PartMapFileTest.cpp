// The partitioning map file and the partitioning information: map files
// read whole (blank or CR LF separated), their refusals as one table of
// cases, the catalog's map kept or overwritten, the key descriptors of the
// catalog's key columns; and the map balancing.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <numeric>
#include <vector>

#include "DatautilTestSupport.h"
#include "ScratchFolder.h"
#include "parthashtestsupport.h"
#include "LdReqDesc.h"
#include "sqlr.h"
#include "sqlusPartSA.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqlusPartCache.h"
#include "sqlusPartInfo.h"

namespace {

using parthashtest::TestPool;

// The separator follows the last number too, so a text has count * (digits + separator) bytes, and
// two calls can be joined without gluing numbers together.
std::string numbers(const std::string& each, const std::string& separator, int count = 4096) {
    std::string s;
    for (int i = 0; i < count; ++i) s += each + separator;
    return s;
}

// Map files on disk for the reader to open by name. They live in the scratch folder, so a path
// returned by write() is good no longer than this object.
struct MapFiles {
    std::string write(const std::string& text) {
        // The number is raised before it is used: the first file is map1, and a second write in
        // the same test can't replace an earlier file.
        const std::string path = folder.file("map" + std::to_string(++n));
        // Binary mode keeps CR LF and LF as the test spelled them. The stream is a temporary,
        // closed at the end of this statement, so the text is on disk before the path is handed
        // out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    zqtest::ScratchFolder folder{"partmap"};
    int n = 0;
};

TEST(PartMapFile, WholeFilesAreReadWithEitherLineEnd) {
    MapFiles files;
    const std::string blanks = numbers("999", " ");
    // 4096 numbers of 3 digits and 1 blank: 4096 * 4 = 16384. With CR LF each takes 5 bytes, 20480
    // in all. The two sizes pin down that the texts really differ in their line ends.
    ASSERT_EQ(blanks.size(), 16384u);
    const std::string crlf = numbers("999", "\r\n");
    ASSERT_EQ(crlf.size(), 20480u);
    for (const std::string* text : {&blanks, &crlf}) {
        // Cleared for each text, so the numbers of the first file can't pass for those of the
        // second.
        int16_t map[4096] = {};
        sqlca ca{};
        ASSERT_EQ(sqlusReadMapFileNumbers(files.write(*text).c_str(), map, &ca), 0);
        EXPECT_EQ(map[0], 999);
        EXPECT_EQ(map[4095], 999);
    }
    // Numbers are read as the C library reads them: 0x10 is 16, 010 is 8.
    int16_t map[4096] = {};
    sqlca ca{};
    // Two numbers in front and 4094 behind make 4096 again; one more or fewer would be refused for
    // its count before the values could be looked at.
    ASSERT_EQ(sqlusReadMapFileNumbers(files.write("0x10 010\n" + numbers("1", "\n", 4094)).c_str(), map, &ca), 0);
    EXPECT_EQ(map[0], 16);
    EXPECT_EQ(map[1], 8);
    EXPECT_EQ(map[2], 1);
}

// Each refusal must report the same code in the return value and the sqlca, write its message, and
// leave the caller's map untouched.
TEST(PartMapFile, BadFilesAreRefused) {
    MapFiles files;
    // Each text breaks one rule and keeps the others. "1000" is one past the largest number
    // accepted above and is followed by 4095 zeros, so the count is right. The 12-character token
    // has the harmless value 1 and is refused for its length. The tabs separate 4096 good zeros.
    // The last text has 4096 * 301 = 1232896 bytes.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"1000", "1000 " + numbers("0", " ", 4095)},
        {"-1", numbers("0", " ", 4095) + "-1"},
        {"4095 numbers", numbers("0", " ", 4095)},
        {"4097 numbers", numbers("0", " ", 4097)},
        {"a 12-character token", "000000000001 " + numbers("0", " ", 4095)},
        {"a word", "one " + numbers("0", " ", 4095)},
        {"a tab", numbers("0", "\t")},
        {"empty", ""},
        {"more than a megabyte", numbers("0", std::string(300, ' '))},
    };
    for (const auto& c : cases) {
        // A capture for each case: with a shared one, the message of an earlier case would satisfy
        // the search below.
        datautiltest::DiagCapture diag;
        int16_t map[4096];
        // 5 occurs in none of the texts, so a number stored before the refusal would show up in
        // map[0].
        for (auto& m : map) m = 5;
        sqlca ca{};
        EXPECT_EQ(sqlusReadMapFileNumbers(files.write(c.text).c_str(), map, &ca), SQLUS_MAPFILE_READ_FAILED) << c.what;
        EXPECT_EQ(ca.sqlcode, SQLUS_MAPFILE_READ_FAILED) << c.what;
        // sqlerrp is a field of 8 characters without a closing NUL, hence the explicit length.
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUSDFH");
        EXPECT_EQ(map[0], 5) << c.what << ": the map is left as it was";
        EXPECT_NE(diag.all().find("Error reading part map file"), std::string::npos) << c.what;
    }
    datautiltest::DiagCapture diag;
    int16_t map[4096];
    sqlca ca{};
    // A name in the folder that nothing was written to. It comes back as the message token, whose
    // length is in sqlerrml; the comparison holds only while the whole path fits into sqlerrmc.
    const std::string missing = files.folder.file("none");
    EXPECT_EQ(sqlusReadMapFileNumbers(missing.c_str(), map, &ca), SQLUS_MAPFILE_OPEN_FAILED);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), missing);
    EXPECT_NE(diag.all().find("Error opening part map file"), std::string::npos);
}

// A catalog with a map of node (bucket % 3) and the key columns given.
struct Catalog {
    // nullable runs parallel to keys and needs an entry for each of them. The checks are EXPECT
    // because the ASSERT macros return from the function in a way a constructor does not allow.
    Catalog(TestPool& p, const std::vector<sqluGenColInfoRef>& keys, const std::vector<uint16_t>& nullable) {
        EXPECT_EQ(sqluCreateChild(p.pool, &info), 0);
        EXPECT_EQ(info->allocPartitionMap(SQLU_PARTITION_MAP_BYTES), 0);
        info->partitionMapBytes = SQLU_PARTITION_MAP_BYTES;
        // Buckets 0, 1, 2, 3 go to nodes 0, 1, 2, 0, a pattern no map file of these tests repeats,
        // so the source of a map can be told from its values.
        for (int i = 0; i < 4096; ++i) info->partitionMap[i] = int16_t(i % 3);
        EXPECT_EQ(info->allocPartKeys(int32_t(keys.size())), 0);
        info->numPartKeyColumns = uint16_t(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            std::memcpy(info->partKey(int32_t(i)), &keys[i], sizeof keys[i]);
            // The two-byte flag word has its own offset in the key column record. It is stored
            // after the record's other bytes so that their copy can't overwrite it.
            std::memcpy(info->partKey(int32_t(i)) + SQLU_PARTCOL_NULLABLE, &nullable[i], 2);
        }
    }
    // term() works on the object itself and so comes before its block is given back. The block
    // belongs to the pool passed in, so a Catalog has to be declared after its TestPool, to be
    // destroyed before it.
    ~Catalog() {
        (void)info->term();
        (void)sqlofmblkEx(info);
    }
    sqluTableInfo* info = nullptr;
};

// Fields not named here stay zero; a name too long for the record is cut and still ends with NUL.
sqluGenColInfoRef key(const char* name, int32_t type, int32_t length, int32_t scale) {
    sqluGenColInfoRef k{};
    k.type = type;
    k.maxLength = length;
    k.scale = scale;
    std::snprintf(k.name, sizeof k.name, "%s", name);
    return k;
}

TEST(PartMapFile, ThePartitioningInformationTakesTheCatalogsKeysAndMap) {
    datautiltest::DiagCapture diag;
    TestPool p;
    MapFiles files;
    Catalog c(p, {key("ID", 1, 4, 0), key("AMOUNT", 2, 10, 2), key("CODE", 256, 20, 0)}, {0x4, 0, 0});
    // Entry i describes where key column i lies in the input: the catalog gives type and length,
    // these give position and width.
    std::vector<sqlusPartCacheEntry> entries(3);
    entries[0].position = 1;
    entries[1].position = 3;
    entries[2].position = 5;
    entries[2].fieldWidth = 10;
    auto info = std::make_unique<sqlusPartInfo>();
    info->pool = p.pool;
    sqlca ca{};
    // No map file is named, so the map comes from the catalog: 4096 two-byte numbers, 8192 bytes.
    ASSERT_EQ(info->sqlusReadPartMapFile(entries.data(), c.info, '1', nullptr, &ca), 0);
    EXPECT_EQ(info->mapBytes, 8192);
    EXPECT_EQ(info->map[4095], 4095 % 3);
    ASSERT_EQ(info->keyCount, 3);
    EXPECT_EQ(info->keys[0].type, 497) << "nullable INTEGER";
    EXPECT_EQ(info->keys[1].type, 484);
    // In memory the precision is the low byte and the scale the next: 10 + 2 * 256 = 522.
    EXPECT_EQ(info->keys[1].length, 10 | (2 << 8));
    EXPECT_EQ(info->keys[2].length, 20);
    EXPECT_EQ(info->positions[2][1], 0) << "the second position only for positional input";
    ASSERT_EQ(info->writeHeaderText(), 0);
    const std::string text(info->text, info->used);
    // The header text turns the decimal length round, precision first: 10 * 256 + 2 = 2562. After
    // it come position 3 and a second position of 0.
    EXPECT_NE(text.find("Key: \"AMOUNT\" 484 2562 3 0\n"), std::string::npos) << text.substr(text.size() - 200);
    info->freeText();
    // Positional input: the CHAR key is as long as its field.
    ASSERT_EQ(info->sqlusReadPartMapFile(entries.data(), c.info, '4', nullptr, &ca), 0);
    // The field width of 10 replaces the catalog's length of 20.
    EXPECT_EQ(info->keys[2].length, 10);
    // For positional input the second number is the width of the field, not its last column, which
    // would be 5 + 10 - 1 = 14.
    EXPECT_EQ(info->positions[2][1], 10);
    // A map file overwrites the catalog's map for every later user.
    ASSERT_EQ(info->sqlusReadPartMapFile(entries.data(), c.info, '1', files.write(numbers("7", " ")).c_str(), &ca), 0);
    EXPECT_EQ(info->map[0], 7);
    EXPECT_EQ(c.info->partitionMap[4095], 7);
    EXPECT_EQ(info->sqlusReadPartMapFile(entries.data(), c.info, '1', files.folder.file("none").c_str(), &ca),
              SQLUS_MAPFILE_OPEN_FAILED);
}

TEST(PartMapFile, TheRequestDescriptorFillsThePartitioningBlocksMap) {
    datautiltest::DiagCapture diag;
    TestPool p;
    MapFiles files;
    LdReqDesc* desc = nullptr;
    ASSERT_EQ(sqluCreateChild(p.pool, &desc), 0);
    ASSERT_EQ(desc->createTableInfo(), 0);
    sqluTableInfo* info = desc->tableInfo;
    ASSERT_EQ(info->allocPartitionMap(SQLU_PARTITION_MAP_BYTES), 0);
    info->partitionMapBytes = SQLU_PARTITION_MAP_BYTES;
    for (int i = 0; i < 4096; ++i) info->partitionMap[i] = int16_t(i % 5);
    // -1 is no node number of either source, so an entry that was not filled in can't be taken for
    // a result.
    std::vector<int16_t> map(4096, -1);
    // Without a file name the numbers come from the descriptor's table information; with one, as
    // further down, they go both to the caller's map and into that table information.
    ASSERT_EQ(sqlusReadPartMapFile(map.data(), nullptr, desc), 0);
    EXPECT_EQ(map[4094], 4094 % 5);
    const std::string path = files.write(numbers("3", "\n"));
    ASSERT_EQ(sqlusReadPartMapFile(map.data(), path.c_str(), desc), 0);
    EXPECT_EQ(map[7], 3);
    EXPECT_EQ(info->partitionMap[7], 3);
    // Ten valid numbers, refused for their count alone. The code must also reach the descriptor's
    // own sqlca, since this call is given no other.
    const std::string bad = files.write(numbers("3", "\n", 10));
    EXPECT_EQ(sqlusReadPartMapFile(map.data(), bad.c_str(), desc), SQLUS_MAPFILE_READ_FAILED);
    EXPECT_EQ(desc->requestSqlca.sqlcode, SQLUS_MAPFILE_READ_FAILED);
    EXPECT_EQ(desc->term(), 0);
    (void)sqlofmblkEx(desc);
}

// The first text gets exactly its 3 bytes. One byte more needs 4, and doubling gives 6. Then 4 +
// 100 = 104 is needed, doubling would give 12, so the buffer is made to fit. The bytes already
// written must survive both moves.
TEST(PartMapFile, TheTextBufferGrowsByDoublingOrToFit) {
    TestPool p;
    auto info = std::make_unique<sqlusPartInfo>();
    info->pool = p.pool;
    ASSERT_EQ(info->appendText("abc", 3), 0);
    EXPECT_EQ(info->capacity, 3u);
    ASSERT_EQ(info->appendText("d", 1), 0);
    EXPECT_EQ(info->capacity, 6u);
    const std::string big(100, 'x');
    ASSERT_EQ(info->appendText(big.data(), 100), 0);
    EXPECT_EQ(info->capacity, 104u);
    EXPECT_EQ(std::string(info->text, info->used), "abcd" + big);
    info->freeText();
}

// ------------------------------------------------------------ balancing

struct Balance {
    // The nodes are chained through pointers into the vector, and head points there too: the
    // vector must not grow and the object must not be copied. At least one node is needed.
    explicit Balance(int nodes) : list(size_t(nodes)) {
        for (int i = 0; i < nodes; ++i) list[size_t(i)] = {int16_t(i), 0, i + 1 < nodes ? &list[size_t(i) + 1] : nullptr};
        head = &list[0];
        for (int b = 0; b < 4096; ++b) buckets[b] = {int16_t(b), 0};
    }
    // The function gets the address of head because it may reorder the chain. The nodes stay where
    // they are in the vector, so list[i] is still node i afterwards. A failed ASSERT leaves run()
    // only, not the calling test.
    void run() { ASSERT_EQ(sqlusBalanceMap(buckets, &head, counts, map), 0); }
    std::vector<int> bucketsPerNode() const {
        std::vector<int> n(list.size());
        // The node number is used as an index, so the map has to hold nothing but numbers from 0
        // to the node count less one.
        for (int16_t m : map) ++n[size_t(m)];
        return n;
    }
    std::vector<sqlusNodeTotal> list;
    sqlusNodeTotal* head;
    sqlusBucketCount buckets[4096];
    uint32_t counts[4096] = {};
    int16_t map[4096] = {};
};

// 4096 buckets over 4 nodes are 1024 each, and 1024 * 10 rows make the total of 10240.
TEST(BalanceMap, EqualCountsSpreadEvenly) {
    Balance b(4);
    for (auto& x : b.buckets) x.count = 10;
    b.run();
    EXPECT_EQ(b.bucketsPerNode(), (std::vector<int>{1024, 1024, 1024, 1024}));
    for (const auto& n : b.list) EXPECT_EQ(n.total, 10240u);
    EXPECT_EQ(b.counts[17], 10u);
}

// Traced: bucket 7 (100) goes to node 0, bucket 9 (60) to node 1, bucket 4 (50) to node 2. Bucket
// 3 (50) then finds totals of 100, 60 and 50 and joins node 2.
TEST(BalanceMap, LargestBucketsGoFirstToTheSmallestTotal) {
    Balance b(3);
    b.buckets[7].count = 100;
    b.buckets[9].count = 60;
    b.buckets[3].count = 50;
    b.buckets[4].count = 50;
    b.run();
    EXPECT_EQ(b.map[7], 0);
    EXPECT_EQ(b.map[9], 1);
    EXPECT_EQ(b.map[4], 2) << "equal counts: the larger bucket first";
    EXPECT_EQ(b.map[3], 2) << "node 2 (50) is still below node 1 (60)";
    // Empty buckets round robin from the head of the reordered list.
    std::vector<int> n = b.bucketsPerNode();
    // The 4092 empty buckets make 1364 for each node, on top of the 1, 1 and 2 buckets that have
    // rows.
    EXPECT_EQ(n[0] + n[1] + n[2], 4096);
    EXPECT_LE(std::max({n[0], n[1], n[2]}) - std::min({n[0], n[1], n[2]}), 2);
}

TEST(BalanceMap, NoRowsDealsEveryBucketRoundRobin) {
    Balance b(3);
    b.run();
    for (int i = 0; i < 4096; ++i) EXPECT_EQ(b.map[4095 - i], i % 3) << i;  // buckets by number, larger first
}

// Running sum: 3000000000, then 3900000000. With bucket 2 it would be 4100000000, past the cap, so
// that count is left out. Bucket 3 is added to 3900000000 and gives 3950000000, which shows that a
// refused count does not enter the sum and does not stop the later ones.
TEST(BalanceMap, CountsPastTheCapAreNotRecorded) {
    Balance b(2);
    b.buckets[0].count = 3000000000u;
    b.buckets[1].count = 900000000u;
    b.buckets[2].count = 200000000u;  // the sum would pass 4,000,000,000
    b.buckets[3].count = 50000000u;   // back within it
    b.run();
    EXPECT_EQ(b.counts[0], 3000000000u);
    EXPECT_EQ(b.counts[1], 900000000u);
    EXPECT_EQ(b.counts[2], 0u);
    EXPECT_EQ(b.counts[3], 50000000u);
    EXPECT_EQ(b.map[0], 0);
    EXPECT_EQ(b.map[1], 1);
    EXPECT_EQ(b.map[2], 1) << "a bucket past the cap still gets a node";
}

}  // namespace
