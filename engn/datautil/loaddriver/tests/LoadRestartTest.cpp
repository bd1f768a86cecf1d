// The move of a load's working files to the temporary path a RESTART
// names, on a real agent: every file (the MIN file too) arrives whole and
// private, the location file names the new place and the old files and
// the folders the load made go; a copy that fails, or a file already at the
// new place, leaves the old files and the location file as they were and
// takes the new copies and folders away again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "LoadTableFixture.h"
#include "sqluvtld.h"

namespace {

using loadtabletest::fileText;
using loadtabletest::LoadTableTest;
namespace fs = std::filesystem;

const char* const kAll[] = {".msg", ".CT1", ".CT2", ".rid", ".dlr", ".min"};

class LoadRestart : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 1);
    }
    // The old working files (no ".dlr": a load that has not reached its
    // delete phase) and the location file naming them.
    std::string oldFiles(sqle_agent_privatecb* agent) {
        char stem[SQLU_TEMP_PATH_SIZE] = {};
        int32_t created = 0;
        EXPECT_EQ(sqluGetLoadTempPath(nullptr, 1, &created, agent, stem, pool_, table_, 0), 0);
        for (const char* s : {".msg", ".CT1", ".CT2", ".rid", ".min"}) std::ofstream(std::string(stem) + s) << "old" << s;
        sqlca ca{};
        EXPECT_EQ(sqluWriteLocFile(stem, pool_, table_, agent, &ca), 0);
        return stem;
    }
    std::string newStem(sqle_agent_privatecb* agent, int32_t* created) {
        const std::string user = (scratch_.path() / "newtemp").string();
        const char* path = user.c_str();
        char stem[SQLU_TEMP_PATH_SIZE] = {};
        EXPECT_EQ(sqluGetLoadTempPath(&path, 1, created, agent, stem, pool_, table_, 0), 0);
        return stem;
    }
    std::string located(sqle_agent_privatecb* agent) {
        char path[SQLU_NAME_SIZE] = {};
        return sqluReadLocFile(path, pool_, table_, agent) == 0 ? path : "";
    }
};

TEST_P(LoadRestart, TheWorkingFilesMinFileIncludedMoveWholeAndTheLocationFileFollows) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        const std::string from = oldFiles(agent);
        int32_t created = 0;
        const std::string to = newStem(agent, &created);
        EXPECT_EQ(created, 1);
        sqlca ca{};
        ASSERT_EQ(sqluMoveLoadTempFiles(from.c_str(), to.c_str(), 1, created, pool_, table_, agent, &ca), 0);
        for (const char* s : {".msg", ".CT1", ".CT2", ".rid", ".min"}) {
            SCOPED_TRACE(s);
            EXPECT_EQ(fileText(to + s), std::string("old") + s);
            EXPECT_FALSE(fs::exists(from + s));
            struct stat st {};
            ASSERT_EQ(::stat((to + s).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_FALSE(fs::exists(to + ".dlr")) << "a file the old place lacks is no failure";
        EXPECT_EQ(located(agent), to);
        char loc[SQLU_NAME_SIZE] = {};
        sqluBuildLocFileName(loc, pool_, table_, agent);
        EXPECT_TRUE(fs::exists(loc)) << "the old folder keeps the location file";
    });
}

TEST_P(LoadRestart, AFailedCopyLeavesTheOldFilesAndTheLocationFileAsTheyWere) {
    struct Case {
        const char* what;
        int failingOpen;  // 0: a file planted at the new place
    } cases[] = {{"the first copy", 1}, {"the MIN file's copy", 5}, {"a file already there", 0}};
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string from = oldFiles(agent);
            int32_t created = 0;
            const std::string to = newStem(agent, &created);
            if (c.failingOpen == 0) std::ofstream(to + ".CT2") << "someone else's";
            sqlca ca{};
            if (c.failingOpen) kvtFaultFailOpen(unsigned(c.failingOpen), EACCES);
            EXPECT_NE(sqluMoveLoadTempFiles(from.c_str(), to.c_str(), 1, c.failingOpen ? created : 0, pool_, table_,
                                            agent, &ca),
                      0);
            kvtFaultReset();
            for (const char* s : {".msg", ".CT1", ".CT2", ".rid", ".min"})
                EXPECT_EQ(fileText(from + s), std::string("old") + s) << s;
            EXPECT_EQ(located(agent), from);
            if (c.failingOpen) {
                for (const char* s : kAll) EXPECT_FALSE(fs::exists(to + s)) << s;
                EXPECT_FALSE(fs::exists(scratch_.path() / "newtemp")) << "the new folders go with the copies";
            } else {
                EXPECT_EQ(fileText(to + ".CT2"), "someone else's") << "never replaced";
                fs::remove(to + ".CT2");
            }
        }
    });
}

