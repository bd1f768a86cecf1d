// A DEL file loaded through the table driver on a real agent: the rows
// become committed rows of the page-store table, read back by the engine's
// own tool in another process, and the table is not load pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>
#include <string>

#include "DriverLoad.h"
#include "LdReqDesc.h"
#include "LoadTableFixture.h"
#include "parmtestutil.h"
#include "programrun.h"
#include "loadcopyrun.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "sqluvtld.h"
#include "targetpaths.h"

extern "C" int sqludcpy(uint16_t action, sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo, sqlca* ca);

namespace {

using loadtabletest::LoadTableTest;
namespace fs = std::filesystem;

std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

class LoadEndToEnd : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 4);
    }
    uint32_t load(sqle_agent_privatecb* agent, const std::string& file, char action, sqlca& ca, int16_t parallelism,
                  uint32_t saveCount = 0, const std::vector<std::string>& copyFolders = {}) {
        loadtabletest::DriverLoad l;
        l.pool = uint16_t(pool_);
        l.tableId = uint16_t(table_);
        l.action = action;
        l.file = file;
        l.parallelism = parallelism;
        l.saveCount = saveCount;
        // COPY YES to folders, a session each.
        std::vector<sqlu_media_entry> folders(copyFolders.size());
        for (size_t i = 0; i < copyFolders.size(); ++i)
            std::snprintf(folders[i].media_entry, sizeof folders[i].media_entry, "%s", copyFolders[i].c_str());
        sqlu_media_list copy{};
        copy.media_type = 'L';
        copy.sessions = int32_t(folders.size());
        copy.target.media = folders.data();
        if (!copyFolders.empty())
            l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) {
                r.copy = r.options.copyYes = 1;
                r.copyList = &copy;
            };
        return loadtabletest::runDriverLoad(agent, l, ca);
    }
    // The message file the table's last load wrote in its working folder.
    std::string messageFile() const {
        char name[64];
        std::snprintf(name, sizeof name, "/NODE0000/load/KVT%05u.PID/KVT%05u.OID/load.msg", unsigned(pool_), unsigned(table_));
        return db_ + name;
    }
    // LOAD TERMINATE ('T') or RESTART (' ') of the table's pending load.
    uint32_t terminate(sqle_agent_privatecb* agent, sqlca& ca, char action = 'T') {
        loadtabletest::DriverLoad l;
        l.pool = uint16_t(pool_);
        l.tableId = uint16_t(table_);
        l.action = action;
        l.mode = SQLU_LDMODE_RESTART;
        l.restartPhase = action == 'T' ? 'L' : 'A';
        l.parallelism = 1;
        if (action != 'T') l.file = restartFile_;
        return loadtabletest::runDriverLoad(agent, l, ca);
    }
    // The table's rows as the engine's tool prints them (the harness closed).
    std::string dumpRows() {
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        EXPECT_EQ(dump.status, 0) << dump.err;
        return dump.out;
    }
    // A COPY YES load of `sessions` copy folders, the table space put back as
    // it was before it, and the copy re-applied from the commit's copy entry.
    void reapplied(int sessions);
    // A COPY YES load of 3000 lines into the copy folder on a recoverable
    // database, with `parallelism` formatters; the copy's media header names
    // the instance. With `diag`, the load writes its diagnostic log there.
    void copyYesLoad(int16_t parallelism, const std::string& copies, const std::string& diag = "");
    std::string restartFile_;  // the input a RESTART reads again
    // An INSERT of `file` into T as the administration API sends it, through
    // the route-in on the current agent, with CPU_PARALLELISM `cpu` and
    // DISK_PARALLELISM `disk` when not 0; `counters` the six row counts.
    void routeInInsert(const std::string& file, uint16_t cpu, uint16_t disk, uint64_t* counters) {
        parmtest::Request q(166, 0);
        sqlca first{};
        std::memcpy(first.sqlcaid, "SQLCA   ", 8);
        q.bytes(SQLU_LDREQ_SQLCA, &first, sizeof first);
        q.text(SQLU_LDREQ_SCHEMA, "KVTOWNER");
        q.text(SQLU_LDREQ_TABLE, "T");
        q.value<char>(SQLU_LDREQ_ACTION, 'I');
        q.value<uint32_t>(SQLU_LDREQ_WORD_A, SQLU_LDKIND_TABLE);
        q.value<int16_t>(45 + 1, SQLU_LDMODE_NEW);
        q.value<char>(45 + 48, '1');
        if (cpu) q.value<uint16_t>(45 + 57, cpu);
        if (disk) q.value<uint16_t>(45 + 58, disk);
        q.media(45 + 4, 'S', 1, parmtest::mediaEntries(260, {file}));
        sqlca finalCa{};
        q.get()->triplet[97] = {uint32_t(sizeof finalCa), SQLE_KVTRA_SQLCA, &finalCa};
        for (uint32_t k = 0; k < 6; ++k) q.get()->triplet[45 + 37 + k] = {8, SQLE_KVTRA_OUTPUT, &counters[k]};
        // The agent's thread has no load control block: the route-in makes
        // one for the load and frees it when the load has ended.
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        void* saved = sd->loadControl;
        sd->loadControl = nullptr;
        sqlca ca{};
        (void)sqluvtld_route_in(q.get(), &ca);
        EXPECT_EQ(sd->loadControl, nullptr) << "the route-in's block outlived the load";
        sd->loadControl = saved;
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        EXPECT_EQ(finalCa.sqlcode, ca.sqlcode);
    }
};

