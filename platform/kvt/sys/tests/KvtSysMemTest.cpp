// Memory pools and blocks: accounting, limits, content, misuse, and the
// allocation fault hook run over every allocation of a small scenario.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "logreader.h"
#include "sqlomem.h"
#include "sqlz.h"

namespace {

// Exercises pools and blocks through their return codes and the bytes that a pool reports in use.
// Pools form a tree: a child's blocks count towards its parent's bytes and limit, and freeing a
// pool takes its blocks and its child pools with it. Blocks may also be taken with a null pool. An
// armed fault hook or an allocation count outlives the call that made it, so the fixture resets
// both around each test; the scenario function is then repeated with a different allocation
// failing each time.
class KvtSysMemTest : public ::testing::Test {
protected:
    void SetUp() override { kvtFaultReset(); }
    void TearDown() override { kvtFaultReset(); }

    SQLO_MEM_POOL makePool(SQLO_MEM_POOL parent = nullptr, int64_t limit = SQLO_POOL_NO_LIMIT) {
        SQLO_MEM_POOL pool = nullptr;
        EXPECT_EQ(sqlogmpol2(parent, 59, limit, 0, 0, 0, &pool), 0);
        return pool;
    }
    // Answers the bytes in use, child pools included. The size that comes with them is the pool's
    // limit and is dropped here.
    static uint64_t used(SQLO_MEM_POOL pool) {
        uint64_t size = 0, bytes = 0;
        EXPECT_EQ(sqloGetPoolInfo(pool, &size, &bytes), 0);
        return bytes;
    }
};

TEST_F(KvtSysMemTest, PoolsAccountForTheirBlocksAndTheirChildren) {
    SQLO_MEM_POOL parent = makePool();
    SQLO_MEM_POOL child = makePool(parent);
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(sqlogmblk(parent, 100, 0, &a), 0);
    ASSERT_EQ(sqlogmblk(child, 250, 0, &b), 0);
    EXPECT_EQ(used(child), 250u);
    EXPECT_EQ(used(parent), 350u);
    // The 1000 bytes replace the 250 in both pools' accounts, so the parent goes from 350 to 100 +
    // 1000 = 1100.
    ASSERT_EQ(sqloMemBlockReallocate(&b, 1000), 0);
    EXPECT_EQ(used(parent), 1100u);
    ASSERT_EQ(sqlofpol(child), 0);  // takes its block with it
    EXPECT_EQ(used(parent), 100u);
    EXPECT_EQ(sqlofmblkEx(a), 0);
    EXPECT_EQ(used(parent), 0u);
    EXPECT_EQ(sqlofpol(parent), 0);
}

TEST_F(KvtSysMemTest, ALimitRefusesWithAMemoryCodeAndIncludesChildPools) {
    SQLO_MEM_POOL parent = makePool(nullptr, 1000);
    // The child has no limit of its own, so a refusal met through it can come only from the
    // parent's 1000 bytes.
    SQLO_MEM_POOL child = makePool(parent);
    uint64_t size = 0, bytes = 0;
    ASSERT_EQ(sqloGetPoolInfo(parent, &size, &bytes), 0);
    EXPECT_EQ(size, 1000u);
    // The second pointer starts as a non-null value, so finding it null later proves that the
    // refused call cleared it.
    void *a = nullptr, *b = reinterpret_cast<void*>(1);
    ASSERT_EQ(sqlogmblk(child, 900, 0, &a), 0);
    // 900 + 101 makes 1001, one byte over the parent's limit.
    int rc = sqlogmblk(child, 101, 0, &b);
    EXPECT_EQ(rc, SQLO_POOL_LIMIT);
    EXPECT_TRUE(sqlzIsMemoryShortage(rc));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(sqlogmblk(parent, 100, 0, &b), 0);  // exactly full
    // The parent is at 900 + 100 = 1000, so growing the first block by a single byte is already
    // too much.
    EXPECT_EQ(sqloMemBlockReallocate(&a, 901), SQLO_POOL_LIMIT);
    EXPECT_EQ(used(parent), 1000u);  // a failed reallocation keeps the old block
    // Both blocks and the child pool are still there; freeing the parent has to take them all.
    EXPECT_EQ(sqlofpol(parent), 0);
}

TEST_F(KvtSysMemTest, BlocksAreClearedOnlyWhenAskedAndKeepTheirContentWhenResized) {
    unsigned char* block = nullptr;
    ASSERT_EQ(sqlogmblk(nullptr, 64, 0, reinterpret_cast<void**>(&block)), 0);
#ifndef NDEBUG
    // Debug builds fill a block that was not asked to be cleared with 0xA5; the first and the last
    // of its 64 bytes are looked at.
    EXPECT_EQ(block[0], 0xA5);  // a caller relying on cleared memory sees this
    EXPECT_EQ(block[63], 0xA5);
#endif
    // Twelve characters and the terminator make 13 bytes, so the text can be compared as a string
    // after the block has grown.
    std::memcpy(block, "kept content", 13);
    ASSERT_EQ(sqloMemBlockReallocate(reinterpret_cast<void**>(&block), 4096), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(block), "kept content");
    // Shrinking to 5 bytes cuts the terminator off, which is why the next check compares bytes and
    // not strings.
    ASSERT_EQ(sqloMemBlockReallocate(reinterpret_cast<void**>(&block), 5), 0);
    EXPECT_EQ(std::memcmp(block, "kept ", 5), 0);
    EXPECT_EQ(sqlofmblkEx(block), 0);

    void* cleared = nullptr;
    ASSERT_EQ(sqlogmblk(nullptr, 300, SQLO_MEM_CLEAR, &cleared), 0);
    EXPECT_EQ(std::vector<char>(static_cast<char*>(cleared), static_cast<char*>(cleared) + 300),
              std::vector<char>(300, 0));
    EXPECT_EQ(sqlofmblkEx(cleared), 0);

    void* zeroed = nullptr;
    // The 1 after the size asks for cleared memory. The file name and line identify the caller,
    // and a debug build names them when the block is left unfreed.
    ASSERT_EQ(_ossMemAlloc(&zeroed, nullptr, 40, 1, "caller.cpp", 12), 0);
    EXPECT_EQ(std::vector<char>(static_cast<char*>(zeroed), static_cast<char*>(zeroed) + 40), std::vector<char>(40, 0));
    // This call takes the address of the pointer and sets it to null, whereas sqlofmblkEx takes
    // the pointer itself and cannot change the caller's copy.
    EXPECT_EQ(_ossMemFree(&zeroed, "caller.cpp", 13), 0);
    EXPECT_EQ(zeroed, nullptr);
}

TEST_F(KvtSysMemTest, SharedMemoryAttachIsPerThreadAndRefusesASecondAttach) {
    EXPECT_EQ(sqlocshr2(nullptr, 0), 0);
    EXPECT_EQ(sqlocshr2(nullptr, 0), SQLO_ALREADY_ATTACHED);
    int other = -1;
    // The other thread attaches while this one is still attached and gets 0, not
    // SQLO_ALREADY_ATTACHED. It detaches before it ends, and this thread's own attachment is still
    // there to be given up below.
    std::thread([&] { other = sqlocshr2(nullptr, 0); sqlodshr(nullptr); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(sqlodshr(nullptr), 0);
    EXPECT_EQ(sqlocshr2(nullptr, 0), 0);
    EXPECT_EQ(sqlodshr(nullptr), 0);
}

TEST_F(KvtSysMemTest, ThreadsShareAPoolAndItsAccountingStaysRight) {
    SQLO_MEM_POOL pool = makePool();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([pool] {
            for (int i = 0; i < 200; ++i) {
                void* block = nullptr;
                // A failed ASSERT returns from the lambda only, so the other threads run on and
                // the joins still work. Sizes run from 16 to 215 bytes, and each block then grows
                // by 16 before it is freed.
                ASSERT_EQ(sqlogmblk(pool, 16 + i, 0, &block), 0);
                ASSERT_EQ(sqloMemBlockReallocate(&block, 32 + i), 0);
                ASSERT_EQ(sqlofmblkEx(block), 0);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(used(pool), 0u);
    EXPECT_EQ(sqlofpol(pool), 0);
}

// A block may be given back by another thread than the one that took it,
// while that thread runs or after it ended; sizes span the cached classes
// and beyond them.
TEST_F(KvtSysMemTest, BlocksGivenBackByOtherThreadsKeepTheAccountingRight) {
    SQLO_MEM_POOL pool = makePool();
    // One block of each size adds up to 448651 bytes, the amount that the first thread leaves in
    // the pool.
    const std::vector<size_t> sizes = {1, 64, 129, 1000, 16384, 65536, 65537, 300000};
    std::vector<void*> handed;
    uint64_t handedBytes = 0;
    std::thread([&] {  // ends before its blocks are given back
        for (size_t size : sizes) {
            void* block = nullptr;
            ASSERT_EQ(sqlogmblk(pool, size, 0, &block), 0);
            // The list and the byte count need no lock, because the join comes before this thread
            // reads them.
            handed.push_back(block);
            handedBytes += size;
        }
    }).join();
    EXPECT_EQ(used(pool), handedBytes);
    std::mutex mutex;
    std::vector<void*> passed;
    std::atomic<bool> given{false};
    std::thread owner([&] {  // runs on while its blocks come back
        for (int round = 0; round < 3; ++round)
            for (size_t size : sizes) {
                void* block = nullptr;
                ASSERT_EQ(sqlogmblk(pool, size, 0, &block), 0);
                // The mutex guards only the list of passed blocks. The allocation above is made
                // outside it, so pool calls of the two threads can overlap.
                std::lock_guard lock(mutex);
                passed.push_back(block);
            }
        while (!given.load()) std::this_thread::yield();
        // The flag is set after the last block was freed, so these allocations come when all 24
        // blocks of this thread have been returned by the other one.
        for (size_t size : sizes) {  // takes back what was given back to it
            void* block = nullptr;
            ASSERT_EQ(sqlogmblk(pool, size, 0, &block), 0);
            ASSERT_EQ(sqlofmblkEx(block), 0);
        }
    });
    // Polls until 3 * 8 = 24 blocks have been freed. The lock is dropped at the end of each pass,
    // which lets the owner add more in between.
    for (size_t taken = 0; taken < 3 * sizes.size();) {
        std::lock_guard lock(mutex);
        for (void* block : passed) EXPECT_EQ(sqlofmblkEx(block), 0);
        taken += passed.size();
        passed.clear();
    }
    given.store(true);
    owner.join();
    // All that the second thread took is free again, so only the first thread's 448651 bytes may
    // remain.
    EXPECT_EQ(used(pool), handedBytes);
    // Frees the blocks at indexes 0, 2, 4 and 6: 1 + 129 + 16384 + 65537 = 82051 bytes, which
    // leaves 366600. The blocks were stored in the order of the sizes, so the same index serves
    // both lists.
    for (size_t i = 0; i < handed.size(); i += 2) {
        handedBytes -= sizes[i];
        EXPECT_EQ(sqlofmblkEx(handed[i]), 0);
    }
    EXPECT_EQ(used(pool), handedBytes);
    EXPECT_EQ(sqlofpol(pool), 0);  // takes the rest
}

// A thread that used a pool which is freed and made again (often at the same
// address) accounts its new blocks to the new pool alone, and a limit holds
// for blocks of several threads together.
TEST_F(KvtSysMemTest, APoolMadeAgainStartsAfreshAndALimitHoldsAcrossThreads) {
    for (int round = 0; round < 20; ++round) {
        SQLO_MEM_POOL pool = makePool();
        void* block = nullptr;
        // The size changes with every round, from 100 to 119 bytes, so a count carried over from
        // an earlier pool would not match.
        ASSERT_EQ(sqlogmblk(pool, 100 + round, 0, &block), 0);
        EXPECT_EQ(used(pool), 100u + round);
        // Odd rounds free the block themselves; even rounds leave it to the freeing of the pool.
        if (round % 2) {
            EXPECT_EQ(sqlofmblkEx(block), 0);
        }
        ASSERT_EQ(sqlofpol(pool), 0);
    }
    // Room for exactly one hundred blocks of 64 bytes, 6400 in all.
    SQLO_MEM_POOL parent = makePool(nullptr, 64 * 100);
    SQLO_MEM_POOL child = makePool(parent);
    std::atomic<int> refused{0};
    // Sized before the threads start, and each thread adds only to its own inner vector, so no
    // lock is needed.
    std::vector<std::vector<void*>> kept(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                void* block = nullptr;
                // Threads 1 and 3 take from the child and threads 0 and 2 from the parent, yet all
                // of them draw on the parent's limit.
                int rc = sqlogmblk(t % 2 ? child : parent, 64, 0, &block);
                if (rc == 0)
                    kept[t].push_back(block);
                else if (rc == SQLO_POOL_LIMIT)
                    ++refused;
                else
                    ADD_FAILURE() << rc;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(refused.load(), 100);  // 200 asked, 100 fit
    EXPECT_EQ(used(parent), 6400u);
    // How many blocks thread 1 got depends on scheduling, so the expected sum is worked out from
    // its list. They belong to the child, and freeing them has to lower the parent's bytes too.
    for (void* block : kept[1]) EXPECT_EQ(sqlofmblkEx(block), 0);
    EXPECT_EQ(used(parent), 6400u - 64 * kept[1].size());
    EXPECT_EQ(sqlofpol(parent), 0);
}

// A pool, twenty blocks, a reallocation and the frees; answers the first
// failure, and leaves nothing allocated whatever fails.
int scenario(uint64_t& usedAtFailure) {
    SQLO_MEM_POOL pool = nullptr;
    // With no pool there is nothing to undo, so the function leaves at once and does not touch
    // usedAtFailure.
    if (int rc = sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool)) return rc;
    std::vector<void*> blocks;
    int rc = 0;
    for (int i = 0; i < 20 && rc == 0; ++i) {
        void* block = nullptr;
        rc = sqlogmblk(pool, 100, 0, &block);
        if (rc == 0) blocks.push_back(block);
    }
    // Reached only when all twenty blocks exist, so the first element is there. The call updates
    // the pointer in the vector, and the loop that frees the blocks therefore uses the current
    // address.
    if (rc == 0) rc = sqloMemBlockReallocate(&blocks[0], 5000);
    uint64_t size = 0;
    EXPECT_EQ(sqloGetPoolInfo(pool, &size, &usedAtFailure), 0);
    // On success this is 20 * 100 + 4900 = 6900, the first block having grown from 100 to 5000.
    // When allocation 5 fails, the pool and three blocks came before it and 300 is expected; when
    // the reallocation fails, 2000.
    EXPECT_EQ(usedAtFailure, blocks.size() * 100 + (rc == 0 ? 4900 : 0));
    for (void* block : blocks) EXPECT_EQ(sqlofmblkEx(block), 0);
    EXPECT_EQ(sqloGetPoolInfo(pool, &size, &usedAtFailure), 0);
    EXPECT_EQ(usedAtFailure, 0u);
    EXPECT_EQ(sqlofpol(pool), 0);
    return rc;
}

TEST_F(KvtSysMemTest, EveryAllocationOfAScenarioCanFailCleanly) {
    uint64_t used = 0;
    ASSERT_EQ(scenario(used), 0);
    // Counted since the reset in SetUp. The clean run has to come first, as it tells how many
    // rounds the loop needs.
    unsigned long count = kvtFaultAllocationCount();
    ASSERT_EQ(count, 22u);  // the pool, twenty blocks, the reallocation
    // Allocation 1 is the pool, 2 to 21 are the blocks and 22 is the reallocation, so each kind of
    // step fails in some round.
    for (unsigned n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        // Starts the count again, so that the number in the hook refers to this round's
        // allocations and not to those of the rounds before.
        kvtFaultReset();
        ASSERT_EQ(kvtFaultSet(("alloc:" + std::to_string(n)).c_str()), 0);
        int rc = scenario(used);
        EXPECT_EQ(rc, SQLO_NO_MEMORY);
        EXPECT_TRUE(sqlzIsMemoryShortage(rc));
    }
}

TEST_F(KvtSysMemTest, AnAllocationHookCanNameOnePoolOrAMinimumSize) {
    SQLO_MEM_POOL mine = makePool(), other = makePool();
    void* block = nullptr;
    // Arms the second allocation from the first pool, with no minimum size.
    kvtFaultFailAllocation(2, mine, 0);
    EXPECT_EQ(sqlogmblk(other, 8, 0, &block), 0);  // not counted
    EXPECT_EQ(sqlogmblk(mine, 8, 0, &block), 0);
    EXPECT_EQ(sqlogmblk(mine, 8, 0, &block), SQLO_NO_MEMORY);
    EXPECT_EQ(sqlogmblk(mine, 8, 0, &block), 0);  // a hook fires once
    // The text form arms the first allocation of at least 1000 bytes; the one of 999 passes and is
    // not counted.
    ASSERT_EQ(kvtFaultSet("alloc:1:min=1000"), 0);
    EXPECT_EQ(sqlogmblk(mine, 999, 0, &block), 0);
    EXPECT_EQ(sqlogmblk(mine, 1000, 0, &block), SQLO_NO_MEMORY);
    // The block pointer was overwritten by each call, so the blocks are given back only through
    // their pools.
    EXPECT_EQ(sqlofpol(mine), 0);
    EXPECT_EQ(sqlofpol(other), 0);
}

class KvtSysMemMisuseTest : public kvttest::DiagFolderTest {};

TEST_F(KvtSysMemMisuseTest, FreeingAPoolNamesItsUnfreedBlocks) {
    SQLO_MEM_POOL pool = nullptr;
    // The number 77 is the one that the diagnostic text gives for the pool.
    ASSERT_EQ(sqlogmpol2(nullptr, 77, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool), 0);
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(sqlogmblk(pool, 123, 0, &a), 0);
    ASSERT_EQ(_ossMemAlloc(&b, pool, 45, 0, "owner.cpp", 99), 0);
    ASSERT_EQ(sqlofpol(pool), 0);
#ifndef NDEBUG
    // The bodies are joined into one text, so the checks do not depend on which entry holds which
    // block.
    std::string all;
    for (const kvttest::DiagEntry& e : entries()) all += e.body;
    EXPECT_NE(all.find("Unfreed block of 123 bytes in pool 77"), std::string::npos) << all;
    EXPECT_NE(all.find("Unfreed block of 45 bytes in pool 77 from owner.cpp:99"), std::string::npos) << all;
#endif
}

#ifndef NDEBUG
// Misuse aborts in test builds, after its diagnostic entry.
using KvtSysMemDeathTest = KvtSysMemTest;

TEST_F(KvtSysMemDeathTest, ABlockFreedTwiceOrAfterItsPoolAborts) {
    // This style runs the test program afresh for each death test instead of only forking, which
    // matters when threads may exist in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* block = nullptr;
            (void)sqlogmblk(nullptr, 10, 0, &block);
            (void)sqlofmblkEx(block);
            (void)sqlofmblkEx(block);
        },
        "");
    EXPECT_DEATH(
        {
            SQLO_MEM_POOL pool = nullptr;
            void* block = nullptr;
            (void)sqlogmpol2(nullptr, 1, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool);
            (void)sqlogmblk(pool, 10, 0, &block);
            (void)sqlofpol(pool);
            (void)sqlofmblkEx(block);
        },
        "");
    EXPECT_DEATH(
        {
            SQLO_MEM_POOL pool = nullptr;
            (void)sqlogmpol2(nullptr, 1, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool);
            (void)sqlofpol(pool);
            (void)sqlofpol(pool);
        },
        "");
}
#endif

}  // namespace
