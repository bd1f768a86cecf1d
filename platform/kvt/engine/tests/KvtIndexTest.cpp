// The index manager (sqli.h): one B+tree per index in the index object, the
// free-page map and the meta-index; inserts, deletes, range scans, the
// check; a restart; four threads at one index; damaged pages refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <thread>

#include "IndexTestSupport.h"

namespace {

using namespace indextest;
using dmtest::agent;
using sorttest::Row;
using sorttest::RowMaker;

constexpr uint16_t kNullable = SQLS_FIELD_NULLABLE;

// Integer, DECIMAL(15,2), VARCHAR(30) with blanks, a nullable DATE, and a
// descending SMALLINT.
const std::vector<Column> kMixed = {{SQLV_TYPE_INTEGER, 4, 0},
                                    {SQLV_TYPE_DECIMAL, 15 | 2 << 8, 0},
                                    {SQLV_TYPE_VARCHAR, 30, 0},
                                    {SQLV_TYPE_DATE, 4, kNullable},
                                    {SQLV_TYPE_SMALLINT, 2, 0, true}};

uint32_t ridOf(size_t i) { return uint32_t(((i / 200) + 1) << 8 | (i % 200)); }

class KvtIndexTest : public IndexTest {
protected:
    std::vector<Row> rows(const std::vector<Column>& columns, size_t n, uint32_t seed) {
        RowMaker maker(seed);
        std::vector<Row> out;
        for (size_t i = 0; i < n; ++i) out.push_back(maker.row(fieldsOf(columns)));
        return out;
    }
    void insertAll(SQLI_IXCB& index, const std::vector<Row>& rs) {
        for (size_t i = 0; i < rs.size(); ++i) ASSERT_EQ(sqliaddk(agent(0), &index, rs[i].values.data(), ridOf(i), 0), 0) << i;
    }
    static std::vector<std::pair<const Row*, uint32_t>> pairs(const std::vector<Row>& rs, size_t step = 1, size_t from = 0) {
        std::vector<std::pair<const Row*, uint32_t>> out;
        for (size_t i = from; i < rs.size(); i += step) out.push_back({&rs[i], ridOf(i)});
        return out;
    }
    uint32_t usedPages() {
        IndexPageBytes page(*this, 0);
        uint32_t used;
        std::memcpy(&used, page.bytes.data() + SQLB_PAGE_HEADER_SIZE + 8, 4);
        return used;
    }
    // A page of the object as the cache has it written out.
    struct IndexPageBytes {
        IndexPageBytes(KvtIndexTest& t, uint32_t page) : bytes(t.object_.pageSize) {
            EXPECT_EQ(sqlbFlushObject(&t.object_, 0, t.db_), 0);
            SQLB_DIRECT_IO_CB r{&t.object_, SQLB_ADDR_OBJECT, 1, 0, page, SQLB_UNIT_PAGES, bytes.data(), t.db_, 0, 0};
            EXPECT_EQ(sqlbDirectRead(&r), 0);
        }
        std::vector<uint8_t> bytes;
    };
};

// Many keys with duplicates, inserted in random order: the scan gives them
// in the index's order with the row id as the last part, the check is
// clean; then every other entry deleted, and the rest still so.
TEST_F(KvtIndexTest, InsertsAndDeletesKeepTheOrderAndTheTreeSound) {
    SQLI_IXCB index = makeIndex(1, kMixed, false);
    std::vector<Row> rs = rows(kMixed, 20000, 3);
    insertAll(index, rs);
    EXPECT_GT(index.levels, 1u);
    uint64_t entries = 0;
    EXPECT_EQ(faultsOf(index, &entries), std::vector<std::string>());
    EXPECT_EQ(entries, rs.size());
    EXPECT_EQ(indexEntries(index), expectedOrder(index, pairs(rs)));
    for (size_t i = 0; i < rs.size(); i += 2) ASSERT_EQ(sqlidelk(agent(0), &index, rs[i].values.data(), ridOf(i), 0), 0) << i;
    EXPECT_EQ(faultsOf(index), std::vector<std::string>());
    EXPECT_EQ(indexEntries(index), expectedOrder(index, pairs(rs, 2, 1)));
}

// Keys inserted in their index's order into trees that hold others (as an
// INCREMENTAL load adds its sorted keys), mostly where the last insert
// went: the entries are all there in order, the check is clean and a
// unique index refuses the repeats, also at the ends of leaves; keys in
// the reverse order, and two indexes of one object inserted in turn (each
// insert a change the other's next one must not overlook), the same.
class IndexKeysInOrder : public KvtIndexTest {};

TEST_F(IndexKeysInOrder, GoWhereTheLastWentAndKeepTheTreeSound) {
    const std::vector<Column> columns = {{SQLV_TYPE_VARCHAR, 30, 0}, {SQLV_TYPE_INTEGER, 4, 0}};
    struct Case {
        const char* what;
        bool unique, reverse, inTurn;
    } cases[] = {{"ascending", false, false, false},
                 {"ascending, unique", true, false, false},
                 {"descending", false, true, false},
                 {"descending, unique", true, true, false},
                 {"two indexes in turn", false, false, true},
                 {"two unique indexes in turn", true, false, true}};
    uint16_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SQLI_IXCB a = makeIndex(id++, columns, c.unique), b = makeIndex(id++, columns, c.unique);
        std::vector<Row> rs = rows(columns, 12000, id);
        // A third of the rows first, in random order; then the rest in the index's order.
        std::vector<size_t> order(rs.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(id));
        std::vector<size_t> first(order.begin(), order.begin() + long(order.size() / 3)),
            rest(order.begin() + long(order.size() / 3), order.end());
        std::vector<SQLV_KEY_PART> parts;
        for (uint16_t i = 0; i < a.partCount; ++i) parts.push_back({i, a.parts[i].order, a.parts[i].compareType});
        std::sort(rest.begin(), rest.end(), [&](size_t x, size_t y) {
            const int k = sqlvKeyCompareParts(nullptr, parts.data(), uint32_t(parts.size()), rs[x].values.data(),
                                              rs[y].values.data());
            return k == SQLV_EQUAL ? ridOf(x) < ridOf(y) : k == SQLV_LESS;
        });
        if (c.reverse) std::reverse(rest.begin(), rest.end());
        // Each index keeps the first row of each key it is offered; a
        // non-unique one keeps every row.
        auto less = [&](const Row* x, const Row* y) {
            return sqlvKeyCompareParts(nullptr, parts.data(), uint32_t(parts.size()), x->values.data(),
                                       y->values.data()) == SQLV_LESS;
        };
        std::set<const Row*, decltype(less)> keysA(less), keysB(less);
        std::vector<std::pair<const Row*, uint32_t>> keptA, keptB;
        auto offer = [&](SQLI_IXCB& index, size_t i, std::vector<std::pair<const Row*, uint32_t>>& kept) {
            auto& keys = &index == &a ? keysA : keysB;
            const bool repeat = c.unique && !keys.insert(&rs[i]).second;
            const int rc = sqliaddk(agent(0), &index, rs[i].values.data(), ridOf(i), 0);
            ASSERT_EQ(rc, repeat ? SQLI_DUPLICATE_KEY : 0) << i;
            if (!repeat) kept.push_back({&rs[i], ridOf(i)});
        };
        for (size_t i : first) {
            offer(a, i, keptA);
            offer(b, i, keptB);
        }
        for (size_t i : rest) {
            offer(a, i, keptA);
            if (c.inTurn) offer(b, i, keptB);
        }
        if (!c.inTurn)
            for (size_t i : rest) offer(b, i, keptB);
        if (c.unique) EXPECT_LT(keptA.size(), rs.size()) << "the rows repeat keys";
        EXPECT_GT(a.levels, 1u);
        for (auto* ix : {&a, &b}) {
            uint64_t entries = 0;
            EXPECT_EQ(faultsOf(*ix, &entries), std::vector<std::string>());
            EXPECT_EQ(indexEntries(*ix), expectedOrder(*ix, ix == &a ? keptA : keptB));
        }
    }
}