// The input: 3000 lines, every 97th bad (a C1 that is no number); the good
// ones as the engine's canonical CSV prints them.
struct Input {
    std::string text;
    std::vector<std::string> good;
};
Input makeInput(int rows) {
    Input in;
    for (int i = 0; i < rows; ++i) {
        const std::string c1 = i % 97 == 50 ? "x" + std::to_string(i) : std::to_string(1000 + i);
        const std::string c2 = "l" + std::to_string(i) + (i % 5 ? "" : ", comma");
        in.text += c1 + ",\"" + c2 + "\"\n";
        if (i % 97 != 50) in.good.push_back(c1 + ",\"" + c2 + "\"");
    }
    return in;
}
// The records of a load's message file: whole sqlcas, one after another.
std::vector<sqlca> messagesOf(const std::string& path) {
    std::vector<sqlca> out;
    std::ifstream in(path, std::ios::binary);
    for (sqlca ca; in.read(reinterpret_cast<char*>(&ca), sizeof ca);) out.push_back(ca);
    return out;
}
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
std::vector<std::string> earlierRows() {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.push_back(std::to_string(i) + ",\"row " + std::to_string(i) + "\"");
    return out;
}

void LoadEndToEnd::copyYesLoad(int16_t parallelism, const std::string& copies, const std::string& diag) {
    setLogRetain();
    open();
    setenv("KVTINSTANCE", "KVTT", 1);
    sqlo_force_refresh_env();
    const std::string file = scratch_.write("rows.del", makeInput(3000).text);
    if (!diag.empty()) sqltSetDiagPath(diag.c_str());
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'I', ca, parallelism, 0, {copies});
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    if (!diag.empty()) sqltSetDiagPath(nullptr);
    unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
}

TEST_P(LoadEndToEnd, ADelFileBecomesTheTablesRowsInInputOrderForInsertAndReplace) {
    const Input in = makeInput(3000);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    struct Case {
        const char* what;
        char action;
        int16_t parallelism;
    } cases[] = {{"INSERT, one formatter", 'I', 1}, {"INSERT, four formatters", 'I', 4}, {"REPLACE", 'R', 4}};
    std::vector<std::string> expected = earlierRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, c.action, ca, c.parallelism);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
        });
        harness_.reset();
        if (c.action == 'R') expected.clear();
        expected.insert(expected.end(), in.good.begin(), in.good.end());
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        ASSERT_EQ(dump.status, 0) << dump.err;
        const std::vector<std::string> got = linesOf(dump.out);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the table's rows differ from the earlier rows and the good input lines";
        const zqtest::ProgramEnd check = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

