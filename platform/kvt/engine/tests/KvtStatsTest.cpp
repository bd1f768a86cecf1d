// Table statistics: rows, nulls, distinct values (exact, then estimated)
// and the second-lowest and second-highest values in the key order, a
// handle that cannot be made, and the statistics written to the catalog
// from a table's rows, kept across a restart.
#include <cmath>

#include "CatalogTestSupport.h"
#include "sqlrstats.h"

namespace {

using cattest::agent;

// Rows are fed to a statistics handle and the results compared with values worked out by hand. The
// order of calls is fixed: sqlr_init_tstat makes the handle, sqldtcst takes one row at a time,
// sqld_summarize_tstat closes the collection, and only then are totals and columns read. Handle
// frees the statistics when its scope ends, also when an ASSERT leaves a test early. The catalog
// test goes one step further: it stores the summary, restarts the database and reads the numbers
// back.
struct Handle {
    SQLR_TSTAT* stats = nullptr;
    ~Handle() { sqlrFreeTstat(stats); }
};

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. The result starts
// out zeroed, so after a failed call the caller compares zeros and not leftovers.
SQLR_TSTAT_COLUMN columnOf(SQLR_TSTAT* stats, uint32_t c) {
    SQLR_TSTAT_COLUMN r{};
    EXPECT_EQ(sqlrTstatColumn(stats, c, &r), 0);
    return r;
}

TEST(KvtStats, ColumnsCountNullsDistinctValuesAndTheSecondLowestAndHighest) {
    // A DECIMAL's length field packs the precision in the low byte and the scale in the next: 7 |
    // 2 << 8 is DECIMAL(7,2).
    const SQLD_COLUMN columns[4] = {{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NULLABLE, 0},
                                    {SQLV_TYPE_VARCHAR, 20, SQLD_COLUMN_NULLABLE, 0},
                                    {SQLV_TYPE_DECIMAL, 7 | 2 << 8, SQLD_COLUMN_NULLABLE, 0},
                                    {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NULLABLE, 0}};
    Handle h;
    ASSERT_EQ(sqlr_init_tstat(4, SQLR_TSTAT_TABLE, 0, 0, nullptr, columns, &h.stats, -9, -9), 0);
    // Seven spellings but six values, as the two forms of ann differ only in trailing blanks. In
    // order they are ann, bob, cy, mia, o'neil, zoe, so the second from each end are bob and
    // o'neil.
    const char* names[] = {"mia", "ann", "zoe", "bob", "o'neil", "cy", "ann  "};
    for (int32_t i = 1; i <= 100; ++i) {
        const std::string name = names[i % 7];
        // -i.50 as DECIMAL(7,2): digits 0 0 0 i i .5 0 and the sign.
        uint8_t packed[4] = {0x00, uint8_t((i / 10) % 10), uint8_t((i % 10) << 4 | 5), 0x0D};
        // Two decimal digits to a byte, year first: i = 25 gives the last byte 0x25, for
        // 2026-12-25. Multiples of 28 would give day 0, and those are made null below.
        const uint8_t date[4] = {0x20, 0x26, 0x12, uint8_t((i % 28 / 10) << 4 | (i % 28 % 10)) };
        // The values only point at the locals of this pass, which stay alive until sqldtcst
        // returns.
        sqlz_value row[4] = {{SQLV_TYPE_INTEGER, 4, 0, 0, &i},
                             {SQLV_TYPE_VARCHAR, int16_t(name.size()), 0, 0, const_cast<char*>(name.data())},
                             {SQLV_TYPE_DECIMAL, 7 | 2 << 8, 0, 0, packed},
                             {SQLV_TYPE_DATE, 4, 0, 0, const_cast<uint8_t*>(date)}};
        if (i % 10 == 0) row[0].flags = SQLZ_VALUE_NULL;
        if (i % 28 == 0) row[3].flags = SQLZ_VALUE_NULL;
        ASSERT_EQ(sqldtcst(h.stats, row), 0);
    }
    ASSERT_EQ(sqld_summarize_tstat(h.stats), 0);
    uint64_t rows = 0;
    ASSERT_EQ(sqlrTstatRows(h.stats, &rows), 0);
    EXPECT_EQ(rows, 100u);

    // Multiples of 10 are null, which leaves 90 of the 100 values. 100 is one of the nulls, so the
    // highest is 99 and the second-highest 98.
    const SQLR_TSTAT_COLUMN id = columnOf(h.stats, 0);
    EXPECT_EQ(id.nulls, 10u);
    EXPECT_EQ(id.distinct, 90u);
    EXPECT_EQ(id.exact, 1);
    EXPECT_STREQ(id.low2, "2");
    EXPECT_STREQ(id.high2, "98");
    // "ann" and "ann  " are one value; the text keeps a quote doubled.
    const SQLR_TSTAT_COLUMN name = columnOf(h.stats, 1);
    EXPECT_EQ(name.distinct, 6u);
    EXPECT_STREQ(name.low2, "'bob'");
    EXPECT_STREQ(name.high2, "'o''neil'");
    // The tens digit wraps at i = 100, giving -0.50, so the 100 amounts run from -99.50 to -0.50.
    // In signed order the second-lowest is -98.50 and the second-highest -1.50.
    const SQLR_TSTAT_COLUMN amount = columnOf(h.stats, 2);
    EXPECT_EQ(amount.distinct, 100u);
    EXPECT_STREQ(amount.low2, "-00098.50");
    EXPECT_STREQ(amount.high2, "-00001.50");
    // The nulls are i = 28, 56 and 84. Days 1 to 27 remain, so the second from each end are the
    // 2nd and the 26th.
    const SQLR_TSTAT_COLUMN day = columnOf(h.stats, 3);
    EXPECT_EQ(day.nulls, 3u);
    EXPECT_EQ(day.distinct, 27u);
    EXPECT_STREQ(day.low2, "2026-12-02");
    EXPECT_STREQ(day.high2, "2026-12-26");
    EXPECT_EQ(sqldtcst(h.stats, nullptr), SQLB_REQUEST_NOT_VALID) << "a summed-up handle takes no more rows";
}

TEST(KvtStats, PastTheExactLimitTheDistinctCountIsAnEstimate) {
    const SQLD_COLUMN column{SQLV_TYPE_BIGINT, 8, SQLD_COLUMN_NOT_NULL, 0};
    // The first pass sits exactly on the limit, where the count must still be exact; the second is
    // meant to lie well past it.
    for (int64_t distinct : {int64_t(SQLR_TSTAT_EXACT_DISTINCT), int64_t(200000)}) {
        SCOPED_TRACE(distinct);
        Handle h;
        ASSERT_EQ(sqlr_init_tstat(1, SQLR_TSTAT_TABLE, 0, 0, nullptr, &column, &h.stats, -9, -9), 0);
        for (int64_t i = 0; i < 2 * distinct; ++i) {
            // 7919 is prime and no divisor of 200000, so the values 0 to 199999 come in scattered
            // order, each twice: i = 1 gives 7919, i = 26 gives 5894. The second time round must
            // not raise the count.
            int64_t v = (i * 7919) % distinct;
            sqlz_value value{SQLV_TYPE_BIGINT, 8, 0, 0, &v};
            ASSERT_EQ(sqldtcst(h.stats, &value), 0);
        }
        ASSERT_EQ(sqld_summarize_tstat(h.stats), 0);
        const SQLR_TSTAT_COLUMN c = columnOf(h.stats, 0);
        if (distinct == SQLR_TSTAT_EXACT_DISTINCT) {
            EXPECT_EQ(c.exact, 1);
            EXPECT_EQ(c.distinct, uint64_t(distinct));
        } else {
            EXPECT_EQ(c.exact, 0);
            // The estimate may be off by less than a tenth, so for 200000 it must lie between
            // 180000 and 220000.
            EXPECT_LT(std::fabs(double(c.distinct) - double(distinct)) / double(distinct), 0.1) << c.distinct;
        }
        // The extremes stay exact even where the count is estimated: of 0 to 199999 the second
        // values are 1 and 199998.
        EXPECT_STREQ(c.low2, "1");
        EXPECT_STREQ(c.high2, std::to_string(distinct - 2).c_str());
    }
}

TEST(KvtStats, AHandleThatCannotBeMadeAnswers2312) {
    const SQLD_COLUMN column{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NULLABLE, 0};
    // Starts as a pointer that is not null, so the null check below proves that the failed call
    // cleared it. A plain pointer is used, not Handle, whose destructor would free whatever was
    // left in it.
    SQLR_TSTAT* stats = reinterpret_cast<SQLR_TSTAT*>(&stats);
    ASSERT_EQ(kvtFaultSet("alloc:1"), 0);
    EXPECT_EQ(sqlr_init_tstat(1, SQLR_TSTAT_TABLE, 0, 0, nullptr, &column, &stats, -9, -9), int(0x8B120006));
    // The fault is lifted before the checks, so it cannot reach the code that follows.
    kvtFaultReset();
    EXPECT_EQ(stats, nullptr);
    sqlca ca{};
    sqlzRcToSqlca(SQLR_TSTAT_NO_MEMORY, &ca);
    EXPECT_EQ(ca.sqlcode, -2312);
}

class KvtStatsCatalog : public cattest::CatalogTest {};

TEST_F(KvtStatsCatalog, TheStatisticsOfATablesRowsReachTheCatalogAndStay) {
    ok("CREATE TABLE APP.PARTS (ID INTEGER NOT NULL, NAME VARCHAR(40), SIZE SMALLINT)");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("APP", "PARTS", &pool, &table));
    SQLD_TCB* tcb = nullptr;
    // The table's control block stays fixed through the inserts, the scan and the page count; the
    // matching sqldUnfixTCB comes after its last use.
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    const std::string name(30, 'p');
    for (int32_t i = 0; i < 2000; ++i) {
        const int16_t size = int16_t(i % 50);
        SQLD_VALUE v[3]{};
        v[0].column = 0;
        v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
        v[1].column = 1;
        // NAME is null when i is a multiple of 4, so 500 of the 2000 rows, and the same 30 letters
        // in the others: one distinct value.
        v[1].value = {SQLV_TYPE_VARCHAR, int16_t(name.size()), uint16_t(i % 4 ? 0 : SQLZ_VALUE_NULL), 0,
                      const_cast<char*>(name.data())};
        v[2].column = 2;
        v[2].value = {SQLV_TYPE_SMALLINT, 2, 0, 0, const_cast<int16_t*>(&size)};
        SQLD_VALUE* p[3] = {&v[0], &v[1], &v[2]};
        uint32_t rid = 0;
        ASSERT_EQ(sqldRowInsert(agent(0), tcb, p, 3, &rid), 0);
    }
    ASSERT_EQ(sqldFlushTable(tcb), 0);
    // The rows as RUNSTATS reads them: a scan, every row to the handle.
    Handle h;
    ASSERT_EQ(sqlr_init_tstat(3, SQLR_TSTAT_TABLE, 0, 0, nullptr, tcb->columns, &h.stats, -9, -9), 0);
    SQLD_SCAN* scan = nullptr;
    ASSERT_EQ(sqldScanOpen(agent(0), tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan), 0);
    SQLD_ROW row{};
    sqlz_value values[3];
    // The loop ends on any code but 0, so a scan that broke off early would show later as a row
    // count below 2000.
    while (sqldRowFetch(scan, &row) == 0) {
        ASSERT_EQ(sqldRowToValues(tcb, row.record, row.length, values, 3), 0);
        ASSERT_EQ(sqldtcst(h.stats, values), 0);
    }
    sqldmclo(scan);
    uint32_t pages = 0;
    ASSERT_EQ(sqldTablePageCount(tcb, &pages), 0);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
    ASSERT_EQ(sqld_summarize_tstat(h.stats), 0);
    sqlca ca{};
    // The handle is summed up by now, and the names go in with their lengths, 5 for PARTS and 3
    // for APP.
    ASSERT_EQ(sqlr_update_catalogs(agent(0), "PARTS", 5, "APP", 3, h.stats, 0, nullptr, nullptr, nullptr, &ca, 1, 'C',
                                   nullptr),
              0);
    EXPECT_EQ(ca.sqlcode, 0);
    // The same statistics for a table that does not exist: both the return code and the sqlca have
    // to say so.
    EXPECT_EQ(sqlr_update_catalogs(agent(0), "NONE", 4, "APP", 3, h.stats, 0, nullptr, nullptr, nullptr, &ca, 1, 'C',
                                   nullptr),
              SQLD_TCB_NOT_FOUND);
    EXPECT_EQ(ca.sqlcode, -204);