TEST_F(KvtIndexTest, DeletingEverythingGivesThePagesBack) {
    const std::vector<Column> columns = {{SQLV_TYPE_VARCHAR, 30, 0}, {SQLV_TYPE_INTEGER, 4, 0}};
    SQLI_IXCB index = makeIndex(1, columns, false);
    index.minPctUsed = 30;
    std::vector<Row> rs = rows(columns, 5000, 5);
    insertAll(index, rs);
    EXPECT_GT(usedPages(), 10u);
    std::vector<size_t> order(rs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(9));
    for (size_t n = 0; n < order.size(); ++n) {
        ASSERT_EQ(sqlidelk(agent(0), &index, rs[order[n]].values.data(), ridOf(order[n]), 0), 0);
        if (n % 1000 == 0) {
            EXPECT_EQ(faultsOf(index), std::vector<std::string>()) << n;
        }
    }
    EXPECT_EQ(indexEntries(index), std::vector<Entry>());
    EXPECT_EQ(faultsOf(index), std::vector<std::string>());
    EXPECT_EQ(index.levels, 1u);
    EXPECT_EQ(usedPages(), 3u) << "the map, the meta-index and the root";
}

// A unique index refuses a second entry of equal ordering parts (also two
// nulls, also a different include column), and nothing changes.
TEST_F(KvtIndexTest, UniqueIndexRefusesADuplicateAndChangesNothing) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}, {SQLV_TYPE_DATE, 4, kNullable}, {SQLV_TYPE_INTEGER, 4, 0}};
    SQLI_IXCB index = makeIndex(2, columns, true, 1);
    std::vector<Row> rs = rows(columns, 3000, 8);
    std::vector<std::pair<const Row*, uint32_t>> kept;
    for (size_t i = 0; i < rs.size(); ++i) {
        const bool exists = std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
            for (int c = 0; c < 2; ++c) {
                const sqlz_value &a = k.first->values[size_t(c)], &b = rs[i].values[size_t(c)];
                if ((a.flags & 1) != (b.flags & 1)) return false;
                if (!(a.flags & 1) && std::memcmp(a.data, b.data, 4) != 0) return false;
            }
            return true;
        });
        const int rc = sqliaddk(agent(0), &index, rs[i].values.data(), ridOf(i), 0);
        ASSERT_EQ(rc, exists ? SQLI_DUPLICATE_KEY : 0) << i;
        if (!exists) kept.push_back({&rs[i], ridOf(i)});
    }
    ASSERT_LT(kept.size(), rs.size()) << "the rows repeat keys";
    const std::vector<Entry> before = indexEntries(index);
    EXPECT_EQ(before, expectedOrder(index, kept));
    IndexPageBytes root(*this, index.rootPage);
    EXPECT_EQ(sqliaddk(agent(0), &index, kept[0].first->values.data(), 1, 0), SQLI_DUPLICATE_KEY);
    // Every key again, with a row id before and after all others: the
    // neighbour that holds the key may lie on the next or the previous leaf.
    for (const auto& [row, rid] : kept)
        for (const uint32_t other : {1u, 0xFFFFFFF0u})
            ASSERT_EQ(sqliaddk(agent(0), &index, row->values.data(), other, 0), SQLI_DUPLICATE_KEY) << rid;
    EXPECT_EQ(IndexPageBytes(*this, index.rootPage).bytes, root.bytes);
    EXPECT_EQ(indexEntries(index), before);
    EXPECT_EQ(faultsOf(index), std::vector<std::string>());
}