// A load of T started, committed and ended without its end: the table is
// load pending, its working files and location file are on disk, and the
// load's locks and list element are gone, as after a failed load.
class LoadRestartStart : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 4);
    }
    void failedLoad(sqle_agent_privatecb* agent, char action = 'I', bool online = false) {
        Load l;
        l.action = action;
        l.o.online = online;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        endAgentSide(agent, l.lb);
        ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
    }
    // What the end of a load's agent and its unit leave: no fix, no held
    // lock, no list element, no utility entry.
    void endAgentSide(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb& lb) {
        if (lb.tcb) (void)sqldUnfixTCB(agent, lb.tcb);
        lb.tcb = nullptr;
        (void)sqluUnholdLocks(agent);
        (void)sqlrr_commit(agent, nullptr);
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(agent->database, pool_, table_, 0, &e);
        sqlullstRelease(agent->database);
        if (e) (void)sqlullstRemove(agent, e);
        sqluClearAppUtilityEntry(agent);
        agent->utilityState = SQLE_UTILITY_NONE;
    }
    struct Run {
        SQLU_LOAD_DRIVER_OPTIONS o{};
        sqluTableInfo info;
        sqlu_loadapi_load_cb lb{};
        sqlca ca{};
        int32_t pending = -1;
        int rc = 0;
    };
    Run restart(sqle_agent_privatecb* agent, char action, const char* tempPath = nullptr, bool online = false) {
        Run r;
        r.o.mode = SQLU_LDMODE_RESTART;
        r.o.restartPhase = 'L';
        r.o.statsOpt = ' ';
        r.o.table.tempPath = tempPath;
        r.o.table.online = online;
        r.info.numTableSpaces = 1;
        r.info.tableSpaceIds[0] = int16_t(pool_);
        r.o.table.tableInfo = &r.info;
        r.lb.poolCount = 1;
        r.lb.poolIds[0] = pool_;
        r.lb.poolId = pool_;
        r.lb.objectId = table_;
        sqloinca(&r.ca);
        agent->utilityState = SQLE_UTILITY_LOAD;
        sqluSetAppUtilityState(agent, online, table_, 1, &pool_, 0, 0, 0);
        r.rc = sqluLoadTableRestartStart("KVTOWNER", "T", &r.o, action, 0, agent, agent->database->globals, &r.lb,
                                         pool_, table_, 0, &r.ca, &r.pending);
        return r;
    }
    // The delete-phase restart of T, its copy header into `header`.
    Run restartDelete(sqle_agent_privatecb* agent, uint8_t* header, bool online = false) {
        Run r;
        r.o.mode = SQLU_LDMODE_DELETE_NEW;
        r.o.restartPhase = 'D';
        r.o.statsOpt = ' ';
        r.o.table.online = online;
        r.info.numTableSpaces = 1;
        r.info.tableSpaceIds[0] = int16_t(pool_);
        r.o.table.tableInfo = &r.info;
        r.lb.poolCount = 1;
        r.lb.poolIds[0] = pool_;
        r.lb.poolId = pool_;
        r.lb.objectId = table_;
        sqloinca(&r.ca);
        agent->utilityState = SQLE_UTILITY_LOAD_ENDING;
        sqluSetAppUtilityState(agent, online, table_, 1, &pool_, 0, 0, 0);
        r.rc = sqluLoadTableRestartDelete("KVTOWNER", "T", &r.o, agent, agent->database->globals, &r.lb, pool_, table_,
                                          header, &r.ca);
        return r;
    }
    // Load end's life boat of a load with COPY YES saved into the control
    // file, and its DELETE PHASE B bit set: the load handed over to its
    // delete phase.
    void handOver(sqle_agent_privatecb* agent, const uint8_t* header) {
        sqlulCtrlFileMgr mgr;
        int32_t initialised = 0;
        sqlca ca;
        sqloinca(&ca);
        ASSERT_EQ(sqluOpenCtrlFileForRestart(agent, pool_, table_, &mgr, &initialised, &ca), 0);
        ASSERT_EQ(mgr.saveLifeBoat(uint8_t('I'), header, nullptr, nullptr), 0);
        ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_COPY_YES, 1, 1), 0);
        ASSERT_EQ(mgr.setFlag(20, 1, 1), 0);  // DELETE PHASE B
        (void)mgr.close();
        (void)mgr.term();
    }
    std::string located(sqle_agent_privatecb* agent) {
        char path[SQLU_NAME_SIZE] = {};
        return sqluReadLocFile(path, pool_, table_, agent) == 0 ? path : "";
    }
    // The control file's state bit n, read through the location file.
    bool ctlBit(sqle_agent_privatecb* agent, int n) {
        sqlulCtrlFileMgr mgr;
        int32_t initialised = 0;
        sqlca ca;
        sqloinca(&ca);
        bool set = false;
        if (sqluOpenCtrlFileForRestart(agent, pool_, table_, &mgr, &initialised, &ca) == 0)
            set = sqlulCtlTestBit(mgr.image(), n) != 0;
        (void)mgr.close();
        if (initialised) (void)mgr.term();
        return set;
    }
    void setCtlBit(sqle_agent_privatecb* agent, int n) {
        sqlulCtrlFileMgr mgr;
        int32_t initialised = 0;
        sqlca ca;
        sqloinca(&ca);
        ASSERT_EQ(sqluOpenCtrlFileForRestart(agent, pool_, table_, &mgr, &initialised, &ca), 0);
        ASSERT_EQ(mgr.setFlag(n, 1, 1), 0);
        (void)mgr.close();
        (void)mgr.term();
    }
};

