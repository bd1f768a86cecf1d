// The indexes a load builds scan in the order PostgreSQL gives the same
// rows: ORDER BY the key columns (text COLLATE "C"), then the line, on
// integer, date and ASCII keys; a unique index keeps the first line of
// each key (SELECT DISTINCT ON), and the ".rid" file of each load lists
// exactly its other lines with that index's id. With the data-manager
// sort at parallelism 4 and with the test sort library at parallelism 1,
// SMS and DMS. Skipped when scripts/pg names no server (label `reference`).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "loadref.h"
#include "programrun.h"
#include "targetpaths.h"
#include "sqluloadindex.h"
#include "sqlulcb.h"
#include "sqluvtld.h"
#include "ridfilerig.h"
#include "sortlibrig.h"

namespace {

using loadtabletest::LoadTableTest;

class LoadIndexBuildReference : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        // The build's own order, every row in it: no delete phase removes the refused rows.
        savedDeleteStep_ = sqluDeletePhaseStep;
        sqluDeletePhaseStep = nullptr;
        if (!loadref::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL server (scripts/pg)";
        open();
        makeTable(false, 0);
        remakeIn("TS");
    }
    // T and its three indexes anew in table space `space`.
    void remakeIn(const std::string& space) {
        ddl("DROP TABLE T");
        ddl(std::string("CREATE TABLE T (") + kColumns + ") IN " + space);
        ddl("CREATE UNIQUE INDEX TX ON T (C1)");
        ddl("CREATE INDEX TD ON T (D DESC, C2)");
        ddl("CREATE INDEX TC ON T (C2, C1 DESC)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    void TearDown() override {
        sqluDeletePhaseStep = savedDeleteStep_;
        LoadTableTest::TearDown();
        sortEnv_.reset();
    }
    // The loads from here on through the test sort library.
    void useTestSortLibrary() {
        const std::string lib = ixtest::copyLibrary(scratch_, TEST_SORT_LIBRARY, "libkvttestsort.so");
        sortEnv_ = std::make_unique<ixtest::SortEnv>(lib.c_str());
    }
    bool library() const { return sortEnv_ != nullptr; }
    SQLU_DELETE_PHASE_STEP savedDeleteStep_ = nullptr;
    std::unique_ptr<ixtest::SortEnv> sortEnv_;
    void expectPostgresOrder(int rows);
    static constexpr const char* kColumns = "LN INTEGER NOT NULL, C1 INTEGER NOT NULL, D DATE, C2 VARCHAR(12)";

    void load(const std::string& file, char action, int32_t mode) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            // An outside sort library takes no UTF-8 database (the keys are ASCII).
            if (library()) agent->database->codepage = 819;
            loadtabletest::DriverLoad l;
            l.pool = uint16_t(pool_);
            l.tableId = uint16_t(table_);
            l.action = action;
            l.file = file;
            l.parallelism = library() ? 1 : 4;
            l.indexingMode = uint16_t(mode);
            sqlca ca;
            (void)loadtabletest::runDriverLoad(agent, l, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        });
    }
    // Each index's entries in scan order, as the LN of their rows; the
    // row id of each LN and the unique index's id on the way.
    std::vector<std::vector<int>> scans() {
        std::vector<std::vector<int>> out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
            std::map<uint32_t, int> lineOfRid;
            SQLD_SCAN* scan = nullptr;
            ASSERT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan), 0);
            std::vector<sqlz_value> v(tcb->columnCount);
            for (SQLD_ROW r{}; sqldRowFetch(scan, &r) == 0;) {
                ASSERT_EQ(sqldRowToValues(tcb, r.record, r.length, v.data(), tcb->columnCount), 0);
                int32_t ln = 0;
                std::memcpy(&ln, v[0].data, 4);
                lineOfRid[r.rid] = ln;
                ridOfLine_[ln] = r.rid;
            }
            uniqueId_ = tcb->indexDefs[0].indexId;
            (void)sqldmclo(scan);
            sqlucacb c{};
            c.tableTCB = tcb;
            c.pDbCB = agent->database;
            for (uint32_t i = 0; i < tcb->indexCount; ++i) {
                SQLB_OBJECT_DESC object{};
                SQLI_IXCB block{};
                ASSERT_EQ(sqlulIndexBlockOf(&c, &tcb->indexDefs[i], &object, &block, 1), 0);
                KVT_INDEX_SCAN* ix = nullptr;
                ASSERT_EQ(kvtIndexScanOpen(agent, &block, nullptr, 0, nullptr, 0, &ix), 0);
                std::vector<int> lines;
                sqlz_value key[SQLI_MAX_KEY_PARTS];
                for (uint32_t rid = 0; kvtIndexScanNext(ix, key, &rid) == 0;) {
                    const auto it = lineOfRid.find(rid);
                    if (it == lineOfRid.end()) ADD_FAILURE() << "index " << i << ": an entry of no row " << rid;
                    lines.push_back(it == lineOfRid.end() ? -1 : it->second);
                }
                (void)kvtIndexScanClose(ix);
                out.push_back(lines);
            }
            (void)sqldUnfixTCB(agent, tcb);
        });
        return out;
    }
    // PostgreSQL's order of the file's rows as their LN (the first field).
    std::vector<int> postgresOrder(const std::string& file, const std::vector<std::string>& orderBy) {
        return linesOf(loadref::postgresOrdered(std::string("CREATE TABLE T (") + kColumns + ")", file, {}, orderBy,
                                                scratch_.folder("pg")));
    }
    // The LN of the first line of each C1 value, as SELECT DISTINCT ON (C1) gives them.
    std::set<int> postgresFirstOfEachKey(const std::string& file) {
        const std::vector<int> v = linesOf(loadref::postgresDistinctOn(std::string("CREATE TABLE T (") + kColumns + ")",
                                                                       file, {}, {"\"C1\""}, scratch_.folder("pg")));
        return {v.begin(), v.end()};
    }
    static std::vector<int> linesOf(const loadref::Result& r) {
        EXPECT_TRUE(r.ok) << r.why;
        std::vector<int> out;
        std::istringstream in(r.canonical);
        for (std::string l; std::getline(in, l);) out.push_back(std::stoi(l.substr(0, l.find(','))));
        return out;
    }
    // The ".rid" entries a load of `lines` should leave: every line that
    // is not the first of its key in `kept`, with the unique index's id.
    std::set<ixtest::RidEntry> duplicatesOf(const std::vector<int>& lines, const std::set<int>& kept) const {
        std::set<ixtest::RidEntry> out;
        for (int ln : lines)
            if (!kept.count(ln)) out.insert({ridOfLine_.at(ln), uniqueId_});
        return out;
    }
    std::map<int, uint32_t> ridOfLine_;
    uint32_t uniqueId_ = 0;
};

