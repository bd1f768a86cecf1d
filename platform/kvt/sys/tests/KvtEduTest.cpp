// Engine threads: the spawn and its copies, the registry, static data per
// thread, failed spawns, and the dump.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "logreader.h"
#include "sqloedu.h"
#include "sqloinst.h"
#include "sqlzkrcb.h"

namespace {

// A gate that EDUs wait on until the test opens it.
struct Gate {
    // Guards open; the flag goes from false to true once and the gate is never closed again.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        // The condition lets a thread that arrives after the release pass at once, and sends one
        // that woke without a release back to waiting.
        opened.wait(lock, [&] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

SQLO_EDU_SPAWN_ATTRS attributes(const char* name, uint32_t first = 51200) {
    SQLO_EDU_SPAWN_ATTRS a{};
    a.stackWord = first;
    a.secondWord = 978710;
    a.flagWord = 1;
    a.classValue = 4;
    a.eduClass = 32;
    // Copies at most one byte less than the field holds; the zeroed structure supplies the
    // terminator even for a name that is cut.
    std::strncpy(a.name, name, sizeof a.name - 1);
    return a;
}

// The injected faults and the thread limit outlast a test, so both are reset before and after each
// one. A limit of 0 does not hold spawns back: sixteen EDUs run under it.
class KvtEduTest : public kvttest::DiagFolderTest {
protected:
    void SetUp() override {
        DiagFolderTest::SetUp();
        kvtFaultReset();
        kvtEduSetLimit(0);
    }
    void TearDown() override {
        // Comes first, so no EDU is still running when the faults, the limit and the folder are
        // taken down.
        kvtEduJoinAll();
        kvtFaultReset();
        kvtEduSetLimit(0);
        DiagFolderTest::TearDown();
    }
};

// Sixteen EDUs write their identity into their own static data, meet, and
// read it back: each sees only its own.
struct IdentityRun {
    // The block is copied but these pointers still lead to the test's own objects, which must live
    // until every EDU is joined.
    Gate* allWritten;
    std::atomic<int>* written;
    std::atomic<int>* mismatches;
    int index;
};

void writeAndReadIdentity(void* block, uint32_t size) {
    ASSERT_EQ(size, sizeof(IdentityRun));
    IdentityRun run;
    std::memcpy(&run, block, sizeof run);
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    if (!data) {
        ++*run.mismatches;
        return;
    }
    std::snprintf(data->applicationId, sizeof data->applicationId, "APP.%d", run.index);
    std::memset(data->agentWorkArea, run.index, sizeof data->agentWorkArea);
    // Points into the EDU's own block at an offset of its own, so a foreign or moved block shows
    // up when the address is compared.
    data->agent = &data->agentWorkArea[run.index];
    // The increment yields a different number to each EDU, so exactly one sees 16 and opens the
    // gate. Nobody reads back before all have written; with a shared block the last writer would
    // have overwritten the others by then.
    if (++*run.written == 16) run.allWritten->release();
    run.allWritten->wait();
    SQLO_STATIC_DATA* again = sqlo_get_static_data();
    const std::string expected = "APP." + std::to_string(run.index);
    bool own = again == data && expected == again->applicationId && again->agent == &again->agentWorkArea[run.index];
    for (unsigned char c : again->agentWorkArea) own = own && c == run.index;
    if (!own) ++*run.mismatches;
}

TEST_F(KvtEduTest, SixteenEdusEachSeeOnlyTheirOwnStaticData) {
    Gate allWritten;
    std::atomic<int> written{0}, mismatches{0};
    std::vector<uint32_t> ids;
    for (int i = 0; i < 16; ++i) {
        // This structure is gone after each turn of the loop, perhaps before the EDU starts, so
        // the EDU depends on the copy the spawn makes.
        IdentityRun run{&allWritten, &written, &mismatches, i};
        SQLO_EDU_SPAWN_ATTRS a = attributes(("kvtlfrm" + std::to_string(i)).c_str(), 153600);
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(writeAndReadIdentity, &run, sizeof run, &a, &id), 0);
        ids.push_back(id);
    }
    for (uint32_t id : ids) EXPECT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(written.load(), 16);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(kvtEduCount(), 0);
}

TEST_F(KvtEduTest, AThreadTheLayerDidNotStartHasNoStaticDataUntilItAdoptsOne) {
    // Runs in a thread of its own, so that adopting and releasing do not touch the test's main
    // thread.
    std::thread([] {
        EXPECT_EQ(sqlo_get_static_data(), nullptr);
        EXPECT_EQ(kvtEduCurrentId(), 0u);
        uint32_t id = 0;
        ASSERT_EQ(kvtEduAdoptThread("kvtagent", &id), 0);
        SQLO_PID pid{};
        sqlogpid(&pid);
        EXPECT_EQ(id, pid.thread);
        SQLO_STATIC_DATA* data = sqlo_get_static_data();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->messageFile, -1);
        EXPECT_NE(sqlo_does_thread_exist_as_an_EDU(id), 0);
        uint32_t again = 0;
        // The second adoption is refused but still reports the id the thread already has.
        EXPECT_EQ(kvtEduAdoptThread("kvtagent", &again), SQLO_ALREADY_ATTACHED);
        EXPECT_EQ(again, id);
        EXPECT_EQ(kvtEduReleaseThread(), 0);
        EXPECT_EQ(sqlo_get_static_data(), nullptr);
        EXPECT_EQ(sqlo_does_thread_exist_as_an_EDU(id), 0);
        EXPECT_EQ(kvtEduReleaseThread(), SQLO_CALL_FAILED);
    }).join();
    // A thread that ends while it holds an adopted block gives it back.
    uint32_t id = 0;
    std::thread([&] { ASSERT_EQ(kvtEduAdoptThread("short", &id), 0); }).join();
    EXPECT_EQ(sqlo_does_thread_exist_as_an_EDU(id), 0);
    EXPECT_EQ(kvtEduGetInfo(id, nullptr), SQLO_CALL_FAILED);
}

// The block and the attributes are the layer's copies: the caller may
// overwrite its own at once.
struct CopyRun {
    Gate* overwritten;
    // Part of the block itself and so copied with it, while the pointers around it lead to the
    // test's variables.
    char text[64];
    std::string* seenText;
    std::string* seenName;
    size_t* stack;
    uint32_t* ownId;
};

void readCopy(void* block, uint32_t) {
    CopyRun* run = static_cast<CopyRun*>(block);
    // Reads nothing of the text until the caller has overwritten its own, so a layer that kept
    // only the caller's pointer would show the new text.
    run->overwritten->wait();
    *run->seenText = run->text;
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    *run->seenName = name;
    pthread_attr_t a;
    // Fills in the attributes of the running thread, among them its real stack size; they must be
    // destroyed afterwards.
    pthread_getattr_np(pthread_self(), &a);
    pthread_attr_getstacksize(&a, run->stack);
    pthread_attr_destroy(&a);
    SQLO_PID pid{};
    sqlogpid(&pid);
    *run->ownId = pid.thread;
}

TEST_F(KvtEduTest, TheBlockAndAttributesAreCopiedBeforeTheSpawnReturns) {
    Gate overwritten;
    std::string seenText, seenName;
    size_t stack = 0;
    uint32_t ownId = 0;
    CopyRun run{&overwritten, "the original block", &seenText, &seenName, &stack, &ownId};
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtlongedunamebeyondfifteen");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(readCopy, &run, sizeof run, &a, &id), 0);
    std::strcpy(run.text, "overwritten");
    std::memset(&a, 0xEE, sizeof a);
    // The EDU is held at the gate, so it surely still exists while the registry is questioned.
    EXPECT_NE(sqlo_does_thread_exist_as_an_EDU(id), 0);
    KVT_EDU_INFO info{};
    ASSERT_EQ(kvtEduGetInfo(id, &info), 0);
    EXPECT_STREQ(info.name, "kvtlongedunamebeyondfifteen");
    EXPECT_EQ(info.attributes.stackWord, 51200u);
    EXPECT_EQ(info.attributes.secondWord, 978710u);
    EXPECT_EQ(info.attributes.eduClass, 32u);
    EXPECT_EQ(info.adopted, 0);
    overwritten.release();
    ASSERT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(seenText, "the original block");
    // Linux keeps 16 bytes with the terminator, so 15 of the 27 characters remain, while the
    // registry above has the whole name.
    EXPECT_EQ(seenName, "kvtlongedunameb");  // only the kernel's copy is cut
    EXPECT_GE(stack, size_t{1} << 20);
    EXPECT_EQ(ownId, id);
    EXPECT_EQ(sqlo_does_thread_exist_as_an_EDU(id), 0);
    EXPECT_EQ(kvtEduJoin(id), 0);  // joined already
}

// The block holds a pointer to the gate, not the gate: a copied gate would never be opened by the
// test's release.
void waitOnGate(void* block, uint32_t) { (*static_cast<Gate**>(block))->wait(); }
void doNothing(void*, uint32_t) {}

TEST_F(KvtEduTest, AFailedSpawnAnswersACodeAndLeavesNothing) {
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtlbm0");
    // Starts at a value other than 0, so the check below shows that a failed spawn clears it.
    uint32_t id = 77;
    char block[16] = {};
    EXPECT_EQ(sqloSpawnEDU(nullptr, block, sizeof block, &a, &id), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloSpawnEDU(doNothing, block, sizeof block, nullptr, &id), SQLO_CALL_FAILED);
    // A null block is refused only together with a size; the spawn with null and 0 at the end of
    // this test succeeds.
    EXPECT_EQ(sqloSpawnEDU(doNothing, nullptr, 16, &a, &id), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloSpawnEDU(doNothing, block, sizeof block, &a, nullptr), SQLO_CALL_FAILED);

    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(sqloSpawnEDU(doNothing, block, sizeof block, &a, &id), SQLO_NO_MEMORY);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(kvtEduCount(), 0);

    // The thread limit: two may live, the third is refused, and a place
    // that frees up can be taken again.
    Gate gate;
    Gate* g = &gate;
    kvtEduSetLimit(2);
    uint32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(sqloSpawnEDU(waitOnGate, &g, sizeof g, &a, &first), 0);
    ASSERT_EQ(sqloSpawnEDU(waitOnGate, &g, sizeof g, &a, &second), 0);
    EXPECT_EQ(sqloSpawnEDU(waitOnGate, &g, sizeof g, &a, &third), SQLO_NO_RESOURCES);
    EXPECT_EQ(third, 0u);
    EXPECT_EQ(kvtEduCount(), 2);
    // Must come before the join, which would otherwise wait for EDUs that never pass the gate.
    gate.release();
    kvtEduJoinAll();  // the one that ends last may have joined the other already
    EXPECT_EQ(kvtEduCount(), 0);
    // The limit of two still applies here, so success means that the ended EDUs gave their places
    // back.
    EXPECT_EQ(sqloSpawnEDU(doNothing, nullptr, 0, &a, &third), 0);
    EXPECT_EQ(kvtEduJoin(third), 0);
}

void useDefaultPool(void* block, uint32_t) {
    SQLO_MEM_POOL pool = *static_cast<SQLO_MEM_POOL*>(block);
    // Set in the EDU's own static data, so the allocation below, which passes a null pool, has to
    // find it there.
    sqlo_get_static_data()->defaultPool = pool;
    void* memory = nullptr;
    ASSERT_EQ(sqlogmblk(nullptr, 1000, 0, &memory), 0);
    uint64_t size = 0, used = 0;
    ASSERT_EQ(sqloGetPoolInfo(pool, &size, &used), 0);
    // At least 1000, because the pool may count more than the bytes asked for; a block taken from
    // elsewhere would leave the use lower.
    EXPECT_GE(used, 1000u);
    // Given back here, before the test frees the pool after the join.
    EXPECT_EQ(sqlofmblkEx(memory), 0);
}

TEST_F(KvtEduTest, PoolZeroIsTheDefaultPoolThatTheStaticDataNames) {
    SQLO_MEM_POOL pool = nullptr;
    ASSERT_EQ(sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool), 0);
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtpool");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(useDefaultPool, &pool, sizeof pool, &a, &id), 0);
    EXPECT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(sqlofpol(pool), 0);
}