TEST_F(KvtIndexTest, DeletingAMissingEntryAnswersKeyNotFound) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    SQLI_IXCB index = makeIndex(1, columns, false);
    int32_t n = 5;
    sqlz_value key{SQLV_TYPE_INTEGER, 4, 0, 0, &n};
    ASSERT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), 0);
    EXPECT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), SQLI_DUPLICATE_KEY) << "one entry of a key and row id";
    EXPECT_EQ(sqlidelk(agent(0), &index, &key, 0x101, 0), SQLI_KEY_NOT_FOUND);
    n = 6;
    EXPECT_EQ(sqlidelk(agent(0), &index, &key, 0x100, 0), SQLI_KEY_NOT_FOUND);
    n = 5;
    EXPECT_EQ(sqlidelk(agent(0), &index, &key, 0x100, 0), 0);
    EXPECT_EQ(sqlidelk(agent(0), &index, &key, 0x100, 0), SQLI_KEY_NOT_FOUND);
}

// Start and stop keys, each inclusive or not, against a filter of the
// whole index.
TEST_F(KvtIndexTest, RangeScansStopAtTheirBounds) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    SQLI_IXCB index = makeIndex(1, columns, false);
    for (int32_t i = 0; i < 3000; ++i) {
        int32_t n = i / 3;
        sqlz_value key{SQLV_TYPE_INTEGER, 4, 0, 0, &n};
        ASSERT_EQ(sqliaddk(agent(0), &index, &key, ridOf(size_t(i)), 0), 0);
    }
    const std::vector<Entry> all = indexEntries(index);
    ASSERT_EQ(all.size(), 3000u);
    auto number = [](const Entry& e) { int32_t n; std::memcpy(&n, e.key[0].data(), 4); return n; };
    struct Case { int32_t start, stop; bool startIn, stopIn; };
    for (const Case c : {Case{10, 20, true, true}, Case{10, 20, false, false}, Case{10, 10, true, true},
                         Case{10, 10, false, true}, Case{-5, 3, true, false}, Case{995, 2000, false, true}}) {
        int32_t a = c.start, b = c.stop;
        sqlz_value start{SQLV_TYPE_INTEGER, 4, 0, 0, &a}, stop{SQLV_TYPE_INTEGER, 4, 0, 0, &b};
        std::vector<Entry> expected;
        for (const Entry& e : all) {
            const int32_t n = number(e);
            if ((c.startIn ? n >= a : n > a) && (c.stopIn ? n <= b : n < b)) expected.push_back(e);
        }
        EXPECT_EQ(indexEntries(index, &start, c.startIn, &stop, c.stopIn), expected) << a << " " << b;
    }
}

