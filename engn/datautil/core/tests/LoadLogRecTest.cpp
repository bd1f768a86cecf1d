// The load's log records and their replay through the engine: the checks
// on a real page-store database, the bodies' refusals, the rollback that
// makes the engine call the undo exports of the real library, and a
// process ended at a kill point whose restart (or roll-forward) calls the
// replay export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "cfgfile.h"
#include "forkedchildren.h"
#include "kvtcatalog.h"
#include "kvtfault.h"
#include "sqlomod.h"
#include "sqluint.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;
using datautiltest::DiagCapture;

// Runs the load's log record code against a real engine on a scratch database. Some tests hand
// bodies straight to the check, replay and undo functions; others let a rollback, a restart or a
// roll-forward reach them through the hooks taken from the library. The fixture loads the library,
// open() starts the engine with the hooks registered, and makeTable() then fills pool_ and table_
// for the tests that need a table. The restart tests end a child process at a kill point and open
// the same database again in the parent.
constexpr uint16_t kMissingPool = 99;

// The same byte everywhere makes the order plain: 0x00 lies before 0x40 and 0x40 before 0xFF,
// which gives the tests a record older than, equal to or newer than a life LSN of 0x40.
SQLP_LSN lsnOf(uint8_t fill) {
    SQLP_LSN lsn;
    std::memset(lsn.bytes, fill, sizeof lsn.bytes);
    return lsn;
}

// The tests take a dirty pool as the sign that a record was replayed for it. An agent without a
// transaction entry has no dirty pools.
bool poolDirty(sqle_agent_privatecb* agent, uint16_t pool) {
    const SQLP_TENTRY* e = sqlpGetTransactionEntry(agent);
    return e && std::find(e->dirtyPools, e->dirtyPools + e->dirtyPoolCount, pool) != e->dirtyPools + e->dirtyPoolCount;
}