TEST_F(KvtEduTest, TheDumpNamesTheEduItsIdAndState) {
    Gate gate;
    Gate* g = &gate;
    SQLO_EDU_SPAWN_ATTRS a = attributes("tcpprotocm", 16192);
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(waitOnGate, &g, sizeof g, &a, &id), 0);
    // The EDU waits at the gate during the dump, which is why its state must read as running.
    sqloDumpEDU(id);
    sqloDumpEDU(1);  // no such EDU: an entry that says so
    gate.release();
    ASSERT_EQ(kvtEduJoin(id), 0);
    std::vector<kvttest::DiagEntry> log = entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].body.find("EDU name: tcpprotocm\n"), std::string::npos) << log[0].body;
    EXPECT_NE(log[0].body.find("EDU id: " + std::to_string(id) + "\n"), std::string::npos);
    EXPECT_NE(log[0].body.find("State: running"), std::string::npos);
    // The five numbers are stackWord, secondWord, flagWord, classValue and eduClass in that order;
    // 16192 is the one this test chose itself.
    EXPECT_NE(log[0].body.find("Attributes: 16192 978710 1 4 32"), std::string::npos);
    EXPECT_NE(log[1].body.find("no such EDU"), std::string::npos);
}

// What an EDU saw of its node: the block it serves and its static data's number.
struct NodeSeen {
    SQLZ_KRCB* block = nullptr;
    // Stays -1 if the EDU never ran; recordNode writes -2 if it ran without static data, so the
    // two failures can be told apart.
    int staticNode = -1;
};

