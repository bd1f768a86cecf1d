// Follow-up calls of the driver on a restore waiting in the application's
// utility slot (`ctest -R RestoreDriverSlot`): a fixed agent block with real
// queues stands for the restore, the harness's agent carries the slot, and
// the queue is primed with the message that makes the loop return.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>

#include "KvtEngineHarness.h"
#include "imagefixture.h"
#include "sqlnls.h"
#include "ScratchFolder.h"
#include "restorefiles.h"
#include "restorerunblock.h"
#include "sqleagent.h"
#include "sqlt.h"

namespace {

using restoretest::message;
using restoretest::RunBlock;
namespace fs = std::filesystem;

std::string diagnostics() {
    char folder[SQLT_DIAG_PATH_SIZE] = {};
    (void)sqltGetDiagPath(folder, 1);
    std::ifstream in(std::string(folder) + "/kvtdiag.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RestoreDriverSlot : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    // One call with the block in the slot; the block is the driver's to free
    // when the call ends the restore.
    uint32_t call(RunBlock& b, int32_t action, int32_t* status, sqlca* ca) {
        uint32_t result = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            agent->application->utilityBlock = b.cb;
            SQLU_BAPP_CB request;
            int32_t flags = 0x80;
            result = sqludrsa(action, nullptr, nullptr, 1, nullptr, status, &flags, &request, nullptr, nullptr, false, ca);
            if (!agent->application->utilityBlock) b.cb = nullptr;  // ended and freed
            agent->application->utilityBlock = nullptr;
        });
        return result;
    }
    // A message on the agent's queue from entry `from`.
    template <typename T>
    void prime(RunBlock& b, uint32_t from, uint32_t kind, T body) {
        std::vector<uint8_t> m = message(kind, body);
        auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(m.data());
        head->sender = b.cb->eduList[from].eduId;
        ASSERT_EQ(sqluWriteMsg(&b.cb->eduList[0].queue.handle, head, nullptr), 0);
    }
    zqtest::ScratchFolder scratch_{"restoreslot"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

// A device terminate drops the reader that asks for a new device and goes
// on with the others; with none left it answers 2065 with the action and
// the device, and the restore waits for the caller.
TEST_F(RestoreDriverSlot, DeviceTerminateDropsOneReaderOrAsksWhenItIsTheLast) {
    for (const uint32_t sessions : {2u, 1u}) {
        RunBlock b(sessions, 1);
        for (uint32_t i = 0; i < sessions; ++i) {
            b.edu(b.firstMc() + i).pendingStep = SQLUD_STEP_ACCEPTED;
            b.edu(b.firstMc() + i).mediaIndex = i + 1;
        }
        b.cb->mcInitiated = sessions;
        b.run().current = b.firstMc();
        b.edu(b.firstMc()).lastKind = sqluKind::SQLU_WARNING_MSG;
        b.edu(b.firstMc()).waiting = 1;
        b.cb->state = SQLUD_STATE_WAITING;
        // The loop after a drop returns on the other reader's next warning.
        SQLU_WARNING_MSG w{};
        w.warningClass = 99;
        w.ca.sqlcode = 2000;
        if (sessions == 2) prime(b, b.firstMc() + 1, sqluKind::SQLU_WARNING_MSG, w);
        int32_t status = SQLUD_STATE_RUNNING;
        sqlca ca{};
        (void)call(b, SQLUD_ACTION_DEVICE_TERMINATE, &status, &ca);
        ASSERT_NE(b.cb, nullptr) << sessions;
        EXPECT_EQ(status, SQLUD_STATE_WAITING) << sessions;
        if (sessions == 2) {
            EXPECT_EQ(b.kindOn(b.firstMc()), uint32_t(sqluKind::SQLU_TERMINATE_MSG));
            EXPECT_EQ(b.edu(b.firstMc()).finished, 2);
            EXPECT_EQ(b.cb->mcInitiated, 1u);
            EXPECT_EQ(ca.sqlcode, 2000) << "the loop went on to the other reader's warning";
        } else {
            EXPECT_EQ(ca.sqlcode, 2065);
            const auto t = restoretest::tokens(ca);
            ASSERT_GE(t.size(), 2u);
            EXPECT_EQ(t[0], "9");
            EXPECT_EQ(t[1], "/images/session0");
            EXPECT_EQ(b.queued(b.firstMc()), 0u);
        }
        status = SQLUD_STATE_RUNNING;
        (void)call(b, SQLUD_ACTION_TERMINATE, &status, &ca);
        EXPECT_EQ(b.cb, nullptr);
        EXPECT_EQ(status, SQLUD_STATE_FAILED);
        EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_TERMINATED);
    }
}

// After a buffer manipulator's container warning (1277) a continue checks
// every table space that is restored: one whose restore cannot start
// answers 1277 again, a managed one with fewer pages than the image needs
// 2059 with its name (and the log line); the ones that are skipped are not
// looked at.
TEST_F(RestoreDriverSlot, AContinueAfterAContainerWarningChecksEveryTableSpacesRoom) {
    struct Case {
        uint16_t pool;
        uint32_t kind;
        uint32_t pagesInImage;
        uint8_t skipped;
        int32_t sqlcode;
    } const cases[] = {{77, 1, 0, 0, 1277}, {2, 2, 0x7FFFFFFF, 0, 2059}, {77, 1, 0, 1, 2000}};
    for (const Case& c : cases) {
        RunBlock b(1, 1);
        b.cb->rst.storage = harness_->database().globals;
        SQLU_POOL_LIST_ENTRY pool{};
        std::snprintf(pool.name, sizeof pool.name, "%s", c.pool == 2 ? "USERSPACE1" : "GONE");
        pool.poolId = int16_t(c.pool);
        pool.value1 = c.kind;
        pool.pagesInImage = c.pagesInImage;
        pool.notRestored = c.skipped;
        b.cb->rst.pools = &pool;
        b.cb->rst.poolCount = 1;
        SQLU_WARNING_MSG containers{};
        containers.ca.sqlcode = SQLUD_CONTAINERS_REASON;
        int32_t action = SQLUD_ACTION_START;
        (void)sqludHandleBMMsg(&action, b.cb, 3, message(sqluKind::SQLU_WARNING_MSG, containers).data(),
                               sqluKind::SQLU_WARNING_MSG);
        ASSERT_EQ(b.cb->errorRecord.ca.sqlcode, 1277);
        ASSERT_EQ(b.cb->state, SQLUD_STATE_WAITING);
        // When the check passes the loop runs on to the next message.
        SQLU_WARNING_MSG next{};
        next.ca.sqlcode = 2000;
        prime(b, 3, sqluKind::SQLU_WARNING_MSG, next);
        const size_t before = diagnostics().size();
        int32_t status = SQLUD_STATE_RUNNING;
        sqlca ca{};
        (void)call(b, SQLUD_ACTION_CONTINUE, &status, &ca);
        ASSERT_NE(b.cb, nullptr);
        EXPECT_EQ(status, SQLUD_STATE_WAITING) << c.pool;
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.pool;
        EXPECT_EQ(b.run().checkSpace, c.sqlcode == 2000 ? 0 : 1) << c.pool;
        if (c.sqlcode == 2059) {
            EXPECT_EQ(restoretest::tokens(ca)[0], "USERSPACE1");
            EXPECT_NE(diagnostics().substr(before).find("Insufficient space in tablespace USERSPACE1"),
                      std::string::npos);
        }
        b.cb->rst.pools = nullptr;
        b.cb->rst.poolCount = 0;
        (void)call(b, SQLUD_ACTION_INTERNAL_TERMINATE, &status, &ca);
        EXPECT_EQ(b.cb, nullptr);
    }
}

// An interrupt or a force of the application ends the waiting restore at
// the loop's next round with -2001 or -1224, and the threads' interrupt
// word is set.
TEST_F(RestoreDriverSlot, AnInterruptOrAForceEndsTheRestore) {
    struct Case {
        bool force;
        int32_t sqlcode;
    } const cases[] = {{false, -2001}, {true, -1224}};
    for (const Case& c : cases) {
        RunBlock b(1, 1);
        b.cb->state = SQLUD_STATE_WAITING;
        b.run().current = 3;  // the last message came from a buffer manipulator
        int32_t status = SQLUD_STATE_RUNNING;
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb* agent) {
            agent->application->utilityBlock = b.cb;
            b.cb->engineAgent = agent;
            if (c.force) agent->application->forced = 1;
            else agent->application->interrupted = 1;
            SQLU_BAPP_CB request;
            int32_t flags = 0x80;
            (void)sqludrsa(SQLUD_ACTION_CONTINUE, nullptr, nullptr, 1, nullptr, &status, &flags, &request, nullptr,
                           nullptr, false, &ca);
            if (!agent->application->utilityBlock) b.cb = nullptr;
            agent->application->utilityBlock = nullptr;
            agent->application->interrupted = agent->application->forced = 0;
        });
        EXPECT_EQ(b.cb, nullptr) << c.sqlcode;
        EXPECT_EQ(status, SQLUD_STATE_FAILED);
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
    }
}

