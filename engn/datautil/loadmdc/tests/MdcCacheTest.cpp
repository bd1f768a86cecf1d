// The partial-extent cache of an MDC load over buffers of the test: the
// cache's sizes, the victim and its tie, the evictions into a page buffer
// with room, into a new page buffer and over the oldest pair, the record
// copy's bounds, a new extent's pages and the pool's last page.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sqlulcb.h"
#include "sqlulpage.h"
#include "sqlumdc.h"

namespace {

constexpr uint32_t kPage = 4096;

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

TEST(MdcCache, SizesFollowTheBuffersAndTooFewAreRefused) {
    struct Case {
        int32_t buffers;
        int rc;
        int32_t maximum, threshold;
    } cases[] = {{3, 0, 2, 1}, {13, 0, 5, 1}, {37, 0, 14, 4}, {2, -1, 0, 0}, {0, -1, 0, 0}};
    for (const Case& c : cases) {
        SQLU_MDC_CACHE* cache = nullptr;
        EXPECT_EQ(sqluMDCAllocCacheEntries(c.buffers, kPage, &cache, nullptr), c.rc) << c.buffers;
        if (c.rc) {
            EXPECT_EQ(cache, nullptr);
            continue;
        }
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->maximum, c.maximum) << c.buffers;
        EXPECT_EQ(cache->threshold, c.threshold) << c.buffers;
        EXPECT_EQ(cache->oldestPage, -1);
        EXPECT_EQ(cache->extentCount + cache->pageCount, 0);
        ASSERT_NE(cache->scratch, nullptr);
        sqluMDCFreeCacheEntry(cache);
    }
}

// Without a page-buffer count or DATA BUFFER of its own an MDC load takes
// page buffers for 1,000 cells' extents in the cache, within 192 MB.
TEST(MdcCache, TheDefaultPageBuffersHoldAThousandCellsWithin192Megabytes) {
    struct Case {
        int32_t size;  // of a page buffer
        int32_t count;
    } const cases[] = {{8 * 4096, 2500}, {17 * 4096, 2500}, {96 * 1024, 2048},
                       {32 * 32768, 192}, {256 << 20, 3},   {0, 2500}};
    for (const Case& k : cases) {
        const int32_t n = sqluMDCDefaultPageBuffers(k.size);
        EXPECT_EQ(n, k.count) << k.size;
        SQLU_MDC_CACHE* cache = nullptr;
        ASSERT_EQ(sqluMDCAllocCacheEntries(n, kPage, &cache, nullptr), 0);
        if (k.count == 2500) EXPECT_EQ(cache->maximum, 1000);
        sqluMDCFreeCacheEntry(cache);
    }
}

// The load's set-up checks its page buffers against the cache's sizing:
// an MDC load with fewer than 3 is warned about; a plain load never.
TEST(MdcCache, TheSetUpWarnsOfTooFewPageBuffersForAnMdcLoad) {
    struct Case {
        int32_t pageBuffers;
        int mdc;
        int warned;
    } cases[] = {{0, 1, 1}, {2, 1, 1}, {3, 1, 0}, {24, 1, 0}, {2, 0, 0}};
    for (const Case& k : cases) {
        sqlulacb acb{};
        sqlucacb c{};
        c.pLoadACB = &acb;
        c.mdcTable = k.mdc;
        acb.pageBufCount = k.pageBuffers;
        EXPECT_EQ(sqluMDCCheckTransferBuffers(&c), k.warned) << k.pageBuffers << " buffers, mdc " << k.mdc;
    }
    EXPECT_EQ(sqluMDCCheckTransferBuffers(nullptr), 0);
}

