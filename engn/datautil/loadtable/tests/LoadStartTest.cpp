// Load start on a real table: what it refuses and when (a REPLACE against
// open WITH HOLD cursors before any lock, COPY YES against backup
// pending), the locks and states it leaves, a table already load pending,
// the control file it creates, and the held locks a late failure gives back.
#include "LoadTableFixture.h"

namespace {

using namespace loadtabletest;
using datautiltest::DiagCapture;

// Each test builds a table, starts a load on an agent inside harness_->run, looks at the locks,
// states and files it left, and rolls the unit back. The table helpers have to run first, since
// they open the harness and set pool_ and table_, which startLoad and the lock queries read. Every
// test runs once on an SMS and once on a DMS table space.
class LoadStart : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        // Has to follow the base SetUp, which sets the flag to true. With false the recording hook
        // runs the pending processor once per call.
        g_twice = false;
    }
    // The table is made before log retention is switched on. setLogRetain closes the database to
    // rewrite db.cfg, so the second open is what brings the new setting into force.
    void recoverableTable() {
        open();
        makeTable(false, 20);
        setLogRetain();
        open();
    }
    void plainTable() {
        open();
        makeTable(false, 20);
    }
    // sqlerrmc carries its length in sqlerrml, so the string is built from both and does not rely
    // on a terminating zero.
    static std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, ca.sqlerrml); }
    // The list ends with an END_OF_LIST entry, and the count of 2 passed below includes it.
    void setPoolState(sqle_agent_privatecb* agent, uint32_t bits) {
        SQLB_STATE_ENTRY e[2]{};
        e[0].poolId = pool_;
        e[0].setStates = bits;
        e[0].operation = SQLB_STATE_FORCE;
        e[1].poolId = SQLB_STATE_END_OF_LIST;
        ASSERT_EQ(sqlbTestSetDatapoolState(agent->database->globals, e, 2), 0);
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. st starts
    // zeroed.
    uint32_t poolState(sqle_agent_privatecb* agent) {
        SQLB_POOL_STATE st{};
        uint16_t id = pool_;
        EXPECT_EQ(sqlbGetDatapoolState(agent->database->globals, &id, 1, &st), 0);
        return st.state;
    }
    // The unit rolled back: the rollback callback gives the held locks back.
    static void rollBack(sqle_agent_privatecb* agent) {
        // If this ASSERT fails it leaves only this helper: the utility entry stays and the
        // caller's lambda goes on.
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
        sqluClearAppUtilityEntry(agent);
    }
};

TEST_P(LoadStart, AReplaceMeetsAnOpenWithHoldCursorBeforeAnyLock) {
    plainTable();
    // A refusal needs a REPLACE and a cursor in the load's table space, plus either the same table
    // or a load table id of 0. So a cursor of table 999 passes against the real table id but is
    // refused when the load's id is 0, and moving the cursor to another table space lets the
    // REPLACE through.
    struct Case {
        const char* what;
        char action;
        bool otherPool;
        uint16_t cursorTable;  // 0: the load's table
        bool loadTableZero;
        int32_t sqlcode;
    } cases[] = {
        {"REPLACE, a cursor of the table", 'R', false, 0, false, -3805},
        {"INSERT, a cursor of the table", 'I', false, 0, false, 0},
        {"REPLACE, a cursor of another table", 'R', false, 999, false, 0},
        {"REPLACE of table id 0, a cursor of the table space", 'R', false, 999, true, -3805},
        {"REPLACE, a cursor of another table space", 'R', true, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLE_HOLD_CURSOR cursor{uint16_t(c.otherPool ? pool_ + 40 : pool_), c.cursorTable ? c.cursorTable : table_,
                                    nullptr};
            SQLE_HOLD_CURSOR_LIST list{1, &cursor};
            // The application points at objects on this lambda's stack, so the pointer is cleared
            // again right after the start.
            agent->application->holdCursors = &list;
            const std::string before = lockTable(agent);
            Load l;
            l.action = c.action;
            // startLoad takes the table id from the member, so the case of id 0 swaps it for the
            // call and puts it back before anything else reads it.
            const uint16_t savedTable = table_;
            if (c.loadTableZero) table_ = 0;
            const int rc = startLoad(agent, l);
            table_ = savedTable;
            agent->application->holdCursors = nullptr;
            EXPECT_EQ(l.ca.sqlcode, c.sqlcode);
            if (c.sqlcode) {
                EXPECT_EQ(rc, c.sqlcode);
                // The literal is split because a hex escape takes in every hex digit that follows:
                // "\xFF2" would be read as one oversized character. The tokens are "0" and "2"
                // with 0xFF between them.
                EXPECT_EQ(tokens(l.ca), std::string("0\xFF") + "2");
                EXPECT_EQ(lockTable(agent), before) << "refused before any lock";
                EXPECT_EQ(l.lb.doCleanup, 1);
            } else {
                EXPECT_EQ(rc, 0);
            }
            rollBack(agent);
        });
    }
}

