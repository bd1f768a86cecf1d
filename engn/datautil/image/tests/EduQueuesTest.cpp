// The queues and messages of the utilities' threads, with real EDUs of the
// layer exchanging records and buffer addresses (`ctest -R EduQueues`).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "kvtclock.h"
#include "kvtnumbers.h"
#include "roundrobin.h"
#include "ScratchFolder.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "utilqueues.h"

namespace {

// Drives the message queues from single calls up to EDUs that pass buffers around. The fixture
// gives a test one queue and one statistics block, while the larger tests create a whole queue
// set, whose first three entries are shared and followed by those of the buffer manipulators and
// media controllers. In the circulation test, buffer addresses go from the empty queue through a
// filler to the full queue, then through a writer back to the empty one. Ends are reported on the
// agent's queue, and the agent stops the writers only after the fillers have finished. Sequence
// numbers are handed out under a latch in shared state.
class EduQueues : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sqluCreateQueue(&queue_, name_), 0); }
    void TearDown() override {
        (void)sqluDestroyQueue(&queue_);
        // One test speeds the engine clock up. Resetting here covers a test that leaves early
        // through a failed assertion as well.
        kvtClockReset();
    }
    SQLO_QUE_DESC queue_{};
    char name_[SQLO_QUEUE_NAME_SIZE] = {};
    SQLU_QUEUE_STATS stats_{};
};

TEST_F(EduQueues, ARecordOfLengthLIsReadBackAsL) {
    struct Case {
        uint32_t kind;
        uint32_t length;
    } cases[] = {{sqluKind::SQLU_PARMSOK_MSG, sizeof(SQLU_DEVICE_MSG)}, {sqluKind::SQLU_ERROR_MSG, sizeof(SQLU_ERROR_MSG)},
                 {sqluKind::SQLU_WARNING_MSG, sizeof(SQLU_WARNING_MSG)}, {sqluKind::SQLU_TAIL_MSG, sizeof(SQLU_TAIL_MSG)},
                 {sqluKind::SQLU_INITIATE_MSG, sizeof(SQLU_INITIATE_MSG)}, {sqluKind::SQLU_MEDIA_HEADER_MSG, sizeof(SQLU_MEDIA_HEADER_MSG)}};
    for (const Case& c : cases) {
        // The read area is larger than the longest message, so the returned length must come from
        // the message and not from the area.
        std::vector<uint8_t> out(c.length, 0x5A), in(2000, 0);
        auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(out.data());
        head->length = c.length;
        head->kind = c.kind;
        ASSERT_EQ(sqluWriteMsg(&queue_, head, &stats_), 0);
        EXPECT_EQ(head->length, c.length) << "the writer's length word is given back";
        auto* back = reinterpret_cast<SQLU_MSG_HEAD*>(in.data());
        // On input the length word states the room in the record, and the read replaces it with
        // the length received.
        back->length = uint32_t(in.size());
        ASSERT_EQ(sqluReadMsg(&queue_, back, 0, 0, &stats_), 0);
        EXPECT_EQ(back->length, c.length) << sqluMessageName(c.kind);
        EXPECT_EQ(back->kind, c.kind);
        // Length and kind fill the first eight bytes and are compared above. The rest must match
        // byte for byte.
        EXPECT_EQ(std::memcmp(in.data() + 8, out.data() + 8, c.length - 8), 0);
    }
    // Six cases with one write and one read each.
    EXPECT_EQ(stats_.writes, 6u);
    EXPECT_EQ(stats_.reads, 6u);
}

