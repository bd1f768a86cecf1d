// Crashes everywhere in a sequence that starts with DDL: a unit of CREATE
// TABLESPACE, CREATE TABLE and 1000 inserts; a unit of 500 updates and
// deletes with a pending entry; a unit of inserts rolled back. The
// sequence runs in a child process as an engine runs it, once with every
// kill point's passes traced, then once for each (kill point, pass) killed
// there; a fresh process restarts the database (the recording hooks
// registered), and then kvteng, as its users run it, must find the database
// sound and the table space and table as they were before or after the unit
// that was running, and the pending entry run once if its unit committed.
#include "KvtTestInstall.h"
#include "LogTestSupport.h"
#include "forkedchildren.h"
#include "kvtcatalog.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSpace = "CREATE TABLESPACE CRASH1 MANAGED BY SYSTEM USING ('crash1') BUFFERPOOL SMALLBP";
constexpr const char* kTable = "CREATE TABLE APP.PEOPLE (ID INTEGER NOT NULL, NAME VARCHAR(60)) IN CRASH1";

// The database opened as the engine opens it, closed in the reverse order.
struct Engine {
    SQLB_GLOBALS* globals = nullptr;
    SQLD_DATABASE* dm = nullptr;
    KVT_CATALOG* catalog = nullptr;
    bool logOpen = false;
    sqle_agent_privatecb* agent = dmtest::agent(0);

    int open(const std::string& folder, bool withCatalog = true) {
        if (kvtStorageOpen(folder.c_str(), &globals) || sqldOpenDatabase(folder.c_str(), globals, &dm) ||
            sqldInitAgent(agent, dm))
            return 101;
        if (kvtLogOpen(dm)) return 102;
        logOpen = true;
        return withCatalog && kvtCatalogOpen(dm, &catalog) ? 103 : 0;
    }
    ~Engine() {
        if (catalog) kvtCatalogClose(catalog);
        if (logOpen) kvtLogClose(dm);
        if (dm) {
            sqldTermAgent(agent);
            sqldCloseDatabase(dm);
        }
        if (globals) kvtStorageClose(globals);
    }
    int ddl(const char* statement) {
        sqlca ca{};
        return kvtCatalogExecuteInUnit(catalog, agent, "tester", statement, &ca);
    }
    // The table as the agent sees it (its unit's new table too).
    int fix(SQLD_TCB** tcb) {
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        uint16_t pool = 0, table = 0;
        if (kvtCatalogSnapshotOfAgent(catalog, agent, &s)) return 1;
        const int found = kvtCatalogSnapshotFind(s, "APP", "PEOPLE", &pool, &table);
        kvtCatalogSnapshotRelease(s);
        return found ? found : sqldFixTCB(agent, pool, table, 0, 8, tcb);
    }
    int insert(SQLD_TCB* t, int32_t id, const std::string& name, uint32_t* rid = nullptr) {
        dmtest::Values v;
        v.integer(0, id).varchar(1, name);
        std::vector<SQLD_VALUE*> p = v.pointers();
        uint32_t got = 0;
        const int rc = sqldRowInsert(agent, t, p.data(), uint32_t(p.size()), &got);
        if (rid) *rid = got;
        return rc;
    }
    int update(SQLD_TCB* t, uint32_t rid, const std::string& name) {
        dmtest::Values v;
        v.varchar(1, name);
        std::vector<SQLD_VALUE*> p = v.pointers();
        return sqldRowUpdate(agent, t, rid, p.data(), uint32_t(p.size()));
    }
};

class KvtCrashDdl : public ::testing::Test {
protected:
    void SetUp() override {
        logtest::recording().taken();
        logtest::recording().file = scratch_.file("hooks.txt");
        const KVT_TXN_HOOKS h = logtest::recordingHooks();
        kvtTxnSetHooks(&h);
    }
    void TearDown() override { kvtTxnSetHooks(nullptr); }

