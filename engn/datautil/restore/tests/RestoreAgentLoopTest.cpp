// The restore agent's handlers with a scripted peer (`ctest -R
// 'RestoreAgentLoop|RestoreEduStart'`): the EDU list and INITIATEs, the
// media readers' messages (start-up steps, errors, warnings at the end of a
// medium, the sequence order, the tail), the buffer manipulators'
// messages (set-up done, warnings, errors) and the end of the data flow,
// each answered on real queues of a fixed agent block.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "boundedwait.h"
#include "imagefixture.h"
#include "kvtclock.h"
#include "restorerunblock.h"
#include "sqlnls.h"
#include "sqlt.h"

namespace {

using restoretest::message;
using restoretest::RunBlock;

SQLU_WARNING_MSG warning(int32_t cls) {
    SQLU_WARNING_MSG w{};
    w.warningClass = cls;
    w.ca.sqlcode = cls;
    return w;
}

TEST(RestoreEduStart, TheListHoldsOneBufferManipulatorForAnImageThatCarriesNoDataForThisRun) {
    struct Case {
        int32_t type;
        int32_t creating;
        uint32_t asked;
        uint32_t expected;
    } const cases[] = {{0, 0, 4, 4}, {4, 0, 3, 3}, {0, 0, 0, 1}, {5, 0, 4, 1}, {6, 0, 4, 1}, {0, 1, 4, 1}};
    for (const Case& c : cases) {
        RunBlock b(2, 4, c.type);
        b.cb->rst.creating = c.creating;
        // Made again for the case's count.
        sqluDestroyQueueSet(b.cb->eduList, b.cb->eduCount);
        b.cb->bufManCount = c.asked;
        ASSERT_EQ(sqludCreateEDUList(b.cb), 0);
        EXPECT_EQ(b.cb->bufManCount, c.expected) << c.type << "/" << c.creating;
        EXPECT_EQ(b.cb->eduCount, 2 + c.expected + 3);
    }
}

TEST(RestoreEduStart, EveryMediaReaderGetsItsInitiateWithItsDeviceAndTheFirstPendingStep10) {
    RunBlock b(3, 2);
    b.cb->rst.transferSize = 65536;
    ASSERT_EQ(sqludSendInitiate(b.cb), 0);
    for (uint32_t j = 0; j < 3; ++j) {
        const uint32_t entry = b.firstMc() + j;
        const std::vector<uint8_t> m = b.take(entry);
        ASSERT_EQ(m.size(), sizeof(SQLU_INITIATE_MSG)) << j;
        const auto* init = reinterpret_cast<const SQLU_INITIATE_MSG*>(m.data());
        EXPECT_EQ(init->head.kind, uint32_t(sqluKind::SQLU_INITIATE_MSG));
        EXPECT_EQ(init->tailDetection, 1u);
        EXPECT_EQ(init->bufferSize, 65536u);
        EXPECT_EQ(init->deviceClass, 'L');
        EXPECT_EQ(std::string(init->deviceName), "/images/session" + std::to_string(j));
        EXPECT_EQ(b.edu(entry).pendingStep, j == 0 ? SQLUD_STEP_FIRST : SQLUD_STEP_ACCEPTED);
        EXPECT_EQ(b.edu(entry).mediaIndex, j + 1);
        EXPECT_EQ(b.edu(entry).lastKind, uint32_t(sqluKind::SQLU_INITIATE_MSG));
    }
    EXPECT_EQ(b.cb->mcInitiated, 3u);
}

TEST(RestoreAgentLoop, TheLastParmsOkReleasesTheFirstReaderAndAPipeNeedsABufferPerSession) {
    RunBlock b(2, 1);
    int32_t action = SQLUD_ACTION_START;
    SQLU_DEVICE_MSG ok{};
    b.run().current = b.firstMc() + 1;
    EXPECT_EQ(sqludHandleMCMsg(&action, b.cb, message(sqluKind::SQLU_PARMSOK_MSG, ok).data(), sqluKind::SQLU_PARMSOK_MSG), 0);
    EXPECT_EQ(b.queued(b.firstMc()), 0u);
    b.run().current = b.firstMc();
    EXPECT_EQ(sqludHandleMCMsg(&action, b.cb, message(sqluKind::SQLU_PARMSOK_MSG, ok).data(), sqluKind::SQLU_PARMSOK_MSG), 0);
    const std::vector<uint8_t> goOn = b.take(b.firstMc());
    ASSERT_GE(goOn.size(), 16u);
    EXPECT_EQ(reinterpret_cast<const SQLU_MSG_HEAD*>(goOn.data())->kind, uint32_t(sqluKind::SQLU_CONTINUE_MSG));
    EXPECT_EQ(reinterpret_cast<const SQLU_MSG_HEAD*>(goOn.data())->action, 0);
    // The media type: a disk goes on, a pipe with fewer buffers than sessions is refused.
    struct Case {
        char type;
        uint32_t buffers;
        int32_t code;
    } const cases[] = {{'D', 1, 0}, {'P', 2, 0}, {'P', 1, -2032}};
    for (const Case& c : cases) {
        RunBlock p(2, 1);
        p.cb->rst.bufferCount = c.buffers;
        SQLU_DEVICE_MSG type{};
        type.deviceType = c.type;
        p.run().current = p.firstMc();
        int32_t a = SQLUD_ACTION_START;
        EXPECT_EQ(sqludHandleMCMsg(&a, p.cb, message(sqluKind::SQLU_MEDIA_TYPE_MSG, type).data(),
                                   sqluKind::SQLU_MEDIA_TYPE_MSG),
                  c.code)
            << c.type << c.buffers;
        EXPECT_EQ(p.cb->state, c.code ? SQLUD_STATE_FAILED : SQLUD_STATE_RUNNING);
        if (c.code) EXPECT_EQ(restoretest::tokens(p.cb->errorRecord.ca)[0], "buffer_num");
        else EXPECT_EQ(p.kindOn(p.firstMc()), uint32_t(sqluKind::SQLU_CONTINUE_MSG));
    }
}

TEST(RestoreAgentLoop, AReaderErrorEndsTheRestoreSilentlyAndAFullFileSystemIs2544) {
    struct Case {
        int32_t condition;
        int32_t sqlcode;
    } const cases[] = {{2059, -2544}, {-2025, -2025}};
    for (const Case& c : cases) {
        RunBlock b(1, 1);
        SQLU_ERROR_MSG e{};
        e.condition = c.condition;
        e.ca.sqlcode = c.sqlcode == -2544 ? -2038 : c.sqlcode;
        b.run().current = b.firstMc();
        int32_t action = SQLUD_ACTION_START;
        EXPECT_EQ(sqludHandleMCMsg(&action, b.cb, message(sqluKind::SQLU_ERROR_MSG, e).data(), sqluKind::SQLU_ERROR_MSG),
                  c.sqlcode);
        EXPECT_EQ(action, SQLUD_ACTION_INTERNAL_TERMINATE);
        EXPECT_EQ(b.cb->state, SQLUD_STATE_FAILED);
        EXPECT_EQ(b.cb->errorRecord.ca.sqlcode, c.sqlcode);
    }
}

// The end of a medium: with one reader working, the caller is asked for
// the next medium (2058) unless no medium is left (96) or no prompting is
// allowed (-2538); with another reader working, a no-prompt restore ends
// this one and goes on; once every sequence is read the reader is ended.
TEST(RestoreAgentLoop, TheEndOfAMediumAsksForTheNextOneOrEndsTheReader) {
    struct Case {
        int32_t readers;   // working
        int32_t cls;
        int32_t action;
        bool allDone;
        int32_t state;
        int32_t sqlcode;   // the agent's
        bool endSent;      // END_OF_RESTORE to the reader
    } const cases[] = {
        {1, 98, SQLUD_ACTION_START, false, SQLUD_STATE_WAITING, 2058, false},
        {1, 97, SQLUD_ACTION_START, false, SQLUD_STATE_WAITING, 2058, false},
        {1, 96, SQLUD_ACTION_START, false, SQLUD_STATE_FAILED, -2538, false},
        {1, 98, SQLUD_ACTION_NOPROMPT, false, SQLUD_STATE_FAILED, -2538, false},
        {2, 97, SQLUD_ACTION_NOPROMPT, false, SQLUD_STATE_RUNNING, 0, true},
        {2, 97, SQLUD_ACTION_START, false, SQLUD_STATE_WAITING, 2058, false},
        {2, 96, SQLUD_ACTION_START, false, SQLUD_STATE_RUNNING, 0, true},
        {2, 98, SQLUD_ACTION_NOPROMPT, false, SQLUD_STATE_RUNNING, 0, true},
        {1, 98, SQLUD_ACTION_START, true, SQLUD_STATE_RUNNING, 0, true},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.readers) + "/" + std::to_string(c.cls) + "/" +
                                 std::to_string(c.action) + (c.allDone ? "/done" : "");
        RunBlock b(2, 1);
        for (int32_t i = 0; i < 2; ++i) b.edu(b.firstMc() + i).pendingStep = i < c.readers ? SQLUD_STEP_ACCEPTED : 0;
        b.edu(b.firstMc()).mediaIndex = 1;
        if (c.allDone) b.run().imageSequences = 2, b.slotsDone(2);
        b.run().current = b.firstMc();
        int32_t action = c.action;
        (void)sqludHandleMCMsg(&action, b.cb, message(sqluKind::SQLU_WARNING_MSG, warning(c.cls)).data(),
                               sqluKind::SQLU_WARNING_MSG);
        EXPECT_EQ(b.cb->state, c.state) << what;
        EXPECT_EQ(b.cb->errorRecord.ca.sqlcode, c.sqlcode) << what;
        if (c.sqlcode == 2058) {
            EXPECT_EQ(restoretest::tokens(b.cb->errorRecord.ca)[0], "/images/session0") << what;
        }
        if (c.sqlcode == -2538) {
            EXPECT_EQ(action, SQLUD_ACTION_INTERNAL_TERMINATE) << what;
        }
        EXPECT_EQ(b.kindOn(b.firstMc()), c.endSent ? uint32_t(sqluKind::SQLU_END_OF_RESTORE_MSG) : 0xFFFFu) << what;
    }
}