TEST_F(EduQueues, BufferAddressReadsTellBuffersFromOtherMessages) {
    SQLU_XFER_BUFFER buffer;
    SQLU_BUF_ADDR_MSG address{};
    address.head.kind = sqluKind::SQLU_BUFADDR_MSG;
    address.buffer = &buffer;
    ASSERT_EQ(sqluWriteBufAddr(&queue_, &address, &stats_), 0);
    SQLU_CTL_MSG control{};
    // The three messages are queued before the first read, so the reads below meet them in this
    // order: buffer, short control message, long end message.
    ASSERT_EQ(sqluSendCtlMsg(&queue_, &control.head, sqluKind::SQLU_CONTINUE_MSG, 0, 7, &stats_), 0);
    SQLU_END_MSG end{};
    ASSERT_EQ(sqluSendCtlMsg(&queue_, &end.head, sqluKind::SQLU_END_OF_BACKUP_MSG, 0, 7, &stats_), 0);

    SQLU_BUF_ADDR_MSG read{};
    // Starts at 1 so that the successful read is seen to clear it. It is set to 0 again before the
    // last refusal for the opposite reason.
    int32_t notABuffer = 1;
    ASSERT_EQ(sqluReadBufAddr(&queue_, &read, 25, 0, &notABuffer, &stats_), 0);
    EXPECT_EQ(notABuffer, 0);
    EXPECT_EQ(read.buffer, &buffer);
    EXPECT_EQ(read.head.length, sizeof read);
    // A control message of another kind, and one longer than the record.
    EXPECT_EQ(sqluReadBufAddr(&queue_, &read, 25, 0, &notABuffer, &stats_), SQLU_NOT_A_BUFFER);
    EXPECT_EQ(notABuffer, 1);
    notABuffer = 0;
    EXPECT_EQ(sqluReadBufAddr(&queue_, &read, 25, 0, &notABuffer, &stats_), SQLU_NOT_A_BUFFER);
    EXPECT_EQ(notABuffer, 1);
    // Both refused messages were taken off the queue. A caller told that it got no buffer cannot
    // read that message again.
    EXPECT_EQ(sqluReadBufAddr(&queue_, &read, 25, 0, &notABuffer, &stats_), SQLO_QUEUE_EMPTY);
}

