// The backup agent's initialisation and the start of its threads on a
// catalogued page-store database of a test instance, opened in the engine
// harness (`ctest -R BackupSetup`): the media header and the caller's
// answers, each check of the database with its code, and a set-up that
// fails at each of its steps in turn leaving no queue, EDU, pool state or
// lock behind once the agent has cleaned up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "backuptestblock.h"
#include "cfgfile.h"
#include "forkedchildren.h"
#include "imageformat.h"
#include "kvtcatalog.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "kvtsql.h"
#include "restorefiles.h"
#include "sqlb.h"
#include "sqlf.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

namespace fs = std::filesystem;
using backuptest::Block;
using backuptest::tokens;

// Database configuration tokens the checks read.
constexpr uint32_t kLogRetain = 23, kTrackMod = 703, kStatusFlags = 104;

// Builds, for each test, a scratch instance holding the database SAMPLE with one
// file-system-managed pool of 32 KB pages and one database-managed pool of 4 KB pages, then opens
// it in the engine harness. Tests do their engine work inside harness_->run, where they make a
// Block around the agent and drive the set-up calls on its control block. Configuration changes go
// to the database folder from outside; a setting read only at opening needs retainLogs' restart.
// Checks on what survives a backup use the process-wide EDU count, the pools' state bits and the
// queue names.
class BackupSetupAgent : public ::testing::Test {
protected:
    // The steps build on each other: the folder, then the catalog and configuration in it, then
    // the entry for SAMPLE, and only then the opening. A fatal assertion inside pool() merely
    // leaves pool(), but googletest still skips the test body after any fatal failure during
    // SetUp.
    void SetUp() override {
        (void)sqltGetDiagPath(diagnostics_, 1);
        install_ = std::make_unique<zqtest::KvtTestInstall>(1, std::vector<std::string>{}, std::vector<std::string>{});
        folder_ = install_->layout().databaseFolder(0, 1);
        fs::create_directories(folder_);
        ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_->catalogPageStore("SAMPLE", 1), 0);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        ASSERT_EQ(harness_->openCode(), 0);
        uint16_t bufferPool = 0;
        // BIG32 has 32768-byte pages, so a buffer pool of that page size is made ahead of it.
        ASSERT_EQ(kvtStorageCreateBufferPool(harness_->database().globals, "BP32", 32768, 100, &bufferPool), 0);
        pool(SQLB_POOL_SMS, "BIG32", 32768, "big32");
        pool(SQLB_POOL_DMS, "DMS1", 4096, "dms1.dat");
    }
    // Makes a pool with a single container. Only a database-managed container gets a size, 256
    // pages, which is 1 MB for the 4096-byte pages of DMS1; a file-system-managed one passes 0.
    // The id the engine assigns is dropped, as the tests refer to pools by name.
    void pool(uint32_t kind, const char* name, uint32_t pageSize, const char* container) {
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::snprintf(def.name, sizeof def.name, "%s", name);
        def.kind = kind;
        def.pageSize = pageSize;
        def.containerCount = 1;
        std::snprintf(def.containers[0].path, sizeof def.containers[0].path, "%s", container);
        def.containers[0].pages = kind == SQLB_POOL_DMS ? 256 : 0;
        uint16_t id = 0;
        ASSERT_EQ(kvtStorageCreatePool(harness_->database().globals, &def, &id), 0) << name;
    }
    void TearDown() override {
        // An armed fault is cleared first so that it cannot strike while the engine shuts down.
        // The harness goes before the installation because its database lives in the
        // installation's folder.
        kvtFaultReset();
        harness_.reset();
        install_.reset();
        sqltSetDiagPath(diagnostics_);
    }
    // The value goes out as two bytes. A failed write ends only this helper, not the test that
    // called it.
    void configure(uint32_t token, uint16_t value) {
        ASSERT_EQ(sqlfIntUpdateDbCfg(folder_.c_str(), token, &value, sizeof value), 0) << token;
    }
    // LOGRETAIN is read when the database opens.
    void retainLogs(bool on) {
        // Written ahead of the crash and the reopening; in the other order the engine would go on
        // with the old setting.
        configure(kLogRetain, on ? 1 : 0);
        harness_->crash();
        ASSERT_EQ(harness_->openCode(), 0);
    }
    // A log that cannot be opened gives an empty string, so a search for a message then fails as
    // an ordinary expectation.
    std::string adminLog() {
        char diag[SQLT_DIAG_PATH_SIZE] = {};
        (void)sqltGetDiagPath(diag, 1);
        std::ifstream in(std::string(diag) + "/admin.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // ORs the state words of up to 64 pools. A bit set in the result means that at least one pool
    // has it, and a bit that is clear means that none of those returned has. EXPECT is used
    // because a fatal assertion cannot stand in a function that returns a value.
    uint32_t poolStates() {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0, states = 0;
        EXPECT_EQ(sqlbQryPools(harness_->database().globals, pools.data(), 64, &count), 0);
        for (uint32_t i = 0; i < count; ++i) states |= pools[i].state;
        return states;
    }

    char diagnostics_[SQLT_DIAG_PATH_SIZE] = {};
    std::unique_ptr<zqtest::KvtTestInstall> install_;
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    std::string folder_;
    zqtest::ScratchFolder scratch_{"backupagentinit"};
};

TEST_F(BackupSetupAgent, TheInitialisationFillsTheHeaderAndAnswersTheCaller) {
    // Needed because the request below is online, which is refused with -2413 when the logs are
    // not kept.
    retainLogs(true);
    uint16_t release = 0;
    ASSERT_EQ(sqlfGetDbmCfg(101, &release, sizeof release), 0);
    int32_t backupBuffer = 0;
    ASSERT_EQ(sqlfGetDbmCfg(18, &backupBuffer, sizeof backupBuffer), 0);
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The numbers after the media type are the sessions and the parallelism. The empty
        // table-space list asks for the whole database, and the 0 for the buffer pages leaves the
        // size to the configuration; the expectations below check each of these.
        Block b('L', 2, 1, agent, {}, 0, [](SQLU_BAPP_CB& r) {
            r.online = 1;
            // The blanks stand inside the name, with a character after them, so the expected
            // "SAMPLE" proves a cut at the first blank and not just a trimming of trailing ones.
            std::strcpy(r.name, "SAMPLE  X");
        });
        int32_t status = -1;
        char timestamp[15] = {};
        // The address is handed over at the initialisation, but the figure is compared only after
        // the estimate has run.
        uint32_t size = 0;
        ASSERT_EQ(sqlubInitAgentCB(b.cb, &status, timestamp, &size), 0) << b.cb->errorRecord.ca.sqlcode;
        EXPECT_EQ(std::string(b.cb->eyecatcher, 8), "SQLUBAGT");
        EXPECT_EQ(std::strlen(timestamp), 14u);
        // Fifteen bytes take in the terminator after the 14 characters, so the block's copy is
        // checked to be terminated too.
        EXPECT_EQ(std::memcmp(timestamp, b.cb->backupTimestamp, 15), 0);
        EXPECT_EQ(b.cb->request.bufferPages, uint32_t(backupBuffer)) << "0 pages take the configured default";
        EXPECT_EQ(std::string(b.cb->dbPath), folder_ + "/");
        EXPECT_EQ(b.cb->parmsSet, 1);
        sqluMediaHeaderFields f;
        sqluGetMediaHeader(b.cb->mediaHeader, f);
        EXPECT_STREQ(f.alias, "SAMPLE");
        EXPECT_STREQ(f.database, "SAMPLE");
        EXPECT_STREQ(f.instance, "KVTT");
        EXPECT_STREQ(f.aliasName, "SAMPLE") << "the name field cut at its blank";
        EXPECT_STREQ(f.timestamp, timestamp);
        // The configured release's format bits name no image level: the
        // header carries this engine's own, so that the image reads back.
        EXPECT_EQ(f.level & KVT_IMG_LEVEL_MASK, KVT_IMG_ENGINE_LEVEL);
        // Outside the mask the configured release's bits must come through unchanged.
        EXPECT_EQ(f.level & ~KVT_IMG_LEVEL_MASK, release & ~KVT_IMG_LEVEL_MASK);
        EXPECT_EQ(f.imageFlags, 0x01) << "online";
        EXPECT_EQ(f.transferSize, uint32_t(backupBuffer) * 4096);
        EXPECT_EQ(f.sessions, 2u);
        EXPECT_EQ(f.wholeDatabase, 1);
        EXPECT_STRNE(f.codeset, "") << "the code set of the database's code page";
        // The estimate answers the caller in whole MB, rounded up.
        ASSERT_EQ(sqlubPrepareTablespaces(b.cb), 0);
        ASSERT_EQ(sqlubEstimateSize(b.cb), 0);
        // Adding 1048575 before the division rounds up: 1048576 bytes give 1, while 1048577 bytes
        // give 2097152 / 1048576 = 2.
        EXPECT_EQ(size, uint32_t((b.cb->estimatedSize + 1048575) / 1048576));
    });
}