TEST(RestoreAgentLoop, TheTailGivesTheSequencesAndTheSlotsTellWhenAllAreRead) {
    RunBlock b(1, 1);
    uint8_t tail[KVT_IMG_TAIL] = {};
    sqluPutTail(3, tail);
    SQLU_TAIL_MSG t{};
    std::memcpy(t.tail, tail, sizeof tail);
    b.run().current = b.firstMc();
    int32_t action = 0;
    EXPECT_EQ(sqludHandleMCMsg(&action, b.cb, message(sqluKind::SQLU_TAIL_MSG, t).data(), sqluKind::SQLU_TAIL_MSG), 0);
    EXPECT_EQ(b.run().imageSequences, 3);
    EXPECT_FALSE(sqludAllSequencesDone(b.cb));
    b.slotsDone(2);
    EXPECT_FALSE(sqludAllSequencesDone(b.cb));
    b.cb->mediaSeq->slots[3] = '2';
    EXPECT_TRUE(sqludAllSequencesDone(b.cb));
}

// The headers of later media: while the first buffer manipulator reads the
// initial sections, the sequence after the agent's copy goes on and a gap
// is warned with the device and the first sequence not yet seen; once it
// has set up, the other readers' media come in any order; before the data,
// a first medium that is not sequence 1 is refused.
TEST(RestoreAgentLoop, MediaOutOfOrderAreWarnedOrRefusedWithTheirDevice) {
    auto header = [](int16_t sequence) {
        imagefixture::HeaderShape shape;
        shape.length = 512;
        shape.sequence = sequence;
        SQLU_MEDIA_HEADER_MSG m{};
        const auto bytes = imagefixture::mediaHeader(shape);
        std::memcpy(m.mediaHeader.bytes, bytes.data(), sizeof m.mediaHeader.bytes);
        return message(sqluKind::SQLU_MEDIA_HEADER_MSG, m);
    };
    {
        RunBlock b(1, 1);
        b.edu(b.firstMc()).mediaIndex = 1;
        b.run().current = b.firstMc();
        int32_t action = 0;
        EXPECT_EQ(sqludHandleMCMsg(&action, b.cb, header(2).data(), sqluKind::SQLU_MEDIA_HEADER_MSG), -2546);
        EXPECT_EQ(b.cb->state, SQLUD_STATE_FAILED);
        EXPECT_EQ(restoretest::tokens(b.cb->errorRecord.ca)[0], "/images/session0");
    }
    struct Case {
        int16_t sequence;
        int32_t code;
        uint16_t copy;  // the agent's sequence afterwards
        int32_t step;   // the first buffer manipulator's
    } const cases[] = {{3, 0, 3, SQLUD_STEP_INITIATED}, {4, 2536, 2, SQLUD_STEP_INITIATED}, {4, 0, 2, SQLUD_STEP_DATA}};
    for (const Case& c : cases) {
        RunBlock b(2, 1);
        b.run().dataStarted = 1;
        b.edu(3).pendingStep = c.step;
        b.run().headerSequence = 2;
        b.slotsDone(2);
        b.edu(b.firstMc() + 1).mediaIndex = 2;
        b.run().current = b.firstMc() + 1;
        int32_t action = 0;
        EXPECT_EQ(sqludHandleMCMsg(&action, b.cb, header(c.sequence).data(), sqluKind::SQLU_MEDIA_HEADER_MSG), c.code)
            << c.sequence;
        EXPECT_EQ(b.run().headerSequence, c.copy);
        if (c.code) {
            EXPECT_EQ(b.cb->state, SQLUD_STATE_WAITING);
            const auto t = restoretest::tokens(b.cb->errorRecord.ca);
            ASSERT_EQ(t.size(), 2u);
            EXPECT_EQ(t[0], "/images/session1");
            EXPECT_EQ(t[1], "3");
            EXPECT_EQ(b.kindOn(b.firstMc() + 1), 0xFFFFu);
        } else {
            EXPECT_EQ(b.kindOn(b.firstMc() + 1), uint32_t(sqluKind::SQLU_CONTINUE_MSG));
        }
    }
}