// An end message on a buffer queue is how an agent wakes a thread that waits
// for buffers: it is read as no buffer, and nothing is logged of it.
TEST_F(EduQueues, AnEndMessageOnABufferQueueIsNoBufferAndNoDiagnostic) {
    // A diagnostic folder of the test's own: an earlier test of the binary
    // may have set the log back to the environment's, which may be none.
    char previous[SQLT_DIAG_PATH_SIZE] = {};
    ASSERT_EQ(sqltGetDiagPath(previous, 1), 0);
    const zqtest::ScratchFolder diagnostics("eduqdiag");
    const std::string folder = diagnostics.path().string();
    sqltSetDiagPath(folder.c_str());
    // The pointer serves as a scope guard: its deleter frees nothing but sets the saved path back,
    // also after a failed assertion. An empty saved path is handed back as null. Being declared
    // after the scratch folder, it runs before that folder object is destroyed.
    const std::unique_ptr<char, void (*)(char*)> restore(previous, [](char* p) { sqltSetDiagPath(*p ? p : nullptr); });
    // Gathers the text of all files below the folder, whatever names the log gives them.
    const auto logged = [&] {
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file()) {
                std::ifstream in(e.path());
                all.append(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    };
    // The comparison is with the earlier content, so entries written before this point do not
    // matter.
    const std::string before = logged();
    for (uint32_t kind : {sqluKind::SQLU_END_OF_BACKUP_MSG, sqluKind::SQLU_END_OF_RESTORE_MSG}) {
        SQLU_END_MSG end{};
        ASSERT_EQ(sqluSendCtlMsg(&queue_, &end.head, kind, 1, 7, &stats_), 0);
        SQLU_BUF_ADDR_MSG read{};
        int32_t notABuffer = 0;
        EXPECT_EQ(sqluReadBufAddr(&queue_, &read, 25, 0, &notABuffer, &stats_), SQLU_NOT_A_BUFFER);
        EXPECT_EQ(notABuffer, 1);
        // The kind still arrives although the message is longer than the record, so the woken
        // thread can tell which end it was.
        EXPECT_EQ(read.head.kind, kind);
        EXPECT_EQ(read.head.length, sizeof read) << "the record's own length, not the message's";
    }
    EXPECT_EQ(logged(), before);
}

TEST_F(EduQueues, ControlMessagesHaveTheirLengthsAndFailuresTheirCodes) {
    struct Case {
        uint32_t kind;
        uint32_t length;
    } cases[] = {{sqluKind::SQLU_CONTINUE_MSG, 20}, {sqluKind::SQLU_TERMINATE_MSG, 20}, {sqluKind::SQLU_READUSERDATA_MSG, 20},
                 {sqluKind::SQLU_END_OF_BACKUP_MSG, 176}, {sqluKind::SQLU_END_OF_RESTORE_MSG, 176}, {sqluKind::SQLU_END_BKUP_W_READ_MSG, 176}};
    for (const Case& c : cases) {
        // The longest record serves all six kinds. The send call picks the length from the kind:
        // 20 for the plain control messages, 176 for the end messages.
        SQLU_END_MSG record{};
        ASSERT_EQ(sqluSendCtlMsg(&queue_, &record.head, c.kind, 3, 99, &stats_), 0);
        SQLU_END_MSG back{};
        back.head.length = sizeof back;
        ASSERT_EQ(sqluReadMsg(&queue_, &back.head, 0, 0, &stats_), 0);
        EXPECT_EQ(back.head.length, c.length) << sqluMessageName(c.kind);
        EXPECT_EQ(back.head.action, 3);
        EXPECT_EQ(back.head.sender, 99u);
    }
    // A null record is refused with a code of its own for reading and for writing, and the refused
    // write leaves nothing on the queue.
    EXPECT_EQ(sqluReadMsg(&queue_, nullptr, 0, 0, &stats_), SQLU_QUEUE_READ_FAILED);
    EXPECT_EQ(sqluWriteMsg(&queue_, nullptr, &stats_), -1);
    EXPECT_FALSE(sqluQueueHasMsgs(&queue_));
    SQLU_CTL_MSG m{};
    ASSERT_EQ(sqluSendCtlMsg(&queue_, &m.head, sqluKind::SQLU_CONTINUE_MSG, 0, 0, &stats_), 0);
    EXPECT_TRUE(sqluQueueHasMsgs(&queue_));
    // A read on a destroyed queue is -2044, and counted.
    SQLO_QUE_DESC gone = queue_;
    ASSERT_EQ(sqluDestroyQueue(&queue_), 0);
    SQLU_END_MSG back{};
    back.head.length = sizeof back;
    // Measured as a difference, so failures counted earlier in this test do not matter.
    const uint32_t failures = stats_.readFailures;
    EXPECT_EQ(sqluReadMsg(&gone, &back.head, 0, 0, &stats_), SQLU_QUEUE_READ_FAILED);
    EXPECT_EQ(stats_.readFailures, failures + 1);
    // TearDown destroys queue_ again and needs a live queue there.
    ASSERT_EQ(sqluCreateQueue(&queue_, name_), 0);
}

TEST(EduQueuesSet, RolesNamesAndAMediaControllersOpens) {
    // Three shared entries, then two for buffer manipulators and three for media controllers. The
    // roles follow the same order: 0, 1, 2, then 3 twice and 4 three times.
    SQLU_EDU_ENTRY entries[2 + 3 + 3];
    ASSERT_EQ(sqluCreateQueueSet(entries, 2, 3, 4242), 0);
    const int32_t roles[] = {0, 1, 2, 3, 3, 4, 4, 4};
    std::set<std::string> names;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(entries[i].queue.role, roles[i]) << i;
        // Only the three shared queues carry the flag.
        EXPECT_EQ(entries[i].queue.flag, i < 3 ? 1 : 0) << i;
        EXPECT_EQ(std::strncmp(entries[i].queue.name, "KVTQ", 4), 0) << entries[i].queue.name;
        names.insert(entries[i].queue.name);
    }
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(entries[0].queue.agentEduId, 4242u);
    // A full-buffer count of 0 opens one full-buffer queue.
    SQLU_MEDIA_QUEUES q;
    // Entry 5 is the first media controller, after the three shared entries and two buffer
    // manipulators. Its queue is the one it listens on.
    ASSERT_EQ(sqluOpenMediaQueues(&q, entries[0].queue.name, entries[5].queue.name, &entries[2].queue.name, 0,
                                  entries[1].queue.name),
              0);
    EXPECT_EQ(q.fullCount, 1u);
    EXPECT_EQ(q.fullOpen, 1u);
    sqluCloseMediaQueues(&q);
    // A missing queue stops the opens; what was opened is closed.
    const char fullNames[2][SQLO_QUEUE_NAME_SIZE] = {"KVTQ000000000000", "KVTQ000000000001"};
    // The first full-buffer name already fails, so none of the two is opened.
    EXPECT_NE(sqluOpenMediaQueues(&q, entries[0].queue.name, entries[5].queue.name, fullNames, 2,
                                  entries[1].queue.name),
              0);
    // The agent and listen queues were opened before the failure and stay marked as open, which
    // lets the close call below release them.
    EXPECT_EQ(q.agentOpen + q.listenOpen, 2);
    EXPECT_EQ(q.fullOpen, 0u);
    sqluCloseMediaQueues(&q);
    sqluDestroyQueueSet(entries, 8);
}