// A scan goes on after its last entry when the leaves change under it.
TEST_F(KvtIndexTest, ScanGoesOnAfterTheLeavesChange) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    SQLI_IXCB index = makeIndex(1, columns, false);
    int32_t n = 0;
    sqlz_value key{SQLV_TYPE_INTEGER, 4, 0, 0, &n};
    for (n = 0; n < 2000; n += 2) ASSERT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), 0);
    KVT_INDEX_SCAN* scan = nullptr;
    ASSERT_EQ(kvtIndexScanOpen(agent(0), &index, nullptr, 1, nullptr, 1, &scan), 0);
    std::vector<int32_t> seen;
    sqlz_value out[1];
    uint32_t rid;
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(kvtIndexScanNext(scan, out, &rid), 0);
        seen.push_back(dmtest::integerOf(out[0]));
    }
    // Odd keys on both sides of where the scan stands; the deleted next one is skipped.
    for (n = 1; n < 2000; n += 2) ASSERT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), 0);
    n = 1000;
    ASSERT_EQ(sqlidelk(agent(0), &index, &key, 0x100, 0), 0);
    // The leaves come from disk again, their pages past the mark the scan last read.
    ASSERT_EQ(sqlbPurgeObject(&object_, 0, db_), 0);
    int rc;
    while ((rc = kvtIndexScanNext(scan, out, &rid)) == 0) seen.push_back(dmtest::integerOf(out[0]));
    EXPECT_EQ(rc, SQLD_NO_MORE_ROWS);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 1000; i += 2) expected.push_back(i);
    for (int32_t i = 999; i < 2000; ++i)
        if (i != 1000) expected.push_back(i);
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(sqldmRestartIndexScan(scan), 0);
    ASSERT_EQ(kvtIndexScanNext(scan, out, &rid), 0);
    EXPECT_EQ(dmtest::integerOf(out[0]), 0);
    EXPECT_EQ(kvtIndexScanClose(scan), 0);
}

