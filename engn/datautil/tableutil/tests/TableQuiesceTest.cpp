// QUIESCE TABLESPACES FOR TABLE on real agents of a harness database: the
// modes over a table whose data, index and long objects lie in three table
// spaces, the state bits with the table as quiescer, the quiesce record in
// the log, the history entry on disk, the resets, the name and mode
// refusals, the unit-of-work rule, a failed history insert, the route-in,
// a second application against the quiesce's locks, and processes killed
// midway whose database restarts consistent.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "forkedchildren.h"
#include "historysupport.h"
#include "kvtcatalog.h"
#include "kvtfault.h"
#include "kvtlogrecords.h"
#include "sqloedu.h"
#include "sqlp.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlr.h"
#include "sqluhist.h"
#include "sqluint.h"

namespace {

namespace fs = std::filesystem;
using historytest::Read;

// kReset lifts the quiesce held for the named table, while kResetAll also lifts those that other
// tables hold on the same table spaces.
constexpr uint32_t kShare = 0, kIntent = 1, kExclusive = 2, kReset = 9, kResetAll = 10;

// The message area is not a terminated string; its length is in sqlerrml. A negative length is
// taken as 0, because converting it to size_t directly would give a huge count.
std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }
std::string probe(const sqlca& ca) { return std::string(ca.sqlerrp, 8); }

class TableQuiesce : public ::testing::Test {
protected:
    // The hooks block is a fixture member, so the address given to the registration stays valid
    // through the test. The route-in entry is what lets a utility request reach the quiesce.
    void SetUp() override {
        hooks_.sqluvqdp_route_in = reinterpret_cast<void*>(sqluvqdp_route_in);
        open(true);
        kvtDatautilRegister(&hooks_);
    }
    void TearDown() override { harness_.reset(); }

    // With false it reopens the existing folder without any DDL, and t3_ and other_ keep the ids
    // found by the first open. A caller that still has a harness must reset it first: the
    // assignment builds the new one before it destroys the old, which would put two engines on one
    // folder.
    void open(bool create) {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        if (!create) return;
        // T3 spreads over all three table spaces, and OTHER shares only S1 with it. That overlap
        // lets the tests put two quiescers on one table space and see what a quiesce of T3 does to
        // a neighbour.
        for (const char* text : {"CREATE TABLESPACE S1 MANAGED BY SYSTEM USING ('s1')",
                                 "CREATE TABLESPACE S2 MANAGED BY SYSTEM USING ('s2')",
                                 "CREATE TABLESPACE D1 MANAGED BY DATABASE USING (FILE 'd1.dat' 256)",
                                 "CREATE TABLE T3 (C1 INTEGER, DOC CLOB(1M)) IN S1 INDEX IN S2 LONG IN D1",
                                 "CREATE INDEX T3I ON T3 (C1)", "CREATE TABLE OTHER (C1 INTEGER) IN S1"})
            ddl(text);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T3", &t3_.poolId, &t3_.tableId), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "OTHER", &other_.poolId, &other_.tableId), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // A failed ASSERT here leaves only this helper; the failure is recorded, but the calling test
    // goes on.
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0) << text;
    }
    // The table spaces of T3 by name, in the table's list order.
    std::vector<uint16_t> pools() {
        std::vector<uint16_t> ids;
        // Looking up one name at a time gives the order S1, S2, D1 whatever order the engine lists
        // its table spaces in. A name that is not found is left out, so the result is then shorter
        // than three.
        for (const char* name : {"S1", "S2", "D1"}) {
            SQLB_POOL_INFO info[16];
            uint32_t n = 0;
            EXPECT_EQ(sqlbQryPools(harness_->database().globals, info, 16, &n), 0);
            for (uint32_t i = 0; i < n; ++i)
                if (std::string(info[i].name) == name) ids.push_back(info[i].poolId);
        }
        return ids;
    }
    SQLB_POOL_STATE stateOf(uint16_t pool) {
        SQLB_POOL_STATE s{};
        EXPECT_EQ(sqlbGetDatapoolState(harness_->database().globals, &pool, 1, &s), 0);
        return s;
    }
    // Runs one quiesce in a harness run of its own and gives back two results: the returned status
    // word, which carries SQLE_REPLY_ERROR on a refusal, and the caller's sqlca. Tests that need
    // several steps on the same agent call sqluvqdp directly inside one run instead.
    uint32_t quiesce(const char* table, uint32_t mode, sqlca& ca, const char* schema = "KVTOWNER") {
        uint32_t status = 0;
        harness_->run([&](sqle_agent_privatecb*) { status = sqluvqdp(schema, table, mode, sqlo_get_static_data(), &ca); });
        return status;
    }
    // Reads the file again on every call, so the tests see what reached the disk.
    std::vector<Read> history() {
        return historytest::entriesOfFile(std::string(harness_->database().path) + "/" + SQLUH_FILE_NAME);
    }

    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::ScratchFolder scratch_{"tablequiesce"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    sqlr_tid t3_{}, other_{};
};

