// A million keys of an integer, a DECIMAL(15,2), a VARCHAR(30) with blanks,
// a nullable DATE and a descending SMALLINT, built bottom-up (the engine
// sort spilling and merging, sqlicri) and by a million inserts: both trees
// pass the check, and the full scans of both give the same (key, row id)
// sequence as SQLite ordering the same rows: the integer, the cents of the
// decimal, the text without its trailing blanks by its bytes (the texts are
// letters and blanks, whose padded order that is), the date's bytes with
// nulls last, the small integer downwards, then the row id.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

#include "IndexTestSupport.h"

namespace {

using namespace indextest;
using dmtest::agent;

// The test runs on one thread: under ThreadSanitizer a fifth of the keys
// (still spilling and several levels deep) keeps it inside the suite's time.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kKeys = 200000;
#else
constexpr size_t kKeys = 1000000;
#endif

// The order of these parts is repeated in Rows::key, in the ORDER BY of SqliteOrder and in the
// subscripts of the final comparison, so a change here has to be made there too. A decimal's
// length holds the precision in its low byte and the scale in the next one: 15 | 2 << 8 is 527.
const std::vector<Column> kColumns = {{SQLV_TYPE_INTEGER, 4, 0},
                                      {SQLV_TYPE_DECIMAL, 15 | 2 << 8, 0},
                                      {SQLV_TYPE_VARCHAR, 30, 0},
                                      {SQLV_TYPE_DATE, 4, SQLS_FIELD_NULLABLE},
                                      {SQLV_TYPE_SMALLINT, 2, 0, true}};

// Rises with i, 200 slots to a page and pages from 1: row 0 is page 1 slot 0, row 450 is page 3
// slot 50. Rows inserted by rising i therefore arrive in row id order.
uint32_t ridOf(size_t i) { return uint32_t(((i / 200) + 1) << SQLD_RID_SLOT_BITS | (i % 200)); }

// The rows, column by column.
struct Rows {
    std::vector<int32_t> numbers, cents;
    std::vector<std::string> texts;
    std::vector<std::array<uint8_t, 4>> dates;
    // A row marked here still has bytes in dates; the null indicator set in key() is what makes
    // its date null.
    std::vector<bool> noDate;
    std::vector<int16_t> smalls;
    std::vector<std::vector<uint8_t>> packed;  // the cents as DECIMAL(15,2)