TEST_F(BackupSetupAgent, EachCheckOfTheDatabaseHasItsCode) {
    // One refused set-up: `retain` is the LOGRETAIN setting the case needs, `before` prepares the
    // database outside the engine run, and `edit` changes the request before the initialisation
    // sees it.
    struct Case {
        const char* what;
        bool retain;
        std::function<void()> before;
        std::function<void(SQLU_BAPP_CB&)> edit;
        char media;
        int32_t code;
        std::vector<std::string> tokens;  // empty: not compared
        bool changeOpen = false;          // the agent's unit holds a change not committed
    };
    const std::string brgPath = install_->layout().restoreInProgressFile(0, 1);
    const std::string dbPath = folder_ + "/";
    const Case cases[] = {
        {"a media type of no kind", true, {}, [](SQLU_BAPP_CB& r) { r.online = 1; }, 'Q', -2032, {"media_type"}},
        {"an alias not catalogued", true, {}, [](SQLU_BAPP_CB& r) { std::strcpy(r.dbAlias, "NOSUCH"); }, 'L', -2418, {}},
        {"a restore left half done", true,
         [&] {
             sqlca ca{};
             ASSERT_EQ(sqludCreateBRGFile(dbPath.c_str(), "SAMPLE", &ca), 0);
             ASSERT_TRUE(fs::exists(brgPath));
         },
         [](SQLU_BAPP_CB& r) { r.online = 1; }, 'L', -2405, {}},
        {"a restore killed once its .BRG was synced", true,
         [&] {
             // The kill point is set inside the child, so the test process is not affected by it.
             // The exit status then proves that the child ended at that point and did not return
             // normally with 0.
             const std::vector<int> ended = zqtest::inChildren({[&] {
                 kvtKillPointSet("restore.brg", 1);
                 sqlca ca{};
                 (void)sqludCreateBRGFile(dbPath.c_str(), "SAMPLE", &ca);
                 return 0;  // not reached
             }});
             ASSERT_EQ(ended.at(0), KVT_KILLPOINT_STATUS);
         },
         [](SQLU_BAPP_CB& r) { r.online = 1; }, 'L', -2405, {}},
        {"a split mirror that is no standby", true, [&] { configure(kStatusFlags, 8); },
         [](SQLU_BAPP_CB& r) { r.online = 1; }, 'L', -2406, {}},
        {"online without the logs kept", false, {}, [](SQLU_BAPP_CB& r) { r.online = 1; }, 'L', -2413, {}},
        {"table spaces without the logs kept", false, {}, [](SQLU_BAPP_CB& r) { r.backupType = 3; }, 'L', -2421, {}},
        {"online while a backup is pending", true, [&] { configure(kStatusFlags, 4); },
         [](SQLU_BAPP_CB& r) { r.online = 1; }, 'L', -2413, {}},
        {"offline on a database in use", true, {}, {}, 'L', -1035, {}, true},
        {"incremental without modification tracking", true, {},
         [](SQLU_BAPP_CB& r) {
             r.online = 1;
             // Modification tracking has not been switched on at this stage. The expected token 1
             // says that the refusal concerns the database; 2 would mean a table space.
             r.incremental = 0x10;
         },
         'L', -2426, {"1"}},
    };
    // Starting at false makes the first case, which wants the logs kept, restart the engine. Later
    // restarts happen only where the setting changes, so the ten cases need three: at the first,
    // the sixth and the eighth. The last case leaves the logs kept, which the online backup after
    // the loop relies on.
    bool retaining = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.retain != retaining) retainLogs(retaining = c.retain);
        // Clears what the case before left, the status flags and then the .BRG file. This has to
        // come before `before`, which may set either of them again for its own case.
        configure(kStatusFlags, 0);
        (void)sqlubrde(nullptr, dbPath.c_str());
        if (c.before) c.before();
        harness_->run([&](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* session = nullptr;
            if (c.changeOpen) {
                // A unit with a change: the database is not as a clean close leaves it.
                ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
                sqlca ca{};
                // Positive codes are warnings, so anything from 0 up is accepted. The change is
                // not committed, and the session stays open until the initialisation has been
                // checked.
                ASSERT_GE(kvtSqlExecute(session, "CREATE TABLE OPENUNIT (K INTEGER)", &ca), 0) << ca.sqlcode;
            }
            Block b(c.media, 1, 1, agent, {}, 16, c.edit);
            int32_t status = -1;
            // A marker value: the time stamp is written on success only, so a refused
            // initialisation must leave this text as it is.
            char timestamp[15] = "untouched";
            EXPECT_EQ(sqlubInitAgentCB(b.cb, &status, timestamp, nullptr), c.code);
            EXPECT_EQ(b.cb->state, 2);
            EXPECT_STREQ(timestamp, "untouched");
            // The eyecatcher is expected only on a block whose initialisation succeeded, as the
            // first test checks.
            EXPECT_NE(std::string(b.cb->eyecatcher, 8), "SQLUBAGT");
            if (!c.tokens.empty()) {
                EXPECT_EQ(tokens(b.cb->errorRecord.ca), c.tokens);
            }
            if (session) kvtSqlSessionClose(session);
        });
    }
    (void)sqlubrde(nullptr, dbPath.c_str());
    EXPECT_NE(adminLog().find("MESSAGE:8001"), std::string::npos) << "the incremental refusal is in the administration log";
    // With tracking on the incremental backup passes.
    configure(kTrackMod, 1);
    // No restart follows, unlike after a change of LOGRETAIN, so the initialisation has to see the
    // tracking setting while the database stays open.
    configure(kStatusFlags, 0);
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block b('L', 1, 1, agent, {}, 16, [](SQLU_BAPP_CB& r) {
            r.online = 1;
            r.incremental = 0x10;
        });
        int32_t status = 0;
        char timestamp[15] = {};
        EXPECT_EQ(sqlubInitAgentCB(b.cb, &status, timestamp, nullptr), 0) << b.cb->errorRecord.ca.sqlcode;
        EXPECT_EQ(b.cb->trackModifications, 1);
    });
}

