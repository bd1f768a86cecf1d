// Message queues: order by priority and by writer, the length rule and a
// message longer than the area, time-outs on the engine clock, names and
// handles, deletion under a waiting reader, the queue fault hooks, and a
// stress run of several writers and readers. Every wait for another thread
// or EDU is bounded (boundedwait.h): a lost wake-up fails the test.
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "boundedwait.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "logreader.h"
#include "sqloedu.h"
#include "sqloque.h"

namespace {

using Steady = std::chrono::steady_clock;
using zqtest::BoundedThread;
using zqtest::waitUntil;

// A message of the layout the callers use: length word, kind, sender kind,
// sender id, then a body.
struct Record {
    // Counts the bytes that follow this word, not the word itself, so a full Record of 32 bytes
    // carries 28 here.
    uint32_t length;
    uint32_t kind;
    uint32_t senderKind;
    uint32_t sender;
    uint32_t body[4];
};

// Builds a message whose sender kind is fixed at 2. The arguments a and b land in body[0] and
// body[1]; the ordering tests put a sequence number in the first, and the priority test puts the
// priority in the second.
Record record(uint32_t kind, uint32_t sender, uint32_t a = 0, uint32_t b = 0) {
    return Record{sizeof(Record) - 4, kind, 2, sender, {a, b, 0, 0}};
}

// A 1776-byte receive area, as the load agent keeps one.
struct Area {
    // Tells the read how large the area is (4 + 1772 = 1776 bytes). A successful read overwrites
    // it with the message's length word, so the loops below make a new Area for each read.
    uint32_t capacity = sizeof(Area);
    unsigned char bytes[1772] = {};
    // The view starts at offset 0, so capacity before a read and length after it are the same four
    // bytes.
    Record& message() { return *reinterpret_cast<Record*>(this); }
};

SQLO_EDU_SPAWN_ATTRS attributes(const char* name) {
    SQLO_EDU_SPAWN_ATTRS a{};
    // Copies at most one byte less than the field holds; the zeroed last byte stays as the
    // terminator, and a longer name is cut.
    std::strncpy(a.name, name, sizeof a.name - 1);
    return a;
}

// Joins an EDU once its body has returned; when it has not within the
// bound, the test fails naming `what` and the program ends.
void joinEdu(uint32_t id, const std::string& what) {
    // The bounded wait comes before the join, so that an EDU that never returns is reported by
    // name and does not hang the test in kvtEduJoin.
    if (::testing::AssertionResult ended = waitUntil([id] { return !sqlo_does_thread_exist_as_an_EDU(id); }, what);
        !ended)
        zqtest::failStuck(ended.message());
    EXPECT_EQ(kvtEduJoin(id), 0);
}

// Waits until the EDU waits on something (a queue).
::testing::AssertionResult awaitWaiting(uint32_t id) {
    KVT_EDU_INFO info{};
    // The wait also ends when the EDU can no longer be queried, so a true answer does not prove a
    // wait; tests that need the proof query the EDU again and compare waitingOn.
    return waitUntil([&] { return kvtEduGetInfo(id, &info) != 0 || info.waitingOn[0] != '\0'; },
                     "the wait of EDU " + std::to_string(id));
}

// Gives each test a queue of its own, made on the test's thread, with the fault hooks and the
// engine clock reset before and after. Tests that make a second queue delete it themselves if they
// need it gone, as TearDown deletes queue_ alone.
class KvtQueueTest : public kvttest::DiagFolderTest {
protected:
    void SetUp() override {
        DiagFolderTest::SetUp();
        kvtFaultReset();
        ::unsetenv("KVT_TIME_SCALE");
        kvtClockReset();
        char name[SQLO_QUEUE_NAME_SIZE] = {};
        // The layer writes the name it makes into the buffer; name_ keeps it for opening the queue
        // again and for comparing with diagnostics.
        ASSERT_EQ(sqloique(&queue_, name, SQLO_QUE_CREATE_DEFAULT), 0);
        name_ = name;
    }
    void TearDown() override {
        // The return code is ignored because some tests have deleted the queue already. The delete
        // has to precede the wait for the EDUs, since a reader without a time limit ends only when
        // something wakes it.
        sqlodque(&queue_);  // wakes a reader that a failed test left waiting
        if (::testing::AssertionResult ended = waitUntil([] { return kvtEduCount() == 0; }, "the end of every EDU");
            !ended)
            zqtest::failStuck(ended.message());
        kvtEduJoinAll();
        kvtFaultReset();
        kvtClockReset();
        DiagFolderTest::TearDown();
    }

