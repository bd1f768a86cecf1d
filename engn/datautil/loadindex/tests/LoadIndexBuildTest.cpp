// Loads of an indexed table through the table driver on a real agent: the
// build phase leaves indexes that the engine's own checker accepts in
// another process, the earliest row of each unique key stays indexed and
// the later ones are the ".rid" file's entries with their index ids; with
// the data-manager sort and with the test sort library, REBUILD into an
// empty and a half-full table and INCREMENTAL, SMS and DMS.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <set>
#include <sstream>

#include "LdReqDesc.h"
#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "PipelineTestSupport.h"
#include "programrun.h"
#include "sortlibrig.h"
#include "sqluvtld.h"
#include "sqlulridder.h"
#include "sqlulbm.h"
#include "sqlulcb.h"
#include "sqlulmsgs.h"
#include "sqlumdc.h"
#include "sqluloadindex.h"
#include "loadindexrig.h"
#include "ridfilerig.h"

namespace {

using loadtabletest::LoadTableTest;

std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

using ixtest::RidEntry;
using ixtest::ridEntries;

class LoadIndexBuild : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        // The build's own result: no delete phase removes the refused rows.
        savedDeleteStep_ = sqluDeletePhaseStep;
        sqluDeletePhaseStep = nullptr;
        open();
        makeTable(true, 0);
    }
    void TearDown() override {
        sqluDeletePhaseStep = savedDeleteStep_;
        LoadTableTest::TearDown();
    }
    SQLU_DELETE_PHASE_STEP savedDeleteStep_ = nullptr;
    // A TERMINATE of the load that a kill left pending in the phase; its sqlca.
    sqlca terminatePending(sqle_agent_privatecb* agent, char phase) {
        loadtabletest::DriverLoad l;
        l.pool = uint16_t(pool_);
        l.tableId = uint16_t(table_);
        l.action = 'T';
        l.mode = SQLU_LDMODE_RESTART;
        l.restartPhase = phase;
        sqlca ca;
        (void)loadtabletest::runDriverLoad(agent, l, ca);
        return ca;
    }
    uint32_t load(sqle_agent_privatecb* agent, const std::string& file, char action, sqlca& ca, int16_t parallelism,
                  int32_t indexMode) {
        // An outside sort library takes no UTF-8 database: such tests give the database another code page.
        if (codepage_) agent->database->codepage = codepage_;
        loadtabletest::DriverLoad l;
        l.pool = uint16_t(pool_);
        l.tableId = uint16_t(table_);
        l.action = action;
        l.file = file;
        l.parallelism = parallelism;
        l.indexingMode = uint16_t(indexMode);
        l.saveCount = saveCount_;
        if (restart_) {
            l.action = ' ';
            l.mode = SQLU_LDMODE_RESTART;
            l.restartPhase = 'A';
        }
        sqlu_media_entry entry{};
        sqlu_media_list copy{};
        if (!copyFolder_.empty()) {
            std::snprintf(entry.media_entry, sizeof entry.media_entry, "%s", copyFolder_.c_str());
            copy.media_type = 'L';
            copy.sessions = 1;
            copy.target.media = &entry;
            l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) {
                r.copy = r.options.copyYes = 1;
                r.copyList = &copy;
            };
        }
        return loadtabletest::runDriverLoad(agent, l, ca);
    }
    // COPY YES into this folder when not empty; SAVECOUNT; a RESTART of the load in its place.
    std::string copyFolder_;
    uint32_t saveCount_ = 0;
    bool restart_ = false;
    zqtest::ProgramEnd kvteng(const std::vector<std::string>& args) {
        std::vector<std::string> all = {KVTENG_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvteng").run(all, {});
    }
    uint32_t codepage_ = 0;
};

// Rows whose C1 repeats at chosen lines: line i has key 1000 + i, except
// every 7th line, which repeats the key of the line 3 before it.
std::string inputOf(int from, int rows) {
    std::string text;
    for (int i = from; i < from + rows; ++i) {
        const int key = i % 7 == 6 ? 1000 + i - 3 : 1000 + i;
        text += std::to_string(key) + ",\"r" + std::to_string(i) + "\"\n";
    }
    return text;
}
bool repeats(int line) { return line % 7 == 6; }

class LoadIndexBuildRun : public LoadIndexBuild {
protected:
    // The row id of each input line, read back through the data manager.
    std::map<int, uint32_t> ridOfLine() {
        std::map<int, uint32_t> out;
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
            SQLD_SCAN* scan = nullptr;
            ASSERT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan), 0);
            std::vector<sqlz_value> v(tcb->columnCount);
            for (SQLD_ROW r{}; sqldRowFetch(scan, &r) == 0;) {
                ASSERT_EQ(sqldRowToValues(tcb, r.record, r.length, v.data(), tcb->columnCount), 0);
                const std::string c2(static_cast<const char*>(v[1].data), size_t(v[1].length));
                if (c2.size() > 1 && c2[0] == 'r') out[std::stoi(c2.substr(1))] = r.rid;
            }
            (void)sqldmclo(scan);
            (void)sqldUnfixTCB(agent, tcb);
        });
        harness_.reset();
        return out;
    }
    // The rows check-index finds without an entry; any other fault fails.
    std::set<uint32_t> rowsWithoutEntry(const zqtest::ProgramEnd& check) {
        std::set<uint32_t> out;
        std::istringstream in(check.out);
        for (std::string l; std::getline(in, l);) {
            unsigned index = 0, row = 0;
            if (std::sscanf(l.c_str(), "index %u: row %u has no entry", &index, &row) == 2) out.insert(row);
            else if (!l.empty() && l.find("faults found") == std::string::npos) ADD_FAILURE() << "another fault: " << l;
        }
        return out;
    }
    // The SMS table's data file: its table's file of the table space's folder.
    std::string dataFile() {
        char name[32];
        std::snprintf(name, sizeof name, "O%05u.DAT", unsigned(table_));
        for (const auto& e : std::filesystem::recursive_directory_iterator(db_))
            if (e.path().filename() == name && e.path().parent_path().filename() == "tsdir") return e.path().string();
        return {};
    }
    // The pointer records (rows that moved) on the data file's pages.
    uint32_t pointerRecords() {
        std::ifstream in(dataFile(), std::ios::binary);
        std::vector<uint8_t> page(4096);
        uint32_t n = 0;
        while (in.read(reinterpret_cast<char*>(page.data()), std::streamsize(page.size()))) {
            uint32_t position = 0;
            const uint8_t* record = nullptr;
            while (sqluNextRecOnPage(page.data(), uint32_t(page.size()), SQLU_NEXTREC_PLAIN_ONLY, &position, &record,
                                     nullptr) == 0) {
                if ((record[0] & ~0x10) == SQLD_RECORD_POINTER) ++n;
                ++position;
            }
        }
        return n;
    }
    // Loads lines [from, from + rows) and checks the index, the ".rid" file
    // and the rows kept against the input's repeated keys (a REPLACE starts
    // the table afresh). The refused rows stay in the table until a delete
    // phase removes them, so a REBUILD refuses the earlier loads' again.
    void loadAndCheck(int from, int rows, char action, int16_t parallelism, int32_t mode, bool rebuilds = true) {
        if (action == 'R') firstLine_ = from;
        const std::string file = scratch_.file("rows" + std::to_string(from) + ".del");
        std::ofstream(file) << inputOf(from, rows);
        std::filesystem::remove_all(scratch_.folder("ridcopy"));
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, action, ca, parallelism, mode);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        harness_.reset();
        const std::map<int, uint32_t> rids = ridOfLine();
        std::set<uint32_t> repeated;
        std::set<RidEntry> expected;
        for (const auto& [line, rid] : rids)
            if (repeats(line)) {
                repeated.insert(rid);
                if (line >= from || rebuilds) expected.insert(RidEntry{rid, 1});
            }
        EXPECT_EQ(rids.size(), size_t(from + rows - firstLine_));
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
        // Until the delete phase removes them, the refused rows are the rows without an entry.
        EXPECT_EQ(rowsWithoutEntry(check), repeated) << check.out.substr(0, 400) << check.err;
        EXPECT_EQ(ridEntries(db_), expected);
        open();
    }
    int firstLine_ = 0;
};

