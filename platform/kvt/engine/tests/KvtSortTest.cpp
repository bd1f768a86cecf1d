// The engine sort (sqls.h): the rows come back in the key order of
// sqlvKeyCompareParts and stable, in memory and through spilled runs and
// merge passes; spill files are the database's own, 0600, and gone after
// the sort, or after the next start when the sorting process was killed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <numeric>

#include "DmTestSupport.h"
#include "SortTestSupport.h"

namespace {

using namespace sorttest;
using dmtest::agent;

constexpr uint16_t kNullable = SQLS_FIELD_NULLABLE;

struct Shape {
    const char* name;
    std::vector<SQLS_FIELD> fields;  // the last is the row's sequence number
    std::vector<std::pair<uint16_t, bool>> parts;
    bool stems = false;  // texts with long shared stems (RowMaker::stems)
};

std::vector<Shape> shapes() {
    return {
        {"integers", {{SQLV_TYPE_SMALLINT, 2, 0}, {SQLV_TYPE_INTEGER, 4, kNullable}, {SQLV_TYPE_BIGINT, 8, 0},
                      {SQLV_TYPE_INTEGER, 4, 0}}, {{0, false}, {1, true}, {2, false}}},
        {"numbers", {{SQLV_TYPE_DECIMAL, 15 | 2 << 8, kNullable}, {SQLV_TYPE_DOUBLE, 8, 0}, {SQLV_TYPE_REAL, 4, kNullable},
                     {SQLV_TYPE_INTEGER, 4, 0}}, {{0, true}, {1, false}, {2, false}}},
        {"texts", {{SQLV_TYPE_VARCHAR, 30, kNullable}, {SQLV_TYPE_CHAR, 6, 0}, {SQLV_TYPE_INTEGER, 4, 0}},
         {{0, false}, {1, true}}},
        {"dates", {{SQLV_TYPE_DATE, 4, kNullable}, {SQLV_TYPE_TIME, 3, 0}, {SQLV_TYPE_TIMESTAMP, 10, kNullable},
                   {SQLV_TYPE_INTEGER, 4, 0}}, {{0, false}, {1, true}, {2, false}}},
        // First parts that are never null, ascending and descending: the sort's prefixes decide.
        {"padded text first", {{SQLV_TYPE_VARCHAR, 30, 0}, {SQLV_TYPE_SMALLINT, 2, 0}, {SQLV_TYPE_INTEGER, 4, 0}},
         {{0, true}, {1, false}}},
        {"bytes first", {{SQLV_TYPE_CHAR, 6, 0}, {SQLV_TYPE_DATE, 4, 0}, {SQLV_TYPE_INTEGER, 4, 0}},
         {{0, false}, {1, true}}},
        {"big integers descending", {{SQLV_TYPE_BIGINT, 8, 0}, {SQLV_TYPE_INTEGER, 4, 0}}, {{0, true}}},
        // An index key and its row id: ties of about ten rows on the
        // integer, settled by the bytes after it.
        {"integer then row id", {{SQLV_TYPE_INTEGER, 4, 0}, {SQLV_TYPE_CHAR, 5, 0}, {SQLV_TYPE_INTEGER, 4, 0}},
         {{0, false}, {1, false}}},
        // Long stems: rows tie on their first eight bytes and more, the
        // next eight decide, down to the text's end.
        {"stemmed texts", {{SQLV_TYPE_VARCHAR, 30, 0}, {SQLV_TYPE_CHAR, 20, 0}, {SQLV_TYPE_INTEGER, 4, 0}},
         {{0, false}, {1, true}}, true},
        {"stemmed text alone, descending", {{SQLV_TYPE_VARCHAR, 30, 0}, {SQLV_TYPE_INTEGER, 4, 0}}, {{0, true}}, true},
        {"stemmed bytes alone", {{SQLV_TYPE_CHAR, 20, 0}, {SQLV_TYPE_INTEGER, 4, 0}}, {{0, false}}, true},
        {"stemmed nullable text", {{SQLV_TYPE_VARCHAR, 30, kNullable}, {SQLV_TYPE_INTEGER, 4, 0}}, {{0, false}}, true},
    };
}

class KvtSortTest : public dmtest::DmTest {
protected:
    SQLS_SORT* create(const std::vector<SQLS_FIELD>& fields, KeyDef& key, uint32_t pages) {
        SQLS_SORT* sort = nullptr;
        EXPECT_EQ(sqlscrea(agent(0), uint32_t(fields.size()), fields.data(), key.def(), &sort, nullptr, 255, nullptr,
                           0, 0, 0, 0x10000, 4096, pages, nullptr),
                  0);
        return sort;
    }
    // The sequence numbers (the last column) of the rows as the sort gives them back.
    std::vector<int32_t> drain(SQLS_SORT* sort, const std::vector<SQLS_FIELD>& fields) {
        SQLD_CCB* cursor = nullptr;
        EXPECT_EQ(sqlsopen(agent(0), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr), 0);
        FetchArea area(fields);
        std::vector<int32_t> out;
        uint32_t count = 0;
        int rc;
        while ((rc = sqlsfetc(agent(0), cursor, out.empty() ? 2 : 3, nullptr, area.columns.data(), &count, sort)) == 0) {
            EXPECT_EQ(count, 1u);
            int32_t seq;
            std::memcpy(&seq, area[fields.size() - 1].data, 4);
            out.push_back(seq);
        }
        EXPECT_EQ(rc, SQLD_NO_MORE_ROWS);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(sqlsclos(agent(0), &cursor, sort), 0);
        EXPECT_EQ(cursor, nullptr);
        return out;
    }
    std::vector<std::string> spillFiles() const {
        std::vector<std::string> names;
        if (DIR* d = opendir((dbFolder_ + "/tmp").c_str())) {
            while (dirent* e = readdir(d))
                if (std::strncmp(e->d_name, "sort", 4) == 0) names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

// Random rows of every key type, sorted by the engine (in memory, and in 16
// pages so that runs spill and merge) and by std::stable_sort with the same
// comparator: the same sequence, equal keys in their input order.
TEST_F(KvtSortTest, OrderEqualsStableSortForEveryKeyType) {
    for (const Shape& shape : shapes())
        for (uint32_t pages : {4096u, 16u}) {
            SCOPED_TRACE(std::string(shape.name) + " in " + std::to_string(pages) + " pages");
            RowMaker maker(pages + uint32_t(shape.fields.size()));
            maker.stems = shape.stems;
            std::vector<Row> rows;
            for (int32_t i = 0; i < 20000; ++i) {
                rows.push_back(maker.row(shape.fields));
                std::memcpy(rows.back().bytes.back().data(), &i, 4);
            }
            KeyDef key(shape.fields, shape.parts);
            SQLS_SORT* sort = create(shape.fields, key, pages);
            for (const Row& r : rows) {
                InsertValues v(r);
                ASSERT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, v.pointers.data()), 0);
            }
            std::vector<int32_t> expected(rows.size());
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
                return sqlvKeyCompareParts(nullptr, key.order.data(), uint32_t(key.order.size()),
                                           rows[size_t(a)].values.data(), rows[size_t(b)].values.data()) == SQLV_LESS;
            });
            EXPECT_EQ(drain(sort, shape.fields), expected);
            uint32_t runs = 0, passes = 0;
            ASSERT_EQ(kvtSortStats(sort, &runs, &passes), 0);
            EXPECT_EQ(runs > 0, pages == 16u);
            EXPECT_EQ(sqlsdrop(agent(0), sort), 0);
            EXPECT_TRUE(spillFiles().empty());
        }
}

