// Bottom-up index builds (sqliSetupCridxCB, sqlicri, sqliLoadFinishUp):
// the keys of an engine sort into an index equal to one built by inserts;
// duplicates of a unique build reported or refused; an interrupted build
// leaves the invalid flag; the load's mode through its send and read hooks.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>
#include <set>

#include "IndexTestSupport.h"

namespace {

using namespace indextest;
using dmtest::agent;
using sorttest::Row;
using sorttest::RowMaker;

constexpr uint16_t kNullable = SQLS_FIELD_NULLABLE;

const std::vector<Column> kMixed = {{SQLV_TYPE_INTEGER, 4, 0},
                                    {SQLV_TYPE_DECIMAL, 15 | 2 << 8, 0},
                                    {SQLV_TYPE_VARCHAR, 30, 0},
                                    {SQLV_TYPE_DATE, 4, kNullable},
                                    {SQLV_TYPE_SMALLINT, 2, 0, true}};

uint32_t ridOf(size_t i) { return uint32_t(((i / 200) + 1) << 8 | (i % 200)); }

// The load's buffer manipulators as a recording table: the pages the send
// hook gets are written to the index object as they come, and read back.
struct Recorder {
    SQLB_GLOBALS* db;
    SQLB_OBJECT_DESC* object;
    uint32_t pages = 0, sends = 0;
};
Recorder* g_recorder = nullptr;

int recordSend(void* area, void* pages, uint32_t count) {
    auto* r = static_cast<Recorder*>(area);
    EXPECT_EQ(r, g_recorder);
    ++r->sends;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* page = static_cast<uint8_t*>(pages) + size_t(i) * r->object->pageSize;
        uint32_t number;
        std::memcpy(&number, page + 16, 4);
        SQLB_DIRECT_IO_CB w{r->object, SQLB_ADDR_OBJECT, 1, 0, number, SQLB_UNIT_PAGES, page, r->db, 0, 0};
        if (int rc = sqlbDirectWrite(&w)) return rc;
        ++r->pages;
    }
    return 0;
}

int recordRead(void* area, uint32_t number, void* page) {
    auto* r = static_cast<Recorder*>(area);
    SQLB_DIRECT_IO_CB rd{r->object, SQLB_ADDR_OBJECT, 1, 0, number, SQLB_UNIT_PAGES, page, r->db, 0, 0};
    return sqlbDirectRead(&rd);
}

int g_interruptAfter = -1;
int interruptAfter(sqle_agent_privatecb*) { return g_interruptAfter >= 0 && g_interruptAfter-- == 0; }