    // Passes the code of sqlowque back unchecked, because the hook test expects some writes to
    // fail.
    int write(const Record& r, uint32_t priority) { return sqlowque(&queue_, &r, priority); }

    SQLO_QUE_DESC queue_{};
    std::string name_;
};

TEST_F(KvtQueueTest, HigherPriorityFirstAndEachWritersOrderWithinAPriority) {
    // Four writers, each with 300 messages of priorities 0, 7 and 15 in a
    // mixed order; all are queued before the reader starts.
    const uint32_t priorities[] = {7, 0, 15, 15, 7, 0, 0, 7, 15};
    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (uint32_t i = 0; i < 300; ++i) {
                // The offset w makes the writers start at different places: writer 0 begins 7, 0,
                // 15 and writer 1 begins 0, 15, 15. Neighbouring writes therefore compete at
                // different priorities.
                const uint32_t p = priorities[(i + w) % 9];
                ASSERT_EQ(write(record(19, w, i, p), p), 0);
            }
        });
    // With the writers joined, the count below must be 4 * 300 = 1200, and no late message of high
    // priority can upset the order of the reads.
    for (auto& t : writers) t.join();
    uint32_t waiting = 0;
    ASSERT_EQ(sqloqque(&queue_, &waiting), 0);
    EXPECT_EQ(waiting, 1200u);

    // Starts at the highest priority used, so the first message passes; from then on the value may
    // only stay or fall.
    uint32_t lastPriority = 15;
    std::map<std::pair<uint32_t, uint32_t>, int64_t> lastOf;  // (writer, priority) -> last sequence seen
    for (int n = 0; n < 1200; ++n) {
        Area area;
        ASSERT_EQ(sqlorque2(&queue_, &area, SQLO_QUE_READ_MESSAGE, 0), 0);
        const Record& m = area.message();
        ASSERT_EQ(m.length, sizeof(Record) - 4);
        const uint32_t p = m.body[1];
        ASSERT_LE(p, lastPriority) << "a lower priority came before a higher one";
        lastPriority = p;
        // Starts a pair at -1 so that sequence 0 passes, and leaves a known pair alone. Writer 0
        // sends priority 7 at i = 0, 4, 7, 9 and so on, so the sequence must rise but may skip
        // numbers.
        auto [at, fresh] = lastOf.try_emplace({m.sender, p}, -1);
        ASSERT_GT(static_cast<int64_t>(m.body[0]), at->second) << "writer " << m.sender << " out of order";
        at->second = m.body[0];
    }
    Area area;
    EXPECT_EQ(sqlorque2(&queue_, &area, 0, 0), SQLO_QUEUE_EMPTY);
}

TEST_F(KvtQueueTest, AMessageLongerThanTheAreaIsTakenCutAndReported) {
    // A 172-byte end message, then a bare control message.
    unsigned char end[172];
    // A different value in each byte makes a shifted or wrongly cut copy visible; the first four
    // bytes are then replaced by the length word, 172 - 4 = 168.
    for (size_t i = 0; i < sizeof end; ++i) end[i] = static_cast<unsigned char>(i);
    const uint32_t endLength = sizeof end - 4;
    std::memcpy(end, &endLength, 4);
    ASSERT_EQ(sqlowque(&queue_, end, SQLO_QUE_PRIORITY_CONTROL), 0);
    ASSERT_EQ(write(record(2, 9), SQLO_QUE_PRIORITY_CONTROL), 0);

    struct Guarded {
        uint32_t capacity;
        unsigned char bytes[28];
        // Lies directly behind the 32 bytes announced as the area (4 + 28), so a copy that runs
        // over changes the 0xCC pattern.
        unsigned char guard[16];
    } small;
    std::memset(&small, 0xCC, sizeof small);
    // Announces 32 bytes, not sizeof small, which is 48 with the guard.
    small.capacity = 32;
    // In this case the code reports a cut message: the queue itself still exists, and the next
    // read from it succeeds.
    EXPECT_EQ(sqlorque2(&queue_, &small, 0, 0), SQLO_QUEUE_GONE);
    EXPECT_EQ(small.capacity, endLength);  // the message's own length
    // The 28 bytes behind the length word hold the start of the message, taken from offset 4 of
    // the original.
    EXPECT_EQ(std::memcmp(small.bytes, end + 4, sizeof small.bytes), 0);
    for (unsigned char c : small.guard) ASSERT_EQ(c, 0xCC) << "written past the area";

    Area area;
    ASSERT_EQ(sqlorque2(&queue_, &area, 0, 0), 0);  // the next message, not the cut one again
    EXPECT_EQ(area.message().kind, 2u);
    EXPECT_EQ(area.message().sender, 9u);

    std::vector<kvttest::DiagEntry> log = entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].body.find("172 bytes is longer than the read area of 32 bytes"), std::string::npos)
        << log[0].body;
}

