// The block cache: best fit from the smallest free block, the
// free-bytes-equal rule, refused puts and a term that frees everything.
#include <gtest/gtest.h>

#include "kvtfault.h"
#include "sectiontestpool.h"
#include "sqluBlockCache.h"

namespace {

TEST(BlockCache, ASmallRequestTakesTheFreeBlockThatFits) {
    SectionPool p;
    sqluBlockCache cache(p.pool);
    void* big = nullptr;
    ASSERT_EQ(cache.get(4096, &big), 0);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(cache.put(big), 0);
    EXPECT_EQ(cache.freeBytes(), 4096u);
    // 10 bytes from the only free block: the 4096-byte one, kept whole.
    void* small = nullptr;
    ASSERT_EQ(cache.get(10, &small), 0);
    EXPECT_EQ(small, big);
    EXPECT_EQ(cache.freeBytes(), 0u);
    EXPECT_EQ(cache.usedBytes(), 4096u);
    EXPECT_EQ(cache.blockCount(), 1u);
}

TEST(BlockCache, TheSmallestFreeBlockThatFitsIsChosen) {
    SectionPool p;
    sqluBlockCache cache(p.pool);
    void *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(cache.get(300, &a), 0);
    ASSERT_EQ(cache.get(100, &b), 0);
    ASSERT_EQ(cache.get(200, &c), 0);
    for (void* x : {a, b, c}) ASSERT_EQ(cache.put(x), 0);
    void* got = nullptr;
    ASSERT_EQ(cache.get(150, &got), 0);
    EXPECT_EQ(got, c);  // 200, not 300
    ASSERT_EQ(cache.get(50, &got), 0);
    EXPECT_EQ(got, b);
}

TEST(BlockCache, FreeBytesEqualToTheRequestMakeANewBlock) {
    SectionPool p;
    sqluBlockCache cache(p.pool);
    void* first = nullptr;
    ASSERT_EQ(cache.get(64, &first), 0);
    ASSERT_EQ(cache.put(first), 0);
    void* second = nullptr;
    ASSERT_EQ(cache.get(64, &second), 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.blockCount(), 2u);
    EXPECT_EQ(cache.freeBytes(), 64u);
    EXPECT_EQ(cache.usedBytes(), 64u);
}

TEST(BlockCache, ForeignAndSecondPutsAreRefused) {
    SectionPool p;
    sqluBlockCache cache(p.pool);
    int local = 0;
    EXPECT_EQ(cache.put(&local), SQLU_SECTION_RC_NO_NODE);  // nothing in use
    void* block = nullptr;
    ASSERT_EQ(cache.get(8, &block), 0);
    EXPECT_EQ(cache.put(&local), SQLU_SECTION_RC_NO_NODE);
    ASSERT_EQ(cache.put(block), 0);
    EXPECT_EQ(cache.put(block), SQLU_SECTION_RC_NO_NODE);
    void* other = nullptr;
    ASSERT_EQ(cache.get(8, &other), 0);  // a new block: free bytes equal 8
    EXPECT_EQ(cache.put(block), SQLU_SECTION_RC_NO_NODE);  // still free
}

TEST(BlockCache, TermFreesBlocksInUseAndFree) {
    SectionPool p;
    const uint64_t before = p.used();
    {
        sqluBlockCache cache(p.pool);
        void *a = nullptr, *b = nullptr;
        ASSERT_EQ(cache.get(1000, &a), 0);
        ASSERT_EQ(cache.get(2000, &b), 0);
        ASSERT_EQ(cache.put(a), 0);
        EXPECT_GT(p.used(), before);
        EXPECT_EQ(cache.term(), 0);
        EXPECT_EQ(p.used(), before);
        EXPECT_EQ(cache.term(), 0);  // a second term has nothing to do
    }
    EXPECT_EQ(p.used(), before);
}

TEST(BlockCache, ThePoolsRefusalLeavesNoBlock) {
    SectionPool p;
    sqluBlockCache cache(p.pool);
    void* block = &cache;
    kvtFaultFailAllocation(1, p.pool, 0);
    EXPECT_EQ(cache.get(16, &block), SQLO_NO_MEMORY);
    EXPECT_EQ(block, nullptr);
    kvtFaultReset();
    // A size past any 32-bit block is refused before the header is added.
    EXPECT_EQ(cache.get(size_t(UINT32_MAX), &block), SQLO_NO_MEMORY);
    EXPECT_EQ(cache.blockCount(), 0u);
}

}  // namespace