// The bodies of the quiesce records of the log, through the engine's log
// reader on an agent.
std::vector<std::vector<uint8_t>> quiesceRecords(zqtest::KvtEngineHarness& h) {
    std::vector<std::vector<uint8_t>> out;
    for (const zqtest::KvtLogRecord& r : zqtest::kvtLogRecords(h))
        if (r.kind == SQLP_LR_QUIESCE) out.push_back(r.body);
    return out;
}

// Reads four bytes, lowest first: 2C 01 00 00 gives 44 + 256 = 300. There is no bounds check, so
// the caller makes sure that at + 4 bytes exist. Each byte is widened to unsigned before its
// shift, which keeps a high top byte out of the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A table lock of a second application, on a thread and agent of its own,
// that waits for nothing: 0 when granted, the lock manager's code when it
// would have to wait.
int otherApplicationLock(sqle_dbcb& db, const sqlr_tid& table, uint32_t mode) {
    // Written by the thread and read after the join, so it needs no lock. A failed agent creation
    // is returned through it too, which means 0 stands for both an agent and a granted lock.
    int rc = -1;
    std::thread t([&] {
        uint32_t edu = 0;
        kvtEduAdoptThread("otherapp", &edu);
        sqle_appcb app{};
        app.handle = 77;
        app.database = &db;
        std::strcpy(app.authid, "KVTOWNER");
        std::strcpy(app.applicationId, "*LOCAL.OTHER");
        sqle_agent_privatecb* agent = nullptr;
        rc = kvtAgentCreate(&db, &app, &agent);
        if (rc == 0) {
            SQLP_LOCK_REQUEST r{};
            r.poolId = table.poolId;
            r.objectId = table.tableId;
            r.kind = uint8_t(SQLP_KIND_TABLE);
            r.mode = mode;
            r.duration = SQLP_DURATION_UNIT;
            // The caller may itself hold the conflicting lock and is blocked in the join below, so
            // a request that waited could not be let through by it.
            r.timeout = SQLP_WAIT_NONE;
            r.mark = SQLP_REQUEST_MARK;
            rc = sqlplrq(agent, &r);
            (void)kvtAgentDestroy(agent);
        }
        kvtEduReleaseThread();
    });
    t.join();
    return rc;
}

struct ModeCase {
    uint32_t mode;
    uint32_t bit;
    uint32_t lockMode;
    char letter;
};