// COPY YES on a recoverable database: the load commits and its copy image
// (a media header, the pages, the tail) lies in the copy folder.
TEST_P(LoadEndToEnd, ACopyYesLoadWritesItsCopyImageIntoTheCopyFolder) {
    const std::string copies = scratch_.folder("copies");
    copyYesLoad(1, copies);
    size_t images = 0, bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(copies))
        if (e.is_regular_file()) {
            ++images;
            bytes += size_t(fs::file_size(e.path()));
        }
    EXPECT_EQ(images, 1u);
    EXPECT_GT(bytes, 4096u * 4) << "a header, pages and a tail";
}

// Every block a load takes from its memory pool goes back before the pool
// is freed (the pool's end reports each one it still finds in the
// diagnostic log): four formatters, the media reader and a copy writer.
TEST_P(LoadEndToEnd, ALoadGivesEveryBlockOfItsPoolBack) {
    const std::string diag = scratch_.folder("diag");
    copyYesLoad(4, scratch_.folder("copies"), diag);
    std::ifstream log(diag + "/kvtdiag.log");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_EQ(text.find("Unfreed block"), std::string::npos) << text.substr(0, 4000);
}

// A table with DECIMAL and DATE columns: the formatters share a conversion
// list for them, which goes back with the load's other blocks.
TEST_P(LoadEndToEnd, ALoadWithConvertedColumnsGivesItsConversionListBack) {
    ddl("CREATE TABLE D (C1 INTEGER NOT NULL, C2 DECIMAL(9,2), C3 DATE) IN TS");
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "D", &pool, &table), 0);
    kvtCatalogSnapshotRelease(snap);
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += std::to_string(i) + "," + std::to_string(i) + ".25,2026-12-" + std::to_string(1 + i % 28) + "\n";
    const std::string file = scratch_.write("converted.del", text);
    const std::string diag = scratch_.folder("diag");
    sqltSetDiagPath(diag.c_str());
    for (const int16_t formatters : {int16_t(1), int16_t(4)})
        harness_->run([&](sqle_agent_privatecb* agent) {
            loadtabletest::DriverLoad l;
            l.table = "D";
            l.pool = pool;
            l.tableId = table;
            l.file = file;
            l.parallelism = formatters;
            sqlca ca;
            (void)loadtabletest::runDriverLoad(agent, l, ca);
            EXPECT_EQ(ca.sqlcode, 0) << formatters << " formatter(s): " << ca.sqlcode << " " << tokensOf(ca);
        });
    sqltSetDiagPath(nullptr);
    std::ifstream log(diag + "/kvtdiag.log");
    const std::string all{std::istreambuf_iterator<char>(log), {}};
    EXPECT_EQ(all.find("Unfreed block"), std::string::npos) << all.substr(0, 4000);
}