class LoadLogRec : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine takes the real library from the install's lib folder.
        std::strcpy(module_.name, "libdatautil.so");
        ASSERT_EQ(sqloLoadModule(&module_, (install_.install() + "/lib").c_str(), 0), 0);
        kvtDatautilResolve(&module_, &hooks_);
        ASSERT_NE(hooks_.sqluUndoLoadStartLogRecord, nullptr);
    }
    // The engine goes first, then both points that the tests arm are set back to 0, so that no
    // later test ends at one.
    void TearDown() override {
        harness_.reset();
        kvtKillPointSet("uow.commit", 0);
        kvtKillPointSet("uow.forced", 0);
    }
    // Opens the database with the library's hooks registered first, so that
    // the restart of the open calls them.
    void open() {
        // The old engine must be gone before the new one starts: the assignment below would build
        // the second on the same folder while the first still had it open.
        harness_.reset();
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(db_);
        ASSERT_EQ(harness_->openCode(), 0);
        kvtDatautilRegister(&hooks_);
    }
    // A table in a table space of its own, made after the database: both
    // have life LSNs of the log.
    void makeTable(const char* name) {
        sqlca ca{};
        const std::string space = std::string("CREATE TABLESPACE S") + name + " MANAGED BY SYSTEM USING ('s" + name + "')";
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", space.c_str(), &ca), 0) << ca.sqlcode;
        const std::string ddl = std::string("CREATE TABLE ") + name + " (C1 INTEGER) IN S" + name;
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", ddl.c_str(), &ca), 0) << ca.sqlcode;
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        // Fills the fixture's pool_ and table_; a second table made in the same test would replace
        // them.
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name, &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // A table space outside the catalog whose life LSN is `life`.
    uint16_t makePool(const char* name, const SQLP_LSN& life) {
        SQLB_POOL_DEF def{};
        // Asks the storage for an id of its own choice, which comes back in id. The life LSN is
        // set by hand, so a test can place a record before, at or after it.
        def.poolId = SQLB_NO_POOL_ID;
        std::snprintf(def.name, sizeof def.name, "%s", name);
        def.kind = SQLB_POOL_SMS;
        def.pageSize = 4096;
        def.lifeLSN = life;
        def.containerCount = 1;
        std::snprintf(def.containers[0].path, sizeof def.containers[0].path, "c%s", name);
        uint16_t id = 0;
        EXPECT_EQ(kvtStorageCreatePool(harness_->database().globals, &def, &id), 0);
        return id;
    }
    // Closes the engine before the configuration file is changed, so the caller has to open()
    // again. The block is read first and written back whole, which keeps the other settings.
    void setLogRetain() {
        harness_.reset();
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        const std::string cfg = db_ + "/NODE0000/db.cfg";
        (void)kvt::inst::readConfig(cfg, kvt::inst::ConfigScope::Database, block);
        const uint16_t retain = 1;
        ASSERT_EQ(block.setBinary(kvt::inst::SQLF_DBTN_LOGRETAIN, &retain, sizeof retain), 0);
        ASSERT_EQ(kvt::inst::writeConfig(cfg, block), 0);
    }
    // A lifeboat of the table: its six descriptors and its pool.
    sqlu_loadapi_load_cb lifeboat(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table) {
        sqlu_loadapi_load_cb lb{};
        lb.poolCount = 1;
        lb.poolIds[0] = pool;
        SQLD_TCB* tcb = nullptr;
        // With table 0, or a table that cannot be fixed, the descriptors stay zero. Tests that
        // need nothing but the pool list rely on this.
        if (table && sqldFixTCB(agent, pool, table, 0, 0, &tcb) == 0) {
            (void)sqldGetTableObjects(agent, tcb, lb.objects);
            (void)sqldUnfixTCB(agent, tcb);
        }
        return lb;
    }
    // The body a load start of the table would carry.
    std::vector<uint8_t> body(sqle_agent_privatecb* agent, int version1, uint16_t pool, uint16_t table) {
        // A version1 of 1 builds the version-1 body, and 0 builds the one tagged LD02, whose
        // objects are checked on replay.
        const sqlu_loadapi_load_cb lb = lifeboat(agent, pool, table);
        std::vector<uint8_t> b(SQLU_LOAD_START_BODY_SIZE);
        sqluBuildLoadStartBody(b.data(), version1, pool, table, lb.objects, 1, lb.poolIds);
        return b;
    }
    static int writeLoadLoc(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table) {
        // Both ids are written low byte first: pool 3 and table 9 give the bytes 3, 0, 9, 0, the
        // layout sqluUndoLoadLocLR is given below.
        const uint8_t loc[4] = {uint8_t(pool), uint8_t(pool >> 8), uint8_t(table), uint8_t(table >> 8)};
        const SQLP_LR_PART part{0, 0, sizeof loc, loc};
        if (int rc = sqlpSpReq(agent, 2)) return rc;
        if (int rc = sqlpWriteLR(agent, 1, 0, SQLU_LR_LOAD_LOC, 2, sizeof loc, &part, 0, nullptr)) return rc;
        return sqlpSpEnd(agent, 2, 0);
    }
    // The working folder of a load of (pool, table) with its location file
    // and a message file.
    static std::string startFolders(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table) {
        // The result is a path without an ending; the message file is that path plus .msg and the
        // location file the path plus .loc.
        char base[SQLU_TEMP_PATH_SIZE];
        int32_t created = 0;
        EXPECT_EQ(sqluGetLoadTempPath(nullptr, 1, &created, agent, base, pool, table, 0), 0);
        sqlca ca{};
        EXPECT_EQ(sqluWriteLocFile(base, pool, table, agent, &ca), 0);
        std::ofstream(std::string(base) + ".msg") << "messages";
        return base;
    }
    std::string loadFolder(uint16_t pool) const {
        char name[16];
        // The pool id is written as five hexadecimal digits: pool 5 gives KVT00005.PID and pool 26
        // gives KVT0001A.PID.
        std::snprintf(name, sizeof name, "KVT%05X.PID", pool);
        return harness_->database().path + std::string("/load/") + name;
    }

    zqtest::KvtTestInstall install_{1, {}, {DATAUTIL_LIBRARY}};
    zqtest::ScratchFolder scratch_{"loadlogrec"};
    // Built from scratch_, so it has to be declared after it.
    std::string db_ = scratch_.folder("db");
    SQLO_MODULE module_{};
    KVT_DATAUTIL_HOOKS hooks_{};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
};