// The fetched values themselves: lengths, nulls and bytes as they went in.
TEST_F(KvtSortTest, FetchedValuesAreTheInsertedOnes) {
    const Shape shape = shapes()[2];
    RowMaker maker(7);
    std::vector<Row> rows;
    for (int32_t i = 0; i < 3000; ++i) {
        rows.push_back(maker.row(shape.fields));
        std::memcpy(rows.back().bytes.back().data(), &i, 4);
    }
    KeyDef key(shape.fields, shape.parts);
    SQLS_SORT* sort = create(shape.fields, key, 16);
    for (const Row& r : rows) {
        InsertValues v(r);
        ASSERT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, v.pointers.data()), 0);
    }
    SQLD_CCB* cursor = nullptr;
    ASSERT_EQ(sqlsopen(agent(0), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr), 0);
    FetchArea area(shape.fields);
    uint32_t count = 0, seen = 0;
    while (sqlsfetc(agent(0), cursor, 2, nullptr, area.columns.data(), &count, sort) == 0) {
        int32_t seq;
        std::memcpy(&seq, area[2].data, 4);
        const Row& r = rows[size_t(seq)];
        for (size_t c = 0; c < 2; ++c) {
            ASSERT_EQ(area[c].flags & 1, r.values[c].flags & 1);
            if (r.values[c].flags & 1) continue;
            ASSERT_EQ(area[c].length, r.values[c].length);
            if (!r.bytes[c].empty()) {
                ASSERT_EQ(std::memcmp(area[c].data, r.values[c].data, r.bytes[c].size()), 0);
            }
        }
        ++seen;
    }
    EXPECT_EQ(seen, rows.size());
    EXPECT_EQ(sqlsclos(agent(0), &cursor, sort), 0);
    EXPECT_EQ(sqlsdrop(agent(0), sort), 0);
}

