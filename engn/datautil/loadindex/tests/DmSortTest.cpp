// The data-manager sort over the engine's sort of a real database: the
// order and the duplicate answers of unique indexes, the end of an index,
// the terminate, the refusals, and a sort that spills.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "DatautilTestSupport.h"
#include "loadindexrig.h"

namespace {

using ixtest::KeyValues;
using ixtest::Table;

// Each test opens its sort inside an engine job through withSort, feeds it with add, calls
// sqluDMSortComplete once, and then fetches, mostly through drain. That order is fixed: keys go in
// before the completion and come out after it. The indexes of a table share one handle but are
// added to and fetched by index number, so each can be read to its end on its own.
class DmSort : public ::testing::Test {
protected:
    // Runs `fn` with an initialised sort of `table` (sort memory `pages`).
    void withSort(const Table& table, const std::function<void(void*, sqluDMSortCB*)>& fn, int32_t pages = 0,
                  uint32_t options = SQLU_SORT_OPT_ALWAYS) {
        engine_.run([&](sqle_agent_privatecb* agent) {
            void* handle = nullptr;
            // A failed assertion here leaves the job's lambda, so `fn` is not run on a handle that
            // was never made; the test itself goes on after withSort returns.
            ASSERT_EQ(sqluDMSortInit(&handle, nullptr, 1, nullptr, pages, nullptr, 0, options, nullptr, engine_.pool(),
                                     &table.set, &ca_, 4096, 4096, agent),
                      0);
            ASSERT_NE(handle, nullptr);
            // The handle is the address of the control block, so the cast gives tests the row id
            // setters and the state of each index. A fatal assertion in `fn` returns from `fn`
            // alone, so the terminate below still runs.
            fn(handle, static_cast<sqluDMSortCB*>(handle));
            EXPECT_EQ(sqluDMSortTerminate(&handle), 0);
            EXPECT_EQ(handle, nullptr);
        });
    }
    static void add(void* h, sqluDMSortCB* cb, KeyValues kv, uint32_t rid, int32_t index = 0) {
        // The add takes no row id argument: the id is set in the control block first and holds for
        // the adds that follow, until it is set again.
        sqluDMSortSetRowId(cb, rid, 0, 0);
        ASSERT_EQ(sqluDMSortAdd(h, kv.get(), nullptr, SQLU_SORT_KEYDATA_TYPE, 0, index), 0);
    }
    // The answers and row ids of every fetch of an index up to its end.
    static std::vector<std::pair<int, uint32_t>> drain(void* h, sqluDMSortCB* cb, int32_t index = 0) {
        std::vector<std::pair<int, uint32_t>> out;
        for (;;) {
            sqlz_value values[SQLS_MAX_KEY_COLUMNS]{};
            const int rc = sqluDMSortFetch(h, values, nullptr, nullptr, index);
            // The end is not recorded, so an index without keys gives an empty list.
            if (rc == SQLU_SORT_END) break;
            out.emplace_back(rc, sqluDMSortFetchedRowId(cb, index, nullptr));
            // An unexpected code is kept as the last entry and stops the loop. The comparison in
            // the test then shows it, where fetching on could repeat the same error without end.
            if (rc != 0 && rc != SQLU_SORT_DUPLICATE) break;
        }
        return out;
    }

    ixtest::Engine engine_;
    struct sqlca ca_ {};
};

// The key is the integer column alone; the nullable text column belongs to the table but not to
// the index, so keys for it hold one value.
const Table kUniqueInt({{SQLV_TYPE_INTEGER, 4, false}, {SQLV_TYPE_VARCHAR, 10, true}}, {{true, {{0}}}});

TEST_F(DmSort, InitWithoutIndexesIsRefusedAndLeavesTheSqlcaAlone) {
    datautiltest::DiagCapture diag;
    const Table none({{SQLV_TYPE_INTEGER, 4, false}}, {});
    // A marker that any write to the sqlca's 8-byte module field would replace. The field has no
    // terminator, so it is filled and read back by count.
    std::memcpy(ca_.sqlerrp, "UNTOUCHD", 8);
    // Declared outside the job so that it can be checked, and given to the terminate, after the
    // job has ended.
    void* handle = nullptr;
    engine_.run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(sqluDMSortInit(&handle, nullptr, 1, nullptr, 0, nullptr, 0, 1, nullptr, engine_.pool(), &none.set,
                                 &ca_, 4096, 4096, agent),
                  -6103);
    });
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ca_.sqlcode, 0);
    EXPECT_EQ(std::string(ca_.sqlerrp, 8), "UNTOUCHD");
    EXPECT_NE(diag.all().find("load sort invoked with num of inxs ="), std::string::npos);
    EXPECT_EQ(sqluDMSortTerminate(&handle), 0) << "a null handle";
}