// A scan reads a leaf's later entries with the one it gives: a change of
// the leaf after that is still seen by the next steps.
TEST_F(KvtIndexTest, AScanSeesChangesOfTheLeafItReadAhead) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    SQLI_IXCB index = makeIndex(1, columns, false);
    int32_t n = 0;
    sqlz_value key{SQLV_TYPE_INTEGER, 4, 0, 0, &n};
    for (n = 0; n < 40; n += 4) ASSERT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), 0);  // one leaf
    KVT_INDEX_SCAN* scan = nullptr;
    ASSERT_EQ(kvtIndexScanOpen(agent(0), &index, nullptr, 1, nullptr, 1, &scan), 0);
    sqlz_value out[1];
    uint32_t rid;
    std::vector<int32_t> seen;
    auto next = [&] {
        const int rc = kvtIndexScanNext(scan, out, &rid);
        if (rc == 0) seen.push_back(dmtest::integerOf(out[0]));
        return rc;
    };
    ASSERT_EQ(next(), 0);
    ASSERT_EQ(next(), 0);  // 0, 4: the rest of the leaf read ahead
    n = 8;
    ASSERT_EQ(sqlidelk(agent(0), &index, &key, 0x100, 0), 0);
    n = 10;
    ASSERT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), 0);
    ASSERT_EQ(next(), 0);
    n = 38;
    ASSERT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), 0);
    while (next() == 0) {
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 4, 10, 12, 16, 20, 24, 28, 32, 36, 38}));
    EXPECT_EQ(kvtIndexScanClose(scan), 0);
}

// Two indexes in one object, a restart between: the meta-index finds their
// roots, the blocks load from them, the entries are there; a dropped index
// gives its pages back and leaves the other whole.
TEST_F(KvtIndexTest, IndexesOutliveARestartAndOneDropsAlone) {
    const std::vector<Column> byText = {{SQLV_TYPE_VARCHAR, 30, 0}}, byNumber = {{SQLV_TYPE_DECIMAL, 15 | 2 << 8, 0}};
    SQLI_IXCB text = makeIndex(4, byText, false), number = makeIndex(9, byNumber, false);
    text.minPctUsed = 20;
    std::vector<Row> rs = rows(byText, 4000, 1), ns = rows(byNumber, 4000, 2);
    insertAll(text, rs);
    insertAll(number, ns);
    const std::vector<Entry> textEntries = indexEntries(text), numberEntries = indexEntries(number);
    ASSERT_EQ(kvtIndexSetInvalid(db_, &object_, 1), 0);
    restartAll();
    int invalid = 0;
    ASSERT_EQ(kvtIndexIsInvalid(db_, &object_, &invalid), 0);
    EXPECT_EQ(invalid, 1);
    ASSERT_EQ(kvtIndexSetInvalid(db_, &object_, 0), 0);
    SQLI_IXCB t = block(db_, &object_, 4, byText, false), n = block(db_, &object_, 9, byNumber, false);
    ASSERT_EQ(kvtIndexFindRoot(db_, &object_, 4, &t.rootPage), 0);
    ASSERT_EQ(kvtIndexFindRoot(db_, &object_, 9, &n.rootPage), 0);
    EXPECT_EQ(kvtIndexFindRoot(db_, &object_, 5, &n.rootPage), SQLI_INDEX_NOT_FOUND);
    ASSERT_EQ(sqliLoadIDXCBFromRootPage(&t), 0);
    ASSERT_EQ(sqliLoadIDXCBFromRootPage(&n), 0);
    EXPECT_EQ(t.minPctUsed, 0) << "the root vector of the create";
    EXPECT_EQ(t.levels, text.levels);
    EXPECT_EQ(indexEntries(t), textEntries);
    EXPECT_EQ(indexEntries(n), numberEntries);
    const uint32_t before = usedPages();
    ASSERT_EQ(kvtIndexDrop(agent(0), &t), 0);
    EXPECT_LT(usedPages(), before);
    EXPECT_EQ(kvtIndexFindRoot(db_, &object_, 4, &t.rootPage), SQLI_INDEX_NOT_FOUND);
    EXPECT_EQ(indexEntries(n), numberEntries);
    EXPECT_EQ(faultsOf(n), std::vector<std::string>());
    SQLI_IXCB again = block(db_, &object_, 9, byNumber, false);
    EXPECT_EQ(kvtIndexCreate(agent(0), &again), SQLI_DUPLICATE_KEY);
}