// Buffers of the test and a stage whose queues are the test's.
class MdcCacheStage : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(sqluMDCCreateLoadCB(nullptr, &load_), 0);
        table_.minRecordLength = 12;
        stage_.table = &table_;
        stage_.pageSize = kPage;
        stage_.extentSize = 4;
        stage_.receivers = 3;
        stage_.load = load_;
        stage_.dataObj.pageSize = kPage;
        stage_.dataObj.extentSize = 4;
        stage_.context = this;
        stage_.getBuffer = [](SQLU_MDC_STAGE* s, SQLU_TBUF** out) {
            auto* self = static_cast<MdcCacheStage*>(s->context);
            *out = self->make(self->pageBufferPages_);
            return 0;
        };
        stage_.putBuffer = [](SQLU_MDC_STAGE* s, SQLU_TBUF* b) {
            static_cast<MdcCacheStage*>(s->context)->written_.push_back(b);
            return 0;
        };
        stage_.registerPair = [](SQLU_MDC_STAGE* s, uint8_t* first, uint8_t*, int32_t) {
            static_cast<MdcCacheStage*>(s->context)->pairs_.push_back(first);
            return 0;
        };
        stage_.releasePair = [](SQLU_MDC_STAGE* s, uint8_t* first) {
            static_cast<MdcCacheStage*>(s->context)->released_.push_back(first);
            return 0;
        };
    }
    void TearDown() override {
        sqluMDCFreeCacheEntry(cache_);
        load_->cache = nullptr;
        sqluMDCFreeLoadCB(load_);
    }
    // A buffer of `pages` pages after its header.
    SQLU_TBUF* make(uint32_t pages) {
        memory_.emplace_back(SQLU_TBUF_OBJ_HEADER + size_t(pages) * kPage, 0);
        auto buf = std::make_unique<SQLU_TBUF>();
        buf->ptrBuffer = memory_.back().data();
        buf->bufferSize = int32_t(memory_.back().size());
        buf->bmIndex = SQLU_MDC_NO_RECEIVER;
        buffers_.push_back(std::move(buf));
        return buffers_.back().get();
    }
    // A cell's extent with its current page at `index`, its pages marked.
    SQLU_TBUF* extent(int32_t index, uint8_t mark) {
        SQLU_TBUF* b = make(4);
        for (uint32_t k = 0; k < 4; ++k)
            std::memset(b->ptrBuffer + SQLU_TBUF_OBJ_HEADER + k * kPage + 100, mark + k, 64);
        b->mdcLastIndex = index;
        b->mdcFirstIndex = 4 * mark;
        b->mdcLastPage = b->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(index) * kPage;
        return b;
    }
    uint8_t* page(SQLU_TBUF* b, uint32_t k) { return b->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(k) * kPage; }
    void useCache(int32_t buffers) {
        ASSERT_EQ(sqluMDCAllocCacheEntries(buffers, kPage, &cache_, nullptr), 0);
        load_->cache = cache_;
    }

    SQLD_TCB table_{};
    sqluMDCLoadCB* load_ = nullptr;
    SQLU_MDC_CACHE* cache_ = nullptr;
    SQLU_MDC_STAGE stage_{};
    uint32_t pageBufferPages_ = 4;
    std::deque<std::vector<uint8_t>> memory_;
    std::vector<std::unique_ptr<SQLU_TBUF>> buffers_;
    std::vector<SQLU_TBUF*> written_;
    std::vector<uint8_t*> pairs_, released_;
};

TEST_F(MdcCacheStage, TheVictimIsTheFullestExtentAndATieGoesToTheHead) {
    useCache(13);
    SQLU_TBUF* a = extent(2, 1);
    SQLU_TBUF* b = extent(3, 2);
    SQLU_TBUF* c = extent(3, 3);
    SQLU_TBUF* d = extent(1, 4);
    for (SQLU_TBUF* x : {a, b, c, d}) sqluMDCListAppend(&cache_->extentHead, &cache_->extentCount, x);
    EXPECT_EQ(sqluMDCPickVictim(cache_), b);
    EXPECT_EQ(sqluMDCListRemove(&cache_->extentHead, b, &cache_->extentCount), 0);
    EXPECT_EQ(sqluMDCPickVictim(cache_), c);
    EXPECT_EQ(sqluMDCListRemove(&cache_->extentHead, b, &cache_->extentCount), -1);
    EXPECT_EQ(cache_->extentCount, 3);
    EXPECT_EQ(sqluMDCListTail(cache_->extentHead), d);
}