TEST_F(DmSort, EqualKeysOfAUniqueIndexComeBackInRowOrderTheLaterOnesAsDuplicates) {
    withSort(kUniqueInt, [](void* h, sqluDMSortCB* cb) {
        // Row ids whose bytes in machine order would sort the other way.
        add(h, cb, KeyValues().integer(7), 0x0200);
        add(h, cb, KeyValues().integer(3), 0x0300);
        add(h, cb, KeyValues().integer(7), 0x0101);
        add(h, cb, KeyValues().integer(7), 0x0102);
        ASSERT_EQ(sqluDMSortComplete(h), 0);
        // Key 3 leads although it was added second. Of the three sevens the lowest row id answers
        // 0 and the other two -1, so the row id, not the order of adding, decides which row keeps
        // the key: 0x0200 went in first and comes out last.
        const std::vector<std::pair<int, uint32_t>> expected = {{0, 0x0300}, {0, 0x0101}, {-1, 0x0102}, {-1, 0x0200}};
        EXPECT_EQ(drain(h, cb), expected);
    });
}

TEST_F(DmSort, TheFirstFetchIsNeverADuplicateAndAFetchGivesTheKey) {
    withSort(kUniqueInt, [](void* h, sqluDMSortCB* cb) {
        add(h, cb, KeyValues().integer(5), 1);
        add(h, cb, KeyValues().integer(5), 2);
        ASSERT_EQ(sqluDMSortComplete(h), 0);
        sqlz_value v[2]{};
        EXPECT_EQ(sqluDMSortFetch(h, v, nullptr, nullptr, 0), 0);
        EXPECT_EQ(ixtest::integerOf(v[0]), 5);
        // Cleared so that the next fetch would be seen if it wrote the header: a duplicate must
        // leave this null in place.
        v[0].data = nullptr;
        EXPECT_EQ(sqluDMSortFetch(h, v, nullptr, nullptr, 0), SQLU_SORT_DUPLICATE);
        EXPECT_EQ(v[0].data, nullptr) << "a duplicate leaves the caller's headers";
        EXPECT_EQ(sqluDMSortFetch(h, v, nullptr, nullptr, 0), SQLU_SORT_END);
        // Fetching past the end is allowed and repeats the same answer.
        EXPECT_EQ(sqluDMSortFetch(h, v, nullptr, nullptr, 0), SQLU_SORT_END) << "the sort is dropped once";
        // Reaching the end closes the index's sort already, before withSort terminates the handle.
        EXPECT_EQ(cb->indexes[0]->sortOpen, 0);
    });
}