    explicit Rows(size_t n) {
        std::mt19937 random(17);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        for (size_t i = 0; i < n; ++i) {
            // The narrow ranges make ties: a million rows over 4001 numbers is about 250 rows
            // each, and many of those share their cents too, so the later parts of the key get to
            // decide the order.
            numbers.push_back(pick(-2000, 2000));
            cents.push_back(pick(-300, 300));
            std::string t(size_t(pick(0, 8)), ' ');
            for (char& c : t) c = "ab z"[pick(0, 3)];
            // Up to ten characters, well within the column's 30. The extra blanks give texts such
            // as "ab" and "ab  ", which must count as equal and leave the order to the date.
            texts.push_back(t + std::string(size_t(pick(0, 2)), ' '));
            dates.push_back({0x20, uint8_t(pick(0, 1)), uint8_t(pick(1, 12)), uint8_t(pick(1, 2))});
            noDate.push_back(pick(0, 9) == 0);
            smalls.push_back(int16_t(pick(-3, 3)));
        }
        // One packed value for each possible amount, found at cents + 300: -300 is at 0, 0 at 300
        // and 300 at 600. A wider range for cents above needs the same change here and in key().
        for (int c = -300; c <= 300; ++c) packed.push_back(sorttest::packed(c, 15));
    }
    // The key of row i (pointing into the rows).
    void key(size_t i, sqlz_value* v) {
        // The values hold addresses, not copies, so the rows must outlive their use and the
        // vectors must not grow after construction.
        v[0] = {SQLV_TYPE_INTEGER, 4, 0, 0, &numbers[i]};
        v[1] = {SQLV_TYPE_DECIMAL, 15 | 2 << 8, 0, 0, packed[size_t(cents[i] + 300)].data()};
        v[2] = {SQLV_TYPE_VARCHAR, int16_t(texts[i].size()), 0, 0, texts[i].data()};
        v[3] = {SQLV_TYPE_DATE, 4, uint16_t(noDate[i] ? 1 : 0), 0, dates[i].data()};
        v[4] = {SQLV_TYPE_SMALLINT, 2, 0, 0, &smalls[i]};
    }
};

class KvtIndexMillion : public IndexTest {
protected:
    // The rows' keys with their row ids through the sort into sqlicri.
    void bulkBuild(SQLI_IXCB& index, Rows& rows) {
        std::vector<SQLS_FIELD> fields = fieldsOf(kColumns);
        // The row id travels as a sixth column behind the key. The parts below cover just the five
        // key columns, so it takes no part in the sort's comparison.
        fields.push_back({SQLV_TYPE_INTEGER, 4, 0});
        std::vector<std::pair<uint16_t, bool>> parts;
        for (uint16_t i = 0; i < kColumns.size(); ++i) parts.push_back({i, kColumns[i].descending});
        sorttest::KeyDef key(fields, parts);
        SQLS_SORT* sort = nullptr;
        ASSERT_EQ(sqlscrea(agent(0), uint32_t(fields.size()), fields.data(), key.def(), &sort, nullptr, 255, nullptr, 0,
                           0, 0, 0x10000, 4096, 1024, nullptr),
                  0);
        // The pointers are set once; each pass of the loop replaces just the value behind each of
        // them. The row id's address is good for one pass only, as rid is local to the loop body.
        SQLD_VALUE values[6]{};
        SQLD_VALUE* pointers[6];
        for (int c = 0; c < 6; ++c) pointers[c] = &values[c];
        sqlz_value k[5];
        for (size_t i = 0; i < rows.numbers.size(); ++i) {
            rows.key(i, k);
            for (int c = 0; c < 5; ++c) values[c].value = k[c];
            uint32_t rid = ridOf(i);
            values[5].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &rid};
            ASSERT_EQ(sqlsinsr(agent(0), sort, nullptr, nullptr, pointers), 0);
        }
        SQLD_CCB* cursor = nullptr;
        ASSERT_EQ(sqlsopen(agent(0), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr), 0);
        uint32_t runs = 0;
        ASSERT_EQ(kvtSortStats(sort, &runs, nullptr), 0);
        // Guards the purpose of the test: if the keys fitted in a single run, nothing would be
        // merged on the way to the index.
        EXPECT_GT(runs, 1u) << "the keys spill";
        SQLI_CRIDX_CB* block = nullptr;
        ASSERT_EQ(sqliSetupCridxCB(agent(0), object_.pageSize, 0, &block), 0);
        // Column 5, counted from zero, is the row id, given as a plain integer without the flag
        // for most significant byte first.
        ASSERT_EQ(kvtIndexSetBuildSource(block, sort, cursor, 5), 0);
        SQLI_CRIDX_REQUEST request{};
        ASSERT_EQ(sqlicri(agent(0), &index, block, &request), 0);
        ASSERT_EQ(sqliLoadFinishUp(agent(0), db_, &object_, block), 0);
        // The block was given the sort and its cursor as its source, so it goes first, then the
        // cursor, then the sort.
        kvtIndexFreeCridxCB(block);
        ASSERT_EQ(sqlsclos(agent(0), &cursor, sort), 0);
        ASSERT_EQ(sqlsdrop(agent(0), sort), 0);
    }
};

// The same rows in SQLite, in the order the index must give them.
class SqliteOrder {
public:
    explicit SqliteOrder(const Rows& rows) {
        EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        exec("CREATE TABLE t (n INTEGER, cents INTEGER, text TEXT, date BLOB, small INTEGER, rid INTEGER)");
        // One transaction for all the inserts; otherwise SQLite would commit after every row.
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
        for (size_t i = 0; i < rows.numbers.size(); ++i) {
            sqlite3_bind_int(insert, 1, rows.numbers[i]);
            sqlite3_bind_int(insert, 2, rows.cents[i]);
            // SQLITE_STATIC makes SQLite use the bytes in place. They belong to rows, which stays
            // unchanged until the statement is finalized.
            sqlite3_bind_text(insert, 3, rows.texts[i].data(), int(rows.texts[i].size()), SQLITE_STATIC);
            if (rows.noDate[i]) sqlite3_bind_null(insert, 4);
            else sqlite3_bind_blob(insert, 4, rows.dates[i].data(), 4, SQLITE_STATIC);
            sqlite3_bind_int(insert, 5, rows.smalls[i]);
            sqlite3_bind_int64(insert, 6, ridOf(i));
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
        // The alias t sorts by the trimmed text. SQLite puts nulls first in an ascending order, so
        // date IS NULL, 0 for a date and 1 for a null, comes ahead of date to move them last.
        EXPECT_EQ(sqlite3_prepare_v2(db_,
                                     "SELECT n, cents, rtrim(text, ' ') COLLATE BINARY AS t, date, small, rid FROM t "
                                     "ORDER BY n, cents, t, date IS NULL, date, small DESC, rid",
                                     -1, &select_, nullptr),
                  SQLITE_OK);
    }
    ~SqliteOrder() {
        // The statement goes before the connection, since sqlite3_close refuses to close one that
        // still has statements.
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    // The next row as the index's entry would show it; false at the end.
    bool next(int32_t& n, int32_t& cents, std::string& text, std::string& date, int16_t& small, uint32_t& rid) {
        // An error also ends the rows here; the test notices, because it asserts a row for each
        // entry of the index.
        if (sqlite3_step(select_) != SQLITE_ROW) return false;
        n = sqlite3_column_int(select_, 0);
        cents = sqlite3_column_int(select_, 1);
        text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select_, 2)), size_t(sqlite3_column_bytes(select_, 2)));
        // "N" has to match the text entryOf gives for a null. It cannot be taken for a date, which
        // is four bytes long.
        date = sqlite3_column_type(select_, 3) == SQLITE_NULL
                   ? "N"
                   : std::string(static_cast<const char*>(sqlite3_column_blob(select_, 3)), 4);
        small = int16_t(sqlite3_column_int(select_, 4));
        rid = uint32_t(sqlite3_column_int64(select_, 5));
        return true;
    }

