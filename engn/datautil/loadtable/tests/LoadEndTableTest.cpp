// Load end on a real table, load start before it in the same unit of work:
// the pending entries it queues (read back in the order the commit driver
// runs them from the commit record), the table's state after the commit,
// after a kill past the commit record and restart recovery, and after a
// rollback; and the end's own cases.
#include "LoadTableFixture.h"

#include <sstream>

#include "historysupport.h"
#include "imageformat.h"

namespace {

using namespace loadtabletest;
using Kinds = std::vector<uint32_t>;
using datautiltest::DiagCapture;

class LoadEndTable : public LoadTableTest {
protected:
    // Load start, rows through the data manager, the control file's page
    // counts, load end: the unit is left for the caller to end.
    void loadRows(sqle_agent_privatecb* agent, Load& l, char endAction = 0, int rows = 120) {
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        const uint32_t before = pagesOf(agent);
        insertRows(agent, 1000, rows);
        ASSERT_EQ(sqlbFlushObject(&l.lb.objects[0], SQLB_FLUSH_WRITE, agent->database->globals), 0);
        pages_ = pagesOf(agent);
        setControlFilePages(agent, before, pages_);
        l.o.resultCounter = uint64_t(rows);
        ASSERT_EQ(endLoad(agent, l, endAction ? endAction : l.action), 0) << l.ca.sqlcode;
    }
    // The state the commit of a load leaves (`recoverable`: backup pending).
    void expectCommitted(bool recoverable) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u) << "no longer load pending";
            EXPECT_EQ(pagesOf(agent), pages_);
            SQLB_POOL_STATE st{};
            uint16_t id = pool_;
            ASSERT_EQ(sqlbGetDatapoolState(agent->database->globals, &id, 1, &st), 0);
            EXPECT_EQ(st.state & SQLU_POOL_LOAD_IN_PROGRESS, 0u);
            EXPECT_EQ(st.state & SQLU_POOL_BACKUP_PENDING, recoverable ? SQLU_POOL_BACKUP_PENDING : 0u);
        });
        const auto entries = historytest::entriesOfFile(g_probe.node + "/kvtrhist.asc");
        ASSERT_FALSE(entries.empty()) << "the load's history entry";
        EXPECT_EQ(entries.back().operation, 'L');
        EXPECT_EQ(entries.back().status, 'A');
        EXPECT_EQ(entries.back().tableName, "T");
        for (const char* suffix : {".CT1", ".CT2", ".min"})
            EXPECT_FALSE(fs::exists(g_probe.base + suffix)) << suffix;
    }
    std::string baseName(sqle_agent_privatecb* agent) {
        char base[SQLU_NAME_SIZE] = {};
        EXPECT_EQ(sqluReadLocFile(base, pool_, table_, agent), 0);
        return base;
    }
    uint32_t pages_ = 0;
};

// INSERT and REPLACE through the engine's commit, on a recoverable
// database (COPY NO: the table spaces become backup pending).
TEST_P(LoadEndTable, TheCommitRunsTheEntriesInTheirOrderAndEndsTheLoad) {
    for (const char action : {'I', 'R'}) {
        SCOPED_TRACE(action);
        harness_.reset();
        fs::remove_all(db_);
        open();
        makeTable(true, 50);
        setLogRetain();
        open();
        g_calls.clear();
        g_twice = false;
        harness_->run([&](sqle_agent_privatecb* agent) {
            Load l;
            l.action = action;
            loadRows(agent, l);
            g_probe.base = baseName(agent);
            EXPECT_TRUE(fs::exists(g_probe.base + ".CT1") || fs::exists(g_probe.base + ".CT2"));
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            sqluClearAppUtilityEntry(agent);
        });
        EXPECT_EQ(kindsRun(SQLP_REC_MODE_NORMAL), (Kinds{26, 15, 19, 28, 32, 30, 23}));
        for (const Call& c : g_calls) EXPECT_EQ(c.first, 0) << c.action;
        expectCommitted(true);
    }
}