// A row takes its cell's extent and gives it back without relinking the
// list: the victim is still the one a list that moved every returned
// extent to its tail would give (the fullest, the longest unused on a
// tie). Random rows, extents filled up and let go, and new cells, over
// current pages 0 to 3 so that ties are many, against such a list.
TEST_F(MdcCacheStage, TakenExtentsComeBackAsTheNewestAndTheVictimIsTheMovedListsOne) {
    useCache(101);  // maximum 40: no eviction below
    std::mt19937 random(216);
    std::vector<SQLU_TBUF*> moved;  // the list as a move to the tail keeps it
    const auto victimOf = [&moved](const SQLU_TBUF* taken) {
        SQLU_TBUF* best = nullptr;
        for (SQLU_TBUF* b : moved)
            if (b != taken && (!best || b->mdcLastIndex > best->mdcLastIndex)) best = b;
        return best;
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const uint32_t what = random() % 10;
        if (moved.size() < 5 || (what == 0 && moved.size() < 30)) {
            SQLU_TBUF* b = extent(int32_t(random() % 4), uint8_t(step));
            ASSERT_EQ(sqluMDCCacheInsert(&stage_, b, cache_), 0);
            moved.push_back(b);
        } else {
            SQLU_TBUF* b = moved[random() % moved.size()];
            ASSERT_EQ(sqluMDCCacheTake(cache_, b), 0);
            EXPECT_EQ(sqluMDCCacheTake(cache_, b), -1) << "taken twice";
            EXPECT_EQ(cache_->extentCount, int32_t(moved.size()) - 1);
            EXPECT_EQ(sqluMDCPickVictim(cache_), victimOf(b)) << "a taken extent is no victim";
            moved.erase(std::find(moved.begin(), moved.end(), b));
            if (what == 1) {  // filled up: it leaves for good
                sqluMDCCacheLetGo(cache_, b);
                EXPECT_EQ(sqluMDCCacheTake(cache_, b), -1) << "let go";
            } else {
                b->mdcLastIndex = std::min(3, b->mdcLastIndex + int32_t(random() % 2));
                ASSERT_EQ(sqluMDCCacheInsert(&stage_, b, cache_), 0);
                moved.push_back(b);
            }
        }
        ASSERT_EQ(sqluMDCPickVictim(cache_), victimOf(nullptr));
        ASSERT_EQ(cache_->extentCount, int32_t(moved.size()));
        std::vector<SQLU_TBUF*> listed;
        for (SQLU_TBUF* b = cache_->extentHead; b; b = b->ptrNext) listed.push_back(b);
        std::vector<SQLU_TBUF*> expected = moved;
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(listed, expected) << "the list holds the cached extents";
    }
    EXPECT_TRUE(written_.empty());
    // An extent in the cache that was not taken is not added twice.
    EXPECT_EQ(sqluMDCCacheInsert(&stage_, moved.front(), cache_), -1);
    EXPECT_EQ(cache_->extentCount, int32_t(moved.size()));
}