private:
    void exec(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

// Reads packed decimal, two digits to a byte with the sign in the last half byte, D being minus.
// Final bytes 12 5D give 12, then 125, then -125. The scale is left out, so the result is in
// cents.
int32_t centsOf(const sqlz_value& v) {
    const auto* b = static_cast<const uint8_t*>(v.data);
    const size_t n = size_t(sqlzPackedLength(v.length & 0xFF));
    int64_t x = 0;
    for (size_t i = 0; i < n; ++i) {
        x = x * 10 + (b[i] >> 4);
        if (i + 1 < n) x = x * 10 + (b[i] & 0xF);
    }
    return int32_t((b[n - 1] & 0xF) == 0xD ? -x : x);
}

// Both sides are compared without trailing blanks, as SQLite's select trims them too; a text of
// blanks alone becomes empty.
std::string rtrimmed(const sqlz_value& v) {
    std::string t(static_cast<const char*>(v.data), size_t(v.length));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

TEST_F(KvtIndexMillion, BulkAndInsertBuildsScanAsSqliteOrdersTheRows) {
    Rows rows(kKeys);
    SQLI_IXCB bulk = makeIndex(1, kColumns, false), inserted = makeIndex(2, kColumns, false);
    bulkBuild(bulk, rows);
    sqlz_value k[5];
    for (size_t i = 0; i < kKeys; ++i) {
        rows.key(i, k);
        ASSERT_EQ(sqliaddk(agent(0), &inserted, k, ridOf(i), 0), 0);
    }
    uint64_t entries = 0;
    EXPECT_EQ(faultsOf(bulk, &entries), std::vector<std::string>());
    EXPECT_EQ(entries, kKeys);
    EXPECT_EQ(faultsOf(inserted, &entries), std::vector<std::string>());
    EXPECT_EQ(entries, kKeys);

    SqliteOrder order(rows);
    KVT_INDEX_SCAN *a = nullptr, *b = nullptr;
    ASSERT_EQ(kvtIndexScanOpen(agent(0), &bulk, nullptr, 0, nullptr, 0, &a), 0);
    ASSERT_EQ(kvtIndexScanOpen(agent(0), &inserted, nullptr, 0, nullptr, 0, &b), 0);
    sqlz_value ka[5], kb[5];
    uint32_t ra = 0, rb = 0;
    size_t n = 0, mismatches = 0;
    int32_t number = 0, cents = 0;
    std::string text, date;
    int16_t small = 0;
    uint32_t rid = 0;
    // The bulk index leads and the other two must keep step with it. The loop ends on any nonzero
    // code, so the checks behind it are needed: the others must be at their end as well, and n
    // must be kKeys.
    while (kvtIndexScanNext(a, ka, &ra) == 0) {
        ASSERT_EQ(kvtIndexScanNext(b, kb, &rb), 0) << "the inserted index ends at " << n;
        ASSERT_TRUE(order.next(number, cents, text, date, small, rid)) << "SQLite ends at " << n;
        const Entry ea = entryOf(ka, 5, ra), eb = entryOf(kb, 5, rb);
        int32_t an;
        int16_t as;
        std::memcpy(&an, ka[0].data, 4);
        std::memcpy(&as, ka[4].data, 2);
        // SQLite's row is compared with the bulk entry alone; ea == eb carries the result over to
        // the inserted index.
        const bool same = ea == eb && an == number && centsOf(ka[1]) == cents && rtrimmed(ka[2]) == text &&
                          ea.key[3] == date && as == small && ra == rid;
        // Every mismatch is counted but only the first five are printed, since one missing entry
        // would shift all that follow it.
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "entry " << n << ": bulk " << an << " '" << ea.key[2] << "' rid " << ra << ", inserted rid "
                          << rb << ", SQLite " << number << " '" << text << "' rid " << rid;
        ++n;
    }
    EXPECT_EQ(kvtIndexScanNext(b, kb, &rb), SQLD_NO_MORE_ROWS);
    EXPECT_FALSE(order.next(number, cents, text, date, small, rid));
    EXPECT_EQ(n, kKeys);
    EXPECT_EQ(mismatches, 0u);
    kvtIndexScanClose(a);
    kvtIndexScanClose(b);
}

}  // namespace