std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

TEST_P(LoadRestartStart, RestartAndTerminateOfATableThatIsNotLoadPendingAre27902AndLeaveNoLock) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const char action : {' ', 'T'}) {
            SCOPED_TRACE(action == 'T' ? "TERMINATE" : "RESTART");
            Run r = restart(agent, action);
            EXPECT_EQ(r.rc, -27902);
            EXPECT_EQ(r.ca.sqlcode, -27902);
            EXPECT_EQ(r.pending, 0);
            EXPECT_EQ(r.lb.doCleanup, 1);
            endAgentSide(agent, r.lb);
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u) << "no lock left";
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u) << "the table keeps its state";
        }
    });
}

TEST_P(LoadRestartStart, ARestartOnTheSamePathAfterQualificationMovesNothingAndHoldsTheTable) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        const std::string before = located(agent);
        ASSERT_FALSE(before.empty());
        // The database's own load folder spelled through a detour.
        char folder[SQLU_NAME_SIZE] = {};
        (void)kvtAgentDatabase(agent, folder, sizeof folder, nullptr, nullptr);
        const std::string detour = std::string(folder) + (folder[std::strlen(folder) - 1] == '/' ? "" : "/") +
                                   "detour/../load";
        for (const char* path : {static_cast<const char*>(nullptr), detour.c_str()}) {
            SCOPED_TRACE(path ? path : "no temporary path");
            Run r = restart(agent, ' ', path);
            EXPECT_EQ(r.rc, 0) << r.ca.sqlcode << " " << tokensOf(r.ca);
            EXPECT_EQ(r.pending, 1);
            EXPECT_EQ(r.lb.tcbFixed, 1);
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), uint32_t(SQLP_MODE_X));
            EXPECT_EQ(located(agent), before);
            EXPECT_TRUE(fs::exists(before + ".CT1") || fs::exists(before + ".CT2"));
            endAgentSide(agent, r.lb);
        }
    });
}