void recordNode(void* block, uint32_t) {
    NodeSeen* seen = *static_cast<NodeSeen**>(block);
    // Read inside the EDU, so it shows the block that this thread serves, not the one of the
    // thread that looks at the result.
    seen->block = sqlz_krcbp;
    seen->staticNode = sqlo_get_static_data() ? sqlo_get_static_data()->nodeNumber : -2;
}

// Several nodes run as threads of one process: an EDU that a node's thread
// spawns works for that node, one spawned by a plain thread for the process.
TEST_F(KvtEduTest, AnEduServesTheNodeBlockOfTheThreadThatSpawnedIt) {
    SQLZ_KRCB node21;
    kvtKrcbInit(&node21);
    node21.instanceType = SQLZ_INSTANCE_PARTITIONED;
    ASSERT_EQ(kvtKrcbSetNode(&node21, 21), 0);
    NodeSeen fromNode, fromPlain;
    std::thread([&] {
        // Applies to this thread only; the EDU spawned below has to take the block over from it.
        kvtKrcbServe(&node21);
        NodeSeen* at = &fromNode;
        SQLO_EDU_SPAWN_ATTRS a = attributes("kvtnode21");
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(recordNode, &at, sizeof at, &a, &id), 0);
        // The join comes before the thread leaves the node, and it makes the EDU's writes to
        // fromNode visible to the test.
        ASSERT_EQ(kvtEduJoin(id), 0);
        kvtKrcbServe(nullptr);
    }).join();
    // This thread never called kvtKrcbServe here, so its EDU is expected to get the block of the
    // process.
    NodeSeen* at = &fromPlain;
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtplain");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(recordNode, &at, sizeof at, &a, &id), 0);
    ASSERT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(fromNode.block, &node21);
    EXPECT_EQ(fromNode.staticNode, 21);
    EXPECT_EQ(fromPlain.block, kvtKrcbOfProcess());
    EXPECT_EQ(fromPlain.staticNode, kvtKrcbOfProcess()->nodeNumber);
}

}  // namespace