TEST_P(LoadStart, ACopyIsRefusedOnABackupPendingTableSpaceOfARecoverableDatabase) {
    for (const bool recoverable : {true, false}) {
        SCOPED_TRACE(recoverable);
        // The database is closed before its folder is removed. The second round then creates the
        // same table space and table names in an empty folder.
        harness_.reset();
        fs::remove_all(db_);
        if (recoverable) recoverableTable();
        else plainTable();
        harness_->run([&](sqle_agent_privatecb* agent) {
            setPoolState(agent, SQLU_POOL_BACKUP_PENDING);
            Load l;
            l.copy = 1;
            // Has to exist before the start, so that the message is written while the capture is
            // active.
            DiagCapture diag;
            const int rc = startLoad(agent, l);
            if (recoverable) {
                EXPECT_EQ(rc, -3805);
                EXPECT_EQ(l.ca.sqlcode, -3805);
                EXPECT_EQ(tokens(l.ca), std::string("0\xFF") + "6");
                EXPECT_NE(diag.all().find("Load Error: Backup pending, load with copy not allowed"), std::string::npos);
            } else {
                EXPECT_EQ(rc, 0) << "a database without roll-forward has no backup to wait for";
            }
            rollBack(agent);
        });
    }
}

// COPY NO on a recoverable database: the table spaces are locked, become
// backup pending and keep the weakest lock; NONRECOVERABLE takes none of it.
TEST_P(LoadStart, NonRecoverableWithoutACopyTakesNoTableSpaceLockOrState) {
    for (const uint16_t nonRecoverable : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(nonRecoverable);
        harness_.reset();
        fs::remove_all(db_);
        recoverableTable();
        harness_->run([&](sqle_agent_privatecb* agent) {
            Load l;
            l.o.nonRecoverable = nonRecoverable;
            ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
            if (nonRecoverable) {
                EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL, pool_, 0), 0u);
                EXPECT_EQ(poolState(agent) & SQLU_POOL_BACKUP_PENDING, 0u);
            } else {
                EXPECT_NE(heldMode(agent, SQLP_KIND_POOL, pool_, 0), 0u);
                EXPECT_EQ(poolState(agent) & SQLU_POOL_BACKUP_PENDING, SQLU_POOL_BACKUP_PENDING);
            }
            // Outside the branch on purpose: the table itself is locked X with either value of
            // nonRecoverable.
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), uint32_t(SQLP_MODE_X));
            rollBack(agent);
        });
    }
}

TEST_P(LoadStart, ATableAlreadyLoadPendingKeepsItsStateWord) {
    plainTable();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0);
        // Load sets pending to -1, so a 0 shows that the start wrote the output.
        EXPECT_EQ(l.pending, 0);
        EXPECT_EQ(tableFlags(agent) & (SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD), uint32_t(SQLD_TCB_LOAD_PENDING));
        rollBack(agent);
    });
    harness_->run([&](sqle_agent_privatecb* agent) {
        // Sets the online bit as well, which the offline start above did not leave behind. If the
        // second start altered the table again, the word would end as LOAD_PENDING alone, so the
        // surviving online bit shows that the alter was skipped.
        ASSERT_EQ(sqldTableAlter(agent, pool_, table_, 0, SQLD_ALTER_LOAD_STATE,
                                 SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD, 0, nullptr, "KVTOWNER", 8, "T", 1),
                  0);
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0);
        EXPECT_EQ(l.pending, 1) << "reported through the output";
        EXPECT_EQ(tableFlags(agent) & (SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD),
                  uint32_t(SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD))
            << "no table alter: the online bit stays";
        rollBack(agent);
    });
}