// The process dies past the commit record, before the first entry or
// between two entries: restart recovery runs what the commit left undone
// and leaves the state the commit would have.
TEST_P(LoadEndTable, AKillPastTheCommitRecordIsFinishedByRestart) {
    const struct {
        const char* point;
        int pass;
        size_t ranAtCommit;
    } kills[] = {{"uow.commit", 1, 0}, {"uow.pending", 1, 1}, {"uow.pending", 3, 3}, {"uow.pending", 5, 5}};
    const Kinds all{26, 15, 28, 32, 30, 23};
    for (const auto& k : kills) {
        SCOPED_TRACE(std::string(k.point) + " " + std::to_string(k.pass));
        harness_.reset();
        fs::remove_all(db_);
        open();
        makeTable(false, 50);
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                Load l;
                loadRows(agent, l);
                std::ofstream(g_probe.node + "/pages") << pages_ << " " << baseName(agent);
                kvtKillPointSet(k.point, k.pass);
                (void)sqlrr_commit(agent, nullptr);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        std::istringstream(fileText(g_probe.node + "/pages")) >> pages_ >> g_probe.base;
        g_calls.clear();
        g_twice = false;
        open();
        EXPECT_EQ(kindsRun(SQLP_REC_MODE_RESTART), Kinds(all.begin() + long(k.ranAtCommit), all.end()));
        expectCommitted(false);
    }
}

// A rollback of the unit drops the entries: nothing runs, the table stays
// load pending for a restart or terminate of the load.
TEST_P(LoadEndTable, ARollbackLeavesTheTableLoadPendingAndRunsNothing) {
    open();
    makeTable(false, 50);
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        loadRows(agent, l);
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
        sqluClearAppUtilityEntry(agent);
    });
    EXPECT_TRUE(g_calls.empty());
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, uint32_t(SQLD_TCB_LOAD_PENDING));
    });
}