class KvtIndexBuildTest : public IndexTest {
protected:
    void TearDown() override {
        kvtIndexSetBuildHooks(nullptr, nullptr, nullptr);
        IndexTest::TearDown();
    }
    // Sorts the rows' keys with their row ids and builds the index from them.
    int build(SQLI_IXCB& index, const std::vector<Row>& rs, const std::vector<Column>& columns,
              SQLI_CRIDX_REQUEST request = {}, void (*duplicate)(void*, uint32_t) = nullptr, void* context = nullptr,
              void* commonArea = nullptr, const std::vector<size_t>& order = {}) {
        // With an order of insertion, the row id travels most significant
        // byte first with a flag byte behind it and is the sort's last part.
        const bool msbFirst = !order.empty();
        std::vector<SQLS_FIELD> fields = fieldsOf(columns);
        fields.push_back(msbFirst ? SQLS_FIELD{SQLV_TYPE_CHAR, 5, 0} : SQLS_FIELD{SQLV_TYPE_INTEGER, 4, 0});
        std::vector<std::pair<uint16_t, bool>> parts;
        for (uint16_t i = 0; i < index.partCount; ++i) parts.push_back({i, columns[i].descending});
        if (msbFirst) parts.push_back({uint16_t(fields.size() - 1), false});
        sorttest::KeyDef key(fields, parts);
        SQLS_SORT* sort = nullptr;
        EXPECT_EQ(sqlscrea(agent(0), uint32_t(fields.size()), fields.data(), key.def(), &sort, nullptr, 255, nullptr, 0,
                           0, 0, 0x10000, 4096, 64, nullptr),
                  0);
        for (size_t n = 0; n < rs.size(); ++n) {
            const size_t i = msbFirst ? order[n] : n;
            Row r = rs[i];
            uint32_t rid = ridOf(i);
            if (msbFirst) {
                r.bytes.push_back({uint8_t(rid >> 24), uint8_t(rid >> 16), uint8_t(rid >> 8), uint8_t(rid), 0});
                r.values.push_back({SQLV_TYPE_CHAR, 5, 0, 0, r.bytes.back().data()});
            } else {
                r.bytes.emplace_back(reinterpret_cast<uint8_t*>(&rid), reinterpret_cast<uint8_t*>(&rid) + 4);
                r.values.push_back({SQLV_TYPE_INTEGER, 4, 0, 0, r.bytes.back().data()});
            }
            for (size_t c = 0; c + 1 < r.values.size(); ++c)
                if (!r.bytes[c].empty()) r.values[c].data = r.bytes[c].data();
            sorttest::InsertValues v(r);
            EXPECT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, v.pointers.data()), 0);
        }
        SQLD_CCB* cursor = nullptr;
        EXPECT_EQ(sqlsopen(agent(0), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr), 0);
        SQLI_CRIDX_CB* block = nullptr;
        EXPECT_EQ(sqliSetupCridxCB(agent(0), object_.pageSize, 0, &block), 0);
        const uint32_t ridColumn = uint32_t(fields.size() - 1) | (msbFirst ? uint32_t(SQLI_BUILD_RID_MSB_FIRST) : 0u);
        EXPECT_EQ(kvtIndexSetBuildSource(block, sort, cursor, ridColumn), 0);
        EXPECT_EQ(kvtIndexSetBuildDuplicates(block, duplicate, context), 0);
        EXPECT_EQ(kvtIndexSetBuildCommonArea(block, commonArea), 0);
        int rc = sqlicri(agent(0), &index, block, &request);
        if (rc == 0) rc = sqliLoadFinishUp(agent(0), db_, &object_, block);
        pagesBuilt_ = 0;
        kvtIndexBuildStats(block, &pagesBuilt_, nullptr);
        kvtIndexFreeCridxCB(block);
        EXPECT_EQ(sqlsclos(agent(0), &cursor, sort), 0);
        EXPECT_EQ(sqlsdrop(agent(0), sort), 0);
        return rc;
    }
    std::vector<Row> rows(const std::vector<Column>& columns, size_t n, uint32_t seed) {
        RowMaker maker(seed);
        std::vector<Row> out;
        for (size_t i = 0; i < n; ++i) out.push_back(maker.row(fieldsOf(columns)));
        return out;
    }
    uint32_t pagesBuilt_ = 0;
};

// Keys of an integer, a DECIMAL(15,2), a VARCHAR(30) with blanks, a
// nullable DATE and a descending part: built bottom-up and by inserts, the
// two scans give one sequence, and both trees are sound.
TEST_F(KvtIndexBuildTest, BulkBuildEqualsInsertBuild) {
    const std::vector<Row> rs = rows(kMixed, 25000, 21);
    SQLI_IXCB bulk = makeIndex(1, kMixed, false), inserted = makeIndex(2, kMixed, false);
    ASSERT_EQ(build(bulk, rs, kMixed), 0);
    for (size_t i = 0; i < rs.size(); ++i) ASSERT_EQ(sqliaddk(agent(0), &inserted, rs[i].values.data(), ridOf(i), 0), 0);
    EXPECT_GT(bulk.levels, 1u);
    uint64_t entries = 0;
    EXPECT_EQ(faultsOf(bulk, &entries), std::vector<std::string>());
    EXPECT_EQ(entries, rs.size());
    EXPECT_EQ(faultsOf(inserted), std::vector<std::string>());
    const std::vector<Entry> a = indexEntries(bulk), b = indexEntries(inserted);
    EXPECT_EQ(a.size(), rs.size());
    EXPECT_TRUE(a == b);
    // A bulk-built index takes inserts and deletes as any other.
    for (size_t i = 0; i < rs.size(); i += 3) ASSERT_EQ(sqlidelk(agent(0), &bulk, rs[i].values.data(), ridOf(i), 0), 0);
    for (size_t i = 0; i < rs.size(); i += 3) ASSERT_EQ(sqliaddk(agent(0), &bulk, rs[i].values.data(), ridOf(i), 0), 0);
    EXPECT_EQ(faultsOf(bulk), std::vector<std::string>());
    EXPECT_TRUE(indexEntries(bulk) == b);
    int invalid = 1;
    ASSERT_EQ(kvtIndexIsInvalid(db_, &object_, &invalid), 0);
    EXPECT_EQ(invalid, 0);
}