TEST_F(KvtQueueTest, TimeOutsCountSecondsOfEngineTime) {
    // At this scale 20 seconds of engine time pass in 20 ms. The lower bound below allows 1 ms of
    // tolerance, and the upper bound of 2 s would catch a wait that ignored the scale.
    ASSERT_EQ(kvtClockSetScale(1000), 0);
    Area area;
    auto start = Steady::now();
    EXPECT_EQ(sqlorque2(&queue_, &area, 0, 20), SQLO_TIMED_OUT);
    auto waited = Steady::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(19));
    EXPECT_LT(waited, std::chrono::seconds(2));

    // A limit of 0 does not wait and answers with the code for an empty queue, not the one for a
    // time-out.
    EXPECT_EQ(sqlorque2(&queue_, &area, 0, 0), SQLO_QUEUE_EMPTY);

    // -1 waits until a write.
    BoundedThread writer([&] {
        // Gives the read below time to fall asleep, so that the write has a waiting reader to
        // wake.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(write(record(33, 5), SQLO_QUE_PRIORITY_BUFFER), 0);
    });
    EXPECT_EQ(zqtest::within("the read without limit, ended by a write 30 ms later",
                             [&] { return sqlorque2(&queue_, &area, 0, -1); }),
              0);
    EXPECT_EQ(area.message().kind, 33u);
    writer.join("the writer's end");
    // Negative limits are not all alike: -1 waits without end, while -2 is refused.
    EXPECT_EQ(sqlorque2(&queue_, &area, 0, -2), SQLO_CALL_FAILED);
}

TEST_F(KvtQueueTest, ATimedReadEndsWhenTheManualClockPassesItsDeadline) {
    kvtClockUseManual(0);
    Area empty;
    EXPECT_EQ(sqlorque2(&queue_, &empty, 0, 0), SQLO_QUEUE_EMPTY);  // at once: the stopped clock never ends a wait
    // Holds -1 until the read returns, which lets the test see that the reader is still waiting
    // after the first advance.
    std::atomic<int> result{-1};
    BoundedThread reader([&] {
        Area area;
        result = sqlorque2(&queue_, &area, 0, 5);
    });
    // The clock may move only once the reader sleeps on it. If it moved earlier, the reader would
    // count its 5 seconds from the later time, and the two advances would not reach its deadline.
    EXPECT_TRUE(waitUntil([] { return kvtClockSleepers() > 0; }, "the timed read's sleep on the clock"));
    // The clock counts microseconds, so this is 4 of the 5 seconds.
    EXPECT_EQ(kvtClockAdvance(4 * 1000000), 0);
    // This sleep is in real time, as the manual clock stands still; it gives a reader that was
    // woken too early the chance to return and be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), -1);  // a second is left
    EXPECT_EQ(kvtClockAdvance(1 * 1000000), 0);
    reader.join("the timed read's end when the manual clock passed its deadline");
    EXPECT_EQ(result.load(), SQLO_TIMED_OUT);
}