TEST_P(LoadRestartStart, ARestartOnAnotherPathMovesTheWorkingFilesThere) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        const std::string before = located(agent);
        std::ofstream(before + ".msg") << "messages";
        const std::string user = (scratch_.path() / "elsewhere").string();
        Run r = restart(agent, ' ', user.c_str());
        ASSERT_EQ(r.rc, 0) << r.ca.sqlcode << " " << tokensOf(r.ca);
        const std::string after = located(agent);
        EXPECT_EQ(after.rfind(user, 0), 0u) << after;
        EXPECT_EQ(fileText(after + ".msg"), "messages");
        EXPECT_TRUE(fs::exists(after + ".CT1") || fs::exists(after + ".CT2"));
        EXPECT_FALSE(fs::exists(before + ".CT1") || fs::exists(before + ".CT2") || fs::exists(before + ".msg"));
        EXPECT_TRUE(ctlBit(agent, 25)) << "the new folder was made by the load";
        endAgentSide(agent, r.lb);
        // And a second RESTART on the same new path moves nothing more.
        Run again = restart(agent, ' ', user.c_str());
        EXPECT_EQ(again.rc, 0) << again.ca.sqlcode;
        EXPECT_EQ(located(agent), after);
        endAgentSide(agent, again.lb);
    });
}

TEST_P(LoadRestartStart, TheControlFilesBitsRefuseARestartOfATerminatedOrAnOfflineLoadOnline) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        Run online = restart(agent, ' ', nullptr, true);
        EXPECT_EQ(online.rc, -3340);
        EXPECT_EQ(tokensOf(online.ca), "5");
        endAgentSide(agent, online.lb);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
        setCtlBit(agent, SQLUL_CTL_BIT_TERMINATED);
        Run terminated = restart(agent, ' ');
        EXPECT_EQ(terminated.rc, -3539);
        EXPECT_EQ(terminated.ca.sqlcode, -3539);
        endAgentSide(agent, terminated.lb);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
        EXPECT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u) << "still load pending";
    });
}

// The delete-phase restart's set-up against the load's real control file:
// without the location file -3012; a control file whose DELETE PHASE B bit
// is clear -3805 (5, 7); with the bit, the life boat the load end saved is
// read into the load control block (the copy flag, the media header, no
// lists), the manager initialised for the caller, the file still open.
TEST_P(LoadRestartStart, TheDeletePhaseSetUpReadsTheLifeBoatOnlyFromAControlFileInItsDeletePhase) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        struct Case {
            const char* what;
            bool load, deletePhase;
            int32_t rc;
            const char* tokens;
        } const cases[] = {
            {"no load, no location file", false, false, -3012, ""},
            {"a load pending in its load phase", true, false, -3805, "5\xFF" "7"},
            {"a load handed over to its delete phase", true, true, 0, ""},
        };
        uint8_t header[SQLU_MEDIA_HEADER_SIZE];
        for (size_t i = 0; i < sizeof header; ++i) header[i] = uint8_t(i * 7 + 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.load && located(agent).empty()) failedLoad(agent);
            if (c.deletePhase) {
                sqlulCtrlFileMgr mgr;
                int32_t initialised = 0;
                sqlca ca;
                sqloinca(&ca);
                ASSERT_EQ(sqluOpenCtrlFileForRestart(agent, pool_, table_, &mgr, &initialised, &ca), 0);
                ASSERT_EQ(mgr.saveLifeBoat(uint8_t('I'), header, nullptr, nullptr), 0);
                ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_COPY_YES, 1, 1), 0);
                ASSERT_EQ(mgr.setFlag(20, 1, 1), 0);  // DELETE PHASE B
                (void)mgr.close();
                (void)mgr.term();
            }
            sqlu_loadapi_load_cb lb{};
            sqlulCtrlFileMgr mgr;
            int32_t opened = 0;
            sqlca ca;
            sqloinca(&ca);
            EXPECT_EQ(sqluvtl4(&lb, agent, &mgr, pool_, table_, &opened, &ca), c.rc) << ca.sqlcode;
            if (c.rc != -3012) {
                EXPECT_EQ(ca.sqlcode, c.rc);
                EXPECT_EQ(tokensOf(ca), c.tokens);
            }
            EXPECT_EQ(opened, c.load ? 1 : 0);
            EXPECT_EQ(lb.lifeboatRead, c.rc == 0 ? 1 : 0);
            if (c.rc == 0) {
                EXPECT_EQ(lb.copyFlag, 1);
                ASSERT_NE(lb.mediaHeader, nullptr);
                EXPECT_EQ(std::memcmp(lb.mediaHeader, header, sizeof header), 0);
                EXPECT_EQ(lb.sourceList, nullptr);
                EXPECT_EQ(lb.copyList, nullptr);
                EXPECT_NE(mgr.image(), nullptr) << "the control file stays open";
            }
            if (opened) {
                (void)mgr.close();
                (void)mgr.term();
            }
            if (lb.lifeboatRead && lb.pucLifeBoatDyn) (void)sqlofmblkEx(lb.pucLifeBoatDyn);
        }
    });
}