// --- Real EDUs ---

struct CirculationParms {
    // Names are passed and not descriptors, because each EDU opens the queues for itself and
    // closes them at its end.
    char empty[SQLO_QUEUE_NAME_SIZE];
    char full[SQLO_QUEUE_NAME_SIZE];
    char agent[SQLO_QUEUE_NAME_SIZE];
    int buffers;  // a filler: how many buffers to fill
    // Shared by both writers, so the count has to be atomic.
    std::atomic<int>* written;
};

// A buffer manipulator: takes empty buffers, fills them, hands them on.
void fillerBody(void* p, uint32_t) {
    auto* parms = static_cast<CirculationParms*>(p);
    SQLO_QUE_DESC empty{}, full{}, agent{};
    SQLU_QUEUE_STATS stats{};
    if (sqluOpenQueue(&empty, parms->empty, 1) || sqluOpenQueue(&full, parms->full, 1) ||
        sqluOpenQueue(&agent, parms->agent, 2))
        return;
    for (int i = 0; i < parms->buffers; ++i) {
        SQLU_BUF_ADDR_MSG m{};
        int32_t notABuffer = 0;
        // With four buffers for a hundred fills, a filler regularly waits here until a writer
        // gives one back.
        if (sqluReadBufAddr(&empty, &m, 25, -1, &notABuffer, &stats) != 0) break;
        // The fill is complete before the address goes out. After the write below the buffer
        // belongs to whichever writer reads it.
        m.buffer->used = m.buffer->size;
        std::memset(m.buffer->data, i, m.buffer->size);
        m.head.kind = sqluKind::SQLU_BUFADDR_MSG;
        (void)sqluWriteBufAddr(&full, &m, &stats);
    }
    // Sent after the last full buffer, also when the loop broke off, so the agent's count of ended
    // fillers can be reached.
    SQLU_CTL_MSG done{};
    (void)sqluSendCtlMsg(&agent, &done.head, sqluKind::SQLU_EDU_END_MSG, 0, kvtEduCurrentId(), &stats);
    sqluCloseQueue(&empty), sqluCloseQueue(&full), sqluCloseQueue(&agent);
}