TEST_F(KvtQueueTest, NamesAreMadeByTheLayerAndOpenedByName) {
    EXPECT_EQ(name_.size(), 16u);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(name_.rfind(SQLO_QUEUE_NAME_PREFIX, 0), 0u);
    EXPECT_EQ(sqloDoesQueExist(0, name_.c_str()), 0);

    SQLO_QUE_DESC other{};
    char otherName[SQLO_QUEUE_NAME_SIZE] = {};
    ASSERT_EQ(sqloique(&other, otherName, SQLO_QUE_CREATE_DEFAULT), 0);
    EXPECT_NE(name_, otherName);
    char given[SQLO_QUEUE_NAME_SIZE] = "../MYQUEUE";
    SQLO_QUE_DESC named{};
    // A name given makes a queue between processes (KvtXQueueTest); it must be one.
    EXPECT_EQ(sqloique(&named, given, 1), SQLO_PATH_NOT_VALID);
    EXPECT_EQ(sqloique(&named, nullptr, 1), SQLO_CALL_FAILED);

    // Another thread opens by name (mode 7 is read as 0) and writes; the
    // creator's thread, which has it open already, is told so.
    std::thread([&] {
        SQLO_QUE_DESC opened{};
        ASSERT_EQ(sqloOpenQue(0, &opened, name_.c_str(), 7), 0);
        EXPECT_EQ(opened.mode, 0u);
        // The temporary lives until the end of the full expression, so its address stays valid for
        // the whole call.
        EXPECT_EQ(sqlowque(&opened, &(const Record&)record(12, 1), SQLO_QUE_PRIORITY_CONTROL), 0);
        EXPECT_EQ(sqlocque(&opened), 0);
        EXPECT_EQ(sqlocque(&opened), SQLO_QUEUE_NO_HANDLE);
    }).join();
    SQLO_QUE_DESC again{};
    // This code is a notice, not a failure: the descriptor is filled in, and the read and the
    // close through it below succeed.
    EXPECT_EQ(sqloOpenQue(0, &again, name_.c_str(), SQLO_QUE_OPEN_WRITE), SQLO_QUEUE_OPEN);
    Area area;
    EXPECT_EQ(sqlorque2(&again, &area, 0, 0), 0);
    EXPECT_EQ(area.message().kind, 12u);
    EXPECT_EQ(sqlocque(&again), 0);

    EXPECT_EQ(sqloOpenQue(0, &again, "KVTQ999999999999", 0), SQLO_QUEUE_NOT_FOUND);
    EXPECT_EQ(sqlodque(&other), 0);
    EXPECT_EQ(sqloDoesQueExist(0, otherName), SQLO_QUEUE_NOT_FOUND);
    EXPECT_EQ(sqloOpenQue(0, &again, otherName, 0), SQLO_QUEUE_NOT_FOUND);
}

TEST_F(KvtQueueTest, BadCallsAndStaleHandlesAnswerCodes) {
    const Record r = record(2, 1);
    EXPECT_EQ(sqlowque(&queue_, nullptr, 15), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlowque(&queue_, &r, 16), SQLO_CALL_FAILED);
    // The length word claims far more than the eight bytes that are really there, so the call must
    // refuse it by the length alone, before it copies a body.
    const uint32_t huge[2] = {SQLO_QUEUE_MAX_MESSAGE, 0};
    EXPECT_EQ(sqlowque(&queue_, huge, 15), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlowque(nullptr, &r, 15), SQLO_QUEUE_NO_HANDLE);
    SQLO_QUE_DESC made_up{};
    made_up.index = 100000;
    EXPECT_EQ(sqlowque(&made_up, &r, 15), SQLO_QUEUE_NO_HANDLE);

    // A closed handle is recognised, also after its entry is given out again.
    SQLO_QUE_DESC second{};
    ASSERT_EQ(sqloOpenQue(0, &second, name_.c_str(), 1), SQLO_QUEUE_OPEN);
    // The copy keeps the values of the closed handle while second is opened again.
    SQLO_QUE_DESC stale = second;
    ASSERT_EQ(sqlocque(&second), 0);
    ASSERT_EQ(sqloOpenQue(0, &second, name_.c_str(), 1), SQLO_QUEUE_OPEN);
    // Proves that the entry was reused. The index alone thus cannot tell the two handles apart,
    // and the next two writes check that the old one is refused and the new one accepted.
    EXPECT_EQ(second.index, stale.index);
    EXPECT_EQ(sqlowque(&stale, &r, 15), SQLO_QUEUE_NO_HANDLE);
    EXPECT_EQ(sqlowque(&second, &r, 15), 0);

    // After the delete every handle to the queue is stale.
    SQLO_QUE_DESC deleted = queue_;
    ASSERT_EQ(sqlodque(&queue_), 0);
    Area area;
    uint32_t count = 0;
    EXPECT_EQ(sqlowque(&second, &r, 15), SQLO_QUEUE_NO_HANDLE);
    EXPECT_EQ(sqlorque2(&deleted, &area, 0, 0), SQLO_QUEUE_NO_HANDLE);
    EXPECT_EQ(sqloqque(&second, &count), SQLO_QUEUE_NO_HANDLE);
    EXPECT_EQ(sqlodque(&deleted), SQLO_QUEUE_NO_HANDLE);
    EXPECT_EQ(sqlocque(&second), SQLO_QUEUE_NO_HANDLE);
}

void readForever(void* block, uint32_t) {
    // The block holds a pointer to the test's descriptor, not the descriptor itself, hence the
    // double indirection; the descriptor must outlive the EDU.
    SQLO_QUE_DESC* q = *static_cast<SQLO_QUE_DESC**>(block);
    Area area;
    EXPECT_EQ(sqlorque2(q, &area, 0, -1), SQLO_QUEUE_NO_HANDLE);
}