// The delete-phase restart of a table whose load stopped in its delete
// phase holds the table (X, fixed, load pending), gives the list element
// the control file's progress and the caller the life boat's copy header;
// it refuses with its code, leaving the table load pending and no lock, a
// load that never reached its delete phase, a terminated load and an
// online RESTART of an offline load.
TEST_P(LoadRestartStart, TheDeletePhaseRestartHoldsTheTableOrRefusesWithItsCode) {
    ddl("CREATE UNIQUE INDEX TX ON T (C1)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        uint8_t saved[SQLU_MEDIA_HEADER_SIZE];
        for (size_t i = 0; i < sizeof saved; ++i) saved[i] = uint8_t(i * 5 + 3);
        struct Case {
            const char* what;
            bool handedOver, terminated, online;
            int32_t rc;
            const char* tokens;
        } const cases[] = {
            {"a load stopped in its load phase", false, false, false, -3805, "5\xFF" "7"},
            {"an online RESTART of an offline load", true, false, true, -3340, "5"},
            {"a load handed over to its delete phase", true, false, false, 0, ""},
            {"a terminated load", true, true, false, -3539, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.handedOver && !ctlBit(agent, 20)) handOver(agent, saved);
            if (c.terminated) setCtlBit(agent, SQLUL_CTL_BIT_TERMINATED);
            uint8_t header[SQLU_MEDIA_HEADER_SIZE] = {};
            Run r = restartDelete(agent, header, c.online);
            EXPECT_EQ(r.rc, c.rc) << r.ca.sqlcode << " " << tokensOf(r.ca);
            EXPECT_EQ(r.ca.sqlcode, c.rc);
            EXPECT_EQ(tokensOf(r.ca), c.tokens);
            EXPECT_EQ(r.lb.doCleanup, c.rc != 0 ? 1 : 0);
            if (c.rc == 0) {
                EXPECT_EQ(r.lb.tcbFixed, 1);
                EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), uint32_t(SQLP_MODE_X));
                EXPECT_EQ(std::memcmp(header, saved, sizeof header), 0) << "the life boat's copy header";
                EXPECT_EQ(r.lb.operationType, int32_t(' '));
                SQLU_LOAD_LIST_ELEM* e = nullptr;
                (void)sqlullstFind(agent->database, pool_, table_, 0, &e);
                sqlullstRelease(agent->database);
                EXPECT_NE(e, nullptr) << "the load list element";
            }
            if (r.lb.lifeboatRead && r.lb.pucLifeBoatDyn) (void)sqlofmblkEx(r.lb.pucLifeBoatDyn);
            endAgentSide(agent, r.lb);
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u) << "no lock left";
            EXPECT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u) << "still load pending";
        }
    });
}