// Two million rows in 256 pages: many runs, a merge pass before the last,
// and the order of std::stable_sort with the same comparator.
TEST_F(KvtSortTest, TwoMillionRowsSpillAndMergeInTwoPasses) {
    const std::vector<SQLS_FIELD> fields = {{SQLV_TYPE_INTEGER, 4, 0}, {SQLV_TYPE_INTEGER, 4, 0}};
    KeyDef key(fields, {{0, false}});
    SQLS_SORT* sort = create(fields, key, 256);
    std::mt19937 random(11);
    std::vector<int32_t> keys(2000000);
    for (int32_t& k : keys) k = int32_t(random() % 500000);
    int32_t k = 0, seq = 0;
    SQLD_VALUE values[2]{};
    SQLD_VALUE* pointers[2] = {&values[0], &values[1]};
    for (int i = 0; i < 2; ++i) values[i].value = {SQLV_TYPE_INTEGER, 4, 0, 0, nullptr};
    values[0].value.data = &k;
    values[1].value.data = &seq;
    for (seq = 0; seq < int32_t(keys.size()); ++seq) {
        k = keys[size_t(seq)];
        ASSERT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, pointers), 0);
    }
    std::vector<int32_t> expected(keys.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
    EXPECT_EQ(drain(sort, fields), expected);
    uint32_t runs = 0, passes = 0;
    ASSERT_EQ(kvtSortStats(sort, &runs, &passes), 0);
    EXPECT_GT(runs, 16u);
    EXPECT_GE(passes, 1u);
    EXPECT_EQ(sqlsdrop(agent(0), sort), 0);
}

TEST_F(KvtSortTest, MoreThanTwentyKeyColumnsAreRefused) {
    std::vector<SQLS_FIELD> fields(21, SQLS_FIELD{SQLV_TYPE_INTEGER, 4, 0});
    std::vector<std::pair<uint16_t, bool>> parts;
    for (uint16_t i = 0; i < 21; ++i) parts.push_back({i, false});
    KeyDef key(fields, parts);
    SQLS_SORT* sort = nullptr;
    EXPECT_EQ(sqlscrea(agent(0), 21, fields.data(), key.def(), &sort, nullptr, 255, nullptr, 0, 0, 0, 0x10000, 4096, 0,
                       nullptr),
              SQLS_TOO_MANY_KEY_COLUMNS);
    EXPECT_EQ(sort, nullptr);
    key.def()->partCount = key.def()->keyColumnCount = 20;
    ASSERT_EQ(sqlscrea(agent(0), 21, fields.data(), key.def(), &sort, nullptr, 255, nullptr, 0, 0, 0, 0x10000, 4096, 0,
                       nullptr),
              0);
    EXPECT_EQ(sqlsdrop(agent(0), sort), 0);
}

// Calls out of order and values their fields cannot hold are refused.
TEST_F(KvtSortTest, RefusesCallsOutOfOrderAndValuesThatDoNotFit) {
    const std::vector<SQLS_FIELD> fields = {{SQLV_TYPE_VARCHAR, 4, 0}, {SQLV_TYPE_INTEGER, 4, 0}};
    KeyDef key(fields, {{0, false}});
    SQLS_SORT* sort = create(fields, key, 0);
    int32_t n = 1;
    char text[] = "abcdef";
    SQLD_VALUE values[2]{};
    SQLD_VALUE* pointers[2] = {&values[0], &values[1]};
    values[0].value = {SQLV_TYPE_VARCHAR, 5, 0, 0, text};  // longer than its field
    values[1].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &n};
    EXPECT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, pointers), SQLS_REQUEST_NOT_VALID);
    values[0].value.flags = 1;  // a null where the field has none
    EXPECT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, pointers), SQLS_REQUEST_NOT_VALID);
    values[0].value = {SQLV_TYPE_VARCHAR, 4, 0, 0, text};
    EXPECT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, pointers), 0);
    FetchArea area(fields);
    uint32_t count = 9;
    EXPECT_EQ(sqlsfetc(agent(0), nullptr, 2, nullptr, area.columns.data(), &count, sort), SQLS_REQUEST_NOT_VALID);
    EXPECT_EQ(count, 0u);
    SQLD_CCB* cursor = nullptr;
    ASSERT_EQ(sqlsopen(agent(0), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, pointers), SQLS_REQUEST_NOT_VALID);
    SQLD_CCB* second = nullptr;
    EXPECT_EQ(sqlsopen(agent(0), 1, 1, nullptr, 2, &second, sort, nullptr, nullptr, nullptr), SQLS_REQUEST_NOT_VALID);
    ASSERT_EQ(sqlsfetc(agent(0), cursor, 2, nullptr, area.columns.data(), &count, sort), 0);
    EXPECT_EQ(std::string(static_cast<char*>(area[0].data), 4), "abcd");
    EXPECT_EQ(sqlsfetc(agent(0), cursor, 3, nullptr, area.columns.data(), &count, sort), SQLD_NO_MORE_ROWS);
    EXPECT_EQ(sqlsdrop(agent(0), sort), 0);  // with its cursor still open
}