// Leaves fill to 100 - PCTFREE percent.
TEST_F(KvtIndexBuildTest, FreeSpaceLeavesRoomOnEachLeaf) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    const std::vector<Row> rs = rows(columns, 20000, 4);
    SQLI_IXCB full = makeIndex(1, columns, false), half = makeIndex(2, columns, false);
    ASSERT_EQ(build(full, rs, columns), 0);
    const uint32_t fullPages = pagesBuilt_;
    SQLI_CRIDX_REQUEST request{};
    request.pctFree = 50;
    request.level2PctFree = -1;
    ASSERT_EQ(build(half, rs, columns, request), 0);
    EXPECT_GE(pagesBuilt_, 2 * fullPages - 2);
    EXPECT_LE(pagesBuilt_, 2 * fullPages + 4);
    EXPECT_TRUE(indexEntries(full) == indexEntries(half));
}

// A unique build meets duplicates: without a callback it stops; with one
// every later row of a key is reported and the first one kept.
TEST_F(KvtIndexBuildTest, UniqueBuildReportsDuplicates) {
    const std::vector<Column> columns = {{SQLV_TYPE_SMALLINT, 2, 0}};
    const std::vector<Row> rs = rows(columns, 2000, 6);  // 101 distinct keys
    SQLI_IXCB refused = makeIndex(1, columns, true);
    EXPECT_EQ(build(refused, rs, columns), SQLI_DUPLICATE_KEY);
    int invalid = 0;
    ASSERT_EQ(kvtIndexIsInvalid(db_, &object_, &invalid), 0);
    EXPECT_EQ(invalid, 1) << "a failed build leaves the object to be rebuilt";
    std::vector<uint32_t> duplicates;
    SQLI_IXCB unique = makeIndex(2, columns, true);
    ASSERT_EQ(build(unique, rs, columns, {}, [](void* c, uint32_t rid) { static_cast<std::vector<uint32_t>*>(c)->push_back(rid); },
                    &duplicates),
              0);
    std::map<int16_t, uint32_t> firsts;
    std::vector<uint32_t> expectedDuplicates;
    for (size_t i = 0; i < rs.size(); ++i) {
        int16_t k;
        std::memcpy(&k, rs[i].values[0].data, 2);
        if (!firsts.emplace(k, ridOf(i)).second) expectedDuplicates.push_back(ridOf(i));
    }
    std::sort(duplicates.begin(), duplicates.end());
    std::sort(expectedDuplicates.begin(), expectedDuplicates.end());
    EXPECT_EQ(duplicates, expectedDuplicates);
    const std::vector<Entry> got = indexEntries(unique);
    ASSERT_EQ(got.size(), firsts.size());
    size_t i = 0;
    for (const auto& [k, rid] : firsts) EXPECT_EQ(got[i++].rid, rid) << k;
    EXPECT_EQ(faultsOf(unique), std::vector<std::string>());
}