// The cache's lists keep their order whichever buffer leaves (the head,
// one between, the tail), the tail follows, and a buffer of the other
// list, or one already out, is refused.
TEST_F(MdcCacheStage, TheListsKeepTheirOrderWhereverABufferLeaves) {
    useCache(13);
    struct Case {
        const char* what;
        int leaves;                // of the four appended; -1 the page list's buffer
        std::vector<int> left;     // the extent list then, head first
    } const cases[] = {{"the head", 0, {1, 2, 3}}, {"one between", 2, {0, 1, 3}}, {"the tail", 3, {0, 1, 2}},
                       {"a buffer of the page list", -1, {0, 1, 2, 3}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SQLU_TBUF* x[4] = {extent(1, 1), extent(1, 2), extent(1, 3), extent(1, 4)};
        SQLU_TBUF* other = extent(1, 5);
        SQLU_TBUF *extents = nullptr, *pages = nullptr;
        int32_t extentCount = 0, pageCount = 0;
        for (SQLU_TBUF* b : x) sqluMDCListAppend(&extents, &extentCount, b);
        sqluMDCListAppend(&pages, &pageCount, other);
        SQLU_TBUF* leaving = k.leaves < 0 ? other : x[k.leaves];
        EXPECT_EQ(sqluMDCListRemove(&extents, leaving, &extentCount), k.leaves < 0 ? -1 : 0);
        EXPECT_EQ(sqluMDCListRemove(&extents, leaving, &extentCount), -1) << "taken out twice";
        std::vector<int> left;
        for (SQLU_TBUF* b = extents; b; b = b->ptrNext) left.push_back(int(std::find(x, x + 4, b) - x));
        EXPECT_EQ(left, k.left);
        EXPECT_EQ(extentCount, int32_t(k.left.size()));
        EXPECT_EQ(sqluMDCListTail(extents), x[k.left.back()]);
        // A buffer added after it goes to the tail.
        SQLU_TBUF* added = extent(1, 6);
        sqluMDCListAppend(&extents, &extentCount, added);
        EXPECT_EQ(sqluMDCListTail(extents), added);
        EXPECT_EQ(sqluMDCListTail(pages), other);
        EXPECT_EQ(pageCount, 1);
    }
}

TEST_F(MdcCacheStage, AFullCacheWritesTheFullestExtentOutAndKeepsItsTwoPages) {
    useCache(13);  // maximum 5, threshold 1
    pageBufferPages_ = 8;
    std::vector<SQLU_TBUF*> cells;
    for (uint8_t i = 0; i < 5; ++i) {
        cells.push_back(extent(i % 4, uint8_t(10 * (i + 1))));
        ASSERT_EQ(sqluMDCCacheInsert(&stage_, cells.back(), cache_), 0);
    }
    EXPECT_TRUE(written_.empty());
    // The sixth: no page buffer yet, so the fullest goes out, a page buffer
    // takes its pair, and the next fullest is evicted into it.
    cells.push_back(extent(1, 60));
    ASSERT_EQ(sqluMDCCacheInsert(&stage_, cells.back(), cache_), 0);
    ASSERT_EQ(written_.size(), 2u);
    EXPECT_EQ(written_[0], cells[3]);  // index 3
    EXPECT_EQ(written_[1], cells[2]);  // index 2
    ASSERT_EQ(cache_->pageCount, 1);
    SQLU_TBUF* pb = cache_->pageHead;
    EXPECT_EQ(pb->mdcPageCount, 3);
    EXPECT_EQ(std::memcmp(page(pb, 0) + 100, page(cells[3], 0) + 100, 64), 0);
    EXPECT_EQ(std::memcmp(page(pb, 1) + 100, page(cells[3], 3) + 100, 64), 0);
    EXPECT_EQ(std::memcmp(page(pb, 2) + 100, page(cells[2], 0) + 100, 64), 0);
    EXPECT_EQ(std::memcmp(page(pb, 3) + 100, page(cells[2], 2) + 100, 64), 0);
    EXPECT_EQ(cache_->oldestPage, 0);
    // The seventh: the page buffer has room, the fullest extent's pair goes into
    // its next two pages.
    cells.push_back(extent(2, 70));
    ASSERT_EQ(sqluMDCCacheInsert(&stage_, cells.back(), cache_), 0);
    ASSERT_EQ(written_.size(), 3u);
    EXPECT_EQ(written_[2],
              cells[1]);  // index 1, the first of the two extents at index 1
    EXPECT_EQ(std::memcmp(page(pb, 4) + 100, page(cells[1], 0) + 100, 64), 0);
    EXPECT_EQ(std::memcmp(page(pb, 5) + 100, page(cells[1], 1) + 100, 64), 0);
    EXPECT_EQ(pb->mdcPageCount, 5);
    EXPECT_EQ(pairs_, (std::vector<uint8_t*>{page(pb, 0), page(pb, 2), page(pb, 4)}));
    // Each written extent was given a writer (its block's: see the test
    // below), marked filled and of the cache's kind.
    for (size_t i = 0; i < written_.size(); ++i) {
        EXPECT_TRUE(written_[i]->bmIndex >= 0 && written_[i]->bmIndex < 3) << written_[i]->bmIndex;
        EXPECT_EQ(written_[i]->state, SQLU_MDC_FULL);
        EXPECT_EQ(written_[i]->bufClass, SQLU_MDC_BUFFER_KIND);
        EXPECT_EQ(written_[i]->usedSize, int32_t(SQLU_TBUF_OBJ_HEADER + 4 * kPage));  // the whole extent
    }
    EXPECT_EQ(cache_->extentCount + cache_->pageCount, cache_->maximum);
}

// A block's buffers all go to one writer, which writes them in the order
// sent; the blocks of one gathered write (1 MB) to the same one; the runs
// take the writers in turn.
TEST_F(MdcCacheStage, EveryBufferOfABlockRunGoesToTheRunsWriter) {
    struct Case {
        uint32_t extentSize, pageSize;
        int32_t receivers;
        int32_t firstPage;  // of the buffer's pages (a resumed extent's lie inside its block)
        int32_t given;      // the writer the buffer names already, -1 none
        int32_t writer;
    } cases[] = {
        {4, 4096, 3, 0, -1, 0},          {4, 4096, 3, 63 * 4 + 3, -1, 0},  // blocks 0 and 63: the first MB
        {4, 4096, 3, 64 * 4, -1, 1},     {4, 4096, 3, 128 * 4 + 2, -1, 2},  // the next runs, in turn
        {4, 4096, 3, 192 * 4, -1, 0},    {8, 4096, 2, 32 * 8, -1, 1},       // wraps; 32 blocks of 32 KB a run
        {32, 32768, 4, 5 * 32, -1, 1},   {4, 4096, 0, 64 * 4, -1, 0},       // a block of 1 MB a run; no writers
        {4, 4096, 3, 64 * 4, 2, 2},                                         // one given is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.extentSize) + " pages of " + std::to_string(c.pageSize) + ", page " +
                     std::to_string(c.firstPage));
        stage_.extentSize = c.extentSize;
        stage_.pageSize = c.pageSize;
        stage_.receivers = c.receivers;
        SQLU_TBUF b{};
        b.mdcFirstIndex = c.firstPage;
        b.bmIndex = c.given;
        ASSERT_EQ(sqluMDCAssignWriter(&stage_, &b), 0);
        EXPECT_EQ(b.bmIndex, c.writer);
    }
}