TEST_P(LoadIndexBuildRun, AnEmptyTableKeepsTheEarliestRowOfEachKey) {
    for (int16_t parallelism : {1, 4}) {
        SCOPED_TRACE(parallelism);
        loadAndCheck(0, 3000, 'R', parallelism, SQLU_INDEX_REBUILD);
    }
}

TEST_P(LoadIndexBuildRun, AHalfFullTableGrowsByRebuildIncrementalAndAutoselect) {
    // AUTOSELECT: a table that doubles is rebuilt; one that grows by 10 % is not.
    const struct {
        int32_t mode;
        int rows;
        bool rebuilds;
    } cases[] = {{SQLU_INDEX_REBUILD, 1500, true}, {SQLU_INDEX_INCREMENTAL, 1500, false},
                 {SQLU_INDEX_AUTOSELECT, 1500, true}, {SQLU_INDEX_AUTOSELECT, 150, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
        loadAndCheck(1500, c.rows, 'I', 4, c.mode, c.rebuilds);
    }
}

// What the existing-page scan told its hook: the last page asked for, the
// pages and rows it keyed, and whether it ran off the agent's thread.
struct ExistingScan {
    int requests = 0, ends = 0;
    int64_t option = -1;  // of the last request
    uint32_t lastPage = 0, pages = 0;
    uint64_t rows = 0;
    bool onAgentThread = false;
    const char* faults = nullptr;  // armed as the scan asks for its scanner
};
ExistingScan g_scan;
void watchScan(sqlucacb* c, int32_t stage, uint32_t pages, uint64_t rows) {
    g_scan.onAgentThread = g_scan.onAgentThread || kvtEduCurrentId() == sqlulAgentId(c);
    if (stage == 0) {
        ++g_scan.requests;
        g_scan.lastPage = pages;
        g_scan.option = int64_t(rows);
        if (g_scan.faults) (void)kvtFaultSet(g_scan.faults);
    } else {
        ++g_scan.ends;
        g_scan.pages = pages;
        g_scan.rows = rows;
    }
}
// Keys that went into a tree one by one.
std::atomic<uint64_t> g_keysInserted{0};
void countKey(sqlucacb*, uint64_t) { ++g_keysInserted; }
struct ScanWatch {
    explicit ScanWatch(const char* faults = nullptr) {
        g_scan = ExistingScan{};
        g_scan.faults = faults;
        g_keysInserted = 0;
        sqlulExistingScanHook = watchScan;
        sqlulIndexKeyHook = countKey;
    }
    ~ScanWatch() {
        sqlulExistingScanHook = nullptr;
        sqlulIndexKeyHook = nullptr;
        kvtFaultReset();
    }
};

// A REBUILD into a half-full table re-reads the rows the table had through
// the table scanner, on the placing thread (the one formatter, or the
// RIDder) while the pipeline runs: every page before the load's first,
// each row once; INCREMENTAL and AUTOSELECT's INCREMENTAL read none. The
// REBUILD builds its trees bottom-up from the data-manager sort (no key
// goes in one by one); INCREMENTAL inserts the new keys.
TEST_P(LoadIndexBuildRun, ARebuildReadsTheRowsBeforeTheLoadThroughTheTableScanner) {
    const struct {
        int32_t mode;
        int16_t parallelism;
        int rows;
        bool scans;
    } cases[] = {{SQLU_INDEX_REBUILD, 1, 1500, true},
                 {SQLU_INDEX_REBUILD, 4, 1500, true},
                 {SQLU_INDEX_AUTOSELECT, 4, 1500, true},
                 {SQLU_INDEX_INCREMENTAL, 4, 1500, false},
                 {SQLU_INDEX_AUTOSELECT, 1, 150, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at parallelism " + std::to_string(c.parallelism));
        loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
        harness_.reset();
        const std::map<int, uint32_t> before = ridOfLine();
        open();
        uint32_t lastPage = 0;
        for (const auto& [line, rid] : before) lastPage = std::max(lastPage, rid >> 8);
        ScanWatch watch;
        loadAndCheck(1500, c.rows, 'I', c.parallelism, c.mode, c.scans);
        EXPECT_EQ(g_scan.requests, c.scans ? 1 : 0);
        EXPECT_EQ(g_scan.ends, c.scans ? 1 : 0);
        // INCREMENTAL inserts the new rows' keys, the refused ones but once.
        if (c.scans) EXPECT_EQ(g_keysInserted.load(), 0u);
        else EXPECT_EQ(g_keysInserted.load(), uint64_t(c.rows - c.rows / 7));
        if (c.scans) {
            EXPECT_EQ(g_scan.lastPage, lastPage);
            EXPECT_EQ(g_scan.pages, lastPage);
            EXPECT_EQ(g_scan.rows, before.size());
            EXPECT_FALSE(g_scan.onAgentThread);
        }
    }
}

// The table scanner that cannot start (its spawn fails) ends the REBUILD
// with -2043 and leaves the indexes marked invalid; once the failed load
// is cleared, the next load rebuilds them over every row.
TEST_P(LoadIndexBuildRun, ATableScannerThatCannotStartEndsTheRebuildWithMinus2043) {
    for (int16_t parallelism : {1, 4}) {
        SCOPED_TRACE(parallelism);
        loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
        const std::string file = scratch_.file("scanless.del");
        std::ofstream(file) << inputOf(1500, 1500);
        {
            ScanWatch watch("spawn:1");
            harness_->run([&](sqle_agent_privatecb* agent) {
                sqlca ca;
                (void)load(agent, file, 'I', ca, parallelism, SQLU_INDEX_REBUILD);
                EXPECT_EQ(ca.sqlcode, -2043) << tokensOf(ca);
                SQLD_TCB* tcb = nullptr;
                ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
                SQLB_OBJECT_DESC object = tcb->indexDesc;
                object.kind = SQLB_OBJ_INDEX;
                int invalid = 0;
                EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
                EXPECT_EQ(invalid, 1);
                (void)sqldUnfixTCB(agent, tcb);
            });
            EXPECT_EQ(g_scan.requests, 1);
        }
        harness_.reset();
        open();
        harness_->run([&](sqle_agent_privatecb* agent) { (void)terminatePending(agent, 'L'); });
        harness_.reset();
        open();
        loadAndCheck(1500, 1500, 'I', parallelism, SQLU_INDEX_REBUILD);
    }
}

// The bytes of the files in a folder, one after another.
std::string bytesIn(const std::string& folder) {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
    return all;
}

// A RESTART that makes a copy writes its copy image anew, while the pages
// its killed attempt placed are on disk only: object initialisation owes
// the copy the pages before the restart's first, and one scan of them
// (its option 0) hands them on, so that the restart's image holds every
// data page the table had before it. A REBUILD's re-read is that scan
// and keys their rows besides; DEFERRED indexing and a table without
// indexes scan for the copy alone; INCREMENTAL, asked of a restart whose
// indexes its killed attempt left invalid, rebuilds.
TEST_P(LoadIndexBuildRun, ARestartWithACopyHandsThePagesBeforeItToTheCopy) {
    setLogRetain();
    open();
    setenv("KVTINSTANCE", "KVTT", 1);
    sqlo_force_refresh_env();
    const std::string file = scratch_.file("restarted.del");
    std::ofstream(file) << inputOf(1500, 3000);
    const struct {
        const char* what;
        bool indexed;
        int32_t mode;
        int16_t parallelism;
        bool keyed;  // the scan keys the rows before the restart's first page
    } cases[] = {{"REBUILD", true, SQLU_INDEX_REBUILD, 1, true},
                 {"REBUILD", true, SQLU_INDEX_REBUILD, 4, true},
                 {"INCREMENTAL", true, SQLU_INDEX_INCREMENTAL, 4, true},
                 {"DEFERRED", true, SQLU_INDEX_DEFERRED, 4, false},
                 {"no index", false, SQLU_INDEX_AUTOSELECT, 1, false}};
    int round = 0;
    for (const auto& k : cases) {
        const std::string name = std::to_string(round++);
        SCOPED_TRACE(std::string(k.what) + " at parallelism " + std::to_string(k.parallelism));
        if (!k.indexed) {
            harness_.reset();
            std::filesystem::remove_all(db_);
            open();
            setLogRetain();
            open();
            makeTable(false, 0);
        }
        copyFolder_ = scratch_.folder("base" + name);
        if (k.indexed) {
            loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
        } else {
            firstLine_ = 0;
            const std::string base = scratch_.file("base.del");
            std::ofstream(base) << inputOf(0, 1500);
            harness_->run([&](sqle_agent_privatecb* agent) {
                sqlca ca;
                (void)load(agent, base, 'R', ca, 1, k.mode);
                EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            });
        }
        harness_.reset();
        uint32_t before = 0;  // the table's last page before the killed load
        for (const auto& [line, rid] : ridOfLine()) before = std::max(before, rid >> 8);
        // The load killed at its second consistency point, then restart recovery.
        copyFolder_ = scratch_.folder("killed" + name);
        saveCount_ = 1000;
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet("loadcp.recorded", 2);
                sqlca ca;
                (void)load(agent, file, 'I', ca, k.parallelism, k.mode);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << "the load ended before its second consistency point";
        open();
        copyFolder_ = scratch_.folder("restart" + name);
        restart_ = true;
        {
            ScanWatch watch;
            harness_->run([&](sqle_agent_privatecb* agent) {
                sqlca ca;
                (void)load(agent, file, ' ', ca, k.parallelism, k.mode);
                EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            });
            EXPECT_EQ(g_scan.requests, 1);
            EXPECT_EQ(g_scan.ends, 1);
            EXPECT_EQ(g_scan.option, 0) << "object initialisation's scan";
            EXPECT_FALSE(g_scan.onAgentThread);
            ASSERT_GT(g_scan.lastPage, before + 2) << "the killed attempt placed pages of its own";
        }
        restart_ = false;
        saveCount_ = 0;
        const uint32_t lastPage = g_scan.lastPage;
        // Every page up to the restart's first, as the table holds it, lies whole in the copy.
        std::vector<std::string> pages;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
            SQLB_OBJECT_DESC object = tcb->dataObject;
            ASSERT_EQ(sqlbSetupObjDesc(&object, agent->database->globals), 0);
            std::string page(object.pageSize, '\0');
            for (uint32_t n = 1; n <= lastPage; ++n) {
                SQLB_DIRECT_IO_CB io{};
                io.object = &object;
                io.addressing = SQLB_ADDR_OBJECT;
                io.count = 1;
                io.objectUnit = n;
                io.unit = SQLB_UNIT_PAGES;
                io.buffer = page.data();
                io.globals = agent->database->globals;
                ASSERT_EQ(sqlbDirectRead(&io), 0) << n;
                pages.push_back(page);
            }
            (void)sqldUnfixTCB(agent, tcb);
        });
        const std::string image = bytesIn(copyFolder_);
        ASSERT_FALSE(image.empty()) << "the restart wrote no copy";
        for (uint32_t n = 1; n <= lastPage; ++n)
            EXPECT_NE(image.find(pages[n - 1]), std::string::npos)
                << "page " << n << (n > before ? " (the killed attempt's)" : "") << " is not in the copy";
        copyFolder_.clear();
        // The restart's rows: every line once; a rebuilt index holds them,
        // the repeats refused, and only a REBUILD's scan keyed those before it.
        const std::map<int, uint32_t> rids = ridOfLine();
        EXPECT_EQ(rids.size(), 4500u);
        uint64_t rowsBeforeRestart = 0;
        std::set<uint32_t> repeated;
        for (const auto& [line, rid] : rids) {
            if (repeats(line)) repeated.insert(rid);
            if (rid >> 8 <= lastPage) ++rowsBeforeRestart;
        }
        EXPECT_EQ(g_scan.rows, k.keyed ? rowsBeforeRestart : 0u);
        if (k.keyed) {
            const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
            EXPECT_EQ(rowsWithoutEntry(check), repeated) << check.out.substr(0, 400) << check.err;
        }
        open();
    }
    unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
}