TEST_F(LoadLogRec, PoolAndObjectChecksOnARealDatabase) {
    open();
    makeTable("LOADT");
    const SQLP_LSN mid = lsnOf(0x40), zero = lsnOf(0), high = lsnOf(0xFF);
    const uint16_t newer = makePool("NEWER", mid);
    harness_->run([&](sqle_agent_privatecb* agent) {
        int32_t status = -1, replay = -1;
        EXPECT_EQ(sqluCheckPoolReplay(agent, &high, newer, &status, &replay, nullptr), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(replay, 1);
        EXPECT_EQ(sqluCheckPoolReplay(agent, &mid, newer, &status, &replay, nullptr), 0);
        EXPECT_EQ(replay, 1);  // an equal LSN replays
        EXPECT_EQ(sqluCheckPoolReplay(agent, &zero, newer, &status, &replay, nullptr), 0);
        EXPECT_EQ(replay, 0);  // the table space is newer than the record
        {
            DiagCapture diag;
            EXPECT_EQ(sqluCheckPoolReplay(agent, &high, kMissingPool, &status, &replay, nullptr), SQLB_POOL_NOT_FOUND);
            EXPECT_NE(diag.all().find("Check pool"), std::string::npos);
        }
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        // Gives the data object the life LSN 0x40, so that the three LSNs above fall after, on and
        // before it.
        ASSERT_EQ(sqldChangeLifeLSN(agent, tcb, SQLB_OBJ_DATA, &mid, 0), 0);
        // Taken while the test holds its own fix; the same count at the end shows that the checks
        // released theirs, the failing one included.
        const int32_t fixes = tcb->fixCount;
        SQLB_OBJECT_DESC ref{};
        ref.poolId = ref.tablePoolId = pool_;
        ref.objectId = ref.tableObjectId = table_;
        agent->utilityState = SQLE_UTILITY_LOAD;
        SQLP_LSN life{};
        // Starts at 9, which no case expects, so a comparison that was never written would show.
        int32_t comparison = 9;
        struct Case {
            SQLP_LSN lsn;
            int32_t poolStatus;
            int32_t comparison;
            int32_t replay;
        };
        // The comparison is the record's LSN against the object's: 0xFF against 0x40 gives 1, the
        // same LSN 0, and zero -1. The last case has the newest LSN but a pool status of 5, and
        // that status alone stops the replay.
        const Case cases[] = {{high, 0, 1, 1}, {mid, 0, 0, 1}, {zero, 0, -1, 0}, {high, 5, 1, 0}};
        for (const Case& c : cases) {
            EXPECT_EQ(sqluCheckObjectReplay(agent, &c.lsn, &ref, &life, &comparison, c.poolStatus, &replay, nullptr,
                                            nullptr, 1, 0, 0),
                      0);
            EXPECT_EQ(comparison, c.comparison);
            EXPECT_EQ(replay, c.replay);
        }
        EXPECT_EQ(std::memcmp(life.bytes, mid.bytes, 6), 0);
        // In the roll-forward states an equal LSN replays only where allowed.
        agent->utilityState = SQLE_UTILITY_DB_ROLLFORWARD;
        EXPECT_EQ(sqluCheckObjectReplay(agent, &mid, &ref, &life, &comparison, 0, &replay, nullptr, nullptr, 1, 0, 0), 0);
        EXPECT_EQ(replay, 0);
        // The last argument but one changes from 0 to 1, and with it the equal LSN is allowed to
        // replay.
        EXPECT_EQ(sqluCheckObjectReplay(agent, &mid, &ref, &life, &comparison, 0, &replay, nullptr, nullptr, 1, 1, 0), 0);
        EXPECT_EQ(replay, 1);
        // A state the check does not handle fails, the fix released on the way out.
        agent->utilityState = 0x777;
        {
            DiagCapture diag;
            EXPECT_EQ(sqluCheckObjectReplay(agent, &high, &ref, &life, &comparison, 0, &replay, nullptr, nullptr, 1, 0, 0),
                      -1042);
            EXPECT_NE(diag.all().find("SQLB_OBJECT"), std::string::npos);
        }
        agent->utilityState = SQLE_UTILITY_NONE;
        EXPECT_EQ(tcb->fixCount, fixes);
        (void)sqldUnfixTCB(agent, tcb);
    });
}

TEST_F(LoadLogRec, VersionOneIsReplayedForItsPoolsWithoutObjectChecks) {
    open();
    makeTable("LOADT");
    harness_->run([&](sqle_agent_privatecb* agent) {
        agent->utilityState = SQLE_UTILITY_LOAD;
        std::vector<uint8_t> v1 = body(agent, 1, pool_, table_);
        // A slot naming an object that does not exist: checking it would fail.
        std::vector<uint8_t> bogus = v1;
        bogus[SQLU_LOAD_OBJECT_LIST_OFFSET + 2] = bogus[SQLU_LOAD_OBJECT_LIST_OFFSET + 6] = 0x77;
        const SQLP_LSN high = lsnOf(0xFF);
        // Success with the bad slot in place shows that the object was not looked up, and the
        // dirty pool shows that the record was still replayed.
        EXPECT_EQ(sqluProcessLoadStartLogRcd(agent, bogus.data(), uint32_t(bogus.size()), &high, nullptr), 0);
        EXPECT_TRUE(poolDirty(agent, pool_));
        // The same bytes under the LD02 tag must fail, because that version does check its
        // objects.
        std::memcpy(bogus.data(), "LD02", 4);
        bogus[8] = 0;
        EXPECT_NE(sqluProcessLoadStartLogRcd(agent, bogus.data(), uint32_t(bogus.size()), &high, nullptr), 0);
        // Undo and redo leave a version-1 record alone.
        EXPECT_EQ(sqluUndoLoadStartLogRecord(agent, v1.data(), uint32_t(v1.size()), &high, nullptr), 0);
        EXPECT_EQ(sqluRedoLoadStartCompensationLR(agent, v1.data(), uint32_t(v1.size()), &high, nullptr), 0);
        agent->utilityState = SQLE_UTILITY_NONE;
        (void)sqlrr_rollback(agent, nullptr);
    });
}

TEST_F(LoadLogRec, ANewerTableSpaceIsNotReplayed) {
    open();
    const SQLP_LSN mid = lsnOf(0x40);
    const uint16_t newer = makePool("NEWER", mid);
    harness_->run([&](sqle_agent_privatecb* agent) {
        agent->utilityState = SQLE_UTILITY_LOAD;
        // The record's LSN of zero lies before the pool's 0x40, so both versions skip it. Skipping
        // is a success and not an error: the return code is 0 and the pool stays untouched.
        for (int version1 : {1, 0}) {
            std::vector<uint8_t> b = body(agent, version1, newer, 0);
            const SQLP_LSN zero = lsnOf(0);
            EXPECT_EQ(sqluProcessLoadStartLogRcd(agent, b.data(), uint32_t(b.size()), &zero, nullptr), 0);
            EXPECT_FALSE(poolDirty(agent, newer));
        }
        // The counterpart: with an LSN equal to the pool's the same kind of body marks the pool
        // dirty, so it was the LSN that held the others back.
        std::vector<uint8_t> b = body(agent, 1, newer, 0);
        EXPECT_EQ(sqluProcessLoadStartLogRcd(agent, b.data(), uint32_t(b.size()), &mid, nullptr), 0);
        EXPECT_TRUE(poolDirty(agent, newer));
        agent->utilityState = SQLE_UTILITY_NONE;
        (void)sqlrr_rollback(agent, nullptr);
    });
}

TEST_F(LoadLogRec, MalformedBodiesAreRefusedBeforeAnythingIsTouched) {
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        const std::vector<uint8_t> good = body(agent, 0, 2, 4);
        struct Case {
            const char* what;
            std::vector<uint8_t> bytes;
        };
        // Returns a copy of the good body with the given bytes written over it at one offset, so
        // that a case differs from a valid record in a single place.
        auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
            std::vector<uint8_t> b = good;
            std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
            return b;
        };
        std::vector<uint8_t> shorter(good.begin(), good.end() - 1), longer = good;
        longer.push_back(0);
        // The count stands at 444 and the two-byte pool ids start at 448, low byte first, closed
        // by 0xFFFE. The body ends at 456, so there is room for four entries, and a count of 4
        // would leave none for the end mark. In the case without an end mark, id 2 is followed by
        // 0. In the one with a count of 2, the mark itself would be taken for a pool id.
        const Case cases[] = {
            {"455 bytes", shorter},
            {"457 bytes", longer},
            {"count 0", with(444, {0, 0, 0, 0})},
            {"count 4", with(444, {4, 0, 0, 0})},
            {"no end mark", with(448, {2, 0, 0, 0})},
            {"id 0", with(448, {0, 0, 0xFE, 0xFF})},
            {"id 0xFFFE counted", with(444, {2, 0, 0, 0})},
            {"other tag", with(0, {'L', 'D', '0', '3'})},
        };
        const SQLP_LSN high = lsnOf(0xFF);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(sqluProcessLoadStartLogRcd(agent, c.bytes.data(), uint32_t(c.bytes.size()), &high, nullptr),
                      SQLU_RC_BAD_LOAD_RECORD);
            // Undo is asked only about bodies that kept the LD02 tag; the body with the other tag
            // goes to the replay alone.
            if (std::memcmp(c.bytes.data(), "LD02", 4) == 0) {
                EXPECT_EQ(sqluUndoLoadStartLogRecord(agent, c.bytes.data(), uint32_t(c.bytes.size()), &high, nullptr),
                          SQLU_RC_BAD_LOAD_RECORD);
            }
        }
        EXPECT_FALSE(poolDirty(agent, 2));
        // A missing transaction entry counts as no dirty pools, since a refused record need not
        // have started a unit of work.
        EXPECT_EQ(sqlpGetTransactionEntry(agent) ? sqlpGetTransactionEntry(agent)->dirtyPoolCount : 0u, 0u);
    });
}