TEST(RestoreAgentLoop, TheDataEndsOnceEveryMediumIsReadAndEveryBufferIsBack) {
    RunBlock b(1, 3);
    b.cb->rst.bufferCount = 2;
    b.run().imageSequences = 1;
    b.slotsDone(1);
    b.edu(b.firstMc()).pendingStep = SQLUD_STEP_ENDED;
    // One buffer still out: nothing yet.
    SQLU_BUF_ADDR_MSG a{};
    a.head = {sizeof a, sqluKind::SQLU_BUFADDR_MSG, 1, 0};
    ASSERT_EQ(sqluWriteBufAddr(&b.cb->eduList[1].queue.handle, &a, nullptr), 0);
    EXPECT_EQ(sqludCheckMediaComplete(b.cb), 0);
    EXPECT_EQ(b.queued(3), 0u);
    ASSERT_EQ(sqluWriteBufAddr(&b.cb->eduList[1].queue.handle, &a, nullptr), 0);
    EXPECT_EQ(sqludCheckMediaComplete(b.cb), 0);
    EXPECT_EQ(b.kindOn(3), uint32_t(sqluKind::SQLU_END_OF_RESTORE_MSG));
    EXPECT_EQ(b.kindOn(4), uint32_t(sqluKind::SQLU_TERMINATE_MSG));
    EXPECT_EQ(b.kindOn(5), uint32_t(sqluKind::SQLU_TERMINATE_MSG));
    EXPECT_EQ(b.queued(2), 3u) << "one end per buffer manipulator on the full-buffer queue";
    EXPECT_EQ(b.edu(3).pendingStep, SQLUD_STEP_TOLD_END);
    // The others are told to finish: their end is no failure.
    EXPECT_NE(b.edu(3).finished, 2);
    EXPECT_EQ(b.edu(4).finished, 2);
    EXPECT_EQ(b.edu(5).finished, 2);
    // Told once.
    EXPECT_EQ(sqludCheckMediaComplete(b.cb), 0);
    EXPECT_EQ(b.queued(3), 0u);
}

