// Shadow index objects on a real database, in an SMS and a DMS table
// space: the shadow's descriptor and page 0, the preparation at the load's
// end, the switch run by the engine's commit driver as a pending entry
// (kvteng then finds the table's index sound), a second run after a kill
// that restart recovery replays (it writes nothing), and a shadow whose
// page 0 does not read.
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
#include "forkedchildren.h"
#include "kvtcatalog.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sqli.h"
#include "targetpaths.h"
#include "sqluint.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlulcb.h"

namespace {

namespace fs = std::filesystem;

// The tests file the switch with sqlpwpen under this number and pendingSwitch compares against it.
// If the two differed, the hook would return 0 without counting and g_run.calls would stay 0.
constexpr uint32_t kSwitchAction = 33;
// Start of the page's contents after the page header. The object header offsets checked below (36,
// 54, 4028 and so on) count from here, while the page LSN at byte 10 counts from the start of the
// page.
constexpr uint32_t kBody = SQLB_PAGE_HEADER_SIZE;
constexpr int kRows = 300;

// What the pending hook saw of its last switch.
struct PendingRun {
    int calls = 0;
    int rc = 0;
    // -1 until the hook has run, so a mode that was never recorded is not taken for one the engine
    // reported.
    int mode = -1;
    uint64_t writes = 0;
    uint64_t syncs = 0;
};
// Global because the hook is a plain function with no fixture at hand. Tests that reopen the
// database clear it first, so that what they read afterwards belongs to the restart's run.
PendingRun g_run;
bool g_killAfterSwitch = false;

// Adds up the three write counters, so a page shows whichever path it was written by. Syncs are
// counted apart, in PendingRun::syncs.
uint64_t writesOf(const SQLB_STORAGE_STATS& s) { return s.directWrites + s.bufferedWrites + s.pageWrites; }

// The load's pending operation of the switch, as its processor runs it:
// the storage counters around the call tell what it wrote.
int pendingSwitch(sqle_agent_privatecb* agent, uint32_t action, void* entry, const SQLP_LSN* lsn, void*, uint32_t*,
                  void*) {
    // Pending entries of other actions are answered as done and leave g_run alone.
    if (action != kSwitchAction) return 0;
    SQLB_GLOBALS* globals = nullptr;
    (void)kvtAgentDatabase(agent, nullptr, 0, &globals, nullptr);
    // The counters belong to the whole database and keep growing, so it is the difference around
    // the call that tells what the switch wrote.
    SQLB_STORAGE_STATS before{}, after{};
    (void)kvtStorageGetStats(globals, &before);
    const int rc = sqluSwitchShadowObject(static_cast<const uint8_t*>(entry), lsn, agent);
    (void)kvtStorageGetStats(globals, &after);
    g_run.calls++;
    g_run.rc = rc;
    g_run.mode = sqlpRecMode(agent);
    g_run.writes = writesOf(after) - writesOf(before);
    g_run.syncs = after.syncs - before.syncs;
    if (g_killAfterSwitch) _exit(KVT_KILLPOINT_STATUS);  // before the engine records the entry done
    return rc;
}

// Reads a little-endian word byte by byte, so the address needs no alignment: the bytes 10 02 00
// 01 give 0x01000210.
uint32_t get32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

// The kind-1 switch record of a shadow, as the index build writes it.
std::vector<uint8_t> switchRecord(const SQLB_OBJECT_DESC& shadow, uint32_t flags = 0) {
    // Layout: the descriptor's first 12 bytes, wordA at 12, wordB at 16, the life LSN at 20 to 25,
    // the flags at 48 and the kind at 52. All else stays zero, including the index values from 28
    // on, which ShadowIndexRecord::record fills in for itself.
    std::vector<uint8_t> r(SQLU_SHADOW_RECORD_SIZE, 0);
    std::memcpy(r.data(), &shadow, 12);
    std::memcpy(r.data() + 12, &shadow.wordA, 4);
    std::memcpy(r.data() + 16, &shadow.wordB, 4);
    const uint8_t* b = shadow.lifeLSN.bytes;
    // The LSN's six bytes run from the most significant down, but the record holds the low four as
    // one host-order word, followed by the other two in reverse. The LSN {0,1,0,0,0,2} gives low =
    // 2, r[24] = 1 and r[25] = 0.
    const uint32_t low = uint32_t(b[2]) << 24 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 8 | b[5];
    std::memcpy(r.data() + 20, &low, 4);
    r[24] = b[1];
    r[25] = b[0];
    std::memcpy(r.data() + 48, &flags, 4);
    r[52] = SQLU_SHADOW_KIND_INDEX;
    return r;
}

// The parameter picks the kind of table space: true for DMS, false for SMS. Each test starts with
// an open database holding table T, its rows and its unique index, and may close and reopen that
// database as it needs.
class ShadowIndex : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        g_run = {};
        g_killAfterSwitch = false;
        // Has to be set before open(), which registers hooks_ and may already run restart
        // recovery.
        hooks_.sqlu_process_pending_operation = reinterpret_cast<void*>(pendingSwitch);
        open();
        makeTable();
    }
    void TearDown() override { harness_.reset(); }
    bool dms() const { return GetParam(); }
    std::string node() const { return db_ + "/NODE0000"; }

    void open() {
        // Closed before the new harness is built. Assigning the new one directly would construct
        // it while the old one still had the same folder open.
        harness_.reset();
        // Registered before the harness exists, because restart recovery of a killed database
        // calls the switch while the database is being opened. Repeated after openCode, so that
        // hooks_ is the last set registered.
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(db_);
        ASSERT_EQ(harness_->openCode(), 0);
        kvtDatautilRegister(&hooks_);
    }
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0)
            << text << " " << ca.sqlcode;
    }
    // A table of kRows rows with a unique index in a table space of the
    // parameter's kind.
    void makeTable() {
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 512)"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN TS");
        // The index gives the table's TCB an indexDesc with an object id other than 0, which
        // buildShadow asserts before it makes a shadow of it.
        ddl("CREATE UNIQUE INDEX TX ON T (C1)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            for (int32_t i = 0; i < kRows; ++i) {
                const std::string text = "row " + std::to_string(i);
                SQLD_VALUE v[2]{};
                // The values point straight at i and text, which live for one turn of the loop, so
                // they are built anew for each insert. Row 7 is the integer 7 and the five
                // characters "row 7".
                v[0].column = 0;
                v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
                v[1].column = 1;
                v[1].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, const_cast<char*>(text.data())};
                SQLD_VALUE* values[] = {&v[0], &v[1]};
                uint32_t rid = 0;
                ASSERT_EQ(sqldRowInsert(agent, tcb, values, 2, &rid), 0);
            }
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
            // Commits the rows here, so that tests which close the database or kill a child start
            // from a table that is already filled.
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
    }
    zqtest::ProgramEnd kvteng(std::vector<std::string> args) {
        args.insert(args.begin(), KVTENG_PROGRAM);
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    // The load's side on the agent: a shadow beside the table's index with
    // the index's pages in it, its switch record, the preparation.
    void buildShadow(sqle_agent_privatecb* agent, SQLB_OBJECT_DESC& original, SQLB_OBJECT_DESC& shadow,
                     bool prepare = true) {
        // The order matters: the descriptors are set up first, then the shadow object is created,
        // then the index pages are copied into it while the TCB is still fixed, and the
        // preparation comes last.
        SQLB_GLOBALS* globals = agent->database->globals;
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        // A copy, so the caller can go on using the original's descriptor after the TCB is
        // unfixed.
        original = tcb->indexDesc;
        ASSERT_NE(original.objectId, 0);
        ASSERT_EQ(sqlbSetupObjDesc(&original, globals), 0);
        const SQLP_LSN lsn{{0, 0, 0, 0, 0x12, 0x34}};
        // 0xA1 becomes the shadow's wordA. After a DMS switch the test at commit looks for it in
        // the original's object table record, as proof that the shadow's values moved there.
        ASSERT_EQ(sqluInitShadowObjectDescriptor(&shadow, &original, SQLB_NO_POOL_ID, 0, 0xA1, 0xB2, globals, &lsn), 0);
        ASSERT_EQ(sqluCreateShadowObjectDescriptor(agent, &shadow, &lsn, &lsn, pool_, globals, SQLU_SHADOW_KIND_INDEX), 0);
        EXPECT_NE(shadow.objectId, original.objectId);
        // Creating the shadow leaves its object id in the application's utility block.
        // sqluReleaseFileToken is the call that gives it back.
        EXPECT_EQ(agent->application->utility.fileToken, shadow.objectId);
        ASSERT_EQ(sqliCopyIndexes(agent, tcb, &shadow), 0);
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        // Must follow the copy: in a DMS table space the preparation deletes the original, whose
        // pages have to be in the shadow by then.
        if (prepare) {
            ASSERT_EQ(sqluPrepareObjectSwitching(agent, &original, &shadow, globals), 0);
        }
    }
    // -1 stands for a size that could not be obtained, which the tests take as an object that is
    // gone. That keeps it apart from an object that exists with 0 pages, and is why the result is
    // signed and wider than the page count.
    int64_t pagesOf(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC& o) {
        uint32_t pages = 0;
        return sqlbGetObjSize(globals, &o, o.pageSize, &pages) == 0 ? int64_t(pages) : -1;
    }
    void expectSound() {
        // The database is closed before the program works on its folder. harness_ is null
        // afterwards, so a caller has to open() again before using it.
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check", node()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const zqtest::ProgramEnd index = kvteng({"check-index", node(), "KVTOWNER.T"});
        EXPECT_EQ(index.status, 0) << index.out << index.err;
    }

    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::ScratchFolder scratch_{"shadowindex"};
    // Built from scratch_, so it must be declared after it. harness_ comes after both and after
    // hooks_, and is therefore destroyed before them.
    std::string db_ = scratch_.folder("db");
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
};