TEST_F(TableQuiesce, EachModeSetsItsBitWithTheTableAsQuiescerAndRecordsHistory) {
    const std::vector<uint16_t> ids = pools();
    ASSERT_EQ(ids.size(), 3u);
    size_t entries = 0;
    // The three modes follow each other without a reset between them. Testing the masked bits for
    // equality and the count for 1 therefore also shows that a new mode replaces the table's
    // earlier one and does not add a second quiescer.
    for (const ModeCase& c : {ModeCase{kShare, SQLB_POOL_QUIESCED_SHARE, SQLP_MODE_S, 'S'},
                              ModeCase{kIntent, SQLB_POOL_QUIESCED_UPDATE, SQLP_MODE_U, 'U'},
                              ModeCase{kExclusive, SQLB_POOL_QUIESCED_EXCLUSIVE, SQLP_MODE_X, 'X'}}) {
        SCOPED_TRACE(c.letter);
        sqlca ca{};
        EXPECT_EQ(quiesce("T3", c.mode, ca), 0u) << ca.sqlcode << " " << tokens(ca);
        EXPECT_EQ(ca.sqlcode, 0);
        for (uint16_t id : ids) {
            const SQLB_POOL_STATE s = stateOf(id);
            EXPECT_EQ(s.state & 7u, c.bit) << id;
            ASSERT_EQ(s.quiescerCount, 1u) << id;
            EXPECT_EQ(s.quiescers[0].poolId, t3_.poolId);
            EXPECT_EQ(s.quiescers[0].tableId, t3_.tableId);
        }
        const std::vector<Read> h = history();
        // The count grows by one per mode: 1 after share, 2 after intent, 3 after exclusive.
        ASSERT_EQ(h.size(), ++entries);
        const Read& e = h.back();
        EXPECT_EQ(e.operation, 'Q');
        EXPECT_EQ(e.object, 'T');
        EXPECT_EQ(e.operationType, c.letter);
        EXPECT_EQ(e.qualifier, "KVTOWNER");
        EXPECT_EQ(e.tableName, "T3");
        EXPECT_EQ(e.tablespaces, (std::vector<std::string>{"S1", "S2", "D1"}));
        // Fourteen characters of time followed by the three of \"GMT\" make 17.
        EXPECT_EQ(e.comment.size(), 17u);
        EXPECT_EQ(e.comment.substr(14), "GMT");
        EXPECT_EQ(e.objectPart.size(), 14u) << "the entry time stamp";
        EXPECT_EQ(e.endTime.size(), 14u);
        EXPECT_EQ(e.firstLog, e.lastLog);
        EXPECT_EQ(e.firstLog.substr(e.firstLog.size() - 4), ".LOG");
    }
    sqlca ca{};
    EXPECT_EQ(quiesce("T3", kReset, ca), 0u) << ca.sqlcode;
    for (uint16_t id : ids) {
        EXPECT_EQ(stateOf(id).state & 7u, 0u) << id;
        EXPECT_EQ(stateOf(id).quiescerCount, 0u) << id;
    }
    // The reset writes an entry as well, with a letter of its own.
    EXPECT_EQ(history().back().operationType, 'Z');
}

TEST_F(TableQuiesce, EachQuiesceWritesOneRecordWithItsTableSpaces) {
    const std::vector<uint16_t> ids = pools();
    sqlca ca{};
    ASSERT_EQ(quiesce("T3", kIntent, ca), 0u);
    // The flag travels in the same word as the mode. The record must still show a plain 9, and the
    // history must stay at the one entry of the first quiesce.
    ASSERT_EQ(quiesce("T3", SQLU_QUIESCE_NO_HISTORY | kReset, ca), 0u);
    const auto records = quiesceRecords(*harness_);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& [body, mode] : {std::pair{records[0], kIntent}, std::pair{records[1], kReset}}) {
        // The body is three 4-byte words (table id, mode, number of table spaces) and then 2-byte
        // slots for the ids: 12 + 4 * 2 = 20. The size is asserted first because the reads below
        // index without a check.
        ASSERT_EQ(body.size(), 20u);
        EXPECT_EQ(le32(body, 0), t3_.tableId);
        EXPECT_EQ(le32(body, 4), mode) << "without the no-history flag";
        EXPECT_EQ(le32(body, 8), 3u);
        // The ids lie at offsets 12, 14 and 16, low byte first; for i = 1 the bytes are 14 and 15.
        // The shift binds tighter than the or, so the expression needs no inner brackets.
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(body[12 + 2 * i] | body[13 + 2 * i] << 8, ids[i]);
        EXPECT_EQ(body[18] | body[19] << 8, 0) << "the fourth slot";
    }
    EXPECT_EQ(history().size(), 1u) << "the reset asked for no entry";
}