TEST_F(BackupSetupAgent, AnInstanceNameOfNineCharactersIs2038) {
    retainLogs(true);
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    // The variable has to be set at this point, as a string cannot be built from a null pointer.
    const std::string before = std::getenv("KVTINSTANCE");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block b('L', 1, 1, agent, {}, 16, [](SQLU_BAPP_CB& r) { r.online = 1; });
        // Changed only once the block exists, so that the long name meets the initialisation and
        // nothing before it. The refresh makes the engine take up the new value.
        setenv("KVTINSTANCE", "KVTINST09", 1);
        sqlo_force_refresh_env();
        int32_t status = 0;
        char timestamp[15] = {};
        const int32_t code = sqlubInitAgentCB(b.cb, &status, timestamp, nullptr);
        // The old name is back in force before the result is judged and before the engine run
        // ends.
        setenv("KVTINSTANCE", before.c_str(), 1);
        sqlo_force_refresh_env();
        EXPECT_EQ(code, -2038);
    });
}

// The set-up of a backup in the order the backup run takes its steps; the
// first failure's code, or 0 when all of them passed.
struct SetUpRun {
    std::vector<std::string> queues;  // the queue names the EDU list made
    int32_t code = 0;
    std::string failedAt;
};

// Runs the steps until one answers non-zero and notes its name; later steps are then not called.
// Nothing is undone here, so the caller has to clean up whatever did start.
SetUpRun setUp(Block& b) {
    SetUpRun run;
    int32_t status = 0;
    char timestamp[15] = {};
    uint32_t size = 0;
    const std::pair<const char*, std::function<int32_t()>> steps[] = {
        {"init", [&] { return sqlubInitAgentCB(b.cb, &status, timestamp, &size); }},
        {"prepare", [&] { return sqlubPrepareTablespaces(b.cb); }},
        {"estimate", [&] { return sqlubEstimateSize(b.cb); }},
        {"edus", [&] { return sqlubBuildEDUList(b.cb); }},
        {"start", [&] { return sqlubStartMediaControllers(b.cb); }},
        {"initiate", [&] { return sqlubSendInitiate(b.cb); }},
    };
    for (const auto& [name, step] : steps) {
        run.code = step();
        // The names are copied once, as soon as the queues exist, and before the step's code is
        // looked at, so a failing step that had set queuesMade still hands them over. If it was
        // never set, the list stays empty.
        if (b.cb->queuesMade && run.queues.empty())
            for (uint32_t i = 0; i < b.cb->eduCount; ++i) run.queues.push_back(b.cb->eduList[i].queue.name);
        if (run.code) {
            run.failedAt = name;
            break;
        }
    }
    return run;
}

