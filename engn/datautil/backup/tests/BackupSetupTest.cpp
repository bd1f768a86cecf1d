// The backup agent's control block and its set-up steps (`ctest -R
// BackupSetup`): the media list, the size estimate, the table spaces of a
// real page-store database (an SMS space of 32 KB pages and a DMS space
// beside the database's own) on real agents, and the EDU list with its
// first messages over real queues.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlu.h"
#include "backuptestblock.h"
#include "sqlubackup.h"

namespace {

using backuptest::Block;
using backuptest::tokens;

TEST(BackupSetup, TheMediaListNamesTheProductLibraryOnceForEverySession) {
    zqtest::KvtTestInstall install(1, {}, {});
    struct Case {
        char type;
        int32_t code;
        const char* library;  // the vendor entry's name after the install path, or null
    } cases[] = {{'X', 0, "bin\\kvtxbsa.dll"}, {'A', 0, "bin\\kvtkwf.dll"}, {'L', 0, nullptr}, {'Q', -2032, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Block b(c.type, 3);
        EXPECT_EQ(sqlubCheckMediaList(b.cb), c.code);
        if (c.code) {
            EXPECT_EQ(tokens(b.cb->errorRecord.ca), (std::vector<std::string>{"media_type"}));
            EXPECT_EQ(b.cb->state, 2);
            continue;
        }
        EXPECT_EQ(b.cb->sessions, 3u);
        for (uint32_t s = 0; s < 3; ++s) {
            const char* name = reinterpret_cast<const char*>(b.cb->mediaTable + s * b.cb->mediaEntrySize + 4);
            if (c.library) {
                EXPECT_EQ(b.cb->mediaEntrySize, 520u);
                EXPECT_EQ(std::string(name), install.install() + "/" + c.library);
            } else {
                EXPECT_EQ(std::string(name), "/tmp/target" + std::to_string(s));
            }
        }
    }
}

TEST(BackupSetup, AnAllocationThatFailsLeavesNoBlock) {
    // The block's allocation, then the compression options' copy.
    for (const char* fault : {"alloc:1", "alloc:2"}) {
        SCOPED_TRACE(fault);
        SQLU_BAPP_CB request;
        sqlu_media_list media{};
        media.media_type = 'L';
        media.sessions = 1;
        sqlu_media_entry target{};
        media.target.media = &target;
        request.mediaList = &media;
        const std::string options = "level=1";
        request.comprOptions = options.c_str();
        request.comprOptionsLength = uint32_t(options.size());
        ASSERT_EQ(kvtFaultSet(fault), 0);
        SQLU_BAGT_CB* cb = reinterpret_cast<SQLU_BAGT_CB*>(1);
        sqlca ca{};
        const int32_t code = sqlubAllocAgentCB(&cb, &request, 1, nullptr, false, &ca);
        kvtFaultReset();
        EXPECT_EQ(code, -2009);
        EXPECT_EQ(ca.sqlcode, -2009);
        EXPECT_EQ(cb, nullptr);
    }
}

TEST(BackupSetup, TheIncrementalShareScalesOnlyTheDataPart) {
    sqlubEstimateIn in;
    in.bufferPages = 16;
    in.entries = 3;
    in.defined = 4;
    in.data = 100ull << 20;
    in.incremental = true;
    const uint64_t u = 16 * 4096 - 4096;
    const uint64_t d1 = in.data + 512 * (in.data / u) + 512;
    for (auto [text, expected] : {std::pair{"50", d1 / 100 * 50}, {"0", d1}, {"100", d1}, {"abc", d1}, {"", d1},
                                  {"99", d1 / 100 * 99}, {"-5", d1}}) {
        SCOPED_TRACE(text);
        in.share = sqlubIncrementalShare(text);
        EXPECT_EQ(sqlubEstimateFigures(in).dataPart, expected);
    }
    in.incremental = false;
    in.share = 50;
    EXPECT_EQ(sqlubEstimateFigures(in).dataPart, d1) << "a full backup counts all its data";
}

TEST(BackupSetup, TheEstimateIsComputedIn64Bits) {
    sqlubEstimateIn in;
    in.bufferPages = 1024;
    in.defined = 70000;          // 66048 x 70000 is past 4 GB
    in.data = 0xFFFFF000ull * 3;  // data past 4 GB
    in.parallelism = 4;
    in.sessions = 2;
    const sqlubEstimateOut out = sqlubEstimateFigures(in);
    EXPECT_GT(out.fixed, 66048ull * 70000);
    EXPECT_GT(out.estimated, in.data + out.fixed);
    EXPECT_EQ(out.estimated, out.fullEstimated);
    EXPECT_EQ(out.otherHint % 4096, 0u);
    EXPECT_EQ(out.firstHint, out.fixed + out.otherHint);
}

// The caller's size output: whole megabytes rounded up, so that a small
// database's image never reads as 0 MB; more megabytes than 32 bits hold saturate.
TEST(BackupSetup, TheSizeOutputRoundsUpToWholeMegabytes) {
    const struct {
        uint64_t bytes;
        uint32_t megabytes;
    } cases[] = {{0, 0}, {1, 1}, {98304, 1}, {1048576, 1}, {1048577, 2}, {64ull << 20, 64},
                 {(64ull << 20) + 4096, 65}, {~0ull, UINT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(sqlubSizeInMegabytes(c.bytes), c.megabytes) << c.bytes;
    // The smallest estimate there is comes back as at least 1 MB.
    EXPECT_GE(sqlubSizeInMegabytes(sqlubEstimateFigures(sqlubEstimateIn{}).estimated), 1u);
}

// A page-store database with an SMS space of 32 KB pages and a DMS space
// beside its own, run in the engine harness.
class BackupSetupDb : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        ASSERT_EQ(harness_->openCode(), 0);
        uint16_t bufferPool = 0;
        ASSERT_EQ(kvtStorageCreateBufferPool(harness_->database().globals, "BP32", 32768, 100, &bufferPool), 0);
        pool(SQLB_POOL_SMS, "BIG32", 32768, "big32");
        pool(SQLB_POOL_DMS, "DMS1", 4096, "dms1.dat");
    }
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
    uint32_t stateOf(const char* name) {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0;
        EXPECT_EQ(sqlbQryPools(harness_->database().globals, pools.data(), 64, &count), 0);
        for (uint32_t i = 0; i < count; ++i)
            if (std::strcmp(pools[i].name, name) == 0) return pools[i].state;
        ADD_FAILURE() << name;
        return 0;
    }
    std::vector<std::string> workList(SQLU_BAGT_CB* cb) {
        std::vector<std::string> names;
        for (SQLU_TBSP_ENTRY** e = cb->workList.entries; e && *e; ++e) names.push_back((*e)->name);
        return names;
    }

    zqtest::ScratchFolder scratch_{"backupsetup"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(BackupSetupDb, ADatabaseBackupLeavesTheTemporarySpacesOutAndMarksTheRest) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block b('L', 1, 1, agent, {}, 16);
        ASSERT_EQ(sqlubPrepareTablespaces(b.cb), 0);
        std::vector<std::string> work = workList(b.cb);
        EXPECT_EQ(std::count(work.begin(), work.end(), "TEMPSPACE1"), 0);
        EXPECT_EQ(std::count(work.begin(), work.end(), "BIG32"), 1);
        EXPECT_EQ(std::count(work.begin(), work.end(), "DMS1"), 1);
        EXPECT_EQ(std::count(work.begin(), work.end(), "SYSCATSPACE"), 1);
        for (size_t i = 1; i < work.size(); ++i) {
            const SQLU_TBSP_ENTRY* before = b.cb->workList.entries[i - 1];
            EXPECT_GE(before->sizeBytes, b.cb->workList.entries[i]->sizeBytes) << "largest first";
        }
        EXPECT_NE(stateOf("DMS1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u);
        EXPECT_EQ(stateOf("TEMPSPACE1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u);
        sqlubReleaseTablespaces(b.cb);
        EXPECT_EQ(stateOf("DMS1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u);
    });
}

TEST_F(BackupSetupDb, NamedTableSpacesMatchInAnyCaseAndATemporaryOneIsRefused) {
    struct Case {
        std::vector<std::string> names;
        int32_t code;
        std::string token;
    } cases[] = {{{"userspace1", "Dms1  "}, 0, ""},
                 {{"USERSPACE1", "tempspace1"}, -2066, "TEMPSPACE1"},
                 {{"NOSUCHSPACE"}, -2066, "NOSUCHSPACE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.back());
        harness_->run([&](sqle_agent_privatecb* agent) {
            Block b('L', 1, 1, agent, c.names, 16);
            EXPECT_EQ(sqlubPrepareTablespaces(b.cb), c.code);
            if (c.code) {
                EXPECT_EQ(tokens(b.cb->errorRecord.ca), (std::vector<std::string>{c.token}));
            } else {
                EXPECT_EQ(workList(b.cb).size(), 2u);
            }
        });
        EXPECT_EQ(stateOf("USERSPACE1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u) << "nothing is left marked";
    }
}

TEST_F(BackupSetupDb, APageAndItsHeaderMustFitATransferBuffer) {
    for (auto [pages, code] : {std::pair{8u, -2007}, {9u, 0}}) {
        SCOPED_TRACE(pages);
        harness_->run([&](sqle_agent_privatecb* agent) {
            Block b('L', 1, 1, agent, {"DMS1", "BIG32"}, pages);
            EXPECT_EQ(sqlubPrepareTablespaces(b.cb), code);
            if (code) {
                EXPECT_EQ(tokens(b.cb->errorRecord.ca), (std::vector<std::string>{"8", "32768"}));
            }
        });
        // A set-up that failed on its second table space leaves the first unmarked and unlocked.
        EXPECT_EQ(stateOf("DMS1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u);
    }
}

TEST_F(BackupSetupDb, AnIncrementalBackupNeedsAFullOneOfEachTableSpace) {
    // The administration log of a folder of this test's own.
    char before[SQLT_DIAG_PATH_SIZE] = {};
    (void)sqltGetDiagPath(before, 1);
    const std::string diag = scratch_.folder("diag");
    sqltSetDiagPath(diag.c_str());
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block b('L', 1, 1, agent, {"DMS1"}, 16, [](SQLU_BAPP_CB& r) { r.incremental = 0x10; });
        EXPECT_EQ(sqlubPrepareTablespaces(b.cb), -2426);
        EXPECT_EQ(tokens(b.cb->errorRecord.ca), (std::vector<std::string>{"2"}));
    });
    EXPECT_EQ(stateOf("DMS1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u);
    std::ifstream in(diag + "/admin.log");
    std::string line;
    bool logged = false;
    while (std::getline(in, line)) logged = logged || (line.find("MESSAGE:8005") != std::string::npos);
    sqltSetDiagPath(before[0] ? before : nullptr);
    EXPECT_TRUE(logged) << "the administration log names the refusal";
    // Once a full backup of it is recorded the incremental one may run.
    std::vector<SQLB_POOL_INFO> pools(64);
    uint32_t count = 0;
    ASSERT_EQ(sqlbQryPools(harness_->database().globals, pools.data(), 64, &count), 0);
    for (uint32_t i = 0; i < count; ++i)
        if (std::strcmp(pools[i].name, "DMS1") == 0) {
            const SQLP_LSN position{{0, 0, 0, 0, 1, 0}};
            ASSERT_EQ(sqlbSetFullBackupID(harness_->database().globals, pools[i].poolId, &position, 1767000000), 0);
        }
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block b('L', 1, 1, agent, {"DMS1"}, 16, [](SQLU_BAPP_CB& r) { r.incremental = 0x10; });
        EXPECT_EQ(sqlubPrepareTablespaces(b.cb), 0);
    });
}

TEST_F(BackupSetupDb, ASplitMirrorWithAnSmsTableSpaceIsRefused) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block b('L', 1, 1, agent, {"DMS1", "BIG32"}, 16);
        b.cb->splitMirror = 1;  // as the initialisation marks a standby split mirror
        EXPECT_EQ(sqlubPrepareTablespaces(b.cb), -1042);
    });
    EXPECT_EQ(stateOf("DMS1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u) << "the DMS space before it is given back";
}

// A first backup on an agent of its own thread, holding its table spaces
// until the test lets it go.
class FirstBackup {
public:
    explicit FirstBackup(sqle_dbcb& db) : thread_([this, &db] { run(db); }) {
        std::unique_lock<std::mutex> lock(mutex_);
        EXPECT_TRUE(cv_.wait_for(lock, std::chrono::seconds(30), [this] { return prepared_; }));
    }
    ~FirstBackup() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    int32_t code() const { return code_; }

private:
    void run(sqle_dbcb& db) {
        uint32_t edu = 0;
        kvtEduAdoptThread("firstbackup", &edu);
        app_.handle = 77;
        app_.database = &db;
        std::strcpy(app_.authid, "KVTOWNER");
        sqle_agent_privatecb* agent = nullptr;
        int32_t rc = kvtAgentCreate(&db, &app_, &agent);
        std::unique_ptr<Block> b;
        if (rc == 0) {
            b = std::make_unique<Block>('L', 1, 1, agent, std::vector<std::string>{"DMS1"}, 16);
            rc = sqlubPrepareTablespaces(b->cb);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        code_ = rc;
        prepared_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return done_; });
        lock.unlock();
        b.reset();
        if (agent) (void)kvtAgentDestroy(agent);
        kvtEduReleaseThread();
    }

    sqle_appcb app_{};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool prepared_ = false, done_ = false;
    int32_t code_ = -1;
    std::thread thread_;
};

TEST_F(BackupSetupDb, ASecondBackupOfATableSpaceBeingBackedUpIsRefusedAndTheFirstGoesOn) {
    {
        FirstBackup first(harness_->database());
        ASSERT_EQ(first.code(), 0);
        harness_->run([&](sqle_agent_privatecb* agent) {
            Block second('L', 1, 1, agent, {"DMS1"}, 16);
            EXPECT_EQ(sqlubPrepareTablespaces(second.cb), -2048);
            EXPECT_EQ(tokens(second.cb->errorRecord.ca).back(), "6");
        });
        EXPECT_NE(stateOf("DMS1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u) << "the first backup still holds it";
    }
    EXPECT_EQ(stateOf("DMS1") & SQLB_POOL_BACKUP_IN_PROGRESS, 0u);
    harness_->run([&](sqle_agent_privatecb* agent) {
        Block third('L', 1, 1, agent, {"DMS1"}, 16);
        EXPECT_EQ(sqlubPrepareTablespaces(third.cb), 0) << "once the first is done";
    });
}

TEST(BackupSetup, TheEduListAndTheFirstMessagesGoThroughRealQueues) {
    Block b('L', 2, 2);
    ASSERT_EQ(sqlubCheckMediaList(b.cb), 0);
    ASSERT_EQ(sqlubBuildEDUList(b.cb), 0);
    EXPECT_EQ(b.cb->eduCount, 7u);
    ASSERT_EQ(sqlubSendInitiate(b.cb), 0);
    for (uint32_t s = 0; s < 2; ++s) {
        SQLU_EDU_ENTRY& mc = b.cb->eduList[5 + s];
        EXPECT_EQ(mc.queue.flag, 2);
        EXPECT_EQ(mc.expectedReply, 9u);
        EXPECT_EQ(mc.session, s + 1);
        SQLO_QUE_DESC q{};
        ASSERT_EQ(sqluOpenQueue(&q, mc.queue.name, 1), 0);
        SQLU_INITIATE_MSG m{};
        m.head.length = sizeof m;
        ASSERT_EQ(sqluReadMsg(&q, &m.head, 0, 1, nullptr), 0);
        EXPECT_EQ(m.head.length, 1624u);
        EXPECT_EQ(std::string(m.deviceName), "/tmp/target" + std::to_string(s));
        (void)sqluCloseQueue(&q);
    }
    SQLO_QUE_DESC q{};
    ASSERT_EQ(sqluOpenQueue(&q, b.cb->eduList[3].queue.name, 1), 0);
    uint8_t area[64] = {};
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
    head->length = sizeof area;
    ASSERT_EQ(sqluReadMsg(&q, head, 0, 1, nullptr), 0);
    EXPECT_EQ(head->length, 32u);
    SQLU_BAGT_CB* sent = nullptr;
    std::memcpy(&sent, area + 16, sizeof sent);
    EXPECT_EQ(sent, b.cb);
    EXPECT_EQ(sqluReadMsg(&q, head, 0, 0, nullptr) != 0, true) << "the second manipulator gets none";
    (void)sqluCloseQueue(&q);
    sqluDestroyQueueSet(b.cb->eduList, b.cb->eduCount);
}

}  // namespace