// The quiesce's locks are its application's: a share quiesce lets a second
// application read the table (and the other tables of its table spaces),
// an exclusive one keeps it waiting; the reset lets it in.
TEST_F(TableQuiesce, ASecondApplicationReadsBesideAShareQuiesceAndWaitsForAnExclusiveOne) {
    for (const auto& [mode, readable] : {std::pair{kShare, true}, std::pair{kExclusive, false}}) {
        SCOPED_TRACE(mode);
        // Quiesce, lock attempts and reset share one run, so the quiescing agent is still there
        // when the second application asks. The init-captures are needed because C++17 does not
        // let a lambda capture structured bindings by name.
        harness_->run([&, mode = mode, readable = readable](sqle_agent_privatecb*) {
            sqlca ca{};
            ASSERT_EQ(sqluvqdp("KVTOWNER", "T3", mode, sqlo_get_static_data(), &ca), 0u) << ca.sqlcode;
            const int rc = otherApplicationLock(harness_->database(), t3_, SQLP_MODE_S);
            if (readable) EXPECT_EQ(rc, 0);
            else EXPECT_EQ(rc, SQLP_LOCK_TIMEOUT);
            // OTHER is never quiesced itself; it is affected only because it lies in S1 with T3's
            // data.
            EXPECT_EQ(otherApplicationLock(harness_->database(), other_, SQLP_MODE_S) == 0, readable)
                << "the table space's other tables too";
            sqlca reset{};
            ASSERT_EQ(sqluvqdp("KVTOWNER", "T3", kReset, sqlo_get_static_data(), &reset), 0u);
            // An exclusive request conflicts with every other table lock, so its grant shows that
            // the reset left none on T3.
            EXPECT_EQ(otherApplicationLock(harness_->database(), t3_, SQLP_MODE_X), 0) << "after the reset";
        });
    }
}

TEST_F(TableQuiesce, TheSecondResetLiftsEveryQuiesceOfTheTableSpaces) {
    sqlca ca{};
    ASSERT_EQ(quiesce("T3", kShare, ca), 0u);
    // S1 now has two quiescers, T3 and OTHER. The plain reset of T3 brings the count to 1; after
    // T3 quiesces again it would be 2, and kResetAll takes it to 0 although it names only T3.
    ASSERT_EQ(quiesce("OTHER", kShare, ca), 0u);
    EXPECT_EQ(stateOf(other_.poolId).quiescerCount, 2u);
    ASSERT_EQ(quiesce("T3", kReset, ca), 0u);
    EXPECT_EQ(stateOf(other_.poolId).quiescerCount, 1u) << "the first reset lifts the table's own";
    // The share bit has to survive the first reset, because OTHER still holds the table space.
    EXPECT_EQ(stateOf(other_.poolId).state & 7u, uint32_t(SQLB_POOL_QUIESCED_SHARE));
    ASSERT_EQ(quiesce("T3", kShare, ca), 0u);
    ASSERT_EQ(quiesce("T3", kResetAll, ca), 0u);
    EXPECT_EQ(stateOf(other_.poolId).quiescerCount, 0u);
    EXPECT_EQ(stateOf(other_.poolId).state & 7u, 0u);
}

TEST_F(TableQuiesce, TheNoHistoryFlagCommitsWithoutAnEntry) {
    sqlca ca{};
    // This one constant is passed as the whole mode word: the table space ends up exclusive, and
    // no entry is written.
    EXPECT_EQ(quiesce("T3", SQLU_QUIESCE_LOAD_REQUEST, ca), 0u) << ca.sqlcode;
    EXPECT_EQ(stateOf(t3_.poolId).state & 7u, uint32_t(SQLB_POOL_QUIESCED_EXCLUSIVE));
    EXPECT_TRUE(history().empty());
    // Committed: the state stays after the database is reopened.
    harness_.reset();
    // The old harness was destroyed on the line before, so this state comes from what was stored
    // and not from memory.
    open(false);
    EXPECT_EQ(stateOf(t3_.poolId).state & 7u, uint32_t(SQLB_POOL_QUIESCED_EXCLUSIVE));
}