// A sort that orders equal keys by their row ids, most significant byte
// first (rows offered in another order): the build reads the row id in
// that form, keeps the earliest row of each key of a unique index and
// reports the later ones, and a non-unique tree equals the insert-built.
TEST_F(KvtIndexBuildTest, ARowIdMostSignificantByteFirstKeepsTheEarliestRowOfEachKey) {
    const std::vector<Column> columns = {{SQLV_TYPE_SMALLINT, 2, 0}};
    const std::vector<Row> rs = rows(columns, 2000, 6);  // 101 distinct keys
    std::vector<size_t> order(rs.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<uint32_t> duplicates;
    SQLI_IXCB unique = makeIndex(1, columns, true), plain = makeIndex(2, columns, false),
              inserted = makeIndex(3, columns, false);
    ASSERT_EQ(build(unique, rs, columns, {}, [](void* c, uint32_t rid) { static_cast<std::vector<uint32_t>*>(c)->push_back(rid); },
                    &duplicates, nullptr, order),
              0);
    ASSERT_EQ(build(plain, rs, columns, {}, nullptr, nullptr, nullptr, order), 0);
    for (size_t i = 0; i < rs.size(); ++i) ASSERT_EQ(sqliaddk(agent(0), &inserted, rs[i].values.data(), ridOf(i), 0), 0);
    std::map<int16_t, uint32_t> firsts;
    std::vector<uint32_t> expectedDuplicates;
    for (size_t i = 0; i < rs.size(); ++i) {
        int16_t k;
        std::memcpy(&k, rs[i].values[0].data, 2);
        if (!firsts.emplace(k, ridOf(i)).second) expectedDuplicates.push_back(ridOf(i));
    }
    std::sort(duplicates.begin(), duplicates.end());
    std::sort(expectedDuplicates.begin(), expectedDuplicates.end());
    EXPECT_EQ(duplicates, expectedDuplicates);
    const std::vector<Entry> got = indexEntries(unique);
    ASSERT_EQ(got.size(), firsts.size());
    size_t i = 0;
    for (const auto& [k, rid] : firsts) EXPECT_EQ(got[i++].rid, rid) << k;
    EXPECT_TRUE(indexEntries(plain) == indexEntries(inserted));
    EXPECT_EQ(faultsOf(unique), std::vector<std::string>());
    EXPECT_EQ(faultsOf(plain), std::vector<std::string>());
}

// The interrupt hook stops a build: SQLI_BUILD_INTERRUPTED, and the invalid
// flag stays set, also after a restart.
TEST_F(KvtIndexBuildTest, InterruptedBuildLeavesTheInvalidFlag) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    const std::vector<Row> rs = rows(columns, 5000, 2);
    SQLI_IXCB index = makeIndex(1, columns, false);
    kvtIndexSetBuildHooks(nullptr, nullptr, interruptAfter);
    g_interruptAfter = 2;
    EXPECT_EQ(build(index, rs, columns), SQLI_BUILD_INTERRUPTED);
    restartAll();
    int invalid = 0;
    ASSERT_EQ(kvtIndexIsInvalid(db_, &object_, &invalid), 0);
    EXPECT_EQ(invalid, 1);
}

// The load's mode: every run of pages through the send hook, which writes
// them past the cache; the root read back through the read hook; the
// index then as one built by inserts, also after a restart.
TEST_F(KvtIndexBuildTest, LoadModeSendsThePagesThroughTheHooks) {
    const std::vector<Row> rs = rows(kMixed, 12000, 17);
    SQLI_IXCB loaded = makeIndex(3, kMixed, false), inserted = makeIndex(4, kMixed, false);
    for (size_t i = 0; i < rs.size(); ++i) ASSERT_EQ(sqliaddk(agent(0), &inserted, rs[i].values.data(), ridOf(i), 0), 0);
    Recorder recorder{db_, &object_};
    g_recorder = &recorder;
    kvtIndexSetBuildHooks(recordSend, recordRead, nullptr);
    SQLI_CRIDX_REQUEST request{};
    request.flags = SQLI_CRI_LOAD | SQLI_CRI_REBUILD;
    ASSERT_EQ(build(loaded, rs, kMixed, request, nullptr, nullptr, &recorder), 0);
    EXPECT_EQ(recorder.pages, pagesBuilt_);
    EXPECT_GT(recorder.sends, 1u);
    const std::vector<Entry> expected = indexEntries(inserted);
    EXPECT_TRUE(indexEntries(loaded) == expected);
    EXPECT_EQ(faultsOf(loaded), std::vector<std::string>());
    restartAll();
    SQLI_IXCB again = block(db_, &object_, 3, kMixed, false);
    ASSERT_EQ(kvtIndexFindRoot(db_, &object_, 3, &again.rootPage), 0);
    ASSERT_EQ(sqliLoadIDXCBFromRootPage(&again), 0);
    EXPECT_TRUE(indexEntries(again) == expected);
    g_recorder = nullptr;
}

