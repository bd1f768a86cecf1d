// The kernel control block: a plain process's single-partition client
// block, and threads that serve different nodes' blocks, each reading its own.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvtnumbers.h"
#include "sqlzkrcb.h"

namespace {

// Checks which control block sqlz_krcbp gives on a thread and what node data that block holds. A
// thread that has chosen nothing reads the process's own block; kvtKrcbServe points the calling
// thread at another block and, given null, back at the process's. A block is prepared with
// kvtKrcbInit and then kvtKrcbSetNode, which sets the node number and folder name together or
// refuses and leaves both as they were.
TEST(KvtSysKrcbTest, APlainProcessSeesASinglePartitionClient) {
    std::thread([] {
        ASSERT_EQ(sqlz_krcbp, kvtKrcbOfProcess());
        EXPECT_EQ(sqlz_krcbp->instanceType, SQLZ_INSTANCE_CLIENT);
        EXPECT_EQ(sqlz_krcbp->nodeNumber, 0);
        EXPECT_EQ(sqlz_krcbp->nodeCount, 1);
        EXPECT_EQ(sqlz_krcbp->nodeList[0], 0);
        EXPECT_EQ(sqlz_krcbp->nodeList[1], -1);
        EXPECT_STREQ(sqlz_krcbp->nodeFolder, "NODE0000");
        EXPECT_EQ(sqlz_krcbp->auditWord, 0u);
        EXPECT_EQ(sqlz_krcbp->eduStartTable, &sqlz_krcbp->eduStartValues);
        EXPECT_NE(sqlz_platform, 1);
    }).join();
}

TEST(KvtSysKrcbTest, ThreadsServingDifferentNodesEachReadTheirOwnPartition) {
    const int nodes = 4;
    // The vector owns the blocks and outlives the threads, which hold only raw pointers to them
    // until the joins.
    std::vector<std::unique_ptr<SQLZ_KRCB>> blocks;
    for (int n = 0; n < nodes; ++n) {
        blocks.push_back(std::make_unique<SQLZ_KRCB>());
        kvtKrcbInit(blocks.back().get());
        blocks.back()->instanceType = SQLZ_INSTANCE_PARTITIONED;
        // The nodes become 1, 11, 21 and 31; none is 0, so a thread still reading the process's
        // block would be noticed.
        ASSERT_EQ(kvtKrcbSetNode(blocks.back().get(), 10 * n + 1), 0);
    }
    std::atomic<int> ready{0};
    std::vector<int> seen(nodes, -1);
    std::vector<std::string> folders(nodes);
    std::vector<std::thread> threads;
    for (int n = 0; n < nodes; ++n)
        threads.emplace_back([&, n] {
            kvtKrcbServe(blocks[n].get());
            // Every thread has chosen its node before any reads: a shared pointer would show the last one.
            ++ready;
            while (ready.load() < nodes) std::this_thread::yield();
            seen[n] = sqlz_krcbp->nodeNumber;
            folders[n] = sqlz_krcbp->nodeFolder;
            kvtKrcbServe(nullptr);
            EXPECT_EQ(sqlz_krcbp, kvtKrcbOfProcess());
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(seen, (std::vector<int>{1, 11, 21, 31}));
    EXPECT_EQ(folders, (std::vector<std::string>{"NODE0001", "NODE0011", "NODE0021", "NODE0031"}));
    EXPECT_EQ(sqlz_krcbp, kvtKrcbOfProcess());  // this thread was not moved
}

TEST(KvtSysKrcbTest, ANodeOutsideZeroTo999IsRefused) {
    SQLZ_KRCB block;
    kvtKrcbInit(&block);
    // -1 and 1000 lie just outside the range, and 40000 does not fit a signed 16-bit integer.
    for (int node : {-1, 1000, 40000}) {
        EXPECT_EQ(kvtKrcbSetNode(&block, node), SQLO_CALL_FAILED) << node;
        EXPECT_EQ(block.nodeNumber, 0);
        EXPECT_STREQ(block.nodeFolder, "NODE0000");
    }
    EXPECT_EQ(kvtKrcbSetNode(&block, 999), 0);
    EXPECT_STREQ(block.nodeFolder, "NODE0999");
}

}  // namespace