// A RESTART with a copy of a table with a LOB column asks for the long
// values' scanners too; until they are built it ends with -2038 rather
// than make a copy without the values its killed attempt wrote, and a
// TERMINATE gives the rows before the killed load back.
TEST_P(LoadIndexBuildRun, ARestartWithACopyOfATableWithALobColumnEndsWithMinus2038) {
    harness_.reset();
    std::filesystem::remove_all(db_);
    open();
    setLogRetain();
    open();
    setenv("KVTINSTANCE", "KVTT", 1);
    sqlo_force_refresh_env();
    ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 512)"
              : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
    ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20), C3 CLOB(1K)) IN TS");
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
    kvtCatalogSnapshotRelease(snap);
    const std::string base = scratch_.file("base.del"), file = scratch_.file("restarted.del");
    std::ofstream(base) << inputOf(0, 1500);
    std::ofstream(file) << inputOf(1500, 3000);
    copyFolder_ = scratch_.folder("base");
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, base, 'R', ca, 1, SQLU_INDEX_AUTOSELECT);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    harness_.reset();  // the child opens the database itself
    copyFolder_ = scratch_.folder("killed");
    saveCount_ = 1000;
    const int status = zqtest::inChild([&] {
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            kvtKillPointSet("loadcp.recorded", 2);
            sqlca ca;
            (void)load(agent, file, 'I', ca, 1, SQLU_INDEX_AUTOSELECT);
        });
        return 4;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << "the load ended before its second consistency point";
    open();
    copyFolder_ = scratch_.folder("restart");
    restart_ = true;
    {
        ScanWatch watch;
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, ' ', ca, 1, SQLU_INDEX_AUTOSELECT);
            EXPECT_EQ(ca.sqlcode, -2038) << tokensOf(ca);
        });
        EXPECT_EQ(g_scan.option, 0) << "the scan asked for the long values' scanners";
    }
    restart_ = false;
    saveCount_ = 0;
    copyFolder_.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        const sqlca ca = terminatePending(agent, 'L');
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    EXPECT_EQ(ridOfLine().size(), 1500u);
    open();
    unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
}