// The files of the table space: its SMS folder's object files or its DMS container, by name.
std::map<std::string, std::string> tableSpaceFiles(const std::string& db) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(db)) {
        const std::string parent = e.path().parent_path().filename().string();
        if (!e.is_regular_file() || e.path().extension() == ".lck") continue;
        if (parent != "tsdir" && e.path().filename() != "tsfile.dat") continue;
        std::ifstream in(e.path(), std::ios::binary);
        all[e.path().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return all;
}
void putBack(const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The copy a COPY YES load wrote, re-applied by the load-copy restore from
// the copy entry its commit queued, over the table space as it was before
// the load: the table has the loaded rows and its data pages as the load
// left them.
TEST_P(LoadEndToEnd, TheCopyReappliedByTheLoadCopyRestoreGivesTheLoadedTableBack) { reapplied(1); }

// The same with two copy sessions: each writer writes a medium of its own folder.
TEST_P(LoadEndToEnd, ACopyOfTwoSessionsIsReappliedWithTwoReaders) { reapplied(2); }

void LoadEndToEnd::reapplied(int sessions) {
    setLogRetain();
    harness_.reset();
    const auto before = tableSpaceFiles(db_);
    ASSERT_FALSE(before.empty());
    open();
    setenv("KVTINSTANCE", "KVTT", 1);
    sqlo_force_refresh_env();
    const Input in = makeInput(3000);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    std::vector<std::string> copies;
    for (int i = 0; i < sessions; ++i) copies.push_back(scratch_.folder("copies" + std::to_string(i)));
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'I', ca, 2, 0, copies);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    std::vector<uint8_t> entry;
    for (const loadtabletest::Call& c : loadtabletest::g_calls)
        if (c.action == SQLP_PENDING_LOAD_COPY) entry = c.entry;
    ASSERT_GT(entry.size(), 1136u) << "the commit queued the copy entry with its media list";
    harness_.reset();
    const auto loaded = tableSpaceFiles(db_);
    const std::string rows = dumpRows();
    putBack(before);
    open();
    // The control block the rollforward builds from the entry: one table space, then the entry.
    std::vector<uint8_t> lccb(208, 0);
    const uint32_t one = 1, length = uint32_t(entry.size());
    const uint16_t pool = uint16_t(pool_);
    std::memcpy(lccb.data() + 64, &one, 4);
    std::memcpy(lccb.data() + 68, &pool, 2);
    std::memcpy(lccb.data() + 70, "TS", 2);
    std::memcpy(lccb.data() + 200, &length, 4);
    lccb.insert(lccb.end(), entry.begin(), entry.end());
    SQLP_LRSCB state{};
    state.lccb = lccb.data();
    state.lccbLength = uint32_t(lccb.size());
    state.defaultSessions = uint32_t(sessions);
    SQLD_RECOV_INFO recovery{};
    sqlca ca{};
    int rc = 0;
    harness_->run([&](sqle_agent_privatecb* agent) {
        rc = sqludcpy(SQLUD_CPY_ACTION_START, agent, &state, &recovery, &ca);
    });
    EXPECT_EQ(rc, 0) << ca.sqlcode << " " << tokensOf(ca);
    EXPECT_EQ(state.recoveryStatus, SQLUD_CPY_STATUS_RESTORED);
    EXPECT_EQ(state.sessions, uint32_t(sessions));
    if (state.copyRun && state.copyRunFree) state.copyRunFree(state.copyRun);
    harness_.reset();
    unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
    // The loaded pages are back; page 0 differs in its log position and
    // checksum only, which the load's later pending entries (replayed
    // after the copy by a rollforward) set once more. A DMS container's
    // space map pages are the table space's, not the copy's.
    const auto after = tableSpaceFiles(db_);
    if (!dms())
        for (const auto& [path, bytes] : loaded) {
            if (path.find(".DAT") == std::string::npos) continue;
            const std::string& a = after.at(path);
            ASSERT_EQ(a.size(), bytes.size()) << path;
            EXPECT_EQ(a.compare(4096, std::string::npos, bytes, 4096, std::string::npos), 0) << "pages 1 on of " << path;
            std::string page0 = a.substr(0, 4096), loaded0 = bytes.substr(0, 4096);
            for (std::string* p : {&page0, &loaded0}) {
                std::fill(p->begin() + 10, p->begin() + 16, '\0');
                std::fill(p->begin() + 24, p->begin() + 28, '\0');
            }
            EXPECT_TRUE(page0 == loaded0) << "page 0 but its log position and checksum";
        }
    EXPECT_TRUE(dumpRows() == rows) << "the rows of the loaded table";
    EXPECT_EQ(linesOf(rows).size(), 4 + in.good.size());
}

// The same file imported by sqlite3, its rows printed the canonical way,
// equal the rows the load made (the bad lines are the ones sqlite3 cannot
// take as integers).
TEST_P(LoadEndToEnd, LoadVsSqliteImportTheSameRows) {
    const Input in = makeInput(2000);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca, 2);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    harness_.reset();
    const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
        {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string lite = scratch_.file("t.sqlite");
    const std::string script = scratch_.file("import.sql");
    std::ofstream(script) << "CREATE TABLE t(c1 TEXT, c2 TEXT);\n.mode csv\n.import '" << file
                          << "' t\n.mode list\nSELECT c1 || ',\"' || c2 || '\"' FROM t WHERE c1 GLOB '[0-9]*' "
                             "AND c1 NOT GLOB '*[^0-9]*' ORDER BY rowid;\n";
    const zqtest::ProgramEnd imported =
        zqtest::ProgramRun(scratch_, "sqlite3").run({"/usr/bin/sqlite3", "-batch", "-init", script, lite, ".quit"}, {});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(linesOf(dump.out), linesOf(imported.out));
    EXPECT_EQ(linesOf(dump.out).size(), in.good.size());
}

// A load killed in a child process at each of its kill points, then
// restart recovery and LOAD RESTART: the table has the rows the whole load
// gives, is sound and no longer load pending.
TEST_P(LoadEndToEnd, AKillAtEachPointThenRestartGivesTheRowsOfTheWholeLoad) {
    const Input in = makeInput(3000);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    restartFile_ = file;
    struct Case {
        const char* point;
        int hit;
        char action;
    } cases[] = {{"loadcp.begin", 2, 'I'},  {"loadcp.flushed", 2, 'I'}, {"loadcp.fscr", 2, 'I'},
                 {"loadcp.page0", 2, 'I'},  {"loadcp.synced", 2, 'I'},  {"loadcp.recorded", 2, 'I'},
                 {"loadcp.page0", 1, 'I'},  {"loadcp.synced", 2, 'R'},  {"loadcp.recorded", 2, 'R'}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " " + k.action);
        harness_.reset();
        fs::remove_all(db_);
        open();
        makeTable(false, 4);
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(k.point, k.hit);
                sqlca ca;
                (void)load(agent, file, k.action, ca, 1);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            sqlca ca;
            (void)terminate(agent, ca, ' ');
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        });
        harness_.reset();
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        ASSERT_EQ(dump.status, 0) << dump.err;
        std::vector<std::string> expected = k.action == 'I' ? earlierRows() : std::vector<std::string>{};
        expected.insert(expected.end(), in.good.begin(), in.good.end());
        const std::vector<std::string> got = linesOf(dump.out);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << dump.out.substr(0, 300);
        const zqtest::ProgramEnd check = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