TEST_F(LoadLogRec, RollbackUndoesTheRecordsThroughTheLibrary) {
    open();
    makeTable("LOADT");
    std::string base;
    harness_->run([&](sqle_agent_privatecb* agent) {
        base = startFolders(agent, pool_, table_);
        // The location record and the load start record are written in one unit of work, so the
        // single rollback below has to undo both.
        ASSERT_EQ(writeLoadLoc(agent, pool_, table_), 0);
        const sqlu_loadapi_load_cb lb = lifeboat(agent, pool_, table_);
        SQLP_LSN lsn{};
        ASSERT_EQ(sqluvWriteLoadStartLogRec(agent, &lb, pool_, table_, 0, &lsn), 0);
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        // The mark is set by hand, as no load runs here. The test's own fix keeps the TCB in
        // place, so the flag can be read after the rollback.
        tcb->flags2 |= SQLU_TCB_LOAD_MARK;
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
        EXPECT_EQ(tcb->flags2 & SQLU_TCB_LOAD_MARK, 0u) << "the compensation record was written";
        (void)sqldUnfixTCB(agent, tcb);
    });
    // These three are the work of the location record's undo: the message file, the location file
    // and the load's folder are gone.
    EXPECT_FALSE(fs::exists(base + ".msg"));
    EXPECT_FALSE(fs::exists(base + ".loc"));
    EXPECT_FALSE(fs::exists(loadFolder(pool_)));
}