TEST_F(KvtQueueTest, ADeleteWakesAWaitingReaderWithACode) {
    SQLO_QUE_DESC* q = &queue_;
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtbm1");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(readForever, &q, sizeof q, &a, &id), 0);
    // Without this wait the delete could come first, and the read would then answer the same code
    // for a stale handle without ever having been woken.
    ASSERT_TRUE(awaitWaiting(id));
    KVT_EDU_INFO info{};
    ASSERT_EQ(kvtEduGetInfo(id, &info), 0);
    EXPECT_EQ(std::string(info.waitingOn), "queue " + name_);
    // The dump has to be taken while the reader waits, because the log entry checked at the end
    // must show its state and the queue's name.
    sqloDumpEDU(id);
    ASSERT_EQ(sqlodque(&queue_), 0);
    joinEdu(id, "the reader's wake by the delete");
    std::vector<kvttest::DiagEntry> log = entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].body.find("State: waiting\nWaiting on: queue " + name_), std::string::npos) << log[0].body;
}

TEST_F(KvtQueueTest, AQueueHookFailsTheNthWriteOrReadOfItsQueue) {
    const Record r = record(19, 3);
    // The hook strikes once, at the second matching write: the writes below give success, the
    // conflict code, then success again.
    kvtFaultFailQueue(name_.c_str(), KVT_FAULT_QUEUE_WRITE, 2, SQLO_LATCH_CONFLICT);
    // Set for a queue of another name, so it must not touch the reads of this one.
    kvtFaultFailQueue("KVTQ-some-other", KVT_FAULT_QUEUE_READ, 1, 0);
    EXPECT_EQ(write(r, 7), 0);
    EXPECT_EQ(write(r, 7), SQLO_LATCH_CONFLICT);
    EXPECT_EQ(write(r, 7), 0);
    uint32_t count = 0;
    ASSERT_EQ(sqloqque(&queue_, &count), 0);
    EXPECT_EQ(count, 2u);  // the failed write queued nothing

    // The text form names the operation, the count and, optionally, the code to return. It names
    // no queue, and the next read here meets it.
    ASSERT_EQ(kvtFaultSet("qread:1:0x850F0005"), 0);
    Area area;
    EXPECT_EQ(sqlorque2(&queue_, &area, 0, 0), SQLO_NO_RESOURCES);
    EXPECT_EQ(sqlorque2(&queue_, &area, 0, 0), 0);
    // Without a code in the text the write fails with SQLO_CALL_FAILED.
    ASSERT_EQ(kvtFaultSet("qwrite:1"), 0);
    EXPECT_EQ(write(r, 7), SQLO_CALL_FAILED);
    // Refused in turn: an empty code, a hex prefix without digits, a code that is no number, a
    // count of 0 and a code of 0.
    for (const char* bad : {"qwrite:1:", "qread:1:0x", "qread:1:zz", "qwrite:0", "qread:1:0"})
        EXPECT_EQ(kvtFaultSet(bad), -1) << bad;
}

void readOne(void* block, uint32_t) {
    SQLO_QUE_DESC* q = *static_cast<SQLO_QUE_DESC**>(block);
    Area area;
    // Takes one message and ends, so three readers need exactly three messages, and one lost
    // wake-up leaves an EDU that joinEdu reports.
    EXPECT_EQ(sqlorque2(q, &area, 0, -1), 0);
}

TEST_F(KvtQueueTest, EverySleepingReaderGetsAMessageOfABurst) {
    // Three readers sleep; three messages come at once. Only the first
    // finds the queue empty; the readers wake one another for the rest.
    SQLO_QUE_DESC* q = &queue_;
    std::vector<uint32_t> ids;
    for (int r = 0; r < 3; ++r) {
        SQLO_EDU_SPAWN_ATTRS a = attributes(("kvtbm" + std::to_string(r)).c_str());
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(readOne, &q, sizeof q, &a, &id), 0);
        ids.push_back(id);
    }
    // All three must be asleep before the first write, or a reader could find its message without
    // having to be woken.
    for (uint32_t id : ids) ASSERT_TRUE(awaitWaiting(id));
    for (int m = 0; m < 3; ++m) ASSERT_EQ(write(record(19, 1, m), SQLO_QUE_PRIORITY_BUFFER), 0);
    for (uint32_t id : ids) joinEdu(id, "a sleeping reader's message of the burst (readers wake one another)");
    // A value other than the expected 0, so a count that was never filled in fails the check.
    uint32_t left = 99;
    ASSERT_EQ(sqloqque(&queue_, &left), 0);
    EXPECT_EQ(left, 0u);
}