// Line i: key 100000 + i except where it repeats an earlier line's, a date
// of few values, and an ASCII text (some empty, some null).
int keyOf(int i) { return i % 9 == 8 ? 100000 + i - 5 : 100000 + i; }
std::string line(int i) {
    const int key = keyOf(i);
    char date[16];
    std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + i % 5, 1 + (i * 5) % 12, 1 + (i * 11) % 28);
    std::string text = i % 13 == 0 ? "" : i % 17 == 0 ? "\"\"" : "\"t" + std::to_string((i * 7919) % 211) + (i % 3 ? "a" : "B") + "\"";
    return std::to_string(i) + "," + std::to_string(key) + "," + date + "," + text + "\n";
}

// Loads `rows` lines, the first three quarters by REBUILD into the empty
// table and the rest by INCREMENTAL, and compares every index's scan with
// PostgreSQL's order of the same lines and each load's ".rid" file with
// the lines PostgreSQL's DISTINCT ON leaves out.
void LoadIndexBuildReference::expectPostgresOrder(int rows) {
    const std::string first = scratch_.file("first.del"), second = scratch_.file("second.del"),
                      all = scratch_.file("all.del");
    std::ofstream a(first), b(second), w(all);
    std::vector<int> firstLines, secondLines;
    for (int i = 0; i < rows; ++i) {
        const bool early = i < rows / 4 * 3;
        (early ? a : b) << line(i);
        (early ? firstLines : secondLines).push_back(i);
        w << line(i);
    }
    a.close();
    b.close();
    w.close();
    load(first, 'R', SQLU_INDEX_REBUILD);
    const std::set<ixtest::RidEntry> firstRids = ixtest::ridEntries(db_);
    load(second, 'I', SQLU_INDEX_INCREMENTAL);
    const std::set<ixtest::RidEntry> secondRids = ixtest::ridEntries(db_);
    open();  // the table read afresh, as a later connection sees it
    const std::vector<std::vector<int>> got = scans();
    ASSERT_EQ(got.size(), 3u);
    // The unique index: the first line of each key, in key order.
    std::vector<int> unique;
    const std::set<int> kept = postgresFirstOfEachKey(all);
    for (int ln : postgresOrder(all, {"\"C1\""}))
        if (kept.count(ln)) unique.push_back(ln);
    EXPECT_EQ(got[0], unique);
    EXPECT_EQ(got[1], postgresOrder(all, {"\"D\" DESC", "\"C2\" COLLATE \"C\""}));
    EXPECT_EQ(got[2], postgresOrder(all, {"\"C2\" COLLATE \"C\"", "\"C1\" DESC"}));
    // The REBUILD refuses the later lines of its own keys; the INCREMENTAL
    // load those of its lines whose key an earlier line holds.
    EXPECT_EQ(firstRids, duplicatesOf(firstLines, postgresFirstOfEachKey(first)));
    EXPECT_EQ(secondRids, duplicatesOf(secondLines, kept));
    EXPECT_FALSE(secondRids.empty());
    // The engine's checker in another process: the refused rows (no delete
    // phase ran) are its only finding.
    harness_.reset();
    const zqtest::ProgramEnd check =
        zqtest::ProgramRun(scratch_, "kvteng")
            .run(std::vector<std::string>{KVTENG_PROGRAM, "check-index", db_ + "/NODE0000", "KVTOWNER.T"}, {});
    std::istringstream in(check.out);
    size_t withoutEntry = 0;
    for (std::string l; std::getline(in, l);) {
        unsigned index = 0, row = 0;
        if (std::sscanf(l.c_str(), "index %u: row %u has no entry", &index, &row) == 2) ++withoutEntry;
        else if (!l.empty() && l.find("faults found") == std::string::npos) ADD_FAILURE() << "another fault: " << l;
    }
    EXPECT_EQ(withoutEntry, size_t(rows) - unique.size()) << check.err;
    open();
}