// The liveness check after the idle rounds: a thread the registry no
// longer holds went without a word only when its last message is not
// waiting in the agent's queue either. The loop is held in its rest (the
// manual clock) while the first buffer manipulator, a made-up id no EDU
// has, writes its end, as a thread does just before it goes: the loop reads
// that end and the restore completes. With nothing written the thread died
// unannounced: -2038 with -1042.
TEST(RestoreAgentLoop, AThreadThatEndsDuringTheRestIsHeardBeforeItCountsAsDied) {
    struct Case {
        bool endWritten;
        int32_t state;
        int32_t sqlcode;
        const char* token;
    } const cases[] = {{true, SQLUD_STATE_COMPLETE, 0, ""}, {false, SQLUD_STATE_FAILED, SQLUD_SQLCODE_INTERNAL, "-1042"}};
    struct ClockBack {
        ~ClockBack() { kvtClockReset(); }
    } back;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endWritten ? "end written during the rest" : "nothing written");
        // A history-file restore: its first buffer manipulator's end
        // completes the image without a database.
        RunBlock b(1, 1, 5);
        const uint32_t bm = 3, mc = b.firstMc();
        b.edu(mc).finished = 2;
        b.edu(mc).pendingStep = SQLUD_STEP_ENDED;
        b.run().dataStarted = 1;  // every reader has ended: the queue is looked at, then a rest
        b.run().idleRounds = 0;   // the check after every idle round
        b.cb->state = SQLUD_STATE_RUNNING;
        b.cb->callerAction = SQLUD_ACTION_NOPROMPT;
        kvtClockUseManual(0);
        int64_t rests = kvtClockRestsBegun();
        std::atomic<bool> done{false};
        std::thread loop([&] {
            (void)sqludAgentLoop(b.cb, nullptr, nullptr);
            done = true;
        });
        // A loop that does not come to its rest or end is stuck in the wait.
        if (!zqtest::waitUntil([&] { return kvtClockRestsBegun() > rests; }, "the loop's first rest"))
            zqtest::failStuck("the agent's loop did not rest");
        rests = kvtClockRestsBegun();
        if (c.endWritten) {
            SQLU_END_MSG m{};
            ASSERT_EQ(sqluSendCtlMsg(&b.cb->eduList[0].queue.handle, &m.head, sqluKind::SQLU_END_OF_RESTORE_MSG, 1,
                                     b.cb->eduList[bm].eduId, nullptr),
                      0);
        }
        ASSERT_EQ(kvtClockAdvance(5'000), 0);
        // Any further rest is let through; the loop ends either way.
        if (!zqtest::waitUntil(
                [&] {
                    if (done) return true;
                    if (kvtClockRestsBegun() > rests) rests = kvtClockRestsBegun(), (void)kvtClockAdvance(5'000);
                    return false;
                },
                "the end of the agent's loop"))
            zqtest::failStuck("the agent's loop did not end");
        loop.join();
        EXPECT_EQ(b.cb->state, c.state);
        EXPECT_EQ(b.cb->errorRecord.ca.sqlcode, c.sqlcode);
        EXPECT_EQ(restoretest::tokens(b.cb->errorRecord.ca).at(0), c.token);
        kvtClockReset();
    }
}

// The first buffer manipulator's set-up done: a history-file or library
// restore and a chain's first image end the data at once; a redirected
// start keeps everything where it is; otherwise the buffers and the
// threads are released.
TEST(RestoreAgentLoop, TheSetUpDoneReleasesTheDataFlowOrEndsIt) {
    struct Case {
        int32_t type;
        int32_t action;
        int32_t creating;
        bool endAtOnce;
        bool released;
    } const cases[] = {{5, SQLUD_ACTION_START, 0, true, false},
                       {6, SQLUD_ACTION_START, 0, true, false},
                       {0, SQLUD_ACTION_REDIRECT, 0, false, false},
                       {0, SQLUD_ACTION_START, 0, false, true},
                       {4, SQLUD_ACTION_NOPROMPT, 0, false, true}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.action);
        RunBlock b(1, 2, c.type);
        // A pool the page store does not know: starting its restore would fail.
        SQLU_POOL_LIST_ENTRY pool{};
        pool.poolId = 77;
        pool.notRestored = c.type == 0 || c.type == 4 ? 1 : 0;
        b.cb->rst.pools = &pool;
        b.cb->rst.poolCount = 1;
        std::vector<SQLU_XFER_BUFFER> buffers(4);
        b.cb->rst.buffers = buffers.data();
        b.cb->rst.creating = c.creating;
        b.edu(b.firstMc()).lastKind = sqluKind::SQLU_PARMSOK_MSG;
        int32_t action = c.action;
        SQLU_CTL_MSG done{};
        (void)sqludHandleBMMsg(&action, b.cb, 3, message(sqluKind::SQLU_INIT_COMP_MSG, done).data(),
                               sqluKind::SQLU_INIT_COMP_MSG);
        EXPECT_EQ(b.cb->state, SQLUD_STATE_RUNNING) << what << " " << b.cb->errorRecord.ca.sqlcode;
        if (c.endAtOnce) {
            EXPECT_EQ(b.kindOn(3), uint32_t(sqluKind::SQLU_END_OF_RESTORE_MSG)) << what;
            EXPECT_EQ(b.queued(2), 1u) << what;
            EXPECT_EQ(b.edu(3).pendingStep, SQLUD_STEP_TOLD_END) << what;
        } else {
            EXPECT_EQ(b.edu(3).pendingStep, SQLUD_STEP_DATA) << what;
            EXPECT_EQ(b.queued(1), 3u) << what << ": buffers 2 to 4";
            EXPECT_EQ(b.queued(3), c.released ? 1u : 0u) << what;
            EXPECT_EQ(b.queued(4), c.released ? 1u : 0u) << what;
            EXPECT_EQ(b.queued(b.firstMc()), c.released ? 1u : 0u) << what;
        }
        b.cb->rst.pools = nullptr;
        b.cb->rst.buffers = nullptr;
    }
}