TEST_F(DmSort, WhatCountsAsADuplicate) {
    struct Case {
        const char* what;
        Table table;
        std::vector<KeyValues> keys;
        std::vector<int> answers;
    };
    // In a key part the second member means descending and the third an include column, which is
    // stored with the key but takes no part in uniqueness.
    const Table withInclude({{SQLV_TYPE_INTEGER, 4, false}, {SQLV_TYPE_VARCHAR, 10, true}},
                            {{true, {{0}, {1, false, true}}}});
    const Table nullable({{SQLV_TYPE_VARCHAR, 10, true}}, {{true, {{0}}}});
    const Table notUnique({{SQLV_TYPE_INTEGER, 4, false}}, {{false, {{0}}}});
    const Table descending({{SQLV_TYPE_INTEGER, 4, false}, {SQLV_TYPE_VARCHAR, 10, true}},
                           {{true, {{0, true}, {1}}}});
    // The answers stand in the order of fetching, not of adding. In the last case 3 and 2 are
    // sorted descending, so the key 3 comes first with 0, then the first 2 with 0 and the second 2
    // with -1. Two nulls count as equal, and so do "ab" and "ab  ", while an index that is not
    // unique answers 0 even for equal keys.
    std::vector<Case> cases = {
        {"keys differing only in an include column", withInclude,
         {KeyValues().integer(1).text("a"), KeyValues().integer(1).text("b")}, {0, -1}},
        {"two nulls", nullable, {KeyValues().null(SQLV_TYPE_VARCHAR, 10), KeyValues().null(SQLV_TYPE_VARCHAR, 10)},
         {0, -1}},
        {"a null and a value", nullable, {KeyValues().null(SQLV_TYPE_VARCHAR, 10), KeyValues().text("x")}, {0, 0}},
        {"blanks at the end", nullable, {KeyValues().text("ab"), KeyValues().text("ab  ")}, {0, -1}},
        {"an index with duplicates", notUnique, {KeyValues().integer(4), KeyValues().integer(4)}, {0, 0}},
        {"every part equal, one descending", descending,
         {KeyValues().integer(2).text("q"), KeyValues().integer(2).text("q"), KeyValues().integer(3).text("q")},
         {0, 0, -1}},
    };
    for (Case& c : cases) {
        withSort(c.table, [&](void* h, sqluDMSortCB* cb) {
            // Row ids rise with the position in the case, so equal keys come back in the order in
            // which they are listed.
            for (size_t i = 0; i < c.keys.size(); ++i) add(h, cb, c.keys[i], uint32_t(0x100 + i));
            ASSERT_EQ(sqluDMSortComplete(h), 0);
            std::vector<int> answers;
            for (const auto& [rc, rid] : drain(h, cb)) answers.push_back(rc);
            EXPECT_EQ(answers, c.answers) << c.what;
        });
    }
}

TEST_F(DmSort, AnIndexOfMoreKeyColumnsThanTheSortTakesIsRefused) {
    Table wide({{SQLV_TYPE_INTEGER, 4, false}}, {{true, {{0}}}});
    // The definition describes one key column; raising the count alone makes it too wide, and the
    // sort must refuse it without handing out a handle.
    wide.defs[0].keyCount = 21;
    engine_.run([&](sqle_agent_privatecb* agent) {
        void* handle = nullptr;
        EXPECT_EQ(sqluDMSortInit(&handle, nullptr, 1, nullptr, 0, nullptr, 0, 1, nullptr, engine_.pool(), &wide.set,
                                 &ca_, 4096, 4096, agent),
                  -2038);
        EXPECT_EQ(handle, nullptr);
    });
}