// Four threads insert into one index while a fifth scans it.
TEST_F(KvtIndexTest, FourThreadsInsertIntoOneIndex) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}, {SQLV_TYPE_VARCHAR, 30, 0}};
    SQLI_IXCB index = makeIndex(1, columns, true);
    std::vector<std::thread> threads;
    std::atomic<bool> stop{false};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int32_t i = 0; i < 3000; ++i) {
                int32_t n = i * 4 + t;
                char text[8] = "key";
                sqlz_value key[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, &n}, {SQLV_TYPE_VARCHAR, 3, 0, 0, text}};
                ASSERT_EQ(sqliaddk(agent(0), &index, key, ridOf(size_t(n)), 0), 0);
            }
        });
    std::thread reader([&] {
        while (!stop) {
            const std::vector<Entry> seen = indexEntries(index);
            auto number = [](const Entry& e) { int32_t n; std::memcpy(&n, e.key[0].data(), 4); return n; };
            for (size_t i = 1; i < seen.size(); ++i) ASSERT_LT(number(seen[i - 1]), number(seen[i]));
        }
    });
    for (std::thread& t : threads) t.join();
    stop = true;
    reader.join();
    uint64_t entries = 0;
    EXPECT_EQ(faultsOf(index, &entries), std::vector<std::string>());
    EXPECT_EQ(entries, 12000u);
}

// A leaf whose entry count claims more than the page holds: the calls that
// reach it answer SQLI_BAD_INDEX_PAGE and the check names it.
TEST_F(KvtIndexTest, DamagedPagesAreRefused) {
    const std::vector<Column> columns = {{SQLV_TYPE_INTEGER, 4, 0}};
    SQLI_IXCB index = makeIndex(1, columns, false);
    int32_t n = 0;
    sqlz_value key{SQLV_TYPE_INTEGER, 4, 0, 0, &n};
    for (n = 0; n < 3000; ++n) ASSERT_EQ(sqliaddk(agent(0), &index, &key, 0x100, 0), 0);
    IndexPageBytes root(*this, index.rootPage);
    uint32_t firstChild;
    std::memcpy(&firstChild, root.bytes.data() + SQLB_PAGE_HEADER_SIZE + 20, 4);
    IndexPageBytes leaf(*this, firstChild);
    leaf.bytes[SQLB_PAGE_HEADER_SIZE + 4] = 0xFF;  // the entry count
    leaf.bytes[SQLB_PAGE_HEADER_SIZE + 5] = 0x7F;
    sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(leaf.bytes.data()), object_.pageSize);
    ASSERT_EQ(sqlbPurgeObject(&object_, 0, db_), 0);
    SQLB_DIRECT_IO_CB w{&object_, SQLB_ADDR_OBJECT, 1, 0, firstChild, SQLB_UNIT_PAGES, leaf.bytes.data(), db_, 0, 0};
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    n = 0;
    EXPECT_EQ(sqliaddk(agent(0), &index, &key, 0x200, 0), SQLI_BAD_INDEX_PAGE);
    KVT_INDEX_SCAN* scan = nullptr;
    ASSERT_EQ(kvtIndexScanOpen(agent(0), &index, nullptr, 1, nullptr, 1, &scan), 0);
    uint32_t rid;
    EXPECT_EQ(kvtIndexScanNext(scan, nullptr, &rid), SQLI_BAD_INDEX_PAGE);
    kvtIndexScanClose(scan);
    const std::vector<std::string> faults = faultsOf(index);
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("page " + std::to_string(firstChild)), std::string::npos) << faults[0];
}

TEST_F(KvtIndexTest, KeysLongerThanAQuarterPageAreRefused) {
    SQLI_IXCB b = block(db_, &object_, 1, {{SQLV_TYPE_INTEGER, 4, 0}}, false);
    b.parts[0] = {0, 0, SQLV_TYPE_VARCHAR, 1200, 0, 0, 0, {}};
    EXPECT_EQ(kvtIndexInitCB(&b), SQLI_KEY_TOO_LONG);
    b.parts[0].type = SQLV_TYPE_BLOB;
    EXPECT_EQ(kvtIndexInitCB(&b), SQLS_REQUEST_NOT_VALID);
}

}  // namespace