TEST_F(TableQuiesce, NamesAreCheckedTableFirst) {
    // A table with the longest accepted name has to exist, otherwise the 128-byte case would end
    // in the unknown-table error and not show the limit.
    ddl("CREATE TABLE " + std::string(128, 'L') + " (C1 INTEGER) IN S1");
    struct Case {
        std::string schema, table;
        int32_t sqlcode;
        std::string token;
    };
    // The cases sit on both sides of each limit: 128 bytes pass for the table and 129 do not, 30
    // pass for the schema and 31 do not. A 30-byte schema gets as far as the lookup and fails
    // there with -2048. With both names too long, the table is reported. The literal is split
    // after \\xFF because the digit 8 would otherwise be read as part of the hex escape.
    for (const Case& c : {Case{"KVTOWNER", std::string(128, 'L'), 0, ""},
                          Case{"KVTOWNER", std::string(129, 'L'), -2032, "table_name"},
                          Case{"KVTOWNER", "", -2032, "table_name"},
                          Case{std::string(30, 'S'), "T3", -2048, std::string(30, 'S') + ".T3\xFF" "8"},
                          Case{std::string(31, 'S'), "T3", -2032, "schema_name"},
                          Case{"", "T3", -2032, "schema_name"},
                          Case{std::string(31, 'S'), std::string(129, 'L'), -2032, "table_name"},
                          Case{"KVTOWNER", "NOSUCH", -2048, "KVTOWNER.NOSUCH\xFF" "8"}}) {
        SCOPED_TRACE(c.schema.size());
        SCOPED_TRACE(c.table.size());
        sqlca ca{};
        const uint32_t status = quiesce(c.table.c_str(), kShare, ca, c.schema.c_str());
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << tokens(ca);
        // The accepted name has no error status, tokens or probe to compare.
        if (c.sqlcode == 0) continue;
        EXPECT_EQ(status & SQLE_REPLY_ERROR, uint32_t(SQLE_REPLY_ERROR));
        EXPECT_EQ(tokens(ca), c.token);
        // The probe tells the two refusals apart: a bad name is turned down before any lookup, an
        // unknown table by the lookup.
        EXPECT_EQ(probe(ca), c.sqlcode == -2048 ? "SQLURTLD" : "SQLUQDFT");
    }
    EXPECT_EQ(stateOf(t3_.poolId).state & 7u, uint32_t(SQLB_POOL_QUIESCED_SHARE)) << "only the 128-byte table";
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(TableQuiesce, AModeOutsideTheTableIsRefusedAfterTheTableChecks) {
    // 3 to 8 are the values between the modes and 11 is the first one past them; 4095 and -1 try
    // many bits at once.
    for (int32_t mode : {3, 4, 5, 6, 7, 8, 11, 4095, -1}) {
        SCOPED_TRACE(mode);
        sqlca ca{};
        const uint32_t status = quiesce("T3", uint32_t(mode) & ~uint32_t(SQLU_QUIESCE_NO_HISTORY), ca);
        EXPECT_EQ(ca.sqlcode, -3802);
        // The no-history bit is cleared from the mode that is passed, so the expected token is
        // worked out from the same cleared value. It is printed as a signed number: mode 3 gives
        // \"3\".
        EXPECT_EQ(tokens(ca), std::to_string(int32_t(uint32_t(mode) & ~uint32_t(SQLU_QUIESCE_NO_HISTORY))));
        EXPECT_NE(status & SQLE_REPLY_ERROR, 0u);
        // The table checks come first: an unknown table is -2048, not -3802.
        sqlca missing{};
        (void)quiesce("NOSUCH", uint32_t(mode), missing);
        EXPECT_EQ(missing.sqlcode, -2048);
    }
    EXPECT_EQ(stateOf(t3_.poolId).state & 7u, 0u);
    EXPECT_TRUE(history().empty());
}

TEST_F(TableQuiesce, AUnitWithLogRecordsIsRefusedButAnotherTablesExclusiveResetPasses) {
    sqlca ca{};
    ASSERT_EQ(quiesce("OTHER", kExclusive, ca), 0u);
    // One run for all steps, because the rule is about the log records of this agent's current
    // unit of work.
    harness_->run([&](sqle_agent_privatecb* agent) {
        // A record of the agent's unit before the quiesce.
        uint8_t body[4] = {};
        const SQLP_LR_PART part{0, 0, sizeof body, body};
        ASSERT_EQ(sqlpWriteLR(agent, 0, 0, SQLP_LR_QUIESCE, 2, sizeof body, &part, 0, nullptr), 0);
        // Confirms that the unit now counts as having written to the log; without that the refusal
        // below would prove nothing.
        ASSERT_EQ(sqluvLogStarted(agent), 1);
        sqlca mine{};
        EXPECT_NE(sqluvqdp("KVTOWNER", "T3", kShare, sqlo_get_static_data(), &mine) & SQLE_REPLY_ERROR, 0u);
        EXPECT_EQ(mine.sqlcode, -3805);
        // The first token is the requested mode: 0 for share here, 9 for the reset of OTHER
        // further down.
        EXPECT_EQ(tokens(mine), "0\xFF" "2");
        // T3's table spaces are quiesced by OTHER (S1), not by T3: its reset passes.
        sqlca reset{};
        EXPECT_EQ(sqluvqdp("KVTOWNER", "T3", kReset, sqlo_get_static_data(), &reset), 0u) << reset.sqlcode;
        // OTHER's own exclusive quiesce is not lifted in a unit with records.
        ASSERT_EQ(sqlpWriteLR(agent, 0, 0, SQLP_LR_QUIESCE, 2, sizeof body, &part, 0, nullptr), 0);
        sqlca own{};
        EXPECT_NE(sqluvqdp("KVTOWNER", "OTHER", kReset, sqlo_get_static_data(), &own) & SQLE_REPLY_ERROR, 0u);
        EXPECT_EQ(own.sqlcode, -3805);
        EXPECT_EQ(tokens(own), "9\xFF" "2");
        uint32_t out = 0;
        sqlca rb{};
        (void)sqluv_rollback(agent, &out, &rb, 0);
    });
    // OTHER's quiesce from before the run is still in place, so neither the passing reset of T3
    // nor the refused one of OTHER touched it.
    EXPECT_EQ(stateOf(other_.poolId).state & 7u, uint32_t(SQLB_POOL_QUIESCED_EXCLUSIVE));
}

// Every file open of a quiesce failed in turn: a failure before the
// commit changes no state and writes no entry; one in the history insert
// (the history file cannot be opened; read-only would not keep root out)
// keeps the quiesce with the history warning and bit 0x40.
TEST_F(TableQuiesce, AFailedOpenLeavesStatesAndHistoryConsistent) {
    sqlca ca{};
    // After this pair the history already holds entries and T3 is free. Each pass below also ends
    // with a reset, so all of them begin from an unquiesced table.
    ASSERT_EQ(quiesce("T3", kShare, ca), 0u);
    ASSERT_EQ(quiesce("T3", kReset, ca), 0u);
    bool warned = false;
    for (unsigned n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        // Counted afresh in every pass, since the reset at the end of the last one added an entry,
        // and taken before the fault is armed so that this read of the file is not the open that
        // fails.
        const size_t entries = history().size();
        // Makes the n-th open fail. When the quiesce makes fewer than n opens nothing fails, and
        // the pass takes the success branch below.
        kvtFaultFailOpen(n, EACCES);
        sqlca got{};
        const uint32_t status = quiesce("T3", kIntent, got);
        // Disarmed at once, because reading the state and the history below must not run into a
        // fault that is still pending.
        kvtFaultReset();
        const uint32_t state = stateOf(t3_.poolId).state & 7u;
        if (got.sqlcode == 0) {
            EXPECT_EQ(state, uint32_t(SQLB_POOL_QUIESCED_UPDATE));
            EXPECT_EQ(history().size(), entries + 1);
        } else if (got.sqlcode == SQLUH_RC_WARNING) {
            warned = true;
            EXPECT_NE(status & SQLE_REPLY_ERROR, 0u);
            EXPECT_EQ(state, uint32_t(SQLB_POOL_QUIESCED_UPDATE)) << "the quiesce is kept";
            // The history's copy failing after its entry was written is a
            // failed insert too: the file then holds the whole entry.
            const std::vector<Read> h = history();
            EXPECT_LE(h.size(), entries + 1);
            if (h.size() == entries + 1) EXPECT_EQ(h.back().operationType, 'U');
        } else {
            // A failure before the commit has to leave no trace: a negative code, no quiesce bit
            // and an unchanged number of entries.
            EXPECT_LT(got.sqlcode, 0);
            EXPECT_NE(status & SQLE_REPLY_ERROR, 0u);
            EXPECT_EQ(state, 0u) << "a failed quiesce changes no state";
            EXPECT_EQ(history().size(), entries);
        }
        sqlca reset{};
        ASSERT_EQ(quiesce("T3", kReset, reset), 0u) << reset.sqlcode;
    }
    // Without this check the loop would also pass if no n had ever reached the open of the history
    // file.
    EXPECT_TRUE(warned) << "one of the opens is the history's";
}

TEST_F(TableQuiesce, TheRouteInConvertsTheNamesAndRunsTheQuiesce) {
    // Builds a text argument with its terminating zero counted in the bytes.
    auto text = [](const std::string& s) {
        zqtest::KvtTriplet t;
        t.kind = SQLE_KVTRA_TEXT_IN;
        t.bytes.assign(s.begin(), s.end());
        t.bytes.push_back(0);
        return t;
    };
    zqtest::KvtTriplet mode;
    mode.kind = SQLE_KVTRA_U32_IN;
    // The mode word goes out as four bytes, lowest first.
    mode.bytes = {uint8_t(kExclusive), 0, 0, 0};
    // The table comes before the schema here, the reverse of the argument order of sqluvqdp, so
    // the route-in has to swap them.
    std::vector<zqtest::KvtTriplet> triplets{text(""), text(""), text("T3"), text("KVTOWNER"), mode};
    uint32_t reply = 0;
    sqlca ca = harness_->utility(SQLE_REQUEST_QUIESCE, triplets, 0, &reply);
    EXPECT_EQ(ca.sqlcode, 0) << tokens(ca);
    EXPECT_EQ(reply, 0u);
    EXPECT_EQ(stateOf(t3_.poolId).state & 7u, uint32_t(SQLB_POOL_QUIESCED_EXCLUSIVE));
    // Only the table name changes, so the same list now has to come back with the lookup's error
    // and the error flag in the reply.
    triplets[2] = text("NOSUCH");
    ca = harness_->utility(SQLE_REQUEST_QUIESCE, triplets, 0, &reply);
    EXPECT_EQ(ca.sqlcode, -2048);
    EXPECT_EQ(tokens(ca), "KVTOWNER.NOSUCH\xFF" "8");
    EXPECT_EQ(reply, uint32_t(SQLE_REPLY_ERROR));
}

}  // namespace