// The keys and what to expect are made before and checked after the
// engine's job, which only adds and fetches: under a sanitizer and a busy
// machine the job stays well inside the harness's bound.
TEST_F(DmSort, ASortThatSpillsGivesEveryKeyInOrderOfEachIndex) {
    // Index 0 is the integer descending and takes duplicates; index 1 is unique over the text and
    // then the integer, which is why its keys below are built in that order.
    const Table two({{SQLV_TYPE_INTEGER, 4, false}, {SQLV_TYPE_VARCHAR, 12, true}},
                    {{false, {{0, true}}}, {true, {{1}, {0}}}});
    constexpr int kRows = 200000;
    // A fixed seed gives the same numbers on every run. With 200000 rows over at most 50000
    // values, at least 150000 rows must repeat an earlier number.
    std::mt19937 random(5);
    std::vector<int32_t> numbers(kRows);
    for (int32_t& n : numbers) n = int32_t(random() % 50000);
    std::vector<std::string> texts(kRows);
    // The text follows from the number, 1000 giving "k23" for example, so rows with equal numbers
    // are also equal in both columns of index 1.
    for (int i = 0; i < kRows; ++i) texts[size_t(i)] = "k" + std::to_string(numbers[size_t(i)] % 977);
    std::vector<int32_t> fetched;
    fetched.reserve(kRows);
    size_t keys = 0, duplicates = 0, others = 0;
    uint32_t runs = 0, passes = 0;
    // The sort memory of 16 pages, the last argument, is what makes 200000 keys per index spill.
    withSort(
        two,
        [&](void* h, sqluDMSortCB* cb) {
            for (int i = 0; i < kRows; ++i) {
                const int32_t n = numbers[size_t(i)];
                KeyValues k = KeyValues().integer(n).text(texts[size_t(i)]);
                // One call serves both adds of the row. Ids start at 1 << 8, so none is zero, and
                // the largest, 200000 << 8 = 51200000, fits 32 bits.
                sqluDMSortSetRowId(cb, uint32_t(i + 1) << 8, 0, 0);
                ASSERT_EQ(sqluDMSortAdd(h, k.get(), nullptr, 256, 0, 0), 0);
                KeyValues j = KeyValues().text(texts[size_t(i)]).integer(n);
                ASSERT_EQ(sqluDMSortAdd(h, j.get(), nullptr, 256, 0, 1), 0);
            }
            // Asked while the sort is still open, since the fetch that reaches the end closes it
            // and its id is then of no use.
            ASSERT_EQ(kvtSortStats(cb->indexes[0]->sortId, &runs, &passes), 0);
            ASSERT_EQ(sqluDMSortComplete(h), 0);
            for (;;) {
                sqlz_value v[2]{};
                const int rc = sqluDMSortFetch(h, v, nullptr, nullptr, 0);
                if (rc == SQLU_SORT_END) break;
                // Index 0 is not unique, so repeated numbers must answer 0 as well, never a
                // duplicate.
                ASSERT_EQ(rc, 0);
                // Bounds the loop: a sort that returned more keys than it was given fails here
                // instead of running on.
                ASSERT_LT(fetched.size(), size_t(kRows));
                fetched.push_back(ixtest::integerOf(v[0]));
            }
            for (;;) {
                sqlz_value v[2]{};
                const int rc = sqluDMSortFetch(h, v, nullptr, nullptr, 1);
                if (rc == SQLU_SORT_END) break;
                (rc == 0 ? keys : rc == SQLU_SORT_DUPLICATE ? duplicates : others)++;
                // One unexpected answer is enough to fail the test, and a code that keeps coming
                // back would otherwise hold the job in this loop.
                if (others) break;
            }
        },
        16);
    EXPECT_GT(runs, 1u) << "the sort spilled";
    std::vector<int32_t> sorted = numbers;
    // Sorted descending to match the first key part of index 0. Equal numbers cannot be told apart
    // here, so their order among themselves does not matter.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(fetched, sorted);
    // The number of different pairs is the number of fetches of index 1 that must answer 0; all
    // remaining rows must answer as duplicates.
    std::set<std::pair<std::string, int32_t>> distinct;
    for (int i = 0; i < kRows; ++i) distinct.insert({texts[size_t(i)], numbers[size_t(i)]});
    EXPECT_EQ(others, 0u) << "every fetch a key or a duplicate";
    EXPECT_EQ(keys, distinct.size());
    EXPECT_EQ(keys + duplicates, size_t(kRows));
}

}  // namespace