TEST_F(KvtSortTest, PageSizeHoldsEightKeysOfTheLongestLength) {
    const std::pair<uint32_t, uint32_t> cases[] = {{10, 4096}, {512, 4096}, {513, 8192}, {2048, 16384}, {4000, 32768}, {60000, 32768}};
    for (auto [length, size] : cases) {
        uint32_t got = 0;
        ASSERT_EQ(sqlra_choose_pagesize(&got, length), 0);
        EXPECT_EQ(got, size) << length;
    }
}

// Spill files lie in the database's tmp/, 0600, while the sort runs; a
// failed spill write answers its code and leaves no file behind.
TEST_F(KvtSortTest, SpillFilesArePrivateAndRemoved) {
    const std::vector<SQLS_FIELD> fields = {{SQLV_TYPE_INTEGER, 4, 0}, {SQLV_TYPE_INTEGER, 4, 0}};
    KeyDef key(fields, {{0, false}});
    SQLS_SORT* sort = create(fields, key, 16);
    int32_t n = 0;
    SQLD_VALUE values[2]{};
    SQLD_VALUE* pointers[2] = {&values[0], &values[1]};
    for (auto& v : values) v.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &n};
    for (n = 0; n < 20000; ++n) ASSERT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, pointers), 0);
    const std::vector<std::string> files = spillFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        struct stat st{};
        ASSERT_EQ(lstat((dbFolder_ + "/tmp/" + f).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    kvtFaultFailWrite(1, KVT_FAULT_WRITE_ENOSPC);
    int rc = 0;
    for (n = 0; n < 20000 && rc == 0; ++n) rc = sqlsinsr(agent(0), sort, nullptr, nullptr, pointers);
    EXPECT_EQ(rc, SQLO_DEVICE_FULL);
    EXPECT_EQ(sqlsdrop(agent(0), sort), 0);
    EXPECT_TRUE(spillFiles().empty());
}

// A process killed in the middle of a sort leaves its runs; the next start
// of the database removes them.
TEST_F(KvtSortTest, RunsOfAKilledSortGoAtTheNextStart) {
    const int status = inChildProcess([](SQLD_DATABASE*) {
        const std::vector<SQLS_FIELD> fields = {{SQLV_TYPE_INTEGER, 4, 0}};
        KeyDef key(fields, {{0, false}});
        SQLS_SORT* sort = nullptr;
        if (sqlscrea(agent(0), 1, fields.data(), key.def(), &sort, nullptr, 255, nullptr, 0, 0, 0, 0x10000, 4096, 16,
                     nullptr))
            return 1;
        int32_t n = 0;
        SQLD_VALUE value{};
        value.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &n};
        SQLD_VALUE* pointers[1] = {&value};
        for (n = 0; n < 50000; ++n)
            if (sqlsinsr(agent(0), sort, nullptr, nullptr, pointers)) return 2;
        kill(getpid(), SIGKILL);
        return 3;
    });
    EXPECT_EQ(status, -1);  // killed, not ended
    // inChildProcess opened the database again after the child: its start removed them.
    EXPECT_TRUE(spillFiles().empty());
    // Files of a live process stay.
    const std::string mine = dbFolder_ + "/tmp/sort" + std::to_string(getpid()) + "_999.run";
    FILE* f = std::fopen(mine.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(kvtSortRemoveSpillFiles(dbFolder_.c_str(), 0), 0);
    EXPECT_EQ(kvtSortRemoveSpillFiles(dbFolder_.c_str(), 1), 1);
}

}  // namespace