// What each end queues, read back from the commit: the kinds in order.
TEST_P(LoadEndTable, EachEndQueuesItsKinds) {
    open();
    makeTable(false, 30);
    g_twice = false;
    struct Case {
        const char* what;
        char startAction, endAction;
        int32_t skip;
        uint16_t nonRecoverable;
        bool alreadyPending;
        Kinds kinds;
    } cases[] = {
        {"INSERT", 'I', 'I', 0, 0, false, {26, 15, 28, 32, 30, 23}},
        {"'A' on a load pending table", 'A', 'A', 0, 0, true, {30, 23}},
        {"TERMINATE", 'I', 'T', 0, 0, false, {15, 32, 30, 23}},
        {"a skipped end", 'I', 'I', 1, 0, false, {15, 32, 30, 23}},
        {"NONRECOVERABLE, COPY NO", 'I', 'I', 0, 1, false, {26, 15, 32, 30, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        harness_->run([&](sqle_agent_privatecb* agent) {
            if (c.alreadyPending)
                ASSERT_EQ(sqldTableAlter(agent, pool_, table_, 0, SQLD_ALTER_LOAD_STATE, SQLD_TCB_LOAD_PENDING, 0,
                                         nullptr, "KVTOWNER", 8, "T", 1),
                          0);
            Load l;
            l.action = c.startAction;
            l.o.nonRecoverable = c.nonRecoverable;
            ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
            ASSERT_EQ(endLoad(agent, l, c.endAction, c.skip), 0) << l.ca.sqlcode;
            EXPECT_EQ(l.lb.doCleanup, 1) << "the driver ends the unit next";
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            sqluClearAppUtilityEntry(agent);
            if (l.lb.tcb) (void)sqldUnfixTCB(agent, l.lb.tcb);
        });
        EXPECT_EQ(kindsRun(SQLP_REC_MODE_NORMAL), c.kinds);
        if (c.endAction == 'T') {
            for (const Call& k : g_calls)
                if (k.action == 32) {
                    // The table goes back to the pages it had before the load.
                    const uint32_t before = sqluvtl::get32(k.entry.data() + SQLU_P0_START_PAGES_AT);
                    EXPECT_GE(before, 1u);
                    EXPECT_EQ(sqluvtl::get32(k.entry.data() + SQLU_P0_END_PAGES_AT), before) << "no page added";
                    EXPECT_EQ(char(k.entry[SQLU_P0_RESTART_KIND_AT]), 'I');
                }
        }
        harness_->run([&](sqle_agent_privatecb* agent) {
            if (c.startAction == 'A') {
                ASSERT_EQ(sqldTableAlter(agent, pool_, table_, 0, SQLD_ALTER_LOAD_STATE, 0, 0, nullptr, "KVTOWNER", 8,
                                         "T", 1),
                          0);
            }
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        });
    }
}

// The page 0 record of a RESTART: before any consistency point (bit 15
// clear) it carries no new page (A = B); a control file naming neither
// INSERT nor REPLACE gives -2038.
TEST_P(LoadEndTable, TheRestartsPage0RecordAddsNoPageBeforeAConsistencyPoint) {
    open();
    makeTable(false, 30);
    g_twice = false;
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        setControlFilePages(agent, 3, 9, false);
        const SQLB_OBJECT_DESC data = l.lb.objects[0];
        EXPECT_EQ(sqluWritePage0Update(agent, ' ', &data, 1, 0, &l.lb), 0) << "INSERT is set: kind 'I'";
        setControlFilePages(agent, 3, 9, true);
        EXPECT_EQ(sqluWritePage0Update(agent, ' ', &data, 1, 77, &l.lb), 0);
        // Neither INSERT nor REPLACE.
        char path[SQLU_NAME_SIZE] = {}, minName[SQLU_NAME_SIZE] = {};
        ASSERT_EQ(sqluReadLocFile(path, pool_, table_, agent), 0);
        sqluGetMinFileName(minName, pool_, table_, agent);
        sqlulCtrlFileMgr mgr;
        ASSERT_EQ(mgr.init(nullptr, nullptr, path, 0, minName), 0);
        ASSERT_EQ(mgr.create(2, pool_, table_, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        sqlulCtlClearBit(mgr.image(), SQLUL_CTL_BIT_INSERT);
        sqlulCtlClearBit(mgr.image(), SQLUL_CTL_BIT_REPLACE);
        ASSERT_EQ(mgr.writeRecord(SQLUL_CTL_PHASE), 0);
        ASSERT_EQ(mgr.close(), 0);
        ASSERT_EQ(mgr.term(), 0);
        EXPECT_EQ(sqluWritePage0Update(agent, ' ', &data, 1, 0, &l.lb), SQLU_SQLCODE_INTERNAL);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        sqluClearAppUtilityEntry(agent);
    });
    ASSERT_EQ(kindsRun(SQLP_REC_MODE_NORMAL), (Kinds{32, 32}));
    const uint8_t* first = g_calls[0].entry.data();
    EXPECT_EQ(sqluvtl::get32(first + SQLU_P0_START_PAGES_AT), 3u);
    EXPECT_EQ(sqluvtl::get32(first + SQLU_P0_END_PAGES_AT), 3u) << "A = B";
    EXPECT_EQ(first[SQLU_P0_RESTART_KIND_AT], 'I');
    EXPECT_EQ(first[SQLU_P0_ACTION_AT], ' ');
    const uint8_t* second = g_calls[1].entry.data();
    EXPECT_EQ(sqluvtl::get32(second + SQLU_P0_END_PAGES_AT), 9u);
    EXPECT_EQ(sqluvtl::get32(second + SQLU_P0_META_ROOT_AT), 77u);
    EXPECT_EQ(sqluvtl::get32(second + SQLU_P0_LAST_AT) != 0, true);
}

// A query's source list is replaced by a list of one entry, the load's
// time stamp, and the caller's pointer follows it; a list without entries
// gets that entry.
TEST_P(LoadEndTable, AQuerySourceListIsReplacedAndTheCallersPointerFollows) {
    open();
    makeTable(false, 30);
    g_twice = false;
    harness_->run([&](sqle_agent_privatecb* agent) {
        void* block = nullptr;
        ASSERT_EQ(sqlogmblk(nullptr, sizeof(sqlu_media_list) + sizeof(sqlu_statement_entry) + 32, 0, &block), 0);
        auto* query = static_cast<sqlu_media_list*>(block);
        auto* statement = reinterpret_cast<sqlu_statement_entry*>(query + 1);
        char* text = reinterpret_cast<char*>(statement + 1);
        std::strcpy(text, "SELECT * FROM S");
        *statement = {uint32_t(std::strlen(text)), text};
        query->media_type = 'Q';
        query->sessions = 1;
        query->target.statement = statement;
        Load l;
        l.source = query;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        ASSERT_EQ(endLoad(agent, l, 'I'), 0) << l.ca.sqlcode;
        ASSERT_NE(l.source, query) << "the caller's pointer names the new list";
        EXPECT_EQ(l.lb.sourceList, l.source);
        EXPECT_EQ(l.source->media_type, 'Q');
        ASSERT_EQ(l.source->sessions, 1);
        EXPECT_EQ(std::string(l.source->target.statement->pEntry, l.source->target.statement->length).size(), 14u);
        EXPECT_EQ(std::string(l.source->target.statement->pEntry, 14).find_first_not_of("0123456789"),
                  std::string::npos);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqlofmblkEx(l.source);
        sqluClearAppUtilityEntry(agent);
    });
}

// Without its control file load end cannot switch a built shadow index in:
// it fails (-3508), the driver rolls the unit back, the load stays pending.
TEST_P(LoadEndTable, AControlFileThatDoesNotOpenFailsTheEnd) {
    open();
    makeTable(false, 30);
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        const std::string base = baseName(agent);
        fs::remove(base + ".CT1");
        fs::remove(base + ".CT2");
        DiagCapture diag;
        EXPECT_NE(endLoad(agent, l, 'I'), 0);
        EXPECT_EQ(l.ca.sqlcode, SQLU_SQLCODE_TEMP_FILE);
        EXPECT_NE(diag.all().find("Load Error: Failed to open Ctrl File."), std::string::npos);
        EXPECT_EQ(l.lb.doCleanup, 1);
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
        sqluClearAppUtilityEntry(agent);
        EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, uint32_t(SQLD_TCB_LOAD_PENDING));
    });
    EXPECT_TRUE(g_calls.empty()) << "nothing queued";
}