// An MDC table M (REGION, CITY) in blocks of four pages, loaded through
// the table driver with REBUILD indexing.
class LoadIndexBuildMdc : public LoadIndexBuildRun {
protected:
    void makeMdcTable() {
        hooks_.sqluMDCInitBlock = reinterpret_cast<void*>(sqluMDCInitBlock);
        hooks_.sqluModifyBlockMap = reinterpret_cast<void*>(sqluModifyBlockMap);
        open();
        ddl(dms() ? "CREATE TABLESPACE TM MANAGED BY DATABASE USING (FILE 'tmfile.dat' 8192) EXTENTSIZE 4"
                  : "CREATE TABLESPACE TM MANAGED BY SYSTEM USING ('tmdir') EXTENTSIZE 4");
        ddl("CREATE TABLE M (REGION INTEGER NOT NULL, CITY VARCHAR(12), SEQ INTEGER NOT NULL) IN TM "
            "ORGANIZE BY DIMENSIONS (REGION, CITY)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "M", &mdcPool_, &mdcTable_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // `rows` lines over the cells from `firstCell` on, in turn.
    std::string input(const std::string& name, int rows, int firstCell, int cells) {
        std::string text;
        for (int i = 0; i < rows; ++i) {
            const int cell = firstCell + i % cells;
            text += std::to_string(cell % 37) + ",\"c" + std::to_string(cell / 37) + "\"," + std::to_string(i) + "\n";
        }
        const std::string file = scratch_.file(name);
        std::ofstream(file) << text;
        return file;
    }
    void loadM(const std::string& file, char action, int16_t parallelism) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            loadtabletest::DriverLoad l;
            l.table = "M";
            l.pool = mdcPool_;
            l.tableId = mdcTable_;
            l.action = action;
            l.file = file;
            l.parallelism = parallelism;
            l.indexingMode = SQLU_INDEX_REBUILD;
            sqlca ca;
            (void)loadtabletest::runDriverLoad(agent, l, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
    }
    // The table as it is: its rows, the blocks that hold them, its block
    // map's entries.
    struct Blocks {
        uint32_t extent = 0, pages = 0;  // pages: the last page with a row + 1
        uint64_t rows = 0;
        std::set<uint32_t> withRows;
        std::vector<uint8_t> bits;
        std::set<uint32_t> inUse() const {
            std::set<uint32_t> out;
            for (uint32_t b = 0; b < bits.size(); ++b)
                if (bits[b] & 0x80) out.insert(b);
            return out;
        }
    };
    Blocks blocksOfM() {
        Blocks m;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, mdcPool_, mdcTable_, 0, 0, &tcb), 0);
            m.extent = tcb->extentSize;
            SQLD_SCAN* scan = nullptr;
            ASSERT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan), 0);
            for (SQLD_ROW r{}; sqldRowFetch(scan, &r) == 0;) {
                ++m.rows;
                m.pages = std::max(m.pages, (r.rid >> 8) + 1);
                m.withRows.insert((r.rid >> 8) / m.extent);
            }
            (void)sqldmclo(scan);
            SQLDB_WORK work{};
            ASSERT_EQ(sqldbInitWork(agent, tcb, &work), 0);
            uint32_t n = 0;
            ASSERT_EQ(sqldbBlockCount(&work, &n), 0);
            m.bits.resize(n);
            for (uint32_t b = 0; b < n; ++b) ASSERT_EQ(sqldbBlockBits(&work, b, &m.bits[b]), 0);
            EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
            (void)sqldUnfixTCB(agent, tcb);
        });
        return m;
    }
    uint16_t mdcPool_ = 0, mdcTable_ = 0;
};

// An MDC table's REBUILD re-reads the rows of the blocks earlier loads
// filled through the table scanner, on the placing thread: the pages of
// the blocks a cell holds and no other, each such row once; with the
// load's own keys the block indexes are whole (the checker finds them
// sound), also for the blocks the load goes on filling. INSERT loads of
// one and four formatters, into blocks of four pages.
TEST_P(LoadIndexBuildMdc, AnMdcRebuildReadsTheBlocksOfEarlierLoadsThroughTheTableScanner) {
    makeMdcTable();
    // Four cells of several blocks each (the last one partly filled).
    const std::string first = input("mdc1.del", 8000, 0, 4);
    // Two of the same cells, whose last blocks the load goes on filling, and twenty new ones.
    const std::string second = input("mdc2.del", 1100, 2, 22);
    for (int16_t parallelism : {1, 4}) {
        SCOPED_TRACE(parallelism);
        loadM(first, 'R', 1);
        // The pages of the blocks in use, and the rows.
        const Blocks before = blocksOfM();
        const uint32_t extent = before.extent, pagesBefore = before.pages;
        const std::vector<uint8_t>& bitsBefore = before.bits;
        const uint64_t rowsBefore = before.rows;
        ASSERT_EQ(rowsBefore, 8000u);
        {
            ScanWatch watch;
            loadM(second, 'I', parallelism);
            EXPECT_EQ(g_scan.requests, 1);
            EXPECT_EQ(g_scan.ends, 1);
            EXPECT_FALSE(g_scan.onAgentThread);
            EXPECT_GE(g_scan.lastPage + 1, pagesBefore);
            // The blocks in use up to the last page before the load.
            uint32_t blockPages = 0;
            for (uint32_t b = 0; b < bitsBefore.size() && b * extent <= g_scan.lastPage; ++b)
                if (bitsBefore[b] & 0x80) blockPages += extent;
            EXPECT_GT(blockPages, 4 * extent) << "the cells fill several blocks";
            EXPECT_EQ(g_scan.pages, blockPages) << "the pages of the blocks a cell holds";
            // The two cells the load goes on filling hold its rows of theirs by the end of its data.
            EXPECT_EQ(g_scan.rows, rowsBefore + 2 * 1100 / 22);
        }
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.M"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("sound (3)"), std::string::npos) << check.out;
        open();
    }
}