// SAVECOUNT: a load of 40000 lines with a consistency point every 5000
// rows (one formatter, four), killed at its second point (after it was
// recorded) and at its third (before), then RESTART: the rows of the whole
// load, once.
TEST_P(LoadEndToEnd, AKillAtASaveCountPointThenRestartGivesTheRowsOfTheWholeLoad) {
    const Input in = makeInput(40000);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    restartFile_ = file;
    struct Case {
        const char* point;
        int hit;
        int16_t parallelism;
    } cases[] = {{"loadcp.recorded", 3, 1}, {"loadcp.synced", 4, 1}, {"loadcp.recorded", 3, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " " + std::to_string(k.hit) + " " + std::to_string(k.parallelism));
        harness_.reset();
        fs::remove_all(db_);
        open();
        makeTable(false, 4);
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(k.point, k.hit);
                sqlca ca;
                (void)load(agent, file, 'I', ca, k.parallelism, 5000);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << "the load ended before the point";
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)terminate(agent, ca, ' ');
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        harness_.reset();
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        ASSERT_EQ(dump.status, 0) << dump.err;
        std::vector<std::string> expected = earlierRows();
        expected.insert(expected.end(), in.good.begin(), in.good.end());
        const std::vector<std::string> got = linesOf(dump.out);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        const zqtest::ProgramEnd check = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

// A value longer than its VARCHAR(20) column is kept cut to the column's
// length, never silently: the message file names the field and the row
// (3125) and the load ends with 3107.
TEST_P(LoadEndToEnd, AValueLongerThanItsColumnIsCutWithAWarning) {
    const std::string file = scratch_.file("long.del");
    std::ofstream(file) << "1,\"short\"\n2,\"" << std::string(30, 'x') << "\"\n3,\"" << std::string(20, 'y') << "\"\n";
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca, 1);
        EXPECT_EQ(ca.sqlcode, 3107) << tokensOf(ca);
    });
    harness_.reset();
    const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
        {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::vector<std::string> expected = {"1,\"short\"", "2,\"" + std::string(20, 'x') + "\"",
                                               "3,\"" + std::string(20, 'y') + "\""};
    EXPECT_EQ(linesOf(dump.out), expected);
    std::vector<std::string> cut;
    for (const sqlca& m : messagesOf(messageFile()))
        if (m.sqlcode == 3125) cut.push_back(tokensOf(m).substr(0, 4));
    EXPECT_EQ(cut, std::vector<std::string>{"2\xFF" "2\xFF"}) << "one warning, field 2 of row 2";
}