    // The handle is not consulted again: what is read below comes from the catalog as it was
    // opened anew.
    restart();
    int64_t card = 0, npages = 0, fpages = 0;
    ASSERT_EQ(sqlrGetTableStats(agent(0), "APP", "PARTS", &card, &npages, &fpages), 0);
    EXPECT_EQ(card, 2000);
    EXPECT_EQ(fpages, int64_t(pages));
    EXPECT_EQ(npages, int64_t(pages) - 1) << "every page but page 0 holds rows";
    int64_t colcard = 0, nulls = 0;
    char low2[256], high2[256];
    // Column 0 holds 0 to 1999 without nulls, so the second values are 1 and 1998.
    ASSERT_EQ(sqlrGetColumnStats(agent(0), "APP", "PARTS", 0, &colcard, &nulls, low2, high2), 0);
    EXPECT_EQ(colcard, 2000);
    EXPECT_EQ(nulls, 0);
    EXPECT_STREQ(low2, "1");
    EXPECT_STREQ(high2, "1998");
    ASSERT_EQ(sqlrGetColumnStats(agent(0), "APP", "PARTS", 1, &colcard, &nulls, low2, high2), 0);
    EXPECT_EQ(colcard, 1);
    EXPECT_EQ(nulls, 500);
    EXPECT_STREQ(low2, "") << "one value has no second-lowest";
    // SIZE is i % 50, so 0 to 49, and the second-highest is 48.
    ASSERT_EQ(sqlrGetColumnStats(agent(0), "APP", "PARTS", 2, &colcard, &nulls, low2, high2), 0);
    EXPECT_EQ(colcard, 50);
    EXPECT_STREQ(high2, "48");
    // A table no statistics ran for holds none.
    ok("CREATE TABLE APP.EMPTY (ID INTEGER)");
    ASSERT_EQ(sqlrGetTableStats(agent(0), "APP", "EMPTY", &card, &npages, &fpages), 0);
    // -1 tells a table without statistics from one that was counted and found empty.
    EXPECT_EQ(card, -1);
    // PARTS has columns 0 to 2, so number 3 is the first that does not exist.
    EXPECT_EQ(sqlrGetColumnStats(agent(0), "APP", "PARTS", 3, &colcard, &nulls, low2, high2), SQLD_TCB_NOT_FOUND);
}

}  // namespace

