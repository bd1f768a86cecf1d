// Test support of the table-level load: a harness database with a table in
// an SMS or DMS table space, the pending hook recording each call of the
// real processor (run twice in a row, the state compared around each run),
// and the state the pending operations change, read back from the page
// store and the files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "forkedchildren.h"
#include "kvtcatalog.h"
#include "kvtfault.h"
#include "sqluTableInfo.h"
#include "sqlu.h"
#include "sqluint.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluvtl.h"

namespace loadtabletest {

namespace fs = std::filesystem;

// What a pending operation may change, for one table.
struct Probe {
    // Zero until makeTable has read the ids from the catalog.
    uint16_t pool = 0, table = 0;
    std::string node;   // the database's folder
    // Set by workingFiles. While it is empty, snapshot leaves the three file flags false.
    std::string base;   // the load's working base name ("" none)
};
struct Snapshot {
    SQLP_LSN page0{}, dataLife{}, indexLife{}, recovery{};
    uint32_t pageCount = 0, poolState = 0;
    std::string history;
    bool ct1 = false, ct2 = false, min = false;
    // LSNs are compared over their 6 bytes. A field added to Snapshot has to be added here too, or
    // the hook would not notice a change in it.
    bool operator==(const Snapshot& o) const {
        return std::memcmp(page0.bytes, o.page0.bytes, 6) == 0 && std::memcmp(dataLife.bytes, o.dataLife.bytes, 6) == 0 &&
               std::memcmp(indexLife.bytes, o.indexLife.bytes, 6) == 0 &&
               std::memcmp(recovery.bytes, o.recovery.bytes, 6) == 0 && pageCount == o.pageCount &&
               poolState == o.poolState && history == o.history && ct1 == o.ct1 && ct2 == o.ct2 && min == o.min;
    }
};

// Global because the hook is a plain function the engine calls, with no way to hand it the
// fixture.
inline Probe g_probe;

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the object and its table the same pool and id, so it describes a part that lies in the
// table's own table space.
inline SQLB_OBJECT_DESC objectOf(uint16_t pool, uint16_t table, uint8_t kind) {
    SQLB_OBJECT_DESC d{};
    d.poolId = d.tablePoolId = pool;
    d.objectId = d.tableObjectId = table;
    d.kind = kind;
    return d;
}

// Page 0's LSN and page count, through the cache (what a reader sees).
inline void readPage0(SQLB_GLOBALS* g, uint16_t pool, uint16_t table, SQLP_LSN* lsn, uint32_t* pages) {
    SQLB_OBJECT_DESC d = objectOf(pool, table, SQLB_OBJ_DATA);
    // On this return, as on a failed fix, the outputs stay as the caller set them; the callers
    // here pass zeros.
    if (sqlbSetupObjDesc(&d, g)) return;
    // The request is zeroed first, so whatever is not named below stays 0.
    SQLB_FIX_REQUEST fix{};
    fix.mode = SQLB_FIX_SHARED;
    fix.option = SQLB_FIX_READ;
    fix.poolPage = SQLB_NO_PAGE;
    fix.poolId = pool;
    fix.objectId = table;
    fix.kind = SQLB_OBJ_DATA;
    fix.object = d;
    fix.globals = g;
    if (sqlbfix(&fix)) return;
    const auto* p = reinterpret_cast<const uint8_t*>(fix.page);
    std::memcpy(lsn->bytes, p + 10, 6);
    // The first two bytes hold a length h, low byte first, and the 16-bit value at h + 20 leads on
    // to the page count. With h = 48 and the bytes 0x64 0x00 at 68, the offset is 48 + 100 + 24 =
    // 172.
    const uint32_t h = uint32_t(p[0] | p[1] << 8);
    const uint32_t at = h + uint32_t(p[h + 20] | p[h + 21] << 8) + 24;
    *pages = sqluvtl::get32(p + at);
    (void)sqlbufix(&fix, 0, 1);
}

// If the descriptor cannot be set up, the zeroed record is returned and the LSN is 0, so repeated
// failures compare equal.
inline SQLP_LSN lifeOf(SQLB_GLOBALS* g, uint16_t pool, uint16_t table, uint8_t kind) {
    SQLB_OBJECT_DESC d = objectOf(pool, table, kind);
    SQLD_OTR otr{};
    if (sqlbSetupObjDesc(&d, g) == 0) (void)sqldoftc(g, &d, &otr, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT);
    return otr.objectLSN;
}

// Works on the table g_probe names. A part that cannot be read keeps its default instead of
// failing the test, so a comparison shows a difference only where a value that was read has moved.
inline Snapshot snapshot(SQLB_GLOBALS* g) {
    Snapshot s;
    const Probe& p = g_probe;
    readPage0(g, p.pool, p.table, &s.page0, &s.pageCount);
    s.dataLife = lifeOf(g, p.pool, p.table, SQLB_OBJ_DATA);
    s.indexLife = lifeOf(g, p.pool, p.table, SQLB_OBJ_INDEX);
    (void)sqlbGetPoolRecoveryLSN(g, p.pool, &s.recovery);
    SQLB_POOL_STATE st{};
    uint16_t id = p.pool;
    if (sqlbGetDatapoolState(g, &id, 1, &st) == 0) s.poolState = st.state;
    s.history = fileText(p.node + "/kvtrhist.asc");
    if (!p.base.empty()) {
        s.ct1 = fs::exists(p.base + ".CT1");
        s.ct2 = fs::exists(p.base + ".CT2");
        s.min = fs::exists(p.base + ".min");
    }
    return s;
}

// One call of the pending hook as the engine made it.
struct Call {
    uint32_t action = 0;
    // -1 until the hook stores what sqlpRecMode reports; kindsRun filters on it.
    int mode = -1;
    int first = 0, second = 0;   // the results of the two runs
    // The output of the first run; that of the second is dropped.
    uint32_t out = 0;
    bool firstChanged = false, secondChanged = false;
    // A copy of the bytes, so a test can look at them after the engine's own buffer is gone.
    std::vector<uint8_t> entry;
    SQLP_LSN lsn{};
};
inline std::vector<Call> g_calls;
inline bool g_twice = true;
// Compared with the number of calls already recorded: 2 lets two calls finish and ends the process
// at the third, and -1 never matches.
inline int g_killBeforeCall = -1;  // the process ends before the call of this index

// The engine's pending hook: the real processor, run twice, the state
// compared before, between and after.
inline int recordingHook(sqle_agent_privatecb* agent, uint32_t action, void* entry, const SQLP_LSN* lsn, void* element,
                         uint32_t* out, void* recovery) {
    // _exit runs no destructors and flushes no streams, so the database is left as a crash would
    // leave it. The test has to run this in a child process.
    if (int(g_calls.size()) == g_killBeforeCall) _exit(KVT_KILLPOINT_STATUS);
    SQLB_GLOBALS* g = nullptr;
    (void)kvtAgentDatabase(agent, nullptr, 0, &g, nullptr);
    Call c;
    c.action = action;
    c.mode = sqlpRecMode(agent);
    c.lsn = *lsn;
    // The entry's length is the 16-bit value at bytes 4 and 5 of the element, low byte first: 0x2C
    // 0x01 means 300 bytes.
    const uint32_t length = uint32_t(static_cast<uint8_t*>(element)[4] | static_cast<uint8_t*>(element)[5] << 8);
    c.entry.assign(static_cast<uint8_t*>(entry), static_cast<uint8_t*>(entry) + length);
    const Snapshot s0 = snapshot(g);
    c.first = sqlu_process_pending_operation(agent, action, entry, lsn, element, out, recovery);
    c.out = *out;
    const Snapshot s1 = snapshot(g);
    c.firstChanged = !(s0 == s1);
    if (g_twice) {
        // The second run writes to its own variable, so the engine gets the output of the first.
        uint32_t again = 0;
        c.second = sqlu_process_pending_operation(agent, action, entry, lsn, element, &again, recovery);
        // Compared with the state after the first run, not before it: a processor that can be
        // repeated without effect leaves this false.
        c.secondChanged = !(snapshot(g) == s1);
    }
    // Recorded only after the processing, which is why g_calls.size() is the index of the call in
    // progress.
    g_calls.push_back(c);
    // The engine goes on with the first result; a different second one shows only in the record.
    return c.first;
}

// A database with table T (an index on C1 when asked) in table space TS,
// SMS or DMS by the parameter; the pending hook is the recording one.
class LoadTableTest : public ::testing::TestWithParam<bool> {
protected:
    // The recording variables are global and outlive a test, so each is set back here. The
    // database is not opened: a test calls open() once it has adjusted the flags or hooks it
    // needs.
    void SetUp() override {
        g_calls.clear();
        g_twice = true;
        g_killBeforeCall = -1;
        hooks_.sqlu_process_pending_operation = reinterpret_cast<void*>(recordingHook);
        hooks_.sqluCommitCallBack = reinterpret_cast<void*>(sqluCommitCallBack);
        hooks_.sqluRollBackCallBack = reinterpret_cast<void*>(sqluRollBackCallBack);
        hooks_.sqluProcessLoadStartLogRcd = reinterpret_cast<void*>(sqluProcessLoadStartLogRcd);
        hooks_.sqluUndoLoadStartLogRecord = reinterpret_cast<void*>(sqluUndoLoadStartLogRecord);
        hooks_.sqluRedoLoadStartCompensationLR = reinterpret_cast<void*>(sqluRedoLoadStartCompensationLR);
        hooks_.sqluUndoLoadLocLR = reinterpret_cast<void*>(sqluUndoLoadLocLR);
        g_probe = Probe{};
        g_probe.node = db_ + "/NODE0000";
    }
    // The database closes first. The kill points are then set to 0 so that one armed by a test
    // does not carry over to the next.
    void TearDown() override {
        harness_.reset();
        kvtKillPointSet("uow.commit", 0);
        kvtKillPointSet("uow.pending", 0);
    }
    bool dms() const { return GetParam(); }
    void open() {
        // The old harness has to be gone before another opens the same folder. This also lets a
        // test call open() again to restart the database.
        harness_.reset();
        // Registered before openCode so that the hooks are there for work done while opening, and
        // again afterwards so that they are in force whatever the opening registered.
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(db_);
        ASSERT_EQ(harness_->openCode(), 0);
        kvtDatautilRegister(&hooks_);
    }
    // A failed ASSERT returns from ddl only, so the calling helper still goes on to its next
    // statement.
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0)
            << text << " " << ca.sqlcode;
    }
    void makeTable(bool index, int rows) {
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 512)"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN TS");
        if (index) ddl("CREATE UNIQUE INDEX TX ON T (C1)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        // The engine chooses the ids, so they are looked up by name and copied before the snapshot
        // is released.
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        g_probe.pool = pool_;
        g_probe.table = table_;
        harness_->run([&](sqle_agent_privatecb* agent) {
            insertRows(agent, 0, rows);
            // Committed in a unit of its own, so a later rollback of a load cannot take the rows
            // with it. With 20 rows, C1 runs from 0 to 19.
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
    }
    // Rows first .. first + count - 1 through the data manager, as the
    // load's pipeline would put them.
    void insertRows(sqle_agent_privatecb* agent, int first, int count) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        // The counter is an int32_t because the INTEGER value points straight at it for 4 bytes.
        for (int32_t i = first; i < first + count; ++i) {
            const std::string text = "row " + std::to_string(i);
            SQLD_VALUE v[2]{};
            v[0].column = 0;
            v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
            v[1].column = 1;
            // The length travels apart from the text: "row 7" is passed as 5 characters. Both text
            // and counter have to live until the insert returns.
            v[1].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, const_cast<char*>(text.data())};
            SQLD_VALUE* values[] = {&v[0], &v[1]};
            uint32_t rid = 0;
            ASSERT_EQ(sqldRowInsert(agent, tcb, values, 2, &rid), 0);
        }
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    }
    // Leaves the database closed, so the caller has to open it again. The file is rewritten while
    // no harness is using it.
    void setLogRetain() {
        harness_.reset();
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        const std::string cfg = db_ + "/NODE0000/db.cfg";
        (void)kvt::inst::readConfig(cfg, kvt::inst::ConfigScope::Database, block);
        // Read first and then changed in one value, so the other settings in the block are written
        // back. The value is handed over as 2 raw bytes, which is why its type matters.
        const uint16_t retain = 1;
        ASSERT_EQ(block.setBinary(kvt::inst::SQLF_DBTN_LOGRETAIN, &retain, sizeof retain), 0);
        ASSERT_EQ(kvt::inst::writeConfig(cfg, block), 0);
    }
    // The lifeboat of T as load start leaves it: its six descriptors and its pool.
    sqlu_loadapi_load_cb lifeboat(sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb lb{};
        lb.poolId = pool_;
        lb.objectId = table_;
        lb.poolCount = 1;
        lb.poolIds[0] = pool_;
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        // Without a TCB the six descriptors stay zeroed and the EXPECT above has marked the test
        // as failed.
        if (tcb) {
            (void)sqldGetTableObjects(agent, tcb, lb.objects);
            (void)sqldUnfixTCB(agent, tcb);
        }
        return lb;
    }
    // The list starts at byte at and the rest of the entry is zero. The caller has to choose size
    // so that the list fits behind that offset.
    std::vector<uint8_t> objectListEntry(sqle_agent_privatecb* agent, uint32_t size = SQLU_ENTRY_SIZE,
                                         uint32_t at = 0) {
        std::vector<uint8_t> e(size, 0);
        const sqlu_loadapi_load_cb lb = lifeboat(agent);
        sqluvtl::buildObjectList(&lb, e.data() + at);
        return e;
    }
    // The working folder of a load of T with its control files and MIN file.
    std::string workingFiles(sqle_agent_privatecb* agent) {
        char base[SQLU_TEMP_PATH_SIZE];
        int32_t created = 0;
        EXPECT_EQ(sqluGetLoadTempPath(nullptr, 1, &created, agent, base, pool_, table_, 0), 0);
        for (const char* suffix : {".CT1", ".CT2", ".min"}) std::ofstream(std::string(base) + suffix) << "x";
        // From here on snapshot also watches the three files, so the hook sees a pending operation
        // that removes one.
        g_probe.base = base;
        return base;
    }
    // Queues the entries in the agent's unit and commits it.
    static int commitEntries(sqle_agent_privatecb* agent, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& e) {
        // Queued in the order given. The first entry that is refused ends the function with its
        // code, and nothing is committed.
        for (const auto& [kind, bytes] : e)
            if (int rc = sqlpwpen(agent, bytes.data(), kind, uint32_t(bytes.size()))) return rc;
        return sqlrr_commit(agent, nullptr);
    }

    // One load of T as the driver runs it: the application's entry
    // registered, then load start and load end on the agent.
    struct Load {
        char action = 'I';
        int32_t copy = 0;
        SQLU_LOAD_TABLE_OPTIONS o{};
        sqluTableInfo info;
        sqlu_loadapi_load_cb lb{};
        SQLP_LSN lsn{};
        sqlca ca{};
        // Neither 0 nor 1, so a test can tell whether the start wrote it.
        int32_t pending = -1;
        sqlu_media_entry entry{};
        sqlu_media_list sourceList{};
        // source, and the media pointer set in the constructor, point into this same object. A
        // copied Load would still refer to the original, so it is passed by reference.
        sqlu_media_list* source = &sourceList;
        uint8_t header[SQLU_MEDIA_HEADER_SIZE] = {};
        Load() {
            std::snprintf(entry.media_entry, sizeof entry.media_entry, "/data/t.del");
            sourceList.media_type = 'L';
            sourceList.sessions = 1;
            sourceList.target.media = &entry;
        }
    };
    // The application's entry is registered before the start, as the driver does. The options a
    // test set beforehand are kept, except tableInfo and sourceList, which are pointed at l's own
    // members. The load covers one table space, so the list and the lifeboat both count 1.
    int startLoad(sqle_agent_privatecb* agent, Load& l) {
        agent->utilityState = SQLE_UTILITY_LOAD;
        sqluSetAppUtilityState(agent, l.o.online, table_, 1, &pool_, 0, 0, 0);
        l.info.numTableSpaces = 1;
        l.info.tableSpaceIds[0] = int16_t(pool_);
        l.o.tableInfo = &l.info;
        l.o.sourceList = l.source;
        l.lb.poolCount = 1;
        l.lb.poolIds[0] = pool_;
        return sqluLoadTableStart("KVTOWNER", "T", &l.o, l.action, l.copy, agent, agent->database->globals, &l.lb,
                                  pool_, table_, l.o.indexCopyPoolId, &l.lsn, &l.ca, &l.pending);
    }
    // What the pipeline's consistency points leave in the control file:
    // the data object's page counts before and after the load.
    void setControlFilePages(sqle_agent_privatecb* agent, uint32_t initial, uint32_t pages, bool cptDone = true) {
        // Needs a load that has started, since the path comes from the location file load start
        // wrote.
        char path[SQLU_NAME_SIZE] = {}, minName[SQLU_NAME_SIZE] = {};
        ASSERT_EQ(sqluReadLocFile(path, pool_, table_, agent), 0);
        sqluGetMinFileName(minName, pool_, table_, agent);
        sqlulCtrlFileMgr mgr;
        ASSERT_EQ(mgr.init(nullptr, nullptr, path, 0, minName), 0);
        ASSERT_EQ(mgr.create(2, pool_, table_, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        // The final count comes first in the image: for initial 3 and pages 10, byte 124 receives
        // 10 and byte 128 receives 3.
        sqluvtl::put32(mgr.image() + 124, pages);
        sqluvtl::put32(mgr.image() + 128, initial);
        // With false the bit is left as the file has it, not cleared.
        if (cptDone) sqlulCtlSetBit(mgr.image(), SQLUL_CTL_BIT_CPT_DONE);
        // Until this call the changes exist only in the manager's image, so it has to precede
        // close and term.
        ASSERT_EQ(mgr.writeRecord(SQLUL_CTL_PHASE), 0);
        ASSERT_EQ(mgr.close(), 0);
        ASSERT_EQ(mgr.term(), 0);
    }
    // Goes on with the lifeboat, options and copy choice startLoad left in l. The action is a
    // separate argument and may differ from l.action.
    int endLoad(sqle_agent_privatecb* agent, Load& l, char action, int32_t skip = 0, int32_t lifeboatForm = 0) {
        return sqluLoadTableEnd("KVTOWNER", "T", &l.o, action, l.copy, &l.source, nullptr, pool_, table_, skip, agent,
                                agent->database->globals, &l.lb, lifeboatForm, l.header, &l.ca);
    }
    // Returns 0 when page 0 cannot be read.
    uint32_t pagesOf(sqle_agent_privatecb* agent) {
        SQLP_LSN lsn{};
        uint32_t pages = 0;
        readPage0(agent->database->globals, pool_, table_, &lsn, &pages);
        return pages;
    }
    uint32_t tableFlags(sqle_agent_privatecb* agent) { return tableFlags(agent, pool_, table_); }
    static uint32_t tableFlags(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table) {
        SQLD_TCB* tcb = nullptr;
        // A failed fix returns all bits set, so a test for a flag sees it as set. The flags are
        // otherwise copied out before the TCB is released.
        if (sqldFixTCB(agent, pool, table, 0, 0, &tcb)) return ~0u;
        const uint32_t flags = tcb->flags;
        (void)sqldUnfixTCB(agent, tcb);
        return flags;
    }
    // The actions of the calls made in one recovery mode, in the order the engine made them.
    std::vector<uint32_t> kindsRun(int mode) const {
        std::vector<uint32_t> k;
        for (const Call& c : g_calls)
            if (c.mode == mode) k.push_back(c.action);
        return k;
    }
    // Finds the mode by asking for the lock: an instant request fills in heldMode without keeping
    // a lock. A negative result is reported as 0, the same as no lock held.
    static uint32_t heldMode(sqle_agent_privatecb* agent, uint8_t kind, uint16_t pool, uint16_t object) {
        SQLP_LOCK_REQUEST r{};
        r.poolId = pool;
        r.objectId = object;
        r.kind = kind;
        r.mode = SQLP_MODE_SIX;
        r.duration = SQLP_DURATION_INSTANT;
        r.mark = SQLP_REQUEST_MARK;
        return sqlplrq(agent, &r) < 0 ? 0u : r.heldMode;
    }
    static std::string lockTable(sqle_agent_privatecb* agent) {
        // The dump is written to the diagnostic log, so it is caught there and returned as text
        // for comparison. The capture has to exist before the dump is made.
        datautiltest::DiagCapture diag;
        EXPECT_EQ(kvtLockDump(agent), 0);
        for (const auto& e : diag.entries())
            if (e.body.find("Lock table dump") != std::string::npos) return e.body;
        return {};
    }

    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::ScratchFolder scratch_{"loadtable"};
    // Built from scratch_, so it has to be declared after it. harness_ comes later still and is
    // destroyed first, closing the database before the folder goes.
    std::string db_ = scratch_.folder("db");
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
};

}  // namespace loadtabletest