// Writers and readers at once: every message arrives exactly once.
struct StressRun {
    // What a stress EDU is given. The pointers lead to objects of the test, which joins its EDUs
    // before those objects go out of scope; readers get writer 0 and do not use it.
    SQLO_QUE_DESC* queue;
    uint32_t writer;
    std::atomic<int>* received;
    std::vector<std::atomic<int>>* seen;
};

constexpr uint32_t kPerWriter = 5000;

void stressWrite(void* block, uint32_t) {
    StressRun run = *static_cast<StressRun*>(block);
    SQLO_QUE_DESC mine{};
    // Answers 0 and not SQLO_QUEUE_OPEN because this EDU has not opened the queue before.
    ASSERT_EQ(sqloOpenQue(0, &mine, run.queue->name, SQLO_QUE_OPEN_WRITE), 0);
    for (uint32_t i = 0; i < kPerWriter; ++i) {
        Record r = record(19, run.writer, i);
        // Even sequence numbers go out at the control priority and odd ones at the buffer
        // priority, so arrival order differs from sequence order and the readers count messages by
        // slot.
        ASSERT_EQ(sqlowque(&mine, &r, i % 2 ? SQLO_QUE_PRIORITY_BUFFER : SQLO_QUE_PRIORITY_CONTROL), 0);
    }
    EXPECT_EQ(sqlocque(&mine), 0);
}

void stressRead(void* block, uint32_t) {
    StressRun run = *static_cast<StressRun*>(block);
    for (;;) {
        Area area;
        int rc = sqlorque2(run.queue, &area, SQLO_QUE_READ_MESSAGE, -1);
        ASSERT_EQ(rc, 0);
        const Record& m = area.message();
        // Must come before the counting: the terminate message has sender 99, whose slot would
        // start at 99 * 5000 = 495000, far outside the 20000 slots.
        if (m.kind == 12) return;  // terminate
        // One slot for each message: writer 3 with sequence 4999 gives 3 * 5000 + 4999 = 19999,
        // the last one.
        ++(*run.seen)[m.sender * kPerWriter + m.body[0]];
        ++*run.received;
    }
}

TEST_F(KvtQueueTest, FourWritersAndTwoReadersLoseNothing) {
    std::atomic<int> received{0};
    std::vector<std::atomic<int>> seen(4 * kPerWriter);
    std::vector<uint32_t> writers, readers;
    for (uint32_t r = 0; r < 2; ++r) {
        StressRun run{&queue_, 0, &received, &seen};
        SQLO_EDU_SPAWN_ATTRS a = attributes(("kvtlrid" + std::to_string(r)).c_str());
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(stressRead, &run, sizeof run, &a, &id), 0);
        readers.push_back(id);
    }
    for (uint32_t w = 0; w < 4; ++w) {
        StressRun run{&queue_, w, &received, &seen};
        SQLO_EDU_SPAWN_ATTRS a = attributes(("kvtlfrm" + std::to_string(w)).c_str());
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(stressWrite, &run, sizeof run, &a, &id), 0);
        writers.push_back(id);
    }
    // The low priority puts the terminate messages behind what is already queued, but not behind
    // later writes, so the writers must have ended first.
    for (uint32_t id : writers) joinEdu(id, "a writer's end");
    // Terminate messages at the lowest priority come after everything.
    for (int r = 0; r < 2; ++r) ASSERT_EQ(write(record(12, 99), SQLO_QUE_PRIORITY_LOWEST), 0);
    for (uint32_t id : readers) joinEdu(id, "a reader's end at its terminate message");
    EXPECT_EQ(received.load(), static_cast<int>(4 * kPerWriter));
    // The total alone could hide a lost message behind a doubled one; the count in each slot
    // cannot.
    for (auto& s : seen) ASSERT_EQ(s.load(), 1);
}

// A reader of several queues at once: the two queues it waits on, what it
// read and from which.
struct AnyRead {
    // Filled in by the EDU and read by the test after the join, so the plain fields need no lock.
    // The starting values -1 and 99 cannot be mistaken for the result of a successful read.
    SQLO_QUE_DESC* queues[2];
    int rc = -1;
    uint32_t which = 99;
    uint32_t kind = 0;
};