TEST_F(MdcCacheStage, AtTheThresholdTheOldestPairGivesItsPlace) {
    useCache(3);  // maximum 2, threshold 1
    pageBufferPages_ = 4;
    std::vector<SQLU_TBUF*> cells;
    for (uint8_t i = 0; i < 3; ++i) {
        cells.push_back(extent(3 - i, uint8_t(10 * (i + 1))));
        ASSERT_EQ(sqluMDCCacheInsert(&stage_, cells.back(), cache_), 0);
    }
    ASSERT_EQ(cache_->pageCount, 1);
    ASSERT_EQ(cache_->extentCount, 1);
    SQLU_TBUF* pb = cache_->pageHead;
    EXPECT_EQ(cache_->oldestPage, 0);
    // A full page buffer and the partial extents at their threshold: the
    // oldest pair (pages 0 and 1) is let go and the victim's pair takes it.
    cells.push_back(extent(1, 40));
    ASSERT_EQ(sqluMDCCacheInsert(&stage_, cells.back(), cache_), 0);
    EXPECT_EQ(released_, (std::vector<uint8_t*>{page(pb, 0)}));
    EXPECT_EQ(written_.back(), cells[2]);
    EXPECT_EQ(std::memcmp(page(pb, 0) + 100, page(cells[2], 0) + 100, 64), 0);
    EXPECT_EQ(cache_->oldestPage, 2);
    cells.push_back(extent(2, 50));
    ASSERT_EQ(sqluMDCCacheInsert(&stage_, cells.back(), cache_), 0);
    EXPECT_EQ(released_.back(), page(pb, 2));
    EXPECT_EQ(cache_->oldestPage,
              0);  // fewer than 3 pages were left: back to the start
}

TEST_F(MdcCacheStage, MoreBuffersThanTheMaximumAreReported) {
    useCache(3);
    cache_->pageCount = 3;
    EXPECT_EQ(sqluMDCCacheInsert(&stage_, extent(0, 1), cache_), -1);
}

TEST_F(MdcCacheStage, TheOldestPairIsFoundAndAdvancedWithinThePageCache) {
    useCache(13);
    stage_.extentSize = 5;  // four pages of a page buffer hold pairs
    SQLU_TBUF* p0 = make(4);
    SQLU_TBUF* p1 = make(4);
    sqluMDCListAppend(&cache_->pageHead, &cache_->pageCount, p0);
    sqluMDCListAppend(&cache_->pageHead, &cache_->pageCount, p1);
    struct Case {
        int32_t index;
        SQLU_TBUF* buf;
        uint32_t page;
        int32_t next;
    } cases[] = {{0, p0, 0, 2}, {2, p0, 2, 4}, {4, p1, 0, 6}, {6, p1, 2, 0}, {8, nullptr, 0, 0}};
    for (const Case& c : cases) {
        SQLU_TBUF* b = nullptr;
        uint8_t* at = nullptr;
        if (!c.buf) {
            EXPECT_EQ(sqluMDCLocatePage(&stage_, cache_, c.index, &b, &at), -1);
            continue;
        }
        ASSERT_EQ(sqluMDCLocatePage(&stage_, cache_, c.index, &b, &at), 0) << c.index;
        EXPECT_EQ(b, c.buf);
        EXPECT_EQ(at, page(c.buf, c.page));
        cache_->oldestPage = c.index;
        ASSERT_EQ(sqluMDCAdvanceOldest(&stage_, cache_), 0);
        EXPECT_EQ(cache_->oldestPage, c.next) << c.index;
    }
    cache_->oldestPage = 9;
    EXPECT_EQ(sqluMDCAdvanceOldest(&stage_, cache_), -1);
}