    zqtest::ProgramEnd kvteng(std::vector<std::string> args) {
        args.insert(args.begin(), KVTENG_PROGRAM);
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    // A database with a small buffer pool (pages of running units reach
    // the disk) and log files of 4 pages (the log moves from file to file).
    void makeDatabase() {
        ASSERT_EQ(kvteng({"create", db_}).status, 0);
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        const int32_t pages = 4;
        ASSERT_EQ(block.setBinary(kvt::inst::SQLF_DBTN_LOGFILSIZ, &pages, sizeof pages), 0);
        ASSERT_EQ(kvt::inst::writeConfig(db_ + "/db.cfg", block), 0);
        const std::string script = scratch_.file("bp.sql");
        std::ofstream(script) << "CREATE BUFFERPOOL SMALLBP SIZE 12 PAGESIZE 4K";
        const zqtest::ProgramEnd end = kvteng({"ddl", db_, script});
        ASSERT_EQ(end.status, 0) << end.err;
    }

    // The sequence on the child's side, its first `units` units.
    int sequence(int units = 3) {
        Engine e;
        if (int rc = e.open(db_)) return rc;
        if (e.ddl(kSpace) || e.ddl(kTable)) return 1;
        SQLD_TCB* t = nullptr;
        if (e.fix(&t)) return 2;
        std::vector<uint32_t> rids(1000);
        for (int i = 0; i < 1000; ++i)
            if (e.insert(t, i, "a" + std::to_string(i), &rids[size_t(i)])) return 3;
        if (sqlrr_commit(e.agent, nullptr)) return 4;
        if (units < 2) return 0;
        for (int i = 0; i < 500; ++i)
            if (i % 2 ? e.update(t, rids[size_t(i)], "b" + std::to_string(i) + std::string(30, 'x'))
                      : sqldDeleteRow(e.agent, t, rids[size_t(i)]))
                return 5;
        const std::string entry = "once";
        if (sqlpwpen(e.agent, entry.data(), 26, uint32_t(entry.size())) || sqlrr_commit(e.agent, nullptr)) return 6;
        if (units < 3) return 0;
        for (int i = 2000; i < 2100; ++i)
            if (e.insert(t, i, "rolled back")) return 7;
        if (sqlrr_rollback(e.agent, nullptr)) return 8;
        sqldUnfixTCB(e.agent, t);
        return 0;
    }
    // Restart in a process of its own, with the recording hooks.
    int restart() {
        return zqtest::inChild([&] {
            Engine e;
            return e.open(db_, false);
        });
    }
    // What kvteng shows of the database: its table spaces and the table's rows.
    std::string state() {
        const zqtest::ProgramEnd pools = kvteng({"pools", db_});
        const zqtest::ProgramEnd dump = kvteng({"dump", db_, "APP.PEOPLE", "--canonical-csv"});
        return pools.out + "--\n" + (dump.status == 0 ? dump.out : std::string("no table\n"));
    }
    std::vector<std::string> journals() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(db_ + "/jrnl", ec)) names.push_back(f.path().filename().string());
        return names;
    }

    zqtest::ScratchFolder scratch_{"kvtcrashddl"};
    zqtest::KvtTestInstall install_{1, {KVTENG_PROGRAM}, {}};
    std::string db_ = install_.layout().databaseFolder(0, 1);
};

TEST_F(KvtCrashDdl, EveryKillPointOfASequenceWithDdlLeavesEachUnitAllOrNothing) {
    makeDatabase();
    const std::string pristine = scratch_.folder("pristine");
    fs::copy(db_, pristine, fs::copy_options::recursive);
    auto fresh = [&] {
        fs::remove_all(db_);
        fs::copy(pristine, db_, fs::copy_options::recursive);
        fs::remove(logtest::recording().file);
    };
    // The states before and after each unit, as kvteng shows them.
    std::vector<std::string> states{state()};
    for (int units = 1; units <= 2; ++units) {
        fresh();
        ASSERT_EQ(zqtest::inChild([&] { return sequence(units); }), 0);
        states.push_back(state());
    }
    ASSERT_NE(states[0], states[1]);
    ASSERT_NE(states[1], states[2]);
    fresh();
    const std::string traceFile = scratch_.file("trace.txt");
    ASSERT_EQ(zqtest::inChild([&] {
                  kvtKillPointTrace(traceFile.c_str());
                  return sequence();
              }),
              0);
    EXPECT_EQ(state(), states[2]) << "the rolled-back unit left a trace";
    std::vector<std::pair<std::string, unsigned>> passes;
    {
        std::ifstream in(traceFile);
        std::string name;
        unsigned n = 0;
        while (in >> name >> n) passes.emplace_back(name, n);
    }
    RecordProperty("kills", int(passes.size()));
    for (const char* name : {"ddl.objects", "log.write", "log.flush", "log.newfile", "journal.write", "journal.sync",
                             "uow.forced", "uow.commit", "uow.pendingdone", "uow.dropjournal", "uow.rollback",
                             "storage.write", "storage.create"})
        EXPECT_TRUE(std::any_of(passes.begin(), passes.end(), [&](const auto& p) { return p.first == name; }))
            << name << " was never passed";
    for (const auto& [name, n] : passes) {
        SCOPED_TRACE(name + " " + std::to_string(n));
        fresh();
        const int status = zqtest::inChild([&, name = name, n = n] {
            kvtKillPointSet(name.c_str(), n);
            return sequence();
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        ASSERT_EQ(restart(), 0);
        const zqtest::ProgramEnd check = kvteng({"check", db_});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const std::string now = state();
        const auto at = std::find(states.begin(), states.end(), now);
        ASSERT_NE(at, states.end()) << "the database is neither before nor after a unit:\n" << now;
        EXPECT_EQ(logtest::pendingRuns(logtest::recording().fromFile(), "pending 26 once", name),
                  at == states.begin() + 2 ? 1u : 0u);
        EXPECT_TRUE(journals().empty());
        if (HasFailure()) return;
    }
}

}  // namespace