TEST_F(BackupSetupAgent, AFailureAtEachStepLeavesNothingBehind) {
    retainLogs(true);
    const std::string targets = scratch_.folder("targets");
    for (const char* t : {"target0", "target1"}) fs::create_directories(targets + "/" + t);
    struct Case {
        const char* what;
        // A call and the count at which it fails. With a parallelism of 1 and two sessions,
        // spawn:1 hits the subagent and spawn:3 the second media controller, because the subagent
        // is started first.
        const char* fault;  // kvtFaultSet's text, set just before the set-up
        const char* alias;
        char media;
        // The transfer size is this times 4096. With 8 pages it is 32768 bytes, which one page of
        // BIG32 would fill with no room for the 512-byte object header; 16 pages give 65536. DMS1
        // with its 4096-byte pages fits either way.
        uint32_t bufferPages;
        const char* failedAt;
        // With a step named in `failedAt`, 0 means that the code is not compared. With none named,
        // the empty `failedAt` of the run already proves that all steps passed.
        int32_t code;
        bool threads;  // EDUs of the backup run when the set-up stops
    } cases[] = {
        {"the media list", "", "SAMPLE", 'Q', 16, "init", -2032, false},
        {"the initialisation", "", "NOSUCH", 'L', 16, "init", -2418, false},
        {"a table space after the first was taken", "", "SAMPLE", 'L', 8, "prepare", -2007, false},
        {"the third queue", "qcreate:3", "SAMPLE", 'L', 16, "edus", -2044, false},
        {"the subagent", "spawn:1", "SAMPLE", 'L', 16, "start", 0, false},
        {"the second media controller", "spawn:3", "SAMPLE", 'L', 16, "start", -2043, true},
        {"the first media controller's initiate", "qwrite:1", "SAMPLE", 'L', 16, "initiate", -2044, true},
        {"nothing", "", "SAMPLE", 'L', 16, "", 0, true},
    };
    // The open engine may have EDUs of its own, so the tests compare against this count and not
    // against 0.
    const int edusBefore = kvtEduCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the engine run because the queue names are needed after the block is
        // gone.
        SetUpRun run;
        harness_->run([&](sqle_agent_privatecb* agent) {
            Block b(c.media, 2, 1, agent, {"DMS1", "BIG32"}, c.bufferPages, [&](SQLU_BAPP_CB& r) {
                r.online = 1;
                std::strcpy(r.dbAlias, c.alias);
            }, targets);
            // Armed after the block is built, so the count starts with the set-up's own calls.
            if (*c.fault) {
                ASSERT_EQ(kvtFaultSet(c.fault), 0);
            }
            run = setUp(b);
            // Disarmed before the clean-up, whose own queue writes must not run into the fault.
            kvtFaultReset();
            EXPECT_EQ(run.failedAt, c.failedAt);
            if (c.code) {
                EXPECT_EQ(run.code, c.code);
            }
            if (*c.failedAt) {
                EXPECT_EQ(b.cb->state, 2);
            }
            if (c.threads) {
                EXPECT_GT(kvtEduCount(), edusBefore) << "the clean-up has threads to stop";
            }
            if (!*c.failedAt) {
                for (uint32_t i = 3; i < b.cb->eduCount; ++i) EXPECT_EQ(b.cb->eduList[i].alive, 1) << i;
            }
            (void)sqlubAgentCleanup(b.cb);
            // Called in every case, even when the set-up stopped before any table space was
            // prepared, so it also has to cope with nothing to give back. It follows the clean-up,
            // which has stopped the threads by then.
            sqlubReleaseTablespaces(b.cb);
        });
        EXPECT_EQ(kvtEduCount(), edusBefore) << "no EDU of the backup lives on";
        EXPECT_EQ(poolStates() & SQLB_POOL_BACKUP_IN_PROGRESS, 0u) << "no table space stays marked";
        for (const std::string& name : run.queues) {
            SQLO_QUE_DESC q{};
            // Opening by name has to fail, which shows that the queue was destroyed and not merely
            // closed.
            EXPECT_NE(sqluOpenQueue(&q, name.c_str(), 1), 0) << "queue " << name << " is gone";
        }
        // Nothing is left locked: the next set-up takes the same table spaces.
        harness_->run([&](sqle_agent_privatecb* agent) {
            // Uses 16 buffer pages whatever the case had, so the preparation cannot fail with
            // -2007 and a refusal points to something left behind, such as -2048 for a table space
            // still in use.
            Block again('L', 1, 1, agent, {"DMS1", "BIG32"}, 16, [](SQLU_BAPP_CB& r) { r.online = 1; });
            int32_t status = 0;
            char timestamp[15] = {};
            ASSERT_EQ(sqlubInitAgentCB(again.cb, &status, timestamp, nullptr), 0);
            EXPECT_EQ(sqlubPrepareTablespaces(again.cb), 0);
        });
    }
}