TEST_F(MdcCacheStage, ANewExtentLaysOutItsPagesAndStopsAtThePoolsLastPage) {
    std::memcpy(stage_.loadLSN, "\0\0\1\2\3\4", 6);
    stage_.getBuffer = [](SQLU_MDC_STAGE* s, SQLU_TBUF** out) {
        *out = static_cast<MdcCacheStage*>(s->context)->make(4);
        return 0;
    };
    ASSERT_EQ(sqluMDCGetNewExtent(&stage_, 500, 0), 0);
    SQLU_TBUF* b = stage_.current;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mdcFirstIndex, 500);
    EXPECT_EQ(b->mdcBlockNumber, 125);
    EXPECT_EQ(b->bmIndex, SQLU_MDC_NO_RECEIVER);
    EXPECT_EQ(stage_.nextPage, 501u);
    EXPECT_EQ(load_->ridderInfo->highPage, 500u);
    EXPECT_EQ(std::memcmp(b->ptrBuffer, "SQLUBROBJHEAD \0", 15), 0);
    for (uint32_t k = 0; k < 4; ++k) {
        const uint8_t* p = page(b, k);
        EXPECT_EQ(std::memcmp(p + 10, "\0\0\1\2\3\4", 6), 0) << k;
        EXPECT_EQ(p[22], 0);
        EXPECT_EQ(get16(p + 48), k == 0 ? 2u : 0u) << k;  // page 500: FSCR and page bitmap
    }
    const uint32_t limit = SQLU_MAX_POOL_PAGE + 1;
    const size_t made = buffers_.size();
    EXPECT_EQ(sqluMDCGetNewExtent(&stage_, limit - 4, 0),
              0);  // its last page is 0xFFFFFF
    EXPECT_EQ(sqluMDCGetNewExtent(&stage_, limit - 3, 0), SQLD_MAX_PAGE_REACHED);
    EXPECT_EQ(buffers_.size(), made + 1);  // no buffer taken for the refused one
}

TEST(MdcCachePages, ANewPageCarriesItsControlRecordsAndTheirRoom) {
    SQLD_TCB t{};
    t.minRecordLength = 40;
    const uint32_t area = kPage - 48 - 20;
    const uint32_t fscr = 2 * 500 + 4, bitmap = (4 + 7) / 8 + 20;
    struct Case {
        uint32_t page;
        uint32_t records;
        uint32_t used;  // bytes the records take of the free space
    } cases[] = {
        {0, 2, fscr + 2 + 40 + 2},  // FSCR and bitmap (shorter than the minimum record)
        {500, 2, fscr + 2 + 40 + 2},
        {4, 1, 40 + 2},  // first page of an extent
        {501, 0, 0},
        {1000, 2, fscr + 2 + 40 + 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p(kPage, 0xEE);
        sqluMDCInitPageHeader(p.data(), kPage, c.page, &t, 4);
        const uint8_t* dph = p.data() + 48;
        EXPECT_EQ(get16(dph), c.records) << c.page;
        EXPECT_EQ(get16(dph + 2), area - c.used) << c.page;
        if (c.records == 0) {
            EXPECT_EQ(get16(dph + 10), area - 1);
            continue;
        }
        const uint32_t first = get16(dph + 20);
        const bool hasFscr = c.page % 500 == 0;
        EXPECT_EQ(first, area - (hasFscr ? fscr : bitmap)) << c.page;
        EXPECT_EQ(dph[20 + first], SQLD_RECORD_CONTROL);
        if (hasFscr) {
            const uint8_t* entries = dph + 20 + first + 4;
            EXPECT_EQ(get16(entries), area - c.used);  // its own page's room
            EXPECT_EQ(get16(entries + 2), area);       // the others' still empty
            EXPECT_EQ(get16(dph + 22), area - fscr - bitmap);
        }
    }
}

TEST(MdcCachePages, ARecordIsCopiedOnlyWithinThePagesRecords) {
    std::vector<uint8_t> p(kPage, 0);
    SQLD_TCB t{};
    sqluMDCInitPageHeader(p.data(), kPage, 4, &t,
                          4);  // one control record: the bitmap
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(sqluMDCCopyRecord(p.data(), kPage, 0, &data, &length), 0);
    EXPECT_EQ(length, (4u + 7) / 8 + 20 - 4);
    for (int32_t k : {-1, 1, 300}) EXPECT_EQ(sqluMDCCopyRecord(p.data(), kPage, k, &data, &length), -1) << k;
    p[48 + 20] = 0xF0;  // an offset past the page
    p[48 + 21] = 0xFF;
    EXPECT_EQ(sqluMDCCopyRecord(p.data(), kPage, 0, &data, &length), -1);
}

}  // namespace