// A media controller: "writes" full buffers until its end message.
void writerBody(void* p, uint32_t) {
    auto* parms = static_cast<CirculationParms*>(p);
    SQLO_QUE_DESC empty{}, full{}, agent{};
    SQLU_QUEUE_STATS stats{};
    if (sqluOpenQueue(&empty, parms->empty, 1) || sqluOpenQueue(&full, parms->full, 1) ||
        sqluOpenQueue(&agent, parms->agent, 2))
        return;
    for (;;) {
        // This queue carries both buffer addresses and end messages, so the read needs the longer
        // record. The kind then decides which one it is.
        SQLU_END_MSG m{};
        m.head.length = sizeof m;
        if (sqluReadMsg(&full, &m.head, 41, -1, &stats) != 0) break;
        if (m.head.kind != sqluKind::SQLU_BUFADDR_MSG) break;  // the agent's end of the backup
        SQLU_BUF_ADDR_MSG a;
        // Copied into the proper type instead of casting the larger record. The address message is
        // the shorter of the two.
        std::memcpy(&a, &m, sizeof a);
        a.buffer->taken = 1;
        parms->written->fetch_add(1);
        // Both fields are reset before the address is written back, since a filler may take the
        // buffer the moment it is on the empty queue.
        a.buffer->used = 0;
        a.buffer->taken = 0;
        (void)sqluWriteBufAddr(&empty, &a, &stats);
    }
    SQLU_END_MSG done{};
    (void)sqluSendCtlMsg(&agent, &done.head, sqluKind::SQLU_END_OF_BACKUP_MSG, 0, kvtEduCurrentId(), &stats);
    sqluCloseQueue(&empty), sqluCloseQueue(&full), sqluCloseQueue(&agent);
}

uint32_t spawn(SQLO_EDU_ENTRY body, const CirculationParms& parms, const char* name) {
    SQLO_EDU_SPAWN_ATTRS attrs{};
    std::snprintf(attrs.name, sizeof attrs.name, "%s", name);
    uint32_t id = 0;
    // An EXPECT and not an ASSERT, because googletest's ASSERT macros work only in functions that
    // return void. On a failed spawn the id returned is whatever the call left, 0 if it wrote
    // none.
    EXPECT_EQ(sqloSpawnEDU(body, &parms, sizeof parms, &attrs, &id), 0);
    return id;
}

TEST(EduQueuesCirculation, BuffersPassBetweenFillersAndWritersExactlyOnce) {
    SQLU_EDU_ENTRY set[3 + 2 + 2];
    ASSERT_EQ(sqluCreateQueueSet(set, 2, 2, 1), 0);
    std::vector<std::vector<uint8_t>> areas(4, std::vector<uint8_t>(4096));
    // The queue messages hold addresses of these elements, so the vector must not grow while EDUs
    // run.
    std::vector<SQLU_XFER_BUFFER> buffers(4);
    SQLU_QUEUE_STATS stats{};
    for (size_t i = 0; i < buffers.size(); ++i) {
        buffers[i].size = 4096;
        buffers[i].data = areas[i].data();
        SQLU_BUF_ADDR_MSG m{};
        m.head.kind = sqluKind::SQLU_BUFADDR_MSG;
        m.buffer = &buffers[i];
        // All four buffers start on the empty queue before any EDU is spawned.
        ASSERT_EQ(sqluWriteBufAddr(&set[1].queue.handle, &m, &stats), 0);
    }
    std::atomic<int> written{0};
    CirculationParms parms{};
    std::memcpy(parms.empty, set[1].queue.name, sizeof parms.empty);
    std::memcpy(parms.full, set[2].queue.name, sizeof parms.full);
    std::memcpy(parms.agent, set[0].queue.name, sizeof parms.agent);
    // For each filler: two fillers with 50 each give the 100 expected at the end.
    parms.buffers = 50;
    parms.written = &written;
    std::vector<uint32_t> ids = {spawn(fillerBody, parms, "kvtbm.1.0"), spawn(fillerBody, parms, "kvtbm.1.1"),
                                 spawn(writerBody, parms, "kvtmed.1.0"), spawn(writerBody, parms, "kvtmed.1.1")};
    // The agent: both fillers end, then it ends each writer on the full-buffer queue.
    int ended = 0;
    while (ended < 2) {
        SQLU_END_MSG m{};
        // Set anew on each pass, because a read replaces it with the length of the message
        // received.
        m.head.length = sizeof m;
        ASSERT_EQ(sqluReadMsg(&set[0].queue.handle, &m.head, 0, 30, &stats), 0) << "a filler did not end";
        if (m.head.kind == sqluKind::SQLU_EDU_END_MSG) ++ended;
    }
    // Both fillers have ended, so their full buffers are already queued ahead of these messages
    // and get written first. A writer stops at the first end it reads, hence one for each writer.
    for (int i = 0; i < 2; ++i) {
        SQLU_END_MSG end{};
        ASSERT_EQ(sqluSendCtlMsg(&set[2].queue.handle, &end.head, sqluKind::SQLU_END_OF_BACKUP_MSG, 0, 1, &stats), 0);
    }
    // Counts up only on a writer's end message, not on each read.
    for (int i = 0; i < 2;) {
        SQLU_END_MSG m{};
        m.head.length = sizeof m;
        ASSERT_EQ(sqluReadMsg(&set[0].queue.handle, &m.head, 0, 30, &stats), 0) << "a writer did not end";
        if (m.head.kind == sqluKind::SQLU_END_OF_BACKUP_MSG) ++i;
    }
    // Joined before the set is destroyed, as the EDUs close their queues after sending their last
    // message.
    for (uint32_t id : ids) EXPECT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(written.load(), 100);
    sqluDestroyQueueSet(set, 7);
}