// A table that is not load pending is refused before anything is queued.
TEST_P(LoadEndTable, ATableThatIsNotLoadPendingIsRefused) {
    open();
    makeTable(false, 30);
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        l.action = 'A';
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        EXPECT_EQ(endLoad(agent, l, 'A'), -3012);
        EXPECT_EQ(l.ca.sqlcode, -3012);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        sqluClearAppUtilityEntry(agent);
    });
    EXPECT_TRUE(g_calls.empty());
}


// The end of a resumed load: the lifeboat gives the copy flag and action;
// with a copy the delete phase's range (kind 24) follows the page 0 record.
TEST_P(LoadEndTable, AResumedEndQueuesItsOwnOrder) {
    open();
    makeTable(false, 30);
    g_twice = false;
    for (const int32_t copy : {0, 1}) {
        SCOPED_TRACE(copy);
        g_calls.clear();
        harness_->run([&](sqle_agent_privatecb* agent) {
            Load l;
            l.copy = copy;
            ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
            sqlu_media_entry target{};
            std::snprintf(target.media_entry, sizeof target.media_entry, "%s", scratch_.folder("copies").c_str());
            sqlu_media_list copies{};
            copies.media_type = 'L';
            copies.sessions = 1;
            copies.target.media = &target;
            // The copy's header as the copy's writer leaves it (no instance
            // here for sqluvInitMediaHeader to name).
            sqluMediaHeaderFields fields;
            std::snprintf(fields.timestamp, sizeof fields.timestamp, "20261229101112");
            SQLU_MEDIA_HEADER made{};
            sqluPutMediaHeader(fields, made);
            uint8_t* header = made.bytes;
            l.lb.sourceList = l.source;
            ASSERT_EQ(sqluLoadTableEndResumed("KVTOWNER", "T", &l.o, copy ? header : nullptr, copy ? &copies : nullptr,
                                              pool_, table_, agent, agent->database->globals, &l.lb, &l.ca),
                      0)
                << l.ca.sqlcode;
            EXPECT_EQ(l.lb.doCleanup, 1);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            sqluClearAppUtilityEntry(agent);
        });
        const Kinds expected = copy ? Kinds{26, 15, 18, 32, 24, 30, 23} : Kinds{26, 15, 28, 32, 30, 23};
        EXPECT_EQ(kindsRun(SQLP_REC_MODE_NORMAL), expected);
        for (const Call& c : g_calls)
            if (c.action == 18) {
                EXPECT_EQ(sqluvtl::get32(c.entry.data() + SQLU_COPY_POINTER_AT), 0u) << "no address in the entry";
                EXPECT_EQ(sqluvtl::get32(c.entry.data() + SQLU_COPY_COUNT_AT), 1u);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.entry.data()) + SQLU_COPY_TABLE_AT), "T");
            }
        harness_->run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u); });
    }
}