// A REPLACE starts the table afresh, its block map too: after a REPLACE of
// fewer rows than the table held, the blocks the map has in use are the
// blocks that hold the new rows and no others, and stay so as a later
// INSERT adds cells; the block indexes are sound. One and four formatters.
TEST_P(LoadIndexBuildMdc, AReplaceLeavesInUseOnlyTheBlocksOfItsRows) {
    makeMdcTable();
    const std::string many = input("mdc-many.del", 8000, 0, 24);
    const std::string few = input("mdc-few.del", 2000, 0, 4);
    const std::string more = input("mdc-more.del", 1000, 30, 10);
    for (int16_t parallelism : {1, 4}) {
        SCOPED_TRACE(parallelism);
        loadM(many, 'R', 1);
        const Blocks full = blocksOfM();
        EXPECT_EQ(full.inUse(), full.withRows);
        loadM(few, 'R', parallelism);
        const Blocks replaced = blocksOfM();
        EXPECT_EQ(replaced.rows, 2000u);
        ASSERT_LT(replaced.withRows.size() + 8, full.withRows.size()) << "the REPLACE fills fewer blocks";
        EXPECT_EQ(replaced.inUse(), replaced.withRows) << "the blocks in use before the REPLACE are free";
        loadM(more, 'I', parallelism);
        const Blocks grown = blocksOfM();
        EXPECT_EQ(grown.rows, 3000u);
        EXPECT_EQ(grown.inUse(), grown.withRows);
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.M"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("sound (3)"), std::string::npos) << check.out;
        open();
    }
}

// Rows the table had that grew and moved off their full pages (their home
// slots hold pointer records): the REBUILD keys each from its row, not from
// its pointer, and the checker finds every row of theirs indexed.
TEST_P(LoadIndexBuildRun, ARebuildKeysTheRowsThatMovedFromTheirRows) {
    loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
    harness_.reset();
    const std::map<int, uint32_t> rids = ridOfLine();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
        for (const auto& [line, rid] : rids) {
            // A refused row holds a key its unique index has: no update of it passes.
            if (line % 3 != 0 || repeats(line)) continue;
            std::string text = "r" + std::to_string(line);
            text.resize(20, 'x');
            SQLD_VALUE v{};
            v.column = 1;
            v.value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, text.data()};
            SQLD_VALUE* values[] = {&v};
            ASSERT_EQ(sqldRowUpdate(agent, tcb, rid, values, 1), 0);
        }
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqldUnfixTCB(agent, tcb);
    });
    harness_.reset();
    // The SMS table's data file shows the home slots that point elsewhere now.
    if (!dms()) EXPECT_GT(pointerRecords(), 50u);
    open();
    ScanWatch watch;
    loadAndCheck(1500, 300, 'I', 4, SQLU_INDEX_REBUILD);
    EXPECT_EQ(g_scan.rows, rids.size());
}

// A page of the rows before the load whose bytes changed on disk fails its
// check as the table scanner's buffer comes back: the REBUILD ends with the
// engine's code and the indexes stay marked invalid. (The SMS table's data
// file is the one the test can reach; a DMS table's lies in its container.)
TEST_P(LoadIndexBuildRun, ADamagedPageOfTheExistingRowsEndsTheRebuild) {
    if (dms()) return;
    loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
    harness_.reset();
    const std::string data = dataFile();
    ASSERT_FALSE(data.empty());
    {
        std::fstream f(data, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(2 * 4096 + 2000);
        const char was = char(f.get());
        f.seekp(2 * 4096 + 2000);
        f.put(char(was ^ 0x5A));
    }
    open();
    const std::string file = scratch_.file("damaged.del");
    std::ofstream(file) << inputOf(1500, 300);
    ScanWatch watch;
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'I', ca, 4, SQLU_INDEX_REBUILD);
        EXPECT_LT(ca.sqlcode, 0) << tokensOf(ca);
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
        SQLB_OBJECT_DESC object = tcb->indexDesc;
        object.kind = SQLB_OBJ_INDEX;
        int invalid = 0;
        EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
        EXPECT_EQ(invalid, 1);
        (void)sqldUnfixTCB(agent, tcb);
    });
    EXPECT_EQ(g_scan.requests, 1);
    EXPECT_EQ(g_scan.ends, 1) << "the scan drains its buffers after the failure";
}

// A table of three indexes: unique on C1 with an include column,
// (D DESC, C2) with nulls, and (K, AMT); every index's full scan gives the
// order of its key and then the row id, the unique one without its
// refused rows.
class LoadIndexBuildOrder : public LoadIndexBuildRun {
public:
    void run();

protected:
    struct Line {
        int c1;
        std::string c2, d, k, amt;
    };
    static Line lineOf(int i) {
        Line l;
        l.c1 = i % 11 == 10 ? 5000 + i - 4 : 5000 + i;
        l.c2 = i % 5 == 0 ? "" : "v" + std::to_string((i * 37) % 101);
        char d[16];
        std::snprintf(d, sizeof d, "20%02d-%02d-%02d", 10 + i % 13, 1 + i % 12, 1 + (i * 7) % 28);
        l.d = d;
        l.k = std::string(1, char('A' + (i * 3) % 5)) + std::to_string(i % 4);
        char amt[32];
        std::snprintf(amt, sizeof amt, "%s%d.%02d", i % 3 == 0 ? "-" : "", (i * 13) % 50, (i * 7) % 100);
        l.amt = i % 9 == 4 ? "0.00" : amt;
        if (i % 9 == 5) l.amt = "-0.00";
        return l;
    }
    void remake() {
        ddl("DROP TABLE T");
        ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20), D DATE, K CHAR(4), AMT DECIMAL(9,2), LN INTEGER) IN TS");
        ddl("CREATE UNIQUE INDEX TX ON T (C1) INCLUDE (AMT)");
        ddl("CREATE INDEX TD ON T (D DESC, C2)");
        ddl("CREATE INDEX TK ON T (K, AMT)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // Each index's entries in scan order as input lines.
    std::vector<std::vector<int>> scans() {
        std::vector<std::vector<int>> out;
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
            std::map<uint32_t, int> lineOfRid;
            SQLD_SCAN* scan = nullptr;
            ASSERT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan), 0);
            std::vector<sqlz_value> v(tcb->columnCount);
            for (SQLD_ROW r{}; sqldRowFetch(scan, &r) == 0;) {
                ASSERT_EQ(sqldRowToValues(tcb, r.record, r.length, v.data(), tcb->columnCount), 0);
                lineOfRid[r.rid] = ixtest::integerOf(v[5]);
            }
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
                for (uint32_t rid = 0; kvtIndexScanNext(ix, key, &rid) == 0;) lines.push_back(lineOfRid.at(rid));
                (void)kvtIndexScanClose(ix);
                out.push_back(lines);
            }
            (void)sqldUnfixTCB(agent, tcb);
        });
        harness_.reset();
        return out;
    }
};

