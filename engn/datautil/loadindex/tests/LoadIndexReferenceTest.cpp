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
    // T and the first `indexes` of its three indexes anew in table space `space`.
    void remakeIn(const std::string& space, int indexes = 3) {
        ddl("DROP TABLE T");
        ddl(std::string("CREATE TABLE T (") + kColumns + ") IN " + space);
        const char* all[] = {"CREATE UNIQUE INDEX TX ON T (C1)", "CREATE INDEX TD ON T (D DESC, C2)",
                             "CREATE INDEX TC ON T (C2, C1 DESC)"};
        for (int i = 0; i < indexes; ++i) ddl(all[i]);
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
    // How the rows reach the table: the first part by REBUILD into the
    // empty table, the rest by `second` (INCREMENTAL after three quarters,
    // REBUILD into the half-full table after one half), at `parallelism`
    // (0: 4 with the data-manager sort, 1 with the library).
    struct Plan {
        int indexes = 3;
        int32_t second = SQLU_INDEX_INCREMENTAL;
        uint16_t parallelism = 0;
    };
    void expectPostgresOrder(int rows, const Plan& plan);
    void expectPostgresOrder(int rows) { expectPostgresOrder(rows, Plan{}); }
    uint16_t parallelism_ = 0;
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
            l.parallelism = parallelism_ ? parallelism_ : library() ? 1 : 4;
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
            uniqueId_ = tcb->indexCount ? tcb->indexDefs[0].indexId : 0;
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

// Loads `rows` lines as `plan` says and compares every index's scan with
// PostgreSQL's order of the same lines and each load's ".rid" file with
// the lines PostgreSQL's DISTINCT ON leaves out.
void LoadIndexBuildReference::expectPostgresOrder(int rows, const Plan& plan) {
    parallelism_ = plan.parallelism;
    const bool rebuild = plan.second == SQLU_INDEX_REBUILD;
    const std::string first = scratch_.file("first.del"), second = scratch_.file("second.del"),
                      all = scratch_.file("all.del");
    std::ofstream a(first), b(second), w(all);
    std::vector<int> firstLines, secondLines;
    for (int i = 0; i < rows; ++i) {
        const bool early = i < (rebuild ? rows / 2 : rows / 4 * 3);
        (early ? a : b) << line(i);
        (early ? firstLines : secondLines).push_back(i);
        w << line(i);
    }
    a.close();
    b.close();
    w.close();
    load(first, 'R', SQLU_INDEX_REBUILD);
    const std::set<ixtest::RidEntry> firstRids = ixtest::ridEntries(db_);
    load(second, 'I', plan.second);
    const std::set<ixtest::RidEntry> secondRids = ixtest::ridEntries(db_);
    open();  // the table read afresh, as a later connection sees it
    const std::vector<std::vector<int>> got = scans();
    ASSERT_EQ(got.size(), size_t(plan.indexes));
    // The unique index: the first line of each key, in key order.
    std::vector<int> unique;
    if (plan.indexes == 0) {
        EXPECT_TRUE(firstRids.empty());
        EXPECT_TRUE(secondRids.empty());
        for (int i = 0; i < rows; ++i) unique.push_back(i);
    } else {
        const std::set<int> kept = postgresFirstOfEachKey(all);
        for (int ln : postgresOrder(all, {"\"C1\""}))
            if (kept.count(ln)) unique.push_back(ln);
        EXPECT_EQ(got[0], unique);
        // The first REBUILD refuses the later lines of its own keys. An
        // INCREMENTAL load refuses those of its lines whose key an earlier
        // line holds; a REBUILD into the half-full table sorts every row
        // again, the refused rows of the first load with them (no delete
        // phase removed them), and refuses all but the first of each key.
        EXPECT_EQ(firstRids, duplicatesOf(firstLines, postgresFirstOfEachKey(first)));
        std::vector<int> allLines = firstLines;
        allLines.insert(allLines.end(), secondLines.begin(), secondLines.end());
        EXPECT_EQ(secondRids, duplicatesOf(rebuild ? allLines : secondLines, kept));
        EXPECT_FALSE(secondRids.empty());
    }
    if (plan.indexes == 3) {
        EXPECT_EQ(got[1], postgresOrder(all, {"\"D\" DESC", "\"C2\" COLLATE \"C\""}));
        EXPECT_EQ(got[2], postgresOrder(all, {"\"C2\" COLLATE \"C\"", "\"C1\" DESC"}));
    }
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
        else if (!l.empty() && l.find("faults found") == std::string::npos && l.find("are sound") == std::string::npos)
            ADD_FAILURE() << "another fault: " << l;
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
// The milestone's size. Under a sanitizer the loads take a fifth of the
// rows to stay inside the harness's bounded waits on a busy machine; the
// milestone's size runs in the plain builds.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kMatrixRows = 20000;
#else
constexpr int kMatrixRows = 100000;
#endif

TEST_P(LoadIndexBuildReference, AHundredThousandRowsScanInPostgresOrder) {
    ddl(dms() ? "CREATE TABLESPACE BIG MANAGED BY DATABASE USING (FILE 'bigfile.dat' 8192)"
              : "CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('bigdir')");
    remakeIn("BIG");
    expectPostgresOrder(kMatrixRows);
}

TEST_P(LoadIndexBuildReference, AHundredThousandRowsThroughTheTestSortLibrary) {
    ddl(dms() ? "CREATE TABLESPACE BIG MANAGED BY DATABASE USING (FILE 'bigfile.dat' 8192)"
              : "CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('bigdir')");
    remakeIn("BIG");
    useTestSortLibrary();
    expectPostgresOrder(kMatrixRows);
}

// The rest of the milestone's matrix at its size: tables of 0, 1 and 3
// indexes, REBUILD into the half-full table as well as INCREMENTAL, the
// parallelism each sort did not have above.
TEST_P(LoadIndexBuildReference, AHundredThousandRowsIntoTablesOfZeroOneAndThreeIndexes) {
    ddl(dms() ? "CREATE TABLESPACE BIG MANAGED BY DATABASE USING (FILE 'bigfile.dat' 8192)"
              : "CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('bigdir')");
    const struct {
        const char* what;
        bool library;
        Plan plan;
    } cases[] = {
        {"0 indexes, parallelism 4", false, {0, SQLU_INDEX_INCREMENTAL, 4}},
        {"1 index, REBUILD into the half-full table, parallelism 1", false, {1, SQLU_INDEX_REBUILD, 1}},
        {"3 indexes, REBUILD into the half-full table, parallelism 1", false, {3, SQLU_INDEX_REBUILD, 1}},
        {"1 index, the library, INCREMENTAL, parallelism 4", true, {1, SQLU_INDEX_INCREMENTAL, 4}},
        {"3 indexes, the library, REBUILD into the half-full table, parallelism 4", true, {3, SQLU_INDEX_REBUILD, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remakeIn("BIG", c.plan.indexes);
        if (c.library) useTestSortLibrary();
        else sortEnv_.reset();
        expectPostgresOrder(kMatrixRows, c.plan);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadIndexBuildReference, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DMS" : "SMS"; });

}  // namespace