void readAnyForever(void* block, uint32_t) {
    AnyRead* r = *static_cast<AnyRead**>(block);
    Area area;
    r->rc = sqlorqueAny(r->queues, 2, &area, SQLO_QUE_READ_MESSAGE, -1, &r->which);
    // After a failed read this comes from the zeroed area, so the test compares it only when the
    // read succeeded.
    r->kind = area.message().kind;
}

void readAnyForFiveSeconds(void* block, uint32_t) {
    AnyRead* r = *static_cast<AnyRead**>(block);
    Area area;
    r->rc = sqlorqueAny(r->queues, 2, &area, 0, 5, &r->which);
}

TEST_F(KvtQueueTest, AReadOfSeveralQueuesTakesTheFirstThatHoldsAMessageAndWaitsForAWriteIntoAny) {
    SQLO_QUE_DESC other{};
    char otherName[SQLO_QUEUE_NAME_SIZE] = {};
    ASSERT_EQ(sqloique(&other, otherName, SQLO_QUE_CREATE_DEFAULT), 0);
    SQLO_QUE_DESC* both[2] = {&queue_, &other};
    uint32_t which = 99;
    {
        Area area;
        EXPECT_EQ(sqlorqueAny(both, 2, &area, 0, 0, &which), SQLO_QUEUE_EMPTY);
    }
    // Messages in both: the first queue given answers first.
    const Record second = record(21, 2);
    // Written before the message for queue_, yet read after it: the position in the array decides,
    // not the time of arrival.
    ASSERT_EQ(sqlowque(&other, &second, SQLO_QUE_PRIORITY_CONTROL), 0);
    ASSERT_EQ(write(record(20, 1), SQLO_QUE_PRIORITY_BUFFER), 0);
    // The first pass expects queue 0 with kind 20, the second finds queue 0 empty and expects
    // queue 1 with kind 21.
    for (const uint32_t expected : {0u, 1u}) {
        Area area;
        ASSERT_EQ(sqlorqueAny(both, 2, &area, 0, -1, &which), 0);
        EXPECT_EQ(which, expected);
        EXPECT_EQ(area.message().kind, 20u + expected);
    }

    // A reader that sleeps on both wakes at a write into either, and at a delete.
    struct Case {
        const char* what;
        SQLO_QUE_DESC* into;  // null: the second queue is deleted
        int rc;
        uint32_t which;
    } cases[] = {{"a write into the second queue", &other, 0, 1},
                 {"a write into the first queue", &queue_, 0, 0},
                 {"the delete of the second queue", nullptr, SQLO_QUEUE_NO_HANDLE, 1}};
    // The delete must stay the last case, as it leaves other without a queue for a further round
    // and supplies the stale handle for the last check of this test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnyRead r{{&queue_, &other}};
        AnyRead* rp = &r;
        SQLO_EDU_SPAWN_ATTRS a = attributes("kvtlmr");
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(readAnyForever, &rp, sizeof rp, &a, &id), 0);
        ASSERT_TRUE(awaitWaiting(id));
        KVT_EDU_INFO info{};
        ASSERT_EQ(kvtEduGetInfo(id, &info), 0);
        EXPECT_EQ(std::string(info.waitingOn), "queues " + name_ + " " + otherName);
        const Record m = record(22, 3);
        if (c.into) ASSERT_EQ(sqlowque(c.into, &m, SQLO_QUE_PRIORITY_BUFFER), 0);
        else ASSERT_EQ(sqlodque(&other), 0);
        joinEdu(id, std::string("the wake of the reader of both queues by ") + c.what);
        EXPECT_EQ(r.rc, c.rc);
        // After the delete this tells which of the queues failed, here index 1.
        EXPECT_EQ(r.which, c.which);
        if (c.rc == 0) EXPECT_EQ(r.kind, 22u);
    }

    // Bad calls; a stale handle among the queues.
    Area area;
    EXPECT_EQ(sqlorqueAny(both, 0, &area, 0, 0, &which), SQLO_CALL_FAILED);
    SQLO_QUE_DESC* nine[9] = {&queue_, &queue_, &queue_, &queue_, &queue_, &queue_, &queue_, &queue_, &queue_};
    EXPECT_EQ(sqlorqueAny(nine, 9, &area, 0, 0, &which), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlorqueAny(both, 2, nullptr, 0, 0, &which), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlorqueAny(both, 2, &area, 0, -2, &which), SQLO_CALL_FAILED);
    // The handle of the deleted queue at index 1 fails the whole call, although queue_ in front of
    // it is still valid and merely empty.
    EXPECT_EQ(sqlorqueAny(both, 2, &area, 0, 0, &which), SQLO_QUEUE_NO_HANDLE);
}