double amountOf(const std::string& s) { return std::stod(s); }

void checkOrder(LoadIndexBuildOrder& t);

TEST_P(LoadIndexBuildOrder, EveryIndexScansInKeyThenRowOrderAfterRebuildAndIncremental) { checkOrder(*this); }

// The same with the test sort library, whose include columns travel in its key data.
TEST_P(LoadIndexBuildOrder, TheTestSortLibraryGivesTheSameOrder) {
    const std::string lib = ixtest::copyLibrary(scratch_, TEST_SORT_LIBRARY, "libkvttestsort.so");
    ixtest::SortEnv env(lib.c_str());
    codepage_ = 819;
    checkOrder(*this);
}

void checkOrder(LoadIndexBuildOrder& t) { t.run(); }

void LoadIndexBuildOrder::run() {
    remake();
    constexpr int kRows = 2400;
    std::vector<Line> lines;
    std::string text;
    for (int i = 0; i < kRows; ++i) {
        lines.push_back(lineOf(i));
        const Line& l = lines.back();
        text += std::to_string(l.c1) + "," + (l.c2.empty() ? "" : "\"" + l.c2 + "\"") + "," + l.d + ",\"" + l.k +
                "\"," + l.amt + "," + std::to_string(i) + "\n";
    }
    const std::string first = scratch_.file("first.del"), second = scratch_.file("second.del");
    std::ofstream(first) << text.substr(0, text.find(std::to_string(lines[kRows / 2].c1) + ","));
    std::ofstream(second) << text.substr(text.find(std::to_string(lines[kRows / 2].c1) + ","));
    for (const auto& [file, action, mode] : {std::tuple{first, 'R', SQLU_INDEX_REBUILD}, std::tuple{second, 'I', SQLU_INDEX_INCREMENTAL}}) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, action, ca, 4, mode);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
    }
    harness_.reset();
    // Rows go in line order (the placing thread takes the lists in order), so a row id orders as its line.
    std::vector<int> all(kRows);
    for (int i = 0; i < kRows; ++i) all[size_t(i)] = i;
    auto sorted = [&](auto less) {
        std::vector<int> v = all;
        std::stable_sort(v.begin(), v.end(), less);
        return v;
    };
    std::vector<int> unique = sorted([&](int a, int b) { return lines[size_t(a)].c1 < lines[size_t(b)].c1; });
    std::vector<int> kept;
    for (int i : unique)
        if (kept.empty() || lines[size_t(kept.back())].c1 != lines[size_t(i)].c1) kept.push_back(i);
    const std::vector<int> byDate = sorted([&](int a, int b) {
        const Line &x = lines[size_t(a)], &y = lines[size_t(b)];
        if (x.d != y.d) return x.d > y.d;
        if (x.c2.empty() != y.c2.empty()) return y.c2.empty();  // a null above every value
        return x.c2 < y.c2;
    });
    const std::vector<int> byK = sorted([&](int a, int b) {
        const Line &x = lines[size_t(a)], &y = lines[size_t(b)];
        if (x.k != y.k) return x.k < y.k;
        return amountOf(x.amt) < amountOf(y.amt);  // -0.00 equals 0.00: the row order decides
    });
    const std::vector<std::vector<int>> got = scans();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], kept);
    EXPECT_EQ(got[1], byDate);
    EXPECT_EQ(got[2], byK);
    const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
    EXPECT_EQ(rowsWithoutEntry(check).size(), size_t(kRows) - kept.size()) << check.out.substr(0, 300);
}

// A kill during the build (inside INCREMENTAL, after REBUILD reset the
// object) leaves the index marked invalid through restart recovery and a
// TERMINATE; the next load finds it bad and rebuilds it whole.
TEST_P(LoadIndexBuildRun, AKillDuringTheBuildLeavesTheIndexInvalidUntilALaterLoadRebuildsIt) {
    const struct {
        const char* point;
        unsigned pass;
        int32_t mode;
    } kills[] = {{"loadindex.key", 700, SQLU_INDEX_INCREMENTAL}, {"loadindex.reset", 1, SQLU_INDEX_REBUILD}};
    for (const auto& k : kills) {
        SCOPED_TRACE(k.point);
        loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
        const std::string file = scratch_.file("killed.del");
        std::ofstream(file) << inputOf(1500, 1500);
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(k.point, k.pass);
                sqlca ca;
                (void)load(agent, file, 'I', ca, 1, k.mode);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
            SQLB_OBJECT_DESC object = tcb->indexDesc;
            object.kind = SQLB_OBJ_INDEX;
            int invalid = 0;
            EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
            EXPECT_EQ(invalid, 1) << "the killed build left its mark";
            (void)sqldUnfixTCB(agent, tcb);
            const sqlca ca = terminatePending(agent, 'B');
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        // The next load: AUTOSELECT finds the index bad and rebuilds it over every row.
        const std::string next = scratch_.file("next.del");
        std::ofstream(next) << inputOf(3000, 300);
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, next, 'I', ca, 1, SQLU_INDEX_AUTOSELECT);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        harness_.reset();
        const std::map<int, uint32_t> rids = ridOfLine();
        // The rows whose key an earlier row (by row id) holds have no entry.
        std::map<int, uint32_t> firstOfKey;
        for (const auto& [line, rid] : rids) {
            const int key = line % 7 == 6 ? 1000 + line - 3 : 1000 + line;
            auto [it, fresh] = firstOfKey.emplace(key, rid);
            if (!fresh && rid < it->second) it->second = rid;
        }
        std::set<uint32_t> refused;
        for (const auto& [line, rid] : rids) {
            const int key = line % 7 == 6 ? 1000 + line - 3 : 1000 + line;
            if (firstOfKey[key] != rid) refused.insert(rid);
        }
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
        EXPECT_EQ(rowsWithoutEntry(check), refused) << check.out.substr(0, 400) << check.err;
        open();
    }
}