TEST_P(ShadowIndex, TheShadowsDescriptorAndPage0) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_GLOBALS* globals = agent->database->globals;
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        SQLB_OBJECT_DESC original = tcb->indexDesc, shadow{};
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        // Two LSNs with different bytes, so that a mix-up shows on page 0. The first has the low
        // word 0x00010203; the second has the low word 9 and the high half 7.
        const SQLP_LSN lsn{{0, 0, 0, 1, 2, 3}}, created{{0, 7, 0, 0, 0, 9}};
        ASSERT_EQ(sqluInitShadowObjectDescriptor(&shadow, &original, SQLB_NO_POOL_ID, 0, 5, 6, globals, &lsn), 0);
        EXPECT_TRUE(shadow.kind & SQLB_OBJ_SHADOW);
        EXPECT_FALSE(shadow.kind & SQLB_OBJ_OTHER_POOL);
        EXPECT_TRUE(shadow.flags & SQLB_DESC_SHADOW);
        EXPECT_EQ(shadow.wordA, 5u);
        EXPECT_EQ(shadow.poolType, dms() ? uint32_t(SQLB_POOL_DMS) : uint32_t(SQLB_POOL_SMS));
        ASSERT_EQ(sqluCreateShadowObjectDescriptor(agent, &shadow, &lsn, &created, pool_, globals, SQLU_SHADOW_KIND_INDEX),
                  0);
        std::vector<uint8_t> page(shadow.pageSize);
        SQLB_PAGE* p = nullptr;
        ASSERT_EQ(kvtStorageAllocPages(1, shadow.pageSize, &p), 0);
        // Read back from storage into a separate buffer, so the checks see what the creation wrote
        // and not a structure in memory.
        ASSERT_EQ(sqluDirectRead(globals, &shadow, p, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(p) + kBody;
        // In this 80-byte header the length takes two bytes and the text "FR" follows at 2. The
        // 40-byte header further down has a four-byte length and its text at 4.
        EXPECT_EQ(b[0] | b[1] << 8, 80);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 2), 2), "FR");
        EXPECT_EQ(get32(b + 4), 0x01000210u);
        EXPECT_EQ(get32(b + 26), 0x00010203u) << "the object's LSN, low word";
        EXPECT_EQ(get32(b + 36), dms() ? 0u : uint32_t(SQLU_PAGE0_SMS_FLAG));
        EXPECT_EQ(get32(b + 54), 9u) << "the creation LSN's low word";
        // The high half of the creation LSN, stored low byte first: the LSN's bytes 0, 7 stand on
        // the page as 7, 0.
        EXPECT_EQ(b[58] | b[59] << 8, 7);
        // Unlike the LSNs in the object header, the page LSN is kept as the six bytes in their own
        // order, so it can be compared directly.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(p) + 10, lsn.bytes, 6), 0) << "the page LSN";
        // Another kind: the 40-byte header.
        SQLB_OBJECT_DESC other = shadow;
        // The shadow's id is taken, so the second object gets one 40 higher and is created before
        // its page 0 is written.
        other.objectId = uint16_t(shadow.objectId + 40);
        ASSERT_EQ(sqlbCreateObject(&other, 0, globals), 0);
        ASSERT_EQ(sqluShadowInitPage0(&other, 1, nullptr, 0, &lsn, globals), 0);
        ASSERT_EQ(sqluDirectRead(globals, &other, p, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
        EXPECT_EQ(get32(b), 40u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4), 4), "FREE");
        // Here no creation LSN was given (nullptr), and the word where the 80-byte header keeps it
        // reads 0. The buffer held 9 there from the read before, so the zero comes from this
        // object's page.
        EXPECT_EQ(get32(b + 54), 0u);
        kvtStorageFreePages(p);
    });
}