TEST_F(LoadLogRec, AnUnavailableDataObjectGetsNoCompensation) {
    open();
    makeTable("LOADT");
    harness_->run([&](sqle_agent_privatecb* agent) {
        const sqlu_loadapi_load_cb lb = lifeboat(agent, pool_, table_);
        SQLP_LSN lsn{};
        ASSERT_EQ(sqluvWriteLoadStartLogRec(agent, &lb, pool_, table_, 0, &lsn), 0);
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        tcb->flags2 |= SQLU_TCB_LOAD_MARK;
        // Set after the record was written, so that the undo alone meets an unavailable object.
        tcb->dataObject.flags |= SQLB_DESC_UNAVAILABLE;
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
        // The mark that the rollback clears in the test before is still there, which shows that
        // the compensation was left out.
        EXPECT_NE(tcb->flags2 & SQLU_TCB_LOAD_MARK, 0u);
        // Taken back before the unfix, so that the object is not left unavailable when the
        // database closes.
        tcb->dataObject.flags &= ~uint32_t(SQLB_DESC_UNAVAILABLE);
        (void)sqldUnfixTCB(agent, tcb);
    });
}

TEST_F(LoadLogRec, UndoOfALocationRecordWithoutItsFileRemovesNothing) {
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        const std::string base = startFolders(agent, 3, 9);
        char loc[SQLU_NAME_SIZE];
        sqluBuildLocFileName(loc, 3, 9, agent);
        // With the location file gone, the undo must still return 0 but leave the folder alone, as
        // the message file shows.
        ASSERT_TRUE(fs::remove(loc));
        const uint8_t record[4] = {3, 0, 9, 0};
        EXPECT_EQ(sqluUndoLoadLocLR(agent, record), 0);
        EXPECT_TRUE(fs::exists(base + ".msg"));
    });
}

TEST_F(LoadLogRec, ConditionalRecoverySkipsLoadedObjects) {
    SQLP_TENTRY entry{};
    // The record starts with its kind, and the pool and table ids follow as two-byte values: kind
    // 1, pool 4, table 9. The function works on the bare entry, so the test opens no database.
    const uint8_t onLoaded[6] = {1, 0, 4, 0, 9, 0};
    EXPECT_EQ(sqluPlayLogRecIfCondRecovery(&entry, onLoaded), 1);  // an empty list replays everything
    entry.loadedCount = 1;
    entry.loadedObjects[0] = {4, 9};
    EXPECT_EQ(sqluPlayLogRecIfCondRecovery(&entry, onLoaded), 0);
    // These three kinds are replayed even for an object on the loaded list, while kind 1 is
    // skipped for the same object.
    for (uint8_t kind : {6, 7, 10}) {
        const uint8_t record[6] = {kind, 0, 4, 0, 9, 0};
        EXPECT_EQ(sqluPlayLogRecIfCondRecovery(&entry, record), 1) << int(kind);
    }
    // Table 8 in the same pool is not on the list, so both ids have to match for a record to be
    // skipped.
    const uint8_t other[6] = {1, 0, 4, 0, 8, 0};
    EXPECT_EQ(sqluPlayLogRecIfCondRecovery(&entry, other), 1);
}