// The test sort library named by DUVODAV builds the same indexes: its
// calls are in its log, and the checks of the data-manager sort's loads hold.
TEST_P(LoadIndexBuildRun, TheTestSortLibraryBuildsTheSameIndexes) {
    const std::string lib = ixtest::copyLibrary(scratch_, TEST_SORT_LIBRARY, "libkvttestsort.so");
    const std::string log = scratch_.file("sortcalls.log");
    setenv("KVT_TESTSORT_LOG", log.c_str(), 1);
    {
        ixtest::SortEnv env(lib.c_str());
        codepage_ = 819;
        loadAndCheck(0, 3000, 'R', 4, SQLU_INDEX_REBUILD);
        loadAndCheck(3000, 600, 'I', 1, SQLU_INDEX_INCREMENTAL, false);
        codepage_ = 0;
    }
    unsetenv("KVT_TESTSORT_LOG");
    std::ifstream in(log);
    std::stringstream calls;
    calls << in.rdbuf();
    EXPECT_NE(calls.str().find("init indexes=1 codepage=819 encode=0"), std::string::npos) << calls.str();
    EXPECT_NE(calls.str().find("complete adds=3000"), std::string::npos) << calls.str();
    EXPECT_NE(calls.str().find("complete adds=600"), std::string::npos) << calls.str();
}

// sqluliix on a table of three indexes: page 0, the meta-index on page 1
// and an empty root per index on pages 2 to 4, in definition order, which
// the engine's checker accepts; the object stays marked invalid until the
// build validates it.
TEST_P(LoadIndexBuildOrder, IndexRebuildLeavesAnEmptyObjectTheCheckerAccepts) {
    remake();
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
        pipetest::LoadBlocks blocks(pipetest::LoadBlocks::Counts{}, false);
        sqlucacb& c = blocks.cacb;
        c.tableTCB = tcb;
        c.pDbCB = agent->database;
        c.pAgentCB = agent;
        squeduessentials e{};
        e.agent = agent;
        e.ca = &blocks.ca;
        ASSERT_EQ(sqluliix(&c, &e), 0);
        SQLB_OBJECT_DESC object = tcb->indexDesc;
        object.kind = SQLB_OBJ_INDEX;
        for (uint32_t i = 0; i < tcb->indexCount; ++i) {
            uint32_t root = 0;
            EXPECT_EQ(kvtIndexFindRoot(agent->database->globals, &object, tcb->indexDefs[i].indexId, &root), 0);
            EXPECT_EQ(root, 2 + i) << "index " << tcb->indexDefs[i].indexId;
        }
        int invalid = 0;
        EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
        EXPECT_EQ(invalid, 1);
        EXPECT_EQ(sqlulMarkIndexes(&c, 0), 0);
        (void)sqldUnfixTCB(agent, tcb);
        EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
    harness_.reset();
    const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    open();
}

// A REBUILD gives every index the free space and minimum percent used its
// CREATE INDEX put into the catalogue (none given: 10 and 0), read back
// from the roots of the loaded table.
TEST_P(LoadIndexBuildOrder, ARebuiltIndexKeepsItsCatalogueFreeSpace) {
    remake();
    ddl("DROP INDEX TD");
    ddl("CREATE INDEX TD ON T (D DESC, C2) PCTFREE 30 MINPCTUSED 15");
    ddl("DROP INDEX TK");
    ddl("CREATE INDEX TK ON T (K, AMT) PCTFREE 0");
    const std::string file = scratch_.file("space.del");
    std::ofstream(file) << "1,\"a\",2020-01-02,\"A1\",1.00,0\n2,\"b\",2021-01-02,\"B1\",2.00,1\n";
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca, 1, SQLU_INDEX_REBUILD);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
        pipetest::LoadBlocks blocks(pipetest::LoadBlocks::Counts{}, false);
        blocks.cacb.tableTCB = tcb;
        blocks.cacb.pDbCB = agent->database;
        std::map<std::string, std::pair<int32_t, int32_t>> got;
        for (uint32_t i = 0; i < tcb->indexCount; ++i) {
            SQLB_OBJECT_DESC object{};
            SQLI_IXCB block{};
            ASSERT_EQ(sqlulIndexBlockOf(&blocks.cacb, &tcb->indexDefs[i], &object, &block, 1), 0);
            got[std::to_string(block.indexId)] = {block.pctFree, block.minPctUsed};
        }
        const std::map<std::string, std::pair<int32_t, int32_t>> expected = {
            {std::to_string(tcb->indexDefs[0].indexId), {10, 0}},
            {std::to_string(tcb->indexDefs[1].indexId), {30, 15}},
            {std::to_string(tcb->indexDefs[2].indexId), {0, 0}}};
        EXPECT_EQ(got, expected);
        (void)sqldUnfixTCB(agent, tcb);
    });
}

// A sort that cannot be used ends the load with its code: a library that
// is missing (-1109, no fallback) or whose add fails (-3514 through the
// sort's step code); the indexes are left marked invalid, and the next
// load rebuilds them over every row.
TEST_P(LoadIndexBuildRun, AFailingSortEndsTheLoadAndTheNextLoadRebuilds) {
    const std::string lib = ixtest::copyLibrary(scratch_, TEST_SORT_LIBRARY, "libkvttestsort.so");
    const struct {
        std::string library;
        const char* faults;
        int32_t sqlcode;
    } cases[] = {{scratch_.file("libnone.so"), nullptr, -1109}, {lib, "fail:add:700:-7", -3514}};
    for (const auto& f : cases) {
        SCOPED_TRACE(f.sqlcode);
        loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
        const std::string file = scratch_.file("failing.del");
        std::ofstream(file) << inputOf(1500, 1500);
        {
            ixtest::SortEnv env(f.library.c_str(), f.faults);
            codepage_ = 819;
            harness_->run([&](sqle_agent_privatecb* agent) {
                sqlca ca;
                (void)load(agent, file, 'I', ca, 1, SQLU_INDEX_INCREMENTAL);
                EXPECT_EQ(ca.sqlcode, f.sqlcode) << tokensOf(ca);
                SQLD_TCB* tcb = nullptr;
                ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
                SQLB_OBJECT_DESC object = tcb->indexDesc;
                object.kind = SQLB_OBJ_INDEX;
                int invalid = 0;
                EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
                EXPECT_EQ(invalid, 1);
                (void)sqldUnfixTCB(agent, tcb);
            });
            codepage_ = 0;
        }
        harness_.reset();
        open();
        // Whatever the failed load left pending goes; the next load rebuilds.
        harness_->run([&](sqle_agent_privatecb* agent) { (void)terminatePending(agent, 'L'); });
        const std::string next = scratch_.file("after.del");
        std::ofstream(next) << inputOf(3000, 200);
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, next, 'I', ca, 1, SQLU_INDEX_AUTOSELECT);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        harness_.reset();
        const std::map<int, uint32_t> rids = ridOfLine();
        std::map<int, uint32_t> firstOfKey;
        for (const auto& [line, rid] : rids) {
            const int key = line % 7 == 6 ? 1000 + line - 3 : 1000 + line;
            auto [it, fresh] = firstOfKey.emplace(key, rid);
            if (!fresh && rid < it->second) it->second = rid;
        }
        std::set<uint32_t> refused;
        for (const auto& [line, rid] : rids)
            if (firstOfKey[line % 7 == 6 ? 1000 + line - 3 : 1000 + line] != rid) refused.insert(rid);
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
        EXPECT_EQ(rowsWithoutEntry(check), refused) << check.out.substr(0, 400) << check.err;
        open();
    }
}