TEST(RestoreAgentLoop, BufferManipulatorWarningsAndErrors) {
    struct Case {
        uint32_t kind;
        int32_t code;
        int32_t state;
        int32_t sqlcode;
        int32_t action;
        int32_t checkSpace;
    } const cases[] = {
        {sqluKind::SQLU_WARNING_MSG, SQLUD_CONTAINERS_REASON, SQLUD_STATE_WAITING, 1277, SQLUD_ACTION_START, 1},
        {sqluKind::SQLU_WARNING_MSG, 2563, SQLUD_STATE_RUNNING, 2563, SQLUD_ACTION_START, 0},
        {sqluKind::SQLU_WARNING_MSG, 2520, SQLUD_STATE_WAITING, 2520, SQLUD_ACTION_INTERNAL_TERMINATE, 0},
        {sqluKind::SQLU_ERROR_MSG, -2054, SQLUD_STATE_FAILED, -2054, SQLUD_ACTION_INTERNAL_TERMINATE, 0},
        {sqluKind::SQLU_TAIL_MSG, 0, SQLUD_STATE_FAILED, -2044, SQLUD_ACTION_INTERNAL_TERMINATE, 0},
    };
    for (const Case& c : cases) {
        RunBlock b(1, 2);
        std::vector<uint8_t> area;
        if (c.kind == sqluKind::SQLU_ERROR_MSG) {
            SQLU_ERROR_MSG e{};
            e.condition = c.code;
            e.ca.sqlcode = c.code;
            area = message(c.kind, e);
        } else {
            SQLU_WARNING_MSG w{};
            w.ca.sqlcode = c.code;
            area = message(c.kind, w);
        }
        int32_t action = SQLUD_ACTION_START;
        (void)sqludHandleBMMsg(&action, b.cb, 4, area.data(), c.kind);
        EXPECT_EQ(b.cb->state, c.state) << c.code;
        EXPECT_EQ(b.cb->errorRecord.ca.sqlcode, c.sqlcode) << c.code;
        EXPECT_EQ(action, c.action) << c.code;
        EXPECT_EQ(b.run().checkSpace, c.checkSpace) << c.code;
    }
    // A message after a terminate is ignored.
    RunBlock b(1, 1);
    int32_t action = SQLUD_ACTION_TERMINATE;
    SQLU_ERROR_MSG e{};
    e.ca.sqlcode = -2054;
    EXPECT_EQ(sqludHandleBMMsg(&action, b.cb, 3, message(sqluKind::SQLU_ERROR_MSG, e).data(), sqluKind::SQLU_ERROR_MSG), 0);
    EXPECT_EQ(b.cb->state, SQLUD_STATE_RUNNING);
}