struct SequenceParms {
    SQLU_SEQ_SHARED* shared;
    int media;
    int16_t* numbers;  // media numbers written by this controller
};

void controllerBody(void* p, uint32_t) {
    auto* parms = static_cast<SequenceParms*>(p);
    // A client of its own for each controller, all leading to the one shared block.
    SQLU_SEQ_CLIENT client = sqluSeqClientOf(parms->shared);
    for (int i = 0; i < parms->media; ++i) {
        // Returns with the latch held. It stays held until after the commit, since otherwise a
        // second controller could be given the same number before the first one had counted it.
        parms->numbers[i] = sqluBeginSequence(&client);
        sqluTakeSeqLatch(&client);  // taking again changes nothing
        sqluCommitSequence(&client);
        sqluReleaseSeqLatch(&client);
    }
}

TEST(EduQueuesSequence, FourControllersGetUniqueConsecutiveNumbers) {
    SQLU_SEQ_SHARED shared;
    sqluInitSeqShared(&shared);
    constexpr int kMedia = 200;
    // Each controller writes to a vector of its own, so the results need no lock. The storage is
    // allocated before the first spawn.
    std::vector<std::vector<int16_t>> numbers(4, std::vector<int16_t>(kMedia));
    std::vector<uint32_t> ids;
    for (int c = 0; c < 4; ++c) {
        SequenceParms parms{&shared, kMedia, numbers[size_t(c)].data()};
        SQLO_EDU_SPAWN_ATTRS attrs{};
        std::snprintf(attrs.name, sizeof attrs.name, "kvtmed.2.%d", c);
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(controllerBody, &parms, sizeof parms, &attrs, &id), 0);
        ids.push_back(id);
    }
    // The joins must come before the numbers are read and before the shared block goes out of
    // scope.
    for (uint32_t id : ids) ASSERT_EQ(kvtEduJoin(id), 0);
    std::set<int> all;
    for (const auto& each : numbers) all.insert(each.begin(), each.end());
    // 800 different values with smallest 1 and largest 800 leave no room for a gap or a duplicate.
    EXPECT_EQ(all.size(), size_t(4 * kMedia));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 4 * kMedia);
    // The next number to hand out: 801 after 4 times 200 commits.
    EXPECT_EQ(shared.nextSeqNum, 4 * kMedia + 1);
}

TEST(EduQueuesSequence, RestoreSlotsMoveOnlyFromTheirState) {
    SQLU_SEQ_SHARED shared;
    sqluInitSeqShared(&shared);
    SQLU_SEQ_CLIENT a = sqluSeqClientOf(&shared), b = sqluSeqClientOf(&shared);
    // A move names the state it expects and changes the slot only if that state is found. The
    // return value tells which of two competing clients got it.
    EXPECT_TRUE(sqluMoveSlot(&a, 3, '0', '1'));
    EXPECT_FALSE(sqluMoveSlot(&b, 3, '0', '1'));  // claimed by a
    sqluTakeSeqLatch(&a);
    EXPECT_TRUE(sqluMoveSlot(&a, 3, '1', '2'));  // under the latch a holds
    sqluReleaseSeqLatch(&a);
    EXPECT_TRUE(sqluMoveSlot(&b, 3, '2', '3'));
    // Valid slots run from 0 to 1000. Numbers outside are refused without touching a slot, and the
    // last one is seen unchanged below.
    EXPECT_FALSE(sqluMoveSlot(&b, 1001, '0', '1'));
    EXPECT_FALSE(sqluMoveSlot(&b, -1, '0', '1'));
    EXPECT_EQ(shared.slots[3], '3');
    EXPECT_EQ(shared.slots[1000], '0');
}