// An interrupt is seen within 1024 keys: -3005, the tree holds the keys
// inserted so far and the object stays marked invalid.
TEST_P(LoadIndexBuildRun, AnInterruptIsSeenWithin1024KeysAndLeavesTheIndexInvalid) {
    loadAndCheck(0, 3000, 'R', 1, SQLU_INDEX_REBUILD);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
        pipetest::LoadBlocks blocks(pipetest::LoadBlocks::Counts{}, false);
        blocks.openMessageFile();
        sqlucacb& c = blocks.cacb;
        c.tableTCB = tcb;
        c.pDbCB = agent->database;
        c.pAgentCB = agent;
        blocks.acb.sortIndexSet = SQLU_SORT_INDEX_SET{int32_t(tcb->indexCount), tcb->indexDefs, nullptr, tcb};
        squeduessentials e{};
        e.agent = agent;
        e.ca = &blocks.ca;
        ASSERT_EQ(sqlulSortInit(&c, &e, nullptr), 0);
        ASSERT_EQ(sqlulScanTableKeys(&c, agent, SQLD_NO_RID - 1), 0);
        ASSERT_EQ(blocks.acb.sortFuncs.complete(blocks.acb.sortHandle), 0);
        ASSERT_EQ(sqluliix(&c, &e), 0);
        std::snprintf(blocks.acb.ridFileName, sizeof blocks.acb.ridFileName, "%s", scratch_.file("i.rid").c_str());
        ASSERT_EQ(sqlulSetupRidFile(&c), 0);
        c.interrupted = 1;
        uint64_t inserted = 0;
        EXPECT_EQ(sqlulInsertSortedKeys(&c, agent, 0, &inserted), -3005);
        SQLB_OBJECT_DESC object{};
        SQLI_IXCB block{};
        ASSERT_EQ(sqlulIndexBlockOf(&c, &tcb->indexDefs[0], &object, &block, 1), 0);
        uint64_t entries = 0;
        EXPECT_EQ(kvtIndexCheck(&block, nullptr, nullptr, &entries), 0);
        EXPECT_EQ(entries, 1024u);
        int invalid = 0;
        EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
        EXPECT_EQ(invalid, 1);
        EXPECT_EQ(blocks.ca.sqlcode, -3005);
        (void)sqlulSortTerm(&c, &blocks.ca);
        (void)sqldUnfixTCB(agent, tcb);
        (void)sqlrr_rollback(agent, nullptr);
    });
}

// The application interrupted during a real INCREMENTAL build: the load
// stops with -3005 within 1024 keys and leaves the index marked invalid;
// a RESTART asking for INCREMENTAL again rebuilds it (a half-built tree
// offered its keys again would call every key already in it a duplicate),
// after which the engine's checker finds exactly the refused rows without
// an entry and the ".rid" file lists only them.
sqle_appcb* g_interruptedApp = nullptr;
uint64_t g_interruptAt = 0;
void interruptAtKey(sqlucacb*, uint64_t keys) {
    if (keys == g_interruptAt && g_interruptedApp) (void)kvtAgentInterrupt(g_interruptedApp);
}

TEST_P(LoadIndexBuildRun, AnInterruptedIncrementalBuildIsRebuiltByARestart) {
    loadAndCheck(0, 1500, 'R', 1, SQLU_INDEX_REBUILD);
    const std::string file = scratch_.file("interrupted.del");
    std::ofstream(file) << inputOf(1500, 3000);
    g_interruptedApp = &harness_->application();
    g_interruptAt = 700;
    sqlulIndexKeyHook = interruptAtKey;
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'I', ca, 1, SQLU_INDEX_INCREMENTAL);
        EXPECT_EQ(ca.sqlcode, -3005) << tokensOf(ca);
    });
    sqlulIndexKeyHook = nullptr;
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
        SQLB_OBJECT_DESC object = tcb->indexDesc;
        object.kind = SQLB_OBJ_INDEX;
        int invalid = 0;
        EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
        EXPECT_EQ(invalid, 1) << "the interrupted build left its mark";
        (void)sqldUnfixTCB(agent, tcb);
    });
    std::filesystem::remove_all(scratch_.folder("ridcopy"));
    harness_->run([&](sqle_agent_privatecb* agent) {
        loadtabletest::DriverLoad l;
        l.pool = uint16_t(pool_);
        l.tableId = uint16_t(table_);
        l.action = ' ';
        l.file = file;
        l.mode = SQLU_LDMODE_RESTART;
        l.restartPhase = 'A';
        l.indexingMode = SQLU_INDEX_INCREMENTAL;
        sqlca ca;
        (void)loadtabletest::runDriverLoad(agent, l, ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    harness_.reset();
    const std::map<int, uint32_t> rids = ridOfLine();
    EXPECT_EQ(rids.size(), 4500u);
    std::set<uint32_t> refused;
    std::set<RidEntry> listed;
    for (const auto& [line, rid] : rids)
        if (repeats(line)) {
            refused.insert(rid);
            listed.insert(RidEntry{rid, 1});
        }
    const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
    EXPECT_EQ(rowsWithoutEntry(check), refused) << check.out.substr(0, 400) << check.err;
    EXPECT_EQ(ridEntries(db_), listed);
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, uint16_t(pool_), uint16_t(table_), 0, 0, &tcb), 0);
        SQLB_OBJECT_DESC object = tcb->indexDesc;
        object.kind = SQLB_OBJ_INDEX;
        int invalid = 1;
        EXPECT_EQ(kvtIndexIsInvalid(agent->database->globals, &object, &invalid), 0);
        EXPECT_EQ(invalid, 0);
        (void)sqldUnfixTCB(agent, tcb);
    });
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadIndexBuildOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DMS" : "SMS"; });

INSTANTIATE_TEST_SUITE_P(Pools, LoadIndexBuildRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DMS" : "SMS"; });
INSTANTIATE_TEST_SUITE_P(Pools, LoadIndexBuildMdc, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DMS" : "SMS"; });

}  // namespace