// Without prompting, a database restore of a table-space image (setting
// 416 on) records 2561 as a warning and goes on into the data restore.
TEST_F(RestoreDriverSlot, WithoutPromptingATableSpaceImageIsAWarningAndTheRestoreGoesOn) {
    zqtest::ScratchFolder root{"restorets"};
    fs::create_directories(root.folder("inst") + "/SQLDBDIR");
    zqtest::KvtEngineHarness db(root.folder("inst"));
    RunBlock b(1, 1, 0);
    std::snprintf(b.cb->dbPath, sizeof b.cb->dbPath, "%s/", db.database().path);
    std::strcpy(b.cb->rst.dbName, "SAMPLE");
    b.cb->rst.storage = db.database().globals;
    b.run().allowTablespaceImage = 1;
    b.edu(b.firstMc()).mediaIndex = 1;
    b.run().current = b.firstMc();
    imagefixture::HeaderShape shape;
    shape.length = 512;
    shape.imageKind = 3;
    SQLU_MEDIA_HEADER_MSG m{};
    const auto bytes = imagefixture::mediaHeader(shape);
    std::memcpy(m.mediaHeader.bytes, bytes.data(), sizeof m.mediaHeader.bytes);
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(m.mediaHeader, f);
    (void)sqlnlsmapcodeset(1208, f.codeset, sizeof f.codeset);
    sqluPutMediaHeader(f, m.mediaHeader);
    m.bufferSize = 32768;
    int32_t action = SQLUD_ACTION_NOPROMPT;
    (void)sqludHandleMCMsg(&action, b.cb, message(sqluKind::SQLU_MEDIA_HEADER_MSG, m).data(),
                           sqluKind::SQLU_MEDIA_HEADER_MSG);
    EXPECT_EQ(b.cb->state, SQLUD_STATE_RUNNING) << b.cb->errorRecord.ca.sqlcode;
    EXPECT_EQ(b.cb->errorRecord.ca.sqlcode, 2561);
    EXPECT_EQ(b.kindOn(3), uint32_t(sqluKind::SQLU_INITIATE_MSG)) << "the data restore began";
    EXPECT_EQ(b.kindOn(b.firstMc()), uint32_t(sqluKind::SQLU_CONTINUE_MSG));
    // The database is marked as being restored; the test's block leaves it so.
    uint32_t brg = 0;
    EXPECT_EQ(sqlubrfg(nullptr, b.cb->dbPath, &brg), 0);
    EXPECT_EQ(brg, 2u);
}

}  // namespace