// What a start leaves: the control file (bits 25 and 6, the key commit
// LSN), the location file, the load list's element, the fixed table.
TEST_P(LoadStart, TheStartLeavesItsControlFileLoadListAndFixedTable) {
    plainTable();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        l.copy = 1;
        // The options keep only the pointer to this text, so the string has to live until the
        // start is through.
        const std::string userTemp = scratch_.file("usertemp");
        l.o.tempPath = userTemp.c_str();
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        EXPECT_EQ(l.lb.tcbFixed, 1);
        EXPECT_EQ(l.lb.doCleanup, 0);
        EXPECT_NE(l.lb.logHeadFile[0], 0);
        char path[SQLU_NAME_SIZE] = {}, minName[SQLU_NAME_SIZE] = {};
        // The location file is the way to the control file: it yields the path, which together
        // with the MIN file name opens the manager.
        ASSERT_EQ(sqluReadLocFile(path, pool_, table_, agent), 0);
        sqluGetMinFileName(minName, pool_, table_, agent);
        sqlulCtrlFileMgr mgr;
        ASSERT_EQ(mgr.init(nullptr, nullptr, path, 0, minName), 0);
        // The image must come from the files load start left, since the bits, the LSN and the
        // source name checked below were not set by this manager.
        ASSERT_EQ(mgr.create(2, pool_, table_, 'I', 0, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_TRUE(sqlulCtlTestBit(mgr.image(), 25)) << "the user's temporary folder was made";
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(path).rfind(userTemp, 0), 0u) << path;
        EXPECT_TRUE(sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_COPY_YES));
        EXPECT_FALSE(sqlulCtlTestBit(mgr.image(), 28));
        const SQLP_LSN key = sqluvtl::getLsn(mgr.image() + 662);
        EXPECT_EQ(std::memcmp(key.bytes, l.lsn.bytes, 6), 0) << "the key commit LSN is the load start's";
        // The source name sits at byte 403 as zero-terminated text; it is the media entry the Load
        // constructor filled in.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mgr.image()) + 403), "/data/t.del");
        (void)mgr.close();
        (void)mgr.term();
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        ASSERT_EQ(sqlullstFind(agent->database, pool_, table_, 0, &e), 0);
        // EXPECT and not ASSERT, so that a missing element still reaches the list's release and
        // the rollback.
        EXPECT_NE(e, nullptr);
        sqlullstRelease(agent->database);
        rollBack(agent);
        // The start leaves the TCB fixed in the lifeboat and rollBack does not unfix it, so the
        // test does.
        if (l.lb.tcb) (void)sqldUnfixTCB(agent, l.lb.tcb);
    });
}

// A failure after the holds (here the working folder's name does not fit)
// gives every held lock back: the lock table is the one before the start
// once the unit ends.
TEST_P(LoadStart, AFailureAfterTheHoldsLeavesNoHeldLock) {
    plainTable();
    harness_->run([&](sqle_agent_privatecb* agent) {
        const std::string before = lockTable(agent);
        // 261 characters, one slash and 260 letters.
        const std::string longPath = "/" + std::string(260, 'p');
        Load l;
        l.o.tempPath = longPath.c_str();
        DiagCapture diag;
        EXPECT_EQ(startLoad(agent, l), -3012);
        EXPECT_EQ(l.ca.sqlcode, -3012);
        EXPECT_NE(diag.all().find("Load Error: Failed to set temporary file path."), std::string::npos);
        // Checked before the rollback, so it is the failed start itself that gave the locks back
        // and not the rollback callback.
        EXPECT_EQ(agent->application->utility.heldLocks, 0u) << "nothing held across the unit's end";
        EXPECT_EQ(l.lb.doCleanup, 1);
        // Not rollBack(), because the lock table is to be compared after the unit ends but before
        // the utility entry is cleared.
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
        if (l.lb.tcb) (void)sqldUnfixTCB(agent, l.lb.tcb);
        EXPECT_EQ(lockTable(agent), before);
        sqluClearAppUtilityEntry(agent);
    });
}


// An online load: the 'o' lock, the table lock taken U and upgraded to X
// once the table is load pending; a table whose index is not of type 2
// refuses it with -2205 "3".
TEST_P(LoadStart, AnOnlineLoadTakesItsObjectLockAndNeedsType2Indexes) {
    plainTable();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        l.o.online = 1;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        EXPECT_EQ(heldMode(agent, SQLP_KIND_LOAD_OBJECT, pool_, table_), uint32_t(SQLP_MODE_S));
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), uint32_t(SQLP_MODE_X)) << "upgraded";
        rollBack(agent);
        if (l.lb.tcb) (void)sqldUnfixTCB(agent, l.lb.tcb);
    });
    // The same table passed above because plainTable makes it without an index; this index alone
    // turns the next online start into a refusal.
    ddl("CREATE INDEX TI ON T (C1)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        l.o.online = 1;
        DiagCapture diag;
        EXPECT_EQ(startLoad(agent, l), -2205);
        EXPECT_EQ(l.ca.sqlcode, -2205);
        EXPECT_EQ(tokens(l.ca), "3");
        EXPECT_NE(diag.all().find("Load Error: Index has to be type 2 for online load"), std::string::npos);
        rollBack(agent);
        if (l.lb.tcb) (void)sqldUnfixTCB(agent, l.lb.tcb);
    });
}

// The parameter is what dms() returns, so false yields the suffix Sms and true yields Dms.
INSTANTIATE_TEST_SUITE_P(Pools, LoadStart, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Dms") : std::string("Sms"); });

}  // namespace