// A load killed after its start and before its commit record: restart
// undoes the unit, runs no pending entry and leaves the table load pending.
TEST_P(LoadEndTable, AKillBeforeTheCommitRecordLeavesTheTableLoadPending) {
    open();
    makeTable(false, 50);
    harness_.reset();
    for (const char* point : {"uow.forced"}) {
        SCOPED_TRACE(point);
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                Load l;
                loadRows(agent, l);
                kvtKillPointSet(point, 1);
                (void)sqlrr_commit(agent, nullptr);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        g_calls.clear();
        open();
        EXPECT_TRUE(g_calls.empty()) << "nothing was committed";
        harness_->run([&](sqle_agent_privatecb* agent) {
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, uint32_t(SQLD_TCB_LOAD_PENDING));
        });
        harness_.reset();
    }
}


// The lifeboat form saves what a later delete phase needs in the control
// file (the lifeboat, DELETE PHASE B) and queues nothing.
TEST_P(LoadEndTable, TheLifeboatFormSavesTheLifeboatAndQueuesNothing) {
    open();
    makeTable(false, 30);
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        ASSERT_EQ(endLoad(agent, l, 'I', 0, 1), 0) << l.ca.sqlcode;
        EXPECT_EQ(l.lb.doCleanup, 0) << "the delete phase follows in a later unit";
        EXPECT_EQ(std::memcmp(l.lb.databaseLsn.bytes, agent->database->sharedLsn.bytes, 6), 0);
        char path[SQLU_NAME_SIZE] = {}, minName[SQLU_NAME_SIZE] = {};
        ASSERT_EQ(sqluReadLocFile(path, pool_, table_, agent), 0);
        sqluGetMinFileName(minName, pool_, table_, agent);
        sqlulCtrlFileMgr mgr;
        ASSERT_EQ(mgr.init(nullptr, nullptr, path, 0, minName), 0);
        ASSERT_EQ(mgr.create(2, pool_, table_, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_TRUE(sqlulCtlTestBit(mgr.image(), 20)) << "DELETE PHASE B";
        EXPECT_TRUE(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_LIFE_BOAT));
        (void)mgr.close();
        (void)mgr.term();
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        sqluClearAppUtilityEntry(agent);
        EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, uint32_t(SQLD_TCB_LOAD_PENDING));
    });
    EXPECT_TRUE(g_calls.empty());
}

// An online load's end reads the table lock it holds and upgrades it.
TEST_P(LoadEndTable, AnOnlineEndUpgradesTheTableLockItHolds) {
    open();
    makeTable(false, 30);
    g_twice = false;
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        l.o.online = 1;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        ASSERT_EQ(endLoad(agent, l, 'I'), 0) << l.ca.sqlcode;
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), uint32_t(SQLP_MODE_X));
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqluUnholdLocks(agent);
        sqluClearAppUtilityEntry(agent);
    });
    EXPECT_EQ(kindsRun(SQLP_REC_MODE_NORMAL), (Kinds{26, 15, 28, 32, 30, 23}));
    harness_->run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u); });
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadEndTable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Dms") : std::string("Sms"); });

}  // namespace