TEST_F(KvtIndexBuildTest, AnIndexThatIsNotEmptyIsNotBuilt) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    const std::vector<Row> rs = rows(columns, 10, 2);
    SQLI_IXCB index = makeIndex(1, columns, false);
    ASSERT_EQ(sqliaddk(agent(0), &index, rs[0].values.data(), 0x100, 0), 0);
    EXPECT_EQ(build(index, rs, columns), SQLS_REQUEST_NOT_VALID);
    EXPECT_EQ(indexEntries(index).size(), 1u);
}

}  // namespace

namespace {

// Index statistics of a built index and of one whose rows lie scattered:
// entries, distinct first parts and keys against the rows' own count, the
// levels and leaf pages of the tree, and the clustering of the rows.
TEST_F(KvtIndexBuildTest, StatisticsCountKeysTheTreeAndTheClustering) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}, {SQLV_TYPE_SMALLINT, 2, 0}};
    std::vector<Row> rs;
    std::set<std::pair<int32_t, int16_t>> keys;
    std::set<int32_t> firsts;
    for (int32_t i = 0; i < 20000; ++i) {
        const int32_t a = i / 40;
        const int16_t b = int16_t(i % 7);
        Row r;
        r.bytes = {std::vector<uint8_t>(4), std::vector<uint8_t>(2)};
        std::memcpy(r.bytes[0].data(), &a, 4);
        std::memcpy(r.bytes[1].data(), &b, 2);
        r.values = {{SQLV_TYPE_INTEGER, 4, 0, 0, r.bytes[0].data()}, {SQLV_TYPE_SMALLINT, 2, 0, 0, r.bytes[1].data()}};
        rs.push_back(std::move(r));
        keys.insert({a, b});
        firsts.insert(a);
    }
    SQLI_IXCB clustered = makeIndex(1, columns, false), scattered = makeIndex(2, columns, false);
    ASSERT_EQ(build(clustered, rs, columns), 0);
    std::vector<size_t> order(rs.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (size_t i = 0; i < rs.size(); ++i)
        ASSERT_EQ(sqliaddk(agent(0), &scattered, rs[i].values.data(), ridOf(order[i]), 0), 0);

    SQLI_STATS c{}, s{};
    ASSERT_EQ(kvtIndexCollectStats(agent(0), &clustered, &c), 0);
    ASSERT_EQ(kvtIndexCollectStats(agent(0), &scattered, &s), 0);
    for (const SQLI_STATS* st : {&c, &s}) {
        EXPECT_EQ(st->keys, rs.size());
        EXPECT_EQ(st->firstKeyCard, firsts.size());
        EXPECT_EQ(st->fullKeyCard, keys.size());
        EXPECT_EQ(st->state, nullptr);
    }
    EXPECT_EQ(c.levels, clustered.levels);
    EXPECT_GT(c.levels, 1u);
    EXPECT_LT(c.leafPages, pagesBuilt_);  // the interior pages are the rest
    EXPECT_GT(c.leafPages, pagesBuilt_ * 9 / 10);
    EXPECT_GE(c.clusterRatio, 95);
    EXPECT_LE(s.clusterRatio, 10);
    EXPECT_GE(s.leafPages, c.leafPages) << "leaves split by inserts hold no more than full ones";

    // Keys out of the index's order are refused; an index of one entry has
    // a root leaf and no clustering to speak of.
    SQLI_STATS one{};
    ASSERT_EQ(sqliInitStatsStruct(&clustered, &one), 0);
    EXPECT_EQ(sqliProcessColStats(&one, rs[100].values.data(), ridOf(100)), 0);
    EXPECT_EQ(sqliProcessColStats(&one, rs[0].values.data(), ridOf(0)), SQLS_REQUEST_NOT_VALID);
    SQLI_IXCB single = makeIndex(3, columns, false);
    ASSERT_EQ(sqliaddk(agent(0), &single, rs[0].values.data(), ridOf(0), 0), 0);
    ASSERT_EQ(sqliPostProcessStats(agent(0), &single, &one), 0);
    EXPECT_EQ(one.levels, 1u);
    EXPECT_EQ(one.leafPages, 1u);
    SQLI_STATS lone{};
    ASSERT_EQ(kvtIndexCollectStats(agent(0), &single, &lone), 0);
    EXPECT_EQ(lone.keys, 1u);
    EXPECT_EQ(lone.clusterRatio, -1);
}

}  // namespace