TEST_F(EduQueues, RoundRobinWrapsAndKeepsTheReceiverInsideARecord) {
    SQLU_ROUND_ROBIN rr;
    rr.queueCount = 3;
    SQLU_XFER_BUFFER b;
    EXPECT_EQ(sqluRoundRobinReceiver(&rr, &b, false), -1);  // waiting
    rr.mode = SQLU_RR_ROUND_ROBIN;
    std::vector<int> got;
    // The first three calls give 0, 1, 2 and the turn wraps to 0. The call inside a record gives 0
    // without passing the turn on, so the next call gives 0 once more and the last one 1.
    for (bool inside : {false, false, false, true, false, false})
        got.push_back(sqluRoundRobinReceiver(&rr, &b, inside));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 0, 0, 1}));
    rr.mode = SQLU_RR_ONE_RECEIVER;
    // With one receiver the answer is -1 as in the waiting state, so -1 alone does not tell the
    // two modes apart.
    EXPECT_EQ(sqluRoundRobinReceiver(&rr, &b, false), -1);
    SQLU_ROUND_ROBIN one;
    one.mode = SQLU_RR_ROUND_ROBIN;
    // With the queue count left at its initial value the receiver is still 0.
    EXPECT_EQ(sqluRoundRobinReceiver(&one, &b, false), 0);
}