// The same load as the engine hands it over: a request block naming the
// table, INSERT, and the input file as its first media list, through the
// route-in; the final sqlca reaches entry 97 and the row counters (read,
// skipped, loaded, rejected, deleted, committed) the rooms the request
// gives them in section 45.
TEST_P(LoadEndToEnd, AnInsertRequestThroughTheRouteInLoadsTheFile) {
    const Input in = makeInput(1500);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    harness_->run([&](sqle_agent_privatecb* agent) {
        uint64_t counters[6] = {};
        routeInInsert(file, 0, 0, counters);
        const uint64_t lines = 1500, good = in.good.size();
        EXPECT_EQ(std::vector<uint64_t>(counters, counters + 6),
                  (std::vector<uint64_t>{lines, 0, good, lines - good, 0, lines}))
            << "read, skipped, loaded, rejected, deleted, committed";
        EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
    });
    harness_.reset();
    std::vector<std::string> expected = earlierRows();
    expected.insert(expected.end(), in.good.begin(), in.good.end());
    const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
        {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_TRUE(linesOf(dump.out) == expected) << dump.out.substr(0, 300);
}

// The request's CPU_PARALLELISM reaches the load: one formatter names a
// rejected row by its line ("98"), several by formatter and row ("F1-17").
TEST_P(LoadEndToEnd, TheRequestsParallelismReachesTheLoadThroughTheRouteIn) {
    const Input in = makeInput(1500);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    for (const uint16_t cpu : {uint16_t(1), uint16_t(4)}) {
        SCOPED_TRACE(cpu);
        harness_->run([&](sqle_agent_privatecb* agent) {
            uint64_t counters[6] = {};
            routeInInsert(file, cpu, 3, counters);
            EXPECT_EQ(counters[2], in.good.size()) << "rows loaded";
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        });
        size_t rejected = 0, byFormatter = 0;
        for (const sqlca& m : messagesOf(messageFile())) {
            if (m.sqlcode != 3185) continue;
            ++rejected;
            byFormatter += m.sqlerrml > 0 && m.sqlerrmc[0] == 'F';
        }
        EXPECT_EQ(rejected, 1500 - in.good.size());
        EXPECT_EQ(byFormatter, cpu == 1 ? 0 : rejected);
    }
}

// The load as an application's utility request of the engine: the engine
// finds the library's route-in in its hook table and runs it on an agent of
// the database.
TEST_P(LoadEndToEnd, AnInsertAsTheEnginesUtilityRequestLoadsTheFile) {
    const Input in = makeInput(800);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    hooks_.sqluvtld_route_in = reinterpret_cast<void*>(sqluvtld_route_in);
    open();
    // The request's triplets from index 1 (the engine's sqlca is 0).
    std::vector<zqtest::KvtTriplet> t(165);
    auto at = [&](uint32_t index) -> zqtest::KvtTriplet& { return t[index - 1]; };
    auto text = [](const std::string& v) { return std::vector<uint8_t>(v.begin(), v.end() + 0); };
    at(SQLU_LDREQ_SCHEMA) = {SQLE_KVTRA_TEXT_IN, text(std::string("KVTOWNER") + '\0')};
    at(SQLU_LDREQ_TABLE) = {SQLE_KVTRA_TEXT_IN, text(std::string("T") + '\0')};
    at(SQLU_LDREQ_ACTION) = {SQLE_KVTRA_TEXT_IN, {uint8_t('I')}};
    at(SQLU_LDREQ_WORD_A) = {SQLE_KVTRA_U32_IN, {uint8_t(SQLU_LDKIND_TABLE), 0, 0, 0}};
    at(45 + 1) = {SQLE_KVTRA_U32_IN, {0, 0}};
    at(45 + 48) = {SQLE_KVTRA_TEXT_IN, {uint8_t('1')}};
    at(45 + 4) = {SQLE_KVTRA_TEXT_IN, {uint8_t('S')}};
    at(45 + 5) = {SQLE_KVTRA_U32_IN, {1, 0, 0, 0}};
    at(45 + 6) = {SQLE_KVTRA_TEXT_IN, parmtest::mediaEntries(260, {file})};
    at(97) = {SQLE_KVTRA_SQLCA, std::vector<uint8_t>(sizeof(sqlca), 0)};
    uint32_t reply = 0;
    const sqlca ca = harness_->utility(SQLE_REQUEST_LOAD, t, 0, &reply);
    EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    sqlca final{};
    std::memcpy(&final, at(97).bytes.data(), sizeof final);
    EXPECT_EQ(final.sqlcode, ca.sqlcode) << "entry 97 gets the final sqlca";
    harness_.reset();
    std::vector<std::string> expected = earlierRows();
    expected.insert(expected.end(), in.good.begin(), in.good.end());
    const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
        {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_TRUE(linesOf(dump.out) == expected) << dump.out.substr(0, 300);
}

// A load killed in a child process at a consistency point: after restart
// recovery the table is load pending, and a TERMINATE through the driver
// ends it: the table is sound, no longer load pending, and has the rows it
// had before the load (INSERT) or none (REPLACE), though points of the
// load had been made durable.
TEST_P(LoadEndToEnd, AKillAtAConsistencyPointThenTerminateGivesTheRowsBeforeTheLoad) {
    const Input in = makeInput(3000);
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    struct Case {
        const char* point;
        char action;
    } cases[] = {{"loadcp.synced", 'I'}, {"loadcp.recorded", 'I'}, {"loadcp.recorded", 'R'}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " " + k.action);
        harness_.reset();
        fs::remove_all(db_);
        open();
        makeTable(false, 4);
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(k.point, 2);
                sqlca ca;
                (void)load(agent, file, k.action, ca, 1);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            sqlca ca;
            (void)terminate(agent, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        });
        harness_.reset();
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        ASSERT_EQ(dump.status, 0) << dump.err;
        const std::vector<std::string> expected = k.action == 'I' ? earlierRows() : std::vector<std::string>{};
        EXPECT_TRUE(linesOf(dump.out) == expected) << dump.out.substr(0, 300);
        const zqtest::ProgramEnd check = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        // The table takes rows again after the terminate.
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'I', ca, 1);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        harness_.reset();
        const zqtest::ProgramEnd again = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        ASSERT_EQ(again.status, 0) << again.err;
        std::vector<std::string> whole = expected;
        whole.insert(whole.end(), in.good.begin(), in.good.end());
        EXPECT_TRUE(linesOf(again.out) == whole) << "a load after the terminate";
        const zqtest::ProgramEnd recheck = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(recheck.status, 0) << recheck.out << recheck.err;
    }
}

// A DMS table space that the load fills: the engine's code for a pool
// without a free extent (SQLB_TABLESPACE_FULL) reaches the load's sqlca by
// the reason-code rule, through the engine's mapper (-902, the reason code
// its token), the table is left load pending, and a TERMINATE gives it back
// with the rows it had before the load: nothing of them is lost.
TEST_P(LoadEndToEnd, AFullTableSpaceEndsTheLoadWithTheEnginesCodeAndTerminateKeepsTheRowsBefore) {
    if (!dms()) GTEST_SKIP() << "an SMS table space does not fill";
    const std::string file = scratch_.write("many.del", makeInput(120000).text);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'I', ca, 1);
        EXPECT_EQ(ca.sqlcode, -902) << tokensOf(ca);
        EXPECT_EQ(tokensOf(ca), std::to_string(SQLB_TABLESPACE_FULL & 0xFFFF)) << ca.sqlcode;
        ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        (void)terminate(agent, ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
    });
    harness_.reset();
    EXPECT_TRUE(linesOf(dumpRows()) == earlierRows());
    const zqtest::ProgramEnd check = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