TEST_F(BackupSetupAgent, TheStartedMediaControllersAcceptTheirParameters) {
    retainLogs(true);
    const std::string targets = scratch_.folder("targets");
    for (const char* t : {"target0", "target1"}) fs::create_directories(targets + "/" + t);
    const int edusBefore = kvtEduCount();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block b('L', 2, 2, agent, {}, 16, [](SQLU_BAPP_CB& r) {
            r.online = 1;
            r.callerAction = 11;  // parameters only: the buffer manipulators get no work
        }, targets);
        const SetUpRun run = setUp(b);
        ASSERT_EQ(run.code, 0) << run.failedAt;
        EXPECT_EQ(kvtEduCount(), edusBefore + 4) << "two media controllers and two subagents";
        EXPECT_NE(agent->flags & SQLUB_AGENT_RUNS_UTILITY, 0u);
        // Each media controller answers its INITIATE on the agent queue.
        SQLO_QUE_DESC q{};
        // The queue in entry 0 of the EDU list is the one on which the agent receives its answers.
        ASSERT_EQ(sqluOpenQueue(&q, b.cb->eduList[0].queue.name, 2), 0);
        int accepted = 0;
        // Other kinds of message may come in between and are passed over. The limit of 8 reads and
        // the break on a failed or timed-out read keep the loop finite, and a missing answer then
        // shows in the count.
        for (int i = 0; i < 8 && accepted < 2; ++i) {
            alignas(8) uint8_t area[2048] = {};
            auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
            // The area is new and zeroed each round, so its capacity has to be entered before each
            // read.
            head->length = sizeof area;
            if (sqluReadMsg(&q, head, 0, 60, nullptr) != 0) break;
            if (head->kind == sqluKind::SQLU_PARMSOK_MSG) ++accepted;
        }
        (void)sqluCloseQueue(&q);
        EXPECT_EQ(accepted, 2) << "within 60 s each";
        EXPECT_EQ(sqlubAgentCleanup(b.cb), 0);
        // The flag was seen set after the start, so finding it clear here shows that the clean-up
        // took it back.
        EXPECT_EQ(agent->flags & SQLUB_AGENT_RUNS_UTILITY, 0u);
        sqlubReleaseTablespaces(b.cb);
    });
    EXPECT_EQ(kvtEduCount(), edusBefore);
}

}  // namespace