TEST_F(EduQueues, RoundRobinSignalsAndTheirResults) {
    struct Case {
        uint32_t kind;
        int result;
        // Only two rows change the mode: the round-robin signal while waiting, and the revert. In
        // the second row the signal comes after the revert to one receiver and must not undo it.
        int32_t modeBefore, modeAfter;
    } cases[] = {
        {sqluKind::SQLU_SIGNAL_ROUNDROBIN_MSG, SQLU_RR_GO_ON, SQLU_RR_WAITING, SQLU_RR_ROUND_ROBIN},
        {sqluKind::SQLU_SIGNAL_ROUNDROBIN_MSG, SQLU_RR_GO_ON, SQLU_RR_ONE_RECEIVER, SQLU_RR_ONE_RECEIVER},
        {sqluKind::SQLU_DATA_REQUEST_MSG, SQLU_RR_GO_ON, SQLU_RR_WAITING, SQLU_RR_WAITING},
        {sqluKind::SQLU_REVERT_TO_1RECEIVER_MSG, SQLU_RR_GO_ON, SQLU_RR_ROUND_ROBIN, SQLU_RR_ONE_RECEIVER},
        {sqluKind::SQLU_END_OF_LOAD_MSG, SQLU_RR_END_OF_LOAD, SQLU_RR_WAITING, SQLU_RR_WAITING},
        {sqluKind::SQLU_TERMINATE_MSG, SQLU_RR_TERMINATE, SQLU_RR_WAITING, SQLU_RR_WAITING},
        {sqluKind::SQLU_CONTINUE_MSG, SQLU_RR_UNEXPECTED, SQLU_RR_WAITING, SQLU_RR_WAITING},
    };
    for (const Case& c : cases) {
        SQLU_ROUND_ROBIN rr;
        rr.queueCount = 2;
        rr.mode = c.modeBefore;
        SQLU_END_MSG m{};
        ASSERT_EQ(sqluSendCtlMsg(&queue_, &m.head, c.kind, 0, 0, &stats_), 0);
        // No place to keep a message is needed here, as none of these kinds is an end with read.
        EXPECT_EQ(sqluRoundRobinSignal(&rr, &queue_, nullptr, &stats_), c.result) << sqluMessageName(c.kind);
        EXPECT_EQ(rr.mode, c.modeAfter) << sqluMessageName(c.kind);
    }
    // A buffer address before the signal goes back on the queue; an end
    // with read is kept and the read goes on.
    SQLU_XFER_BUFFER buffer;
    SQLU_BUF_ADDR_MSG a{};
    a.head.kind = sqluKind::SQLU_BUFADDR_MSG;
    a.buffer = &buffer;
    ASSERT_EQ(sqluWriteBufAddr(&queue_, &a, &stats_), 0);
    SQLU_END_MSG m{};
    ASSERT_EQ(sqluSendCtlMsg(&queue_, &m.head, sqluKind::SQLU_END_LOAD_W_READ_MSG, 5, 0, &stats_), 0);
    // The queue now holds a buffer address, an end with read and the signal. One call has to get
    // past the first two to reach the signal.
    ASSERT_EQ(sqluSendCtlMsg(&queue_, &m.head, sqluKind::SQLU_SIGNAL_ROUNDROBIN_MSG, 0, 0, &stats_), 0);
    SQLU_ROUND_ROBIN rr;
    rr.queueCount = 2;
    SQLU_END_MSG kept{};
    // The end with read does not finish the call. It is copied to kept with its action 5, and the
    // result is that of the signal behind it.
    EXPECT_EQ(sqluRoundRobinSignal(&rr, &queue_, &kept, &stats_), SQLU_RR_GO_ON);
    EXPECT_EQ(kept.head.kind, uint32_t(sqluKind::SQLU_END_LOAD_W_READ_MSG));
    EXPECT_EQ(kept.head.action, 5);
    SQLU_BUF_ADDR_MSG back{};
    int32_t notABuffer = 0;
    ASSERT_EQ(sqluReadBufAddr(&queue_, &back, 25, 0, &notABuffer, &stats_), 0);
    EXPECT_EQ(back.buffer, &buffer);
    // Only buffers in the queue: nothing arrived, and the buffers stay.
    ASSERT_EQ(sqluWriteBufAddr(&queue_, &a, &stats_), 0);
    // The same result as for an empty queue, although the address is still there. Callers must not
    // take it to mean that no buffer is waiting.
    EXPECT_EQ(sqluRoundRobinSignal(&rr, &queue_, &kept, &stats_), SQLU_RR_NOTHING);
    EXPECT_TRUE(sqluQueueHasMsgs(&queue_));
    // Empties the queue so that the last call finds nothing at all.
    ASSERT_EQ(sqluReadBufAddr(&queue_, &back, 25, 0, &notABuffer, &stats_), 0);
    // An empty queue: nothing in the 20 seconds (of a fast engine clock).
    ASSERT_EQ(kvtClockSetScale(10000), 0);
    EXPECT_EQ(sqluRoundRobinSignal(&rr, &queue_, &kept, &stats_), SQLU_RR_NOTHING);
}

TEST(EduQueuesMessages, KindsAndWarningClasses) {
    EXPECT_STREQ(sqluMessageName(0), "SQLU_INITIATE_MSG");
    EXPECT_STREQ(sqluMessageName(19), "SQLU_BUFADDR_MSG");
    EXPECT_STREQ(sqluMessageName(42), "SQLU_END_OF_ENDDATA_MSG");
    // Kinds run from 0 to 42. The first number past the end gives null, so a caller has to test
    // the result before printing it.
    EXPECT_EQ(sqluMessageName(43), nullptr);
    for (int k = 0; k <= 42; ++k) EXPECT_NE(sqluMessageName(uint32_t(k)), nullptr) << k;
    // 99 is the class for whatever lies outside the range, below it or negative. 95 and 98 are
    // returned as they are.
    EXPECT_EQ(sqluWarningClass(94), 99);
    EXPECT_EQ(sqluWarningClass(95), 95);
    EXPECT_EQ(sqluWarningClass(98), 98);
    EXPECT_EQ(sqluWarningClass(99), 99);
    EXPECT_EQ(sqluWarningClass(-2), 99);
}

}  // namespace