TEST_F(KvtQueueTest, ATimedReadOfSeveralQueuesEndsWhenTheManualClockPassesItsDeadline) {
    SQLO_QUE_DESC other{};
    char otherName[SQLO_QUEUE_NAME_SIZE] = {};
    ASSERT_EQ(sqloique(&other, otherName, SQLO_QUE_CREATE_DEFAULT), 0);
    kvtClockUseManual(0);
    AnyRead r{{&queue_, &other}};
    AnyRead* rp = &r;
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtlmr");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(readAnyForFiveSeconds, &rp, sizeof rp, &a, &id), 0);
    // The deadline must be fixed while the clock still stands at 0; otherwise the advances of 4
    // and 1 seconds would not add up to it.
    ASSERT_TRUE(awaitWaiting(id));
    EXPECT_EQ(kvtClockAdvance(4 * 1000000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The test asks whether the EDU still exists and does not look at r.rc, a plain int that the
    // EDU might be writing at this moment.
    EXPECT_TRUE(sqlo_does_thread_exist_as_an_EDU(id));  // a second is left
    EXPECT_EQ(kvtClockAdvance(1 * 1000000), 0);
    joinEdu(id, "the timed read of two queues' end when the manual clock passed its deadline");
    EXPECT_EQ(r.rc, SQLO_TIMED_OUT);
    EXPECT_EQ(sqlodque(&other), 0);
}

// Two writers into two queues, one reader of both: every message arrives
// exactly once (a write while the reader looks is never missed).
struct AnyStress {
    SQLO_QUE_DESC* queue;
    uint32_t writer;
};

void anyStressWrite(void* block, uint32_t) {
    const AnyStress run = *static_cast<AnyStress*>(block);
    SQLO_QUE_DESC mine{};
    ASSERT_EQ(sqloOpenQue(0, &mine, run.queue->name, SQLO_QUE_OPEN_WRITE), 0);
    for (uint32_t i = 0; i < kPerWriter; ++i) {
        Record r = record(19, run.writer, i);
        ASSERT_EQ(sqlowque(&mine, &r, SQLO_QUE_PRIORITY_BUFFER), 0);
        if (i % 64 == 0) std::this_thread::yield();  // let the reader drain both and sleep now and then
    }
    EXPECT_EQ(sqlocque(&mine), 0);
}

TEST_F(KvtQueueTest, TwoWritersIntoTwoQueuesAndOneReaderOfBothLoseNothing) {
    SQLO_QUE_DESC other{};
    char otherName[SQLO_QUEUE_NAME_SIZE] = {};
    ASSERT_EQ(sqloique(&other, otherName, SQLO_QUE_CREATE_DEFAULT), 0);
    std::vector<uint32_t> writers;
    SQLO_QUE_DESC* targets[2] = {&queue_, &other};
    for (uint32_t w = 0; w < 2; ++w) {
        // Each writer has a queue to itself, so the index of the queue a message came from must
        // equal its sender.
        AnyStress run{targets[w], w};
        SQLO_EDU_SPAWN_ATTRS a = attributes(("kvtlfrm" + std::to_string(w)).c_str());
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(anyStressWrite, &run, sizeof run, &a, &id), 0);
        writers.push_back(id);
    }
    std::vector<int> seen(2 * kPerWriter, 0);
    // The next sequence number expected from each queue. With one writer and one priority for each
    // queue the numbers must come without a gap, unlike in the runs that mix priorities.
    std::vector<uint32_t> next(2, 0);
    BoundedThread reader([&] {
        // The reader stops after 2 * 5000 = 10000 messages, without a terminate message; a lost
        // one would leave it waiting until the bounded join below fails.
        for (uint32_t n = 0; n < 2 * kPerWriter; ++n) {
            Area area;
            uint32_t which = 99;
            ASSERT_EQ(sqlorqueAny(targets, 2, &area, SQLO_QUE_READ_MESSAGE, -1, &which), 0);
            const Record& m = area.message();
            ASSERT_EQ(which, m.sender);
            ASSERT_EQ(m.body[0], next[which]++) << "queue " << which << " out of order";
            // Plain ints are enough here, because the reader's thread alone counts and the test
            // looks at them after joining it.
            ++seen[m.sender * kPerWriter + m.body[0]];
        }
    });
    for (uint32_t id : writers) joinEdu(id, "a writer's end");
    reader.join("the reader of both queues' end at the last message");
    for (int s : seen) ASSERT_EQ(s, 1);
    EXPECT_EQ(sqlodque(&other), 0);
}

}  // namespace