// The first medium of a table-space image (header kind byte 3) in the code
// page the restore knows.
constexpr uint32_t kImageSeed = 0x5EED;  // the seed of the image's database

std::vector<uint8_t> tablespaceImageHeader() {
    imagefixture::HeaderShape shape;
    shape.length = 512;
    shape.imageKind = 3;
    SQLU_MEDIA_HEADER_MSG m{};
    const auto bytes = imagefixture::mediaHeader(shape);
    std::memcpy(m.mediaHeader.bytes, bytes.data(), sizeof m.mediaHeader.bytes);
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(m.mediaHeader, f);
    (void)sqlnlsmapcodeset(1208, f.codeset, sizeof f.codeset);
    f.dbConfig = kImageSeed;
    sqluPutMediaHeader(f, m.mediaHeader);
    m.bufferSize = 32768;
    return message(sqluKind::SQLU_MEDIA_HEADER_MSG, m);
}

std::string diagnostics() {
    char folder[SQLT_DIAG_PATH_SIZE] = {};
    (void)sqltGetDiagPath(folder, 1);
    std::ifstream in(std::string(folder) + "/kvtdiag.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RestoreAgentLoop, TheStartOfARestoreIsLoggedByItsKind) {
    struct Case {
        int32_t type;
        uint32_t incremental;
        int32_t continuing, announce;
        const char* text;  // null: nothing logged
    } const cases[] = {{0, 0x10, 0, 0, "Starting an incremental database restore."},
                       {4, 0, 0, 0, "Starting a full tablespace restore."},
                       {5, 0, 0, 0, "Starting a history file restore."},
                       {6, 0, 0, 0, "Starting a compression library restore."},
                       {0, 0, 1, 1, "Continuing an incremental restore."},
                       {0, 0, 1, 0, nullptr},
                       {9, 0, 0, 0, nullptr}};
    for (const Case& c : cases) {
        const size_t before = diagnostics().size();
        sqludLogRestoreStart(c.type, c.incremental, c.continuing, c.announce, 4242);
        const std::string added = diagnostics().substr(before);
        if (c.text) {
            EXPECT_NE(added.find(c.text), std::string::npos) << c.text << "\n" << added;
            EXPECT_NE(added.find("Agent PID: 4242"), std::string::npos) << added;
        } else {
            EXPECT_EQ(added, "") << c.type;
        }
    }
}

// A database restore of a table-space image: with the restore flags
// exactly 0x80 it becomes a table-space restore; otherwise it is refused
// with 2561 unless setting 416 allows it, and then the caller is asked
// (2561, state 4) as for any image that does not fit the request.
TEST(RestoreAgentLoop, ADatabaseRestoreOfATableSpaceImageConvertsOrIsRefused) {
    struct Case {
        uint32_t flags;
        int32_t allowed;
        int32_t state;
        int32_t sqlcode;
        int32_t type;        // the restore's type afterwards
        const char* line;
    } const cases[] = {
        {0x80, 0, SQLUD_STATE_RUNNING, 2539, 4, "Converting to tablespace restore."},
        {0, 0, SQLUD_STATE_FAILED, 2561, 0, "Can only restore such an image at a tablespace level."},
        {0, 1, SQLUD_STATE_WAITING, 2561, 0, "Database restore of tablespace image detected."},
    };
    for (const Case& c : cases) {
        RunBlock b(1, 1, 0);
        b.cb->rst.restoreFlags = c.flags;
        // The image is this database's: a table-space restore takes it (2539).
        std::strcpy(b.cb->rst.dbName, "SAMPLE");
        b.cb->dbLogValue = int32_t(kImageSeed);
        b.run().allowTablespaceImage = c.allowed;
        b.edu(b.firstMc()).mediaIndex = 1;
        b.run().current = b.firstMc();
        const size_t before = diagnostics().size();
        int32_t action = SQLUD_ACTION_START;
        (void)sqludHandleMCMsg(&action, b.cb, tablespaceImageHeader().data(), sqluKind::SQLU_MEDIA_HEADER_MSG);
        EXPECT_EQ(b.cb->state, c.state) << c.flags << "/" << c.allowed << ": " << b.cb->errorRecord.ca.sqlcode;
        EXPECT_EQ(b.cb->errorRecord.ca.sqlcode, c.sqlcode) << c.flags << "/" << c.allowed;
        EXPECT_EQ(b.cb->restore.restoreType, c.type);
        EXPECT_NE(diagnostics().substr(before).find(c.line), std::string::npos) << c.line;
        if (c.type == 4) {
            // The data restore began: the first buffer manipulator has its INITIATE.
            EXPECT_EQ(b.kindOn(3), uint32_t(sqluKind::SQLU_INITIATE_MSG));
            EXPECT_EQ(b.edu(3).pendingStep, SQLUD_STEP_INITIATED);
            EXPECT_EQ(b.edu(b.firstMc()).pendingStep, SQLUD_STEP_ACCEPTED);
        }
    }
}

}  // namespace