namespace {

// A process killed at each step of an exclusive quiesce: the database
// restarts, its history file reads whole and never shows a quiesce the
// table spaces do not hold, and a reset then clears them.
TEST_F(TableQuiesce, AKillMidwayLeavesARestartableConsistentDatabase) {
    for (const char* point : {"quiesce.state", "quiesce.record", "quiesce.commit", "history.entry"}) {
        SCOPED_TRACE(point);
        // Closed before the child starts, so that the child alone has the database open. In later
        // passes this also closes the harness opened by the pass before.
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open(false);
            // Armed after the open, so the kill can only fall in the quiesce. The 4 returned below
            // is reached only when the process outlives the call, and the status check after it
            // then fails.
            kvtKillPointSet(point, 1);
            sqlca ca{};
            (void)quiesce("T3", kExclusive, ca);
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        // The first open after the kill, where the database has to recover from whatever the child
        // left behind.
        open(false);
        ASSERT_EQ(harness_->openCode(), 0);
        const std::string file = std::string(harness_->database().path) + "/" + SQLUH_FILE_NAME;
        // Starts at the good value, so that a pass in which there is no history file yet does not
        // fail the check below.
        int end = SQLO_END_OF_FILE;
        const std::vector<Read> h = historytest::entriesOfFile(file, &end);
        EXPECT_EQ(end, SQLO_END_OF_FILE) << "the file, when there is one, reads to its end";
        const uint32_t state = stateOf(t3_.poolId).state & 7u;
        // The rule runs one way only. An X entry requires the exclusive state, but the state
        // without an entry is allowed, as when the kill falls between the commit and the history
        // insert. Earlier passes do not disturb this: each ends with a Z entry, so an X at the end
        // belongs to this pass.
        if (!h.empty() && h.back().operationType == 'X') EXPECT_EQ(state, uint32_t(SQLB_POOL_QUIESCED_EXCLUSIVE));
        sqlca reset{};
        // The reset must succeed whether or not the killed quiesce took hold, and it leaves the
        // table spaces free for the next kill point.
        EXPECT_EQ(quiesce("T3", kReset, reset), 0u) << reset.sqlcode;
        for (uint16_t id : pools()) EXPECT_EQ(stateOf(id).state & 7u, 0u) << id;
        ASSERT_FALSE(history().empty());
        EXPECT_EQ(history().back().operationType, 'Z');
    }
}

}  // namespace
