// The start of the data restore over a harness database and a real queue
// set: the database state and the ".BRG", the buffers and the first
// messages, and the online handshake with a buffer manipulator thread.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "bufmaninitiate.h"
#include "restoredatastart.h"
#include "restorefiles.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "utilqueues.h"

namespace {

namespace fs = std::filesystem;

// Every regular file below the diagnostic folder, read recursively and joined into one string. The
// iterator gives no fixed file order, so a caller can look for a message but not for the sequence
// of messages from different files.
std::string diagnostics() {
    char folder[SQLT_DIAG_PATH_SIZE] = {};
    (void)sqltGetDiagPath(folder, 1);
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            all.append(std::istreambuf_iterator<char>(in), {});
        }
    return all;
}

// Rereads the diagnostics on each call. Earlier restores leave their messages behind, so a test
// takes a count before the step and compares the difference, not the total. The search moves on by
// one character, so overlapping matches count too: "aa" is found twice in "aaa".
size_t countOf(const std::string& text) {
    const std::string all = diagnostics();
    size_t n = 0;
    for (size_t at = 0; (at = all.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
}

// Begin and end of a restore share agent_, whose pointers lead into list_ and harness_. Of the
// five queue entries the tests read 1 (empty buffers), 3 (buffer manipulator 0) and 4 (media
// controller).
class RestoreDataStart : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string root = scratch_.folder("inst");
        fs::create_directories(root + "/SQLDBDIR");
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(root);
        SQLUD_RESTORE_AGENT& r = agent_.rst;
        std::snprintf(agent_.dbPath, sizeof agent_.dbPath, "%s/", harness_->database().path);
        std::strcpy(r.dbName, "SAMPLE");
        r.storage = harness_->database().globals;
        r.bufferCount = 3;
        r.imageBufferSize = 65536;
        agent_.bufManCount = 1;
        // Sized before its address is taken: a later resize could move the entries and leave
        // agent_.eduList pointing at freed memory.
        list_.resize(5);
        ASSERT_EQ(sqluCreateQueueSet(list_.data(), 1, 1, 0), 0);
        agent_.eduList = list_.data();
        brg_ = root + "/SQLDBDIR/NODE0000.BRG";
    }
    // The restore ends first, while the queues and the storage it points to still exist. Some
    // tests have already ended it themselves, so sqludEndDataRestore has to accept a second call
    // on the same agent.
    void TearDown() override {
        sqludEndDataRestore(&agent_);
        sqluDestroyQueueSet(list_.data(), uint32_t(list_.size()));
        harness_.reset();
    }
    bool queued(uint32_t entry) { return sqluQueueHasMsgs(&list_[entry].queue.handle); }
    zqtest::ScratchFolder scratch_{"restorestart"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    SQLU_BAGT_CB agent_;
    std::vector<SQLU_EDU_ENTRY> list_;
    std::string brg_;
};

TEST_F(RestoreDataStart, ADatabaseRestoreMarksTheDatabaseAndSendsTheFirstMessages) {
    ASSERT_EQ(sqludBeginDataRestore(&agent_, nullptr), 0) << agent_.errorRecord.ca.sqlcode;
    EXPECT_EQ(agent_.rst.dbStateSet, 1);
    EXPECT_TRUE(fs::exists(brg_));
    uint32_t flag = 0;
    ASSERT_EQ(sqlubrfg(nullptr, agent_.dbPath, &flag), 0);
    EXPECT_EQ(flag, 2u);
    // The buffers: size + 4103 allocated, each start on a 4096 boundary.
    for (uint32_t i = 0; i < 3; ++i) {
        // For 65536 bytes the allocation is 69639. Rounding the start up to a 4096 boundary skips
        // at most 4095 of them, which leaves 65544, still enough for the whole buffer.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(agent_.rst.buffers[i].data) % 4096, 0u);
        EXPECT_EQ(agent_.rst.buffers[i].size, 65536u);
    }
    // The first descriptor on the empty-buffer queue, CONTINUE to the media
    // controller, the 32-byte INITIATE to buffer manipulator 0.
    SQLU_BUF_ADDR_MSG address{};
    // The length goes in as the room the record has, and has to be set before each read.
    address.head.length = sizeof address;
    int32_t notABuffer = 0;
    ASSERT_EQ(sqluReadBufAddr(&list_[1].queue.handle, &address, 1, 5, &notABuffer, nullptr), 0);
    // The message carries the address of the descriptor in the agent's array, not of the data it
    // describes.
    EXPECT_EQ(address.buffer, &agent_.rst.buffers[0]);
    SQLU_CTL_MSG goOn{};
    goOn.head.length = sizeof goOn;
    ASSERT_EQ(sqluReadMsg(&list_[4].queue.handle, &goOn.head, 1, 5, nullptr), 0);
    EXPECT_EQ(goOn.head.kind, uint32_t(sqluKind::SQLU_CONTINUE_MSG));
    SQLU_BUFMAN_INITIATE_MSG initiate{};
    initiate.head.length = sizeof initiate;
    ASSERT_EQ(sqluReadMsg(&list_[3].queue.handle, &initiate.head, 1, 5, nullptr), 0);
    EXPECT_EQ(initiate.head.kind, uint32_t(sqluKind::SQLU_INITIATE_MSG));
    EXPECT_EQ(initiate.head.length, 32u);
    EXPECT_EQ(initiate.agent, &agent_);
    EXPECT_EQ(initiate.bufferSize, 65536u);
}

// Three inputs decide together. A found chain writes nothing; flag 0x80 holds back the .BRG for
// restore type 4 but not for type 0; only the type 0 restore outside a chain sets the database
// state.
TEST_F(RestoreDataStart, WhenTheBrgIsWritten) {
    struct Case {
        const char* what;
        int32_t restoreType;
        int32_t found;
        uint32_t flags;
        bool brg;
        bool state;
    } cases[] = {
        {"a continued chain", 0, 1, 0, false, false},
        {"a table-space restore, flags 0", 4, 0, 0, true, false},
        {"a table-space restore, flags 0x80", 4, 0, 0x80, false, false},
        {"a database restore, flags 0x80", 0, 0, 0x80, true, true},
    };
    for (const Case& c : cases) {
        SQLU_BAGT_CB agent;
        // Copied from an agent that has not begun, so each case starts without buffers and ends
        // only its own.
        agent.rst = agent_.rst;
        std::memcpy(agent.dbPath, agent_.dbPath, sizeof agent.dbPath);
        agent.bufManCount = agent_.bufManCount;
        agent.eduList = list_.data();
        agent.restore.restoreType = c.restoreType;
        agent.rst.found = c.found;
        agent.rst.restoreFlags = c.flags;
        // The second case writes a .BRG and the third expects none, so a file left over would fail
        // it.
        fs::remove(brg_);
        ASSERT_EQ(sqludBeginDataRestore(&agent, nullptr), 0) << c.what;
        EXPECT_EQ(fs::exists(brg_), c.brg) << c.what;
        EXPECT_EQ(agent.rst.dbStateSet, c.state ? 1 : 0) << c.what;
        sqludEndDataRestore(&agent);
        // The cases share one queue set. An INITIATE left here would carry the address of this
        // round's local agent into the next round.
        for (uint32_t q : {1u, 3u, 4u})
            while (queued(q)) {
                uint8_t record[64] = {};
                reinterpret_cast<SQLU_MSG_HEAD*>(record)->length = sizeof record;
                (void)sqluReadMsg(&list_[q].queue.handle, reinterpret_cast<SQLU_MSG_HEAD*>(record), 1, 1, nullptr);
            }
    }
}

// The null buffers pointer shows that the count is refused before the descriptor array exists.
// TearDown then ends a restore that never got its buffers.
TEST_F(RestoreDataStart, TooManyBuffersFailBeforeAnyAllocation) {
    agent_.rst.bufferCount = 42949673;
    EXPECT_EQ(sqludBeginDataRestore(&agent_, nullptr), -2009);
    EXPECT_EQ(agent_.rst.buffers, nullptr);
    EXPECT_EQ(agent_.state, 2);
    EXPECT_FALSE(queued(1));
}

// Two outcomes of the lock step: -290 is logged and the restore goes on, -911 stops it with -2038.
int32_t lockedOut(void*, const char*, uint16_t) { return -290; }
int32_t refused(void*, const char*, uint16_t) { return -911; }

TEST_F(RestoreDataStart, OnlineRestoreLocksTheTableSpacesWhileTheBufferManipulatorWaits) {
    SQLU_POOL_LIST_ENTRY pools[1] = {};
    std::strcpy(pools[0].name, "SYSCATSPACE");
    pools[0].poolId = 0;
    agent_.rst.pools = pools;
    agent_.rst.poolCount = 1;
    agent_.rst.online = 1;
    agent_.restore.restoreType = 4;
    agent_.rst.restoreFlags = 0x80;
    for (auto hook : {lockedOut, refused}) {
        agent_.rst.lockContents = hook;
        agent_.errorRecord = SQLU_ERR_REC{};
        // Neither of the expected answers 0 and 1, so a thread that gives up before its wait
        // returns is noticed.
        int32_t answer = -1;
        // Started before the restore begins, because the two sides wait for each other: the thread
        // posts signal 0, the agent tries the locks and answers through signal 1.
        std::thread bufman([&] {
            // The first buffer manipulator starts on its INITIATE, sent once the pair is set up.
            SQLU_BUFMAN_INITIATE_MSG initiate{};
            initiate.head.length = sizeof initiate;
            ASSERT_EQ(sqluReadMsg(&list_[3].queue.handle, &initiate.head, 1, 10, nullptr), 0);
            ASSERT_EQ(sqloPostIPCWaitPost(&agent_.rst.onlineSignal[0], 0), 0);
            ASSERT_EQ(sqloWaitIPCWaitPost(&agent_.rst.onlineSignal[1], &answer, 10000, 0), 0);
        });
        const size_t before = countOf("Cannot get table locks during restore."), states = countOf("pool 0 is 0x0.");
        const int32_t code = harness_->run([&](sqle_agent_privatecb* engine) {
                                          agent_.engineAgent = engine;
                                          (void)sqludBeginDataRestore(&agent_, nullptr);
                                      })
                                 .sqlcode;
        (void)code;
        // The thread writes answer, so it is read only after the join.
        bufman.join();
        if (hook == lockedOut) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(agent_.errorRecord.ca.sqlcode, 0);
            EXPECT_EQ(countOf("Cannot get table locks during restore."), before + 1);
            EXPECT_EQ(countOf("pool 0 is 0x0."), states + 1);
        } else {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(agent_.errorRecord.ca.sqlcode, -2038);
        }
        sqludEndDataRestore(&agent_);
        for (uint32_t q : {1u, 3u, 4u})
            while (queued(q)) {
                uint8_t record[64] = {};
                reinterpret_cast<SQLU_MSG_HEAD*>(record)->length = sizeof record;
                (void)sqluReadMsg(&list_[q].queue.handle, reinterpret_cast<SQLU_MSG_HEAD*>(record), 1, 1, nullptr);
            }
    }
    // The pool array lives on this test's stack and is gone when TearDown ends the restore again.
    agent_.rst.pools = nullptr;
    agent_.rst.poolCount = 0;
}