TEST_P(LoadIndexBuildReference, EveryIndexScansInPostgresOrderAfterRebuildAndIncremental) { expectPostgresOrder(4000); }

// The same through the test sort library, one formatter placing the rows.
TEST_P(LoadIndexBuildReference, TheTestSortLibraryAtParallelismOneGivesTheSameOrderAndDuplicates) {
    useTestSortLibrary();
    expectPostgresOrder(4000);
}

// The milestone's size: 100,000 lines, in a table space with room for
// them, with each sort.
TEST_P(LoadIndexBuildReference, AHundredThousandRowsScanInPostgresOrder) {
    ddl(dms() ? "CREATE TABLESPACE BIG MANAGED BY DATABASE USING (FILE 'bigfile.dat' 8192)"
              : "CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('bigdir')");
    remakeIn("BIG");
    expectPostgresOrder(100000);
}

TEST_P(LoadIndexBuildReference, AHundredThousandRowsThroughTheTestSortLibrary) {
    ddl(dms() ? "CREATE TABLESPACE BIG MANAGED BY DATABASE USING (FILE 'bigfile.dat' 8192)"
              : "CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('bigdir')");
    remakeIn("BIG");
    useTestSortLibrary();
    expectPostgresOrder(100000);
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadIndexBuildReference, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DMS" : "SMS"; });

}  // namespace