// Load end's life boat form in this life of the database (the life boat's
// database LSN is the database's): the delete-phase restart skips its
// set-up, hands the caller's copy header buffer to the life boat and only
// checks that the table is fixed and load pending (-3012 when it is not).
TEST_P(LoadRestartStart, TheDeletePhaseRestartRightAfterTheLifeBoatFormOnlyChecksTheTable) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        // The LSN of the database's shared block, as load end's life boat form saw it.
        const SQLP_LSN saved = agent->database->sharedLsn;
        const SQLP_LSN lsn{{0, 0, 0, 0, 0x12, 0x34}};
        agent->database->sharedLsn = lsn;
        for (const bool fixed : {false, true}) {
            SCOPED_TRACE(fixed ? "the table fixed" : "the table not fixed");
            Run r;
            r.o.mode = SQLU_LDMODE_DELETE;
            r.o.restartPhase = 'D';
            r.o.table.tableInfo = &r.info;
            r.lb.databaseLsn = lsn;
            if (fixed) {
                ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &r.lb.tcb), 0);
                r.lb.tcbFixed = 1;
            }
            sqloinca(&r.ca);
            uint8_t header[SQLU_MEDIA_HEADER_SIZE] = {};
            r.rc = sqluLoadTableRestartDelete("KVTOWNER", "T", &r.o, agent, agent->database->globals, &r.lb, pool_,
                                              table_, header, &r.ca);
            EXPECT_EQ(r.rc, fixed ? 0 : -3012) << r.ca.sqlcode;
            EXPECT_EQ(r.lb.mediaHeader, static_cast<void*>(header));
            EXPECT_EQ(r.lb.lifeboatRead, 0) << "no set-up: the control file was not read";
            SQLU_LOAD_LIST_ELEM* e = nullptr;
            (void)sqlullstFind(agent->database, pool_, table_, 0, &e);
            sqlullstRelease(agent->database);
            EXPECT_EQ(e, nullptr) << "no list element made";
            endAgentSide(agent, r.lb);
        }
        agent->database->sharedLsn = saved;
    });
}

TEST_P(LoadRestartStart, WithoutALocationFileARestartIs3508AndATerminateMakesTheControlFileAgain) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        char loc[SQLU_NAME_SIZE] = {};
        sqluBuildLocFileName(loc, pool_, table_, agent);
        ASSERT_TRUE(fs::remove(loc));
        Run r = restart(agent, ' ');
        EXPECT_EQ(r.rc, -3508);
        EXPECT_EQ(tokensOf(r.ca).rfind("RESTART/TERMINATE INFO\xFF" "1\xFF", 0), 0u) << tokensOf(r.ca);
        endAgentSide(agent, r.lb);
        Run t = restart(agent, 'T');
        EXPECT_EQ(t.rc, 0) << t.ca.sqlcode << " " << tokensOf(t.ca);
        EXPECT_TRUE(fs::exists(loc)) << "the location file is written again";
        for (int bit : {SQLUL_CTL_BIT_INSERT, SQLUL_CTL_BIT_TABLE_CHANGED, SQLUL_CTL_BIT_MIN_RECV_ON, 29})
            EXPECT_TRUE(ctlBit(agent, bit)) << "bit " << bit;
        EXPECT_FALSE(ctlBit(agent, SQLUL_CTL_BIT_REPLACE));
        endAgentSide(agent, t.lb);
    });
}

// A RESTART that moves the working files, killed at each step of the move
// in a child process: after restart recovery a second RESTART on the same
// path completes, the working files are whole at the new place, the
// location file names them, and a TERMINATE then ends the load.
TEST_P(LoadRestartStart, AKillAtEachStepOfTheMoveLeavesARestartThatCompletes) {
    const char* const points[] = {"loadrestart.move", "loadmove.copied", "loadmove.located", "loadrestart.moved"};
    for (const char* point : points) {
        SCOPED_TRACE(point);
        harness_.reset();
        fs::remove_all(db_);
        open();
        makeTable(false, 4);
        std::string before;
        harness_->run([&](sqle_agent_privatecb* agent) {
            failedLoad(agent);
            before = located(agent);
            std::ofstream(before + ".msg") << "messages";
        });
        harness_.reset();
        const std::string user = (scratch_.path() / "moved").string();
        fs::remove_all(user);
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(point, 1);
                (void)restart(agent, ' ', user.c_str());
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            Run r = restart(agent, ' ', user.c_str());
            EXPECT_EQ(r.rc, 0) << r.ca.sqlcode << " " << tokensOf(r.ca);
            const std::string after = located(agent);
            EXPECT_EQ(after.rfind(user, 0), 0u) << after;
            EXPECT_EQ(fileText(after + ".msg"), "messages");
            EXPECT_TRUE(fs::exists(after + ".CT1") || fs::exists(after + ".CT2"));
            endAgentSide(agent, r.lb);
            Run t = restart(agent, 'T', user.c_str());
            EXPECT_EQ(t.rc, 0) << t.ca.sqlcode << " " << tokensOf(t.ca);
            endAgentSide(agent, t.lb);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadRestartStart, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

INSTANTIATE_TEST_SUITE_P(Pools, LoadRestart, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("SMS"); });

}  // namespace