// Shows the state between the build and the switch. For DMS the shadow is the one copy left, for
// SMS both objects exist and a flag on the shadow's page 0 tells that the switch is still to come.
TEST_P(ShadowIndex, ThePreparationDeletesTheDmsOriginalOrMarksTheSmsShadow) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_GLOBALS* globals = agent->database->globals;
        SQLB_OBJECT_DESC original{}, shadow{};
        buildShadow(agent, original, shadow);
        SQLB_PAGE* p = nullptr;
        ASSERT_EQ(kvtStorageAllocPages(1, shadow.pageSize, &p), 0);
        if (dms()) {
            EXPECT_EQ(pagesOf(globals, original), -1) << "the original is gone";
            EXPECT_GT(pagesOf(globals, shadow), 0);
        } else {
            EXPECT_GT(pagesOf(globals, original), 0);
            ASSERT_EQ(sqluDirectRead(globals, &shadow, p, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
            const uint32_t flags = get32(reinterpret_cast<const uint8_t*>(p) + kBody + 36);
            // Masks both flags, so the check covers two changes at once: the pending flag is set
            // and the SMS flag, which the creation had put there, is cleared.
            EXPECT_EQ(flags & (SQLU_PAGE0_SMS_FLAG | SQLU_PAGE0_SWITCH_PENDING), uint32_t(SQLU_PAGE0_SWITCH_PENDING));
        }
        kvtStorageFreePages(p);
        // Ends the transaction without a commit. No switch entry was filed, so the hook has
        // nothing to do here.
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
    });
}