// A process ends right after its commit record is durable; the next open's
// restart replays the load start record through the library.
TEST_F(LoadLogRec, RestartAfterAKillReplaysTheCommittedRecord) {
    open();
    // The first open creates the database. It is closed here because the child opens the same
    // folder with an engine of its own.
    harness_.reset();
    const int status = zqtest::inChild([&] {
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlu_loadapi_load_cb lb{};
            lb.poolCount = 1;
            // The pool does not exist on purpose: the message about it in the log is how the
            // parent sees that the record was replayed.
            lb.poolIds[0] = kMissingPool;
            SQLP_LSN lsn{};
            if (sqluvWriteLoadStartLogRec(agent, &lb, kMissingPool, 1, 1, &lsn) != 0) _exit(3);
            // Armed after the record is written, so that the process ends in the commit just below
            // and not earlier.
            kvtKillPointSet("uow.commit", 1);
            (void)sqlrr_commit(agent, nullptr);
        });
        // Reached when the kill point did not end the process. The codes keep the outcomes apart:
        // 3 for a failed preparation, 4 for a commit that came back, and the kill point's own
        // status for the expected end.
        return 4;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    // The capture has to exist before open(), because the restart writes its message during the
    // open.
    DiagCapture diag;
    open();
    EXPECT_NE(diag.all().find("Following tablespace does not exist. TS ID: 99, 0"), std::string::npos) << diag.all();
}

// A process ends before its commit: restart undoes its temporary-file
// record through the library, and the load's folders go.
TEST_F(LoadLogRec, RestartAfterAKillUndoesTheLoserUnit) {
    open();
    harness_.reset();
    const int status = zqtest::inChild([&] {
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            (void)startFolders(agent, 5, 6);
            // Pool 5 and table 6 are not made in this test; the location record and the folder
            // name need nothing but the two numbers.
            if (writeLoadLoc(agent, 5, 6) != 0) _exit(3);
            const std::vector<uint8_t> b = body(agent, 1, 5, 6);
            const SQLP_LR_PART part{0, 0, uint32_t(b.size()), b.data()};
            if (sqlpWriteLR(agent, 1, 2, SQLU_LR_LOAD_START, 2, uint32_t(b.size()), &part, 456, nullptr)) _exit(3);
            // The records reach the disk; the commit record never does.
            if (sqlpflog(agent, nullptr)) _exit(3);
            // This point ends the process after the log was forced but before the commit record is
            // on disk, so the restart finds the records of a unit that never committed.
            kvtKillPointSet("uow.forced", 1);
            (void)sqlrr_commit(agent, nullptr);
        });
        return 4;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    DiagCapture diag;
    open();
    // The child left this folder behind, so its absence can come only from the undo during the
    // restart.
    EXPECT_FALSE(fs::exists(loadFolder(5))) << diag.all();
}

// The thin roll-forward replays the committed load start record through
// the library in its mode 2.
TEST_F(LoadLogRec, RollForwardReplaysTheLoadStartRecord) {
    // The first open creates the database and with it the configuration file that setLogRetain
    // changes; the second one starts the engine with the new setting.
    open();
    setLogRetain();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb lb{};
        lb.poolCount = 1;
        lb.poolIds[0] = kMissingPool;
        SQLP_LSN lsn{};
        ASSERT_EQ(sqluvWriteLoadStartLogRec(agent, &lb, kMissingPool, 1, 1, &lsn), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        // Made after the commit, so that the message found below comes from the roll-forward and
        // not from writing the record.
        DiagCapture diag;
        int32_t outcome = -1;
        ASSERT_EQ(sqlpForwardRecovery(agent, 1, "", &outcome, nullptr, nullptr, nullptr, 1), 0);
        EXPECT_NE(diag.all().find("Following tablespace does not exist. TS ID: 99, 0"), std::string::npos);
    });
}

}  // namespace