TEST_F(RestoreDataStart, EndingTheSignalPairWakesAWaitingBufferManipulatorWithFailure) {
    // The pair is set up by hand and marked ready, so that the end of the restore finds it without
    // a begin.
    for (SQLO_WAITPOST_AREA& s : agent_.rst.onlineSignal) ASSERT_EQ(sqloInitEDUWaitPost(&s, 0), 0);
    agent_.rst.onlineSignalsReady = 1;
    int rc = 0;
    std::thread bufman([&] {
        int32_t answer = 0;
        rc = sqloWaitIPCWaitPost(&agent_.rst.onlineSignal[1], &answer, -1, 0);
    });
    // Gives the thread time to enter its wait, so that the end meets a waiter.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sqludEndDataRestore(&agent_);  // the agent failed before it answered
    bufman.join();
    EXPECT_EQ(rc, SQLO_LATCH_CONFLICT);
}

TEST(RestoreDataStartLock, PoolLockTakesAndGivesBack) {
    zqtest::ScratchFolder scratch{"poollock"};
    zqtest::KvtEngineHarness harness(scratch.folder("db"));
    harness.run([&](sqle_agent_privatecb* agent) {
        sqludPoolLock lock(agent, 0, 4);
        ASSERT_EQ(lock.lock(SQLP_MODE_S, SQLP_KIND_TABLE), 0);
        EXPECT_TRUE(lock.held());
        EXPECT_EQ(lock.upgrade(SQLP_MODE_X), 0);
        EXPECT_EQ(lock.downgrade(SQLP_MODE_S), 0);
        // One unlock gives back the lock whatever mode changes came before it; the modes do not
        // stack.
        EXPECT_EQ(lock.unlock(), 0);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(lock.unlock(), 0) << "not held: nothing to release";
    });
}

}  // namespace