namespace {

// Keys of two columns of other types: every fetched key holds the bytes
// that went in, in the key order.
TEST_F(DmSort, KeysOfDatesCharactersAndDecimalsComeBackWhole) {
    // A decimal's length holds the precision in the low byte and the scale in the high one: 9 | 2
    // << 8 is nine digits, two of them after the point, packed in 9 / 2 + 1 = 5 bytes.
    const Table t({{SQLV_TYPE_DATE, 4, true}, {SQLV_TYPE_VARCHAR, 20, true}, {SQLV_TYPE_CHAR, 4, false},
                   {SQLV_TYPE_DECIMAL, int16_t(9 | 2 << 8), true}},
                  {{false, {{0, true}, {1}}}, {false, {{2}, {3}}}});
    struct Row {
        std::vector<uint8_t> date, text, chars, dec;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 500; ++i) {
        Row r;
        // The bytes run from year to day, so comparing them as vectors orders the dates. The three
        // remainders come round together after 252 rows, so some of the 500 rows share a date.
        r.date = {0x20, uint8_t(0x10 + i % 9), uint8_t(1 + i % 12), uint8_t(1 + i % 28)};
        const std::string s = "v" + std::to_string((i * 37) % 101);
        r.text.assign(s.begin(), s.end());
        r.chars = {uint8_t('A' + i % 5), uint8_t('0' + i % 4), ' ', ' '};
        // Row 4 gives 00 02 00 40 0C, which is 2004.00. Row 0 gives a minus zero, ending in 0x0D,
        // and the check below wants that sign back: the sort does not alter the values it is
        // handed.
        r.dec = {0x00, uint8_t((i * 13) % 10), 0x00, uint8_t((i % 7) << 4), uint8_t(i % 3 ? 0x0C : 0x0D)};
        rows.push_back(r);
    }
    withSort(t, [&](void* h, sqluDMSortCB* cb) {
        for (size_t i = 0; i < rows.size(); ++i) {
            sqluDMSortSetRowId(cb, uint32_t(i + 1), 0, 0);
            // The values point straight into `rows`, which must not grow or change while the keys
            // are added.
            sqlz_value a[2] = {{SQLV_TYPE_DATE, 4, 0, 0, rows[i].date.data()},
                               {SQLV_TYPE_VARCHAR, int16_t(rows[i].text.size()), 0, 0, rows[i].text.data()}};
            ASSERT_EQ(sqluDMSortAdd(h, a, nullptr, 256, 0, 0), 0);
            sqlz_value b[2] = {{SQLV_TYPE_CHAR, 4, 0, 0, rows[i].chars.data()},
                               {SQLV_TYPE_DECIMAL, int16_t(9 | 2 << 8), 0, 0, rows[i].dec.data()}};
            ASSERT_EQ(sqluDMSortAdd(h, b, nullptr, 256, 0, 1), 0);
        }
        ASSERT_EQ(sqluDMSortComplete(h), 0);
        for (int32_t index : {0, 1}) {
            std::vector<uint32_t> order;
            std::vector<std::vector<uint8_t>> previous;
            for (;;) {
                sqlz_value v[2]{};
                const int rc = sqluDMSortFetch(h, v, nullptr, nullptr, index);
                if (rc == SQLU_SORT_END) break;
                ASSERT_EQ(rc, 0);
                const uint32_t rid = sqluDMSortFetchedRowId(cb, index, nullptr);
                // Undoes the i + 1 of the adding loop. A row id of 0 would wrap to a huge
                // position, and at() throws on it rather than reading outside the vector.
                const Row& r = rows.at(rid - 1);
                const auto& first = index == 0 ? r.date : r.chars;
                const auto& second = index == 0 ? r.text : r.dec;
                ASSERT_EQ(std::vector<uint8_t>((uint8_t*)v[0].data, (uint8_t*)v[0].data + first.size()), first) << rid;
                ASSERT_EQ(std::vector<uint8_t>((uint8_t*)v[1].data, (uint8_t*)v[1].data + second.size()), second) << rid;
                // Comparing first.size() or second.size() bytes cannot see a value that is too
                // long, so the text's length is checked too. A decimal's length is precision and
                // scale, not a byte count, and is left out.
                if (index == 0) ASSERT_EQ(size_t(v[1].length), second.size());
                if (!previous.empty()) {
                    // Neighbours may be equal, as the leading column repeats: the characters have
                    // 5 * 4 = 20 different values over 500 rows.
                    if (index == 0) {
                        EXPECT_GE(previous[0], first) << "the date descends";
                    } else {
                        EXPECT_LE(previous[0], first) << "the characters ascend";
                    }
                }
                previous = {first, second};
                order.push_back(rid);
            }
            // Together with the byte checks this shows that no key was lost on the way.
            EXPECT_EQ(order.size(), rows.size());
        }
    });
}

}  // namespace