// A page 0 whose object header has another length keeps its flags at the
// fallback offset: the preparation marks them there and nowhere else.
TEST_P(ShadowIndex, APage0HeaderOfAnotherLengthUsesTheFallbackPositions) {
    if (dms()) GTEST_SKIP() << "only an SMS shadow's page 0 is marked";
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_GLOBALS* globals = agent->database->globals;
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        SQLB_OBJECT_DESC original = tcb->indexDesc, shadow{};
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        const SQLP_LSN lsn{{0, 0, 0, 0, 0, 5}};
        ASSERT_EQ(sqluInitShadowObjectDescriptor(&shadow, &original, SQLB_NO_POOL_ID, 0, 1, 2, globals, &lsn), 0);
        ASSERT_EQ(sqluCreateShadowObjectDescriptor(agent, &shadow, &lsn, nullptr, pool_, globals, SQLU_SHADOW_KIND_INDEX), 0);
        SQLB_PAGE* p = nullptr;
        ASSERT_EQ(kvtStorageAllocPages(1, shadow.pageSize, &p), 0);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(p);
        ASSERT_EQ(sqluDirectRead(globals, &shadow, p, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
        // Makes the length field read 0x1234, low byte first, which matches neither known header,
        // so the preparation has to turn to the fallback position.
        bytes[kBody] = 0x34;  // neither 80 nor 40
        bytes[kBody + 1] = 0x12;
        // Puts the flag where the fallback looks for it, as the creation wrote it at offset 36
        // alone. Offset 36 keeps its own copy, which shows afterwards whether the preparation
        // touched the wrong place.
        bytes[kBody + 4028] = SQLU_PAGE0_SMS_FLAG;
        // The changed page must reach storage first, since the preparation is given the
        // descriptors and not this buffer.
        ASSERT_EQ(sqluDirectWrite(globals, &shadow, p, 0, nullptr), 0);
        ASSERT_EQ(sqluPrepareObjectSwitching(agent, &original, &shadow, globals), 0);
        ASSERT_EQ(sqluDirectRead(globals, &shadow, p, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
        EXPECT_EQ(get32(bytes + kBody + 4028), uint32_t(SQLU_PAGE0_SWITCH_PENDING));
        EXPECT_EQ(get32(bytes + kBody + 36), uint32_t(SQLU_PAGE0_SMS_FLAG)) << "the usual offset is left alone";
        kvtStorageFreePages(p);
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
    });
}

TEST_P(ShadowIndex, ASwitchAtCommitLeavesTheShadowAsTheTablesIndex) {
    // Declared outside the lambda because the second run() needs both descriptors after the commit
    // to see which id holds the pages.
    SQLB_OBJECT_DESC original{}, shadow{};
    harness_->run([&](sqle_agent_privatecb* agent) {
        buildShadow(agent, original, shadow);
        const std::vector<uint8_t> record = switchRecord(shadow);
        // This files the entry and does not switch yet. The commit on the next line calls
        // pendingSwitch, which is why g_run is read after it.
        ASSERT_EQ(sqlpwpen(agent, record.data(), kSwitchAction, uint32_t(record.size())), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
    ASSERT_EQ(g_run.calls, 1);
    EXPECT_EQ(g_run.rc, 0);
    EXPECT_EQ(g_run.mode, SQLP_REC_MODE_NORMAL);
    // Shows that the counters do move when a switch does work. Without this, the zero differences
    // expected of a replay would prove nothing.
    EXPECT_GT(g_run.writes + g_run.syncs, 0u);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_GLOBALS* globals = agent->database->globals;
        // The original's id stays the table's index and receives the pages, so nothing that refers
        // to the index by id has to change.
        EXPECT_GT(pagesOf(globals, original), 1) << "the original's id holds the shadow's pages";
        EXPECT_LE(pagesOf(globals, shadow), 0) << "the old object is empty or gone";
        SQLD_OTR otr{};
        ASSERT_EQ(sqldoftc(globals, &original, &otr, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), 0);
        if (dms()) {
            EXPECT_EQ(otr.wordA, 0xA1u);
        }
        // A second run at the same LSN finds everything done.
        const std::vector<uint8_t> record = switchRecord(shadow);
        // The replay must be given the LSN of the first run to count as done. For SMS it is read
        // from the page LSN of the original's page 0, for DMS it is replaced below by the object
        // LSN of the object table record.
        SQLP_LSN commit{};
        SQLB_PAGE* p = nullptr;
        ASSERT_EQ(kvtStorageAllocPages(1, original.pageSize, &p), 0);
        ASSERT_EQ(sqluDirectRead(globals, &original, p, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
        std::memcpy(commit.bytes, reinterpret_cast<const uint8_t*>(p) + 10, 6);
        const uint32_t flags = get32(reinterpret_cast<const uint8_t*>(p) + kBody + 36);
        EXPECT_EQ(flags & SQLU_PAGE0_SWITCH_PENDING, 0u) << "the switched-in page 0 is no longer pending";
        kvtStorageFreePages(p);
        if (dms()) commit = otr.objectLSN;
        SQLB_STORAGE_STATS before{}, after{};
        ASSERT_EQ(kvtStorageGetStats(globals, &before), 0);
        EXPECT_EQ(sqluSwitchShadowObject(record.data(), &commit, agent), 0);
        ASSERT_EQ(kvtStorageGetStats(globals, &after), 0);
        EXPECT_EQ(writesOf(after), writesOf(before)) << "a replay writes no page";
        SQLD_OTR again{};
        ASSERT_EQ(sqldoftc(globals, &original, &again, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), 0);
        EXPECT_EQ(std::memcmp(&again, &otr, sizeof otr), 0);
    });
    // Gives back the file token that creating the shadow took, in a run of its own after the
    // checks.
    EXPECT_EQ(harness_->run([&](sqle_agent_privatecb* agent) { (void)sqluReleaseFileToken(agent); }).sqlcode, 0);
    expectSound();
}

// The commit driver runs the switch, then the process dies before the
// entry is recorded done: restart recovery runs it again, which writes
// nothing and updates no object table record.
TEST_P(ShadowIndex, ASwitchReplayedByRestartRecoveryWritesNothing) {
    // Closed before the child starts, so that the child is alone in opening the database folder.
    harness_.reset();
    const int status = zqtest::inChild([&] {
        open();
        // Set in the child and after its open(), so it acts on the switch at the commit below. The
        // parent's flag stays false, and its restart survives running the same entry.
        g_killAfterSwitch = true;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLB_OBJECT_DESC original{}, shadow{};
            buildShadow(agent, original, shadow);
            const std::vector<uint8_t> record = switchRecord(shadow);
            // Status 3 means that the entry could not be filed and 4 that the commit returned
            // without a kill. Neither equals the status the parent asserts, so a child that did
            // not die in the switch fails the test.
            if (sqlpwpen(agent, record.data(), kSwitchAction, uint32_t(record.size())) != 0) _exit(3);
            (void)sqlrr_commit(agent, nullptr);
        });
        return 4;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    // Cleared before open(), because recovery calls the hook during the open. The one call counted
    // next is therefore the restart's.
    g_run = {};
    open();
    ASSERT_EQ(g_run.calls, 1) << "restart ran the entry again";
    EXPECT_EQ(g_run.mode, SQLP_REC_MODE_RESTART);
    EXPECT_EQ(g_run.rc, 0);
    EXPECT_EQ(g_run.writes, 0u) << "no page written";
    // The sync count is checked for DMS alone, where it would give away an object table record
    // being written. For SMS the page count above is the check.
    if (dms()) {
        EXPECT_EQ(g_run.syncs, 0u) << "no object table record written";
    }
    expectSound();
}

// A kill at each step of the switch: restart recovery runs the entry
// again, which finishes the switch, and the table's index is sound.
TEST_P(ShadowIndex, AKillAtEveryStepOfTheSwitchIsFinishedByRestart) {
    // The two kinds take different paths through the switch, so each has its own list of steps. A
    // point that its path never reached would let the child return 4 and fail the status check.
    const std::vector<const char*> points =
        dms() ? std::vector<const char*>{"shadow.recreated", "shadow.swapped", "shadow.recorded"}
              : std::vector<const char*>{"shadow.page0", "shadow.rewritten", "shadow.cut", "storage.switch"};
    harness_.reset();
    const std::string pristine = scratch_.folder("pristine");
    // Copied while the database is closed, so the copy is complete. Each kill point starts from
    // it, and what an earlier kill and restart left behind has no effect on the next.
    fs::copy(db_, pristine, fs::copy_options::recursive);
    for (const char* point : points) {
        SCOPED_TRACE(point);
        fs::remove_all(db_);
        fs::copy(pristine, db_, fs::copy_options::recursive);
        SQLB_OBJECT_DESC original{}, shadow{};
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                buildShadow(agent, original, shadow);
                const std::vector<uint8_t> record = switchRecord(shadow);
                if (sqlpwpen(agent, record.data(), kSwitchAction, uint32_t(record.size())) != 0) _exit(3);
                // Armed after the shadow is built and the entry filed, so the kill falls within
                // the commit that runs the switch and not in the preparation.
                kvtKillPointSet(point, 1);
                (void)sqlrr_commit(agent, nullptr);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        g_run = {};
        open();
        // One call, made by recovery during open(). The killed run was counted in the child's own
        // copy of g_run.
        EXPECT_EQ(g_run.calls, 1);
        EXPECT_EQ(g_run.rc, 0);
        expectSound();
    }
}

// An SMS shadow whose page 0 fails its checksum: the original is rewritten
// and cut, and the shadow's file takes its name all the same.
TEST_P(ShadowIndex, ASystemManagedShadowWhosePage0DoesNotReadStillSwitches) {
    if (dms()) GTEST_SKIP() << "the page 0 path is the SMS switch's";
    SQLB_OBJECT_DESC original{}, shadow{};
    harness_->run([&](sqle_agent_privatecb* agent) {
        buildShadow(agent, original, shadow);
        // Commits the prepared shadow with no switch entry filed, so both objects are on disk and
        // the switch can be called directly further down.
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
    harness_.reset();
    char name[32];
    // The object id is padded to five digits: id 7 gives O00007.INX.
    std::snprintf(name, sizeof name, "O%05u.INX", shadow.objectId);
    fs::path file;
    for (const auto& e : fs::recursive_directory_iterator(node()))
        if (e.path().filename() == name) file = e.path();
    ASSERT_FALSE(file.empty()) << name;
    {
        // Opened for reading and writing together, which keeps the file's contents. Output mode
        // alone would cut it to nothing.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // Byte 100 lies beyond the 80-byte object header, so the header's fields stay as they were
        // and it is the page's checksum that no longer fits.
        f.seekp(kBody + 100);
        f.put('\x5A');
    }
    open();
    const std::vector<uint8_t> record = switchRecord(shadow);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_GLOBALS* globals = agent->database->globals;
        // Taken before the switch, because afterwards the shadow's id has no object left to
        // measure. The original must end up with this same number of pages.
        const int64_t shadowPages = pagesOf(globals, shadow);
        const SQLP_LSN lsn{{0, 0, 0, 0, 0x77, 0x77}};
        datautiltest::DiagCapture diag;
        EXPECT_EQ(sqluSwitchShadowObject(record.data(), &lsn, agent), 0) << diag.all();
        EXPECT_EQ(pagesOf(globals, shadow), -1) << "its file took the original's name";
        EXPECT_EQ(pagesOf(globals, original), shadowPages);
    });
}

// Checks the return codes of the two log calls, made between setting and resetting record flag
// 128. The commit comes before the reset, so the whole transaction runs with the flag set.
TEST_P(ShadowIndex, TheDeletePhasesCompensationRecordsAreWritten) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        ASSERT_EQ(sqlpSetLrecFlags(agent, 128), 0);
        EXPECT_EQ(sqlu_undo_delete_start_log_record(agent), 0);
        EXPECT_EQ(sqluUndoDeleteEndLogRecord(agent), 0);
        EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
        EXPECT_EQ(sqlpResetLrecFlags(agent, 128), 0);
    });
}

// Runs the tests above once for each kind of table space. The value becomes the last part of the
// test's name, as in Pools/ShadowIndex.TheShadowsDescriptorAndPage0/Dms.
INSTANTIATE_TEST_SUITE_P(Pools, ShadowIndex, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Dms" : "Sms"; });

// The switch record in a real control file: read back through a manager
// of its own, made into the delete phase's switch block, written back with
// the block's index values.
class ShadowIndexRecord : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        sqlca ca{};
        KVT_CATALOG* catalog = harness_->database().catalog;
        ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER", "CREATE TABLE R (C1 INTEGER NOT NULL)", &ca), 0);
        ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER", "CREATE UNIQUE INDEX RX ON R (C1)", &ca), 0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "R", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    void TearDown() override {
        // The control file manager is ended first, while the database it was set up under is still
        // open.
        writer_.term();
        harness_.reset();
    }
    // A control file of the table's load, with the record when given.
    void writeControlFile(sqle_agent_privatecb* agent, const std::vector<uint8_t>* record) {
        char minName[SQLU_NAME_SIZE] = {};
        sqluGetMinFileName(minName, pool_, table_, agent);
        // The folder of the load's files may not exist yet, and the manager is about to create its
        // control file there.
        fs::create_directories(fs::path(minName).parent_path());
        const std::string prefix = (fs::path(minName).parent_path() / "load").string();
        ASSERT_EQ(writer_.init(nullptr, nullptr, prefix.c_str(), 0, minName), 0);
        ASSERT_EQ(writer_.create(1, pool_, table_, 'I', 4096, 4096, nullptr, nullptr, "in.del"), 0);
        if (record) {
            // This call reports success as 1, unlike its neighbours, which return 0. It changes
            // the image in memory; the file gets the record from writeRecord.
            ASSERT_EQ(sqlulCtlSetShadowInfo(writer_.image(), 1, record->data()), 1);
            ASSERT_EQ(writer_.writeRecord(SQLUL_CTL_PENDING), 0);
        }
        // The control blocks hold plain pointers to the fixture's own members, so nothing here is
        // to be freed.
        acb_.ctlFileMgr = &writer_;
        cacb_.pLoadACB = &acb_;
    }
    // Starts from the real index's descriptor and replaces the fields the tests look at with
    // values that are easy to recognise. No object 77 is created: these tests deal with the record
    // and switch nothing.
    std::vector<uint8_t> record(const SQLD_TCB* tcb) {
        SQLB_OBJECT_DESC shadow = tcb->indexDesc;
        shadow.objectId = 77;
        shadow.kind |= SQLB_OBJ_SHADOW;
        shadow.wordA = 0x1234;
        shadow.wordB = 0x5678;
        shadow.lifeLSN = SQLP_LSN{{0, 1, 0, 0, 0, 2}};
        std::vector<uint8_t> r = switchRecord(shadow, 1);
        // Each number is 11 times the index of the field it must arrive in: 11 goes to value1, 55
        // to value5, 33 to value3, 22 to value2, and the 44 below to value4. Fields exchanged on
        // the way show at once.
        const uint32_t values[] = {11, 55, 33, 22};  // at 28, 32, 36, 40
        std::memcpy(r.data() + 28, values, sizeof values);
        r[44] = 44;
        return r;
    }
    zqtest::ScratchFolder scratch_{"shadowrecord"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
    sqlulCtrlFileMgr writer_;
    sqlulacb acb_{};
    sqlucacb cacb_{};
};

TEST_F(ShadowIndexRecord, TheRecordIsReadBackMadeIntoTheSwitchBlockAndWrittenBack) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        // cacb_ keeps a pointer to the TCB, so the TCB stays fixed until the end of the test.
        cacb_.tableTCB = tcb;
        const std::vector<uint8_t> r = record(tcb);
        writeControlFile(agent, &r);
        SQLB_OBJECT_DESC shadow{};
        int found = 0;
        uint8_t head[SQLU_SHADOW_HEAD_SIZE] = {};
        sqlca ca{};
        ASSERT_EQ(sqluShadowFromCtrlFile(&cacb_, agent, &shadow, &found, head, &ca), 0) << ca.sqlcode;
        ASSERT_EQ(found, 1);
        EXPECT_EQ(std::memcmp(head, r.data(), sizeof head), 0);
        EXPECT_EQ(shadow.objectId, 77);
        EXPECT_EQ(shadow.wordA, 0x1234u);
        EXPECT_EQ(shadow.wordB, 0x5678u);
        EXPECT_TRUE(shadow.kind & SQLB_OBJ_SHADOW);
        EXPECT_EQ(std::memcmp(shadow.lifeLSN.bytes, "\0\1\0\0\0\2", 6), 0);

        int pending = 0;
        // Builds the switch block and hangs it on acb_.shadowSwitch. The block is then the test's
        // to free, which it does with sqlofmblkEx once it has been written back.
        ASSERT_EQ(sqluShadowSwitchPrepare(&acb_, agent, &shadow, &pending, &ca), 0);
        EXPECT_EQ(pending, 1);
        ASSERT_NE(acb_.shadowSwitch, nullptr);
        EXPECT_EQ(acb_.shadowSwitch->value1, 11u);
        EXPECT_EQ(acb_.shadowSwitch->value5, 55u);
        EXPECT_EQ(acb_.shadowSwitch->value3, 33u);
        EXPECT_EQ(acb_.shadowSwitch->value2, 22u);
        EXPECT_EQ(acb_.shadowSwitch->value4, 44);
        EXPECT_EQ(acb_.shadowSwitch->shadow.objectId, 77);
        // Two of the five values are changed, so the last read can tell values that were written
        // back from those that had to stay, such as the 55 at 32.
        acb_.shadowSwitch->value1 = 101;
        acb_.shadowSwitch->value4 = 404;
        ASSERT_EQ(sqluShadowSwitchRecord(&acb_, &cacb_, &ca), 0);
        ASSERT_EQ(sqlofmblkEx(acb_.shadowSwitch), 0);
        acb_.shadowSwitch = nullptr;
        // What the file holds now, through a manager of its own again.
        ASSERT_EQ(sqluShadowFromCtrlFile(&cacb_, agent, &shadow, &found, head, &ca), 0);
        EXPECT_EQ(get32(head + 28), 101u);
        // value4 takes two bytes in the record: 404 is 0x0194, stored as 94 01.
        EXPECT_EQ(head[44] | head[45] << 8, 404);
        EXPECT_EQ(get32(head + 32), 55u);
        EXPECT_EQ(get32(head + 48), 1u) << "the flags stay";
        EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
}

// Without a record, reading is a success that finds nothing, while preparing the switch or
// recording it is refused with -3012. A control file that cannot be opened is a failure already at
// the read.
TEST_F(ShadowIndexRecord, WithoutTheRecordThereIsNoShadowAndTheDeletePhaseIsRefused) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        cacb_.tableTCB = tcb;
        writeControlFile(agent, nullptr);
        SQLB_OBJECT_DESC shadow{};
        // Starts at 1, so the 0 expected below must have been set by the call.
        int found = 1;
        uint8_t head[SQLU_SHADOW_HEAD_SIZE] = {};
        sqlca ca{};
        ASSERT_EQ(sqluShadowFromCtrlFile(&cacb_, agent, &shadow, &found, head, &ca), 0);
        EXPECT_EQ(found, 0);
        datautiltest::DiagCapture diag;
        int pending = 0;
        EXPECT_EQ(sqluShadowSwitchPrepare(&acb_, agent, &shadow, &pending, &ca), -3012);
        EXPECT_EQ(ca.sqlcode, -3012);
        EXPECT_EQ(pending, 0);
        EXPECT_NE(diag.all().find("Info missing for shadow index switch"), std::string::npos);
        // A fresh sqlca, so the -3012 checked next cannot be the one left by the call before.
        sqlca again{};
        EXPECT_EQ(sqluShadowSwitchRecord(&acb_, &cacb_, &again), -3012);
        EXPECT_EQ(again.sqlcode, -3012);
        // A control file that is not there: the manager's failure.
        writer_.term();
        // Empties the folder once the writer has ended. The read opens the control file through
        // its own manager, so it now meets a missing file and must report a negative sqlcode.
        for (const auto& e : fs::directory_iterator(fs::path(writer_.prefix()).parent_path())) fs::remove(e.path());
        sqlca missing{};
        EXPECT_NE(sqluShadowFromCtrlFile(&cacb_, agent, &shadow, &found, head, &missing), 0);
        EXPECT_LT(missing.sqlcode, 0);
        EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
}

}  // namespace
