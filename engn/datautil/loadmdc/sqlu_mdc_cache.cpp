// The placing thread's partial-extent cache of an MDC load: every cell's
// partly filled extent stays in a transfer buffer while buffers last; when
// they run short the fullest extent is written out and two of its pages
// (the first and the current one) are kept in a page buffer (the page
// cache), so that the cell's next row finds them.
#include <algorithm>
#include <cstring>

#include "sqlomem.h"
#include "sqluint.h"
#include "sqlulbm.h"
#include "sqlulcb.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlu_mdc_cache.C";

int report(const char* text, int32_t number, int rc = -1) {
    sqluReportErrToDiag(text, number, rc, __LINE__, kModule);
    return rc;
}

uint8_t* pageOf(SQLU_TBUF* buf, uint32_t pageSize, int32_t k) {
    return buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(pageSize) * uint32_t(k);
}

// Pages of a page buffer that hold pairs: the extent size rounded down to even.
int32_t pairPages(const SQLU_MDC_STAGE* s) { return int32_t(s->extentSize & ~1u); }

int putOut(SQLU_MDC_STAGE* s, SQLU_TBUF* buf) {
    buf->state = SQLU_MDC_FULL;
    buf->bufClass = SQLU_MDC_BUFFER_KIND;
    return s->putBuffer ? s->putBuffer(s, buf) : SQLU_SQLCODE_INTERNAL;
}

// The victim out of the cache: assigned a writer, finished and queued.
int writeOut(SQLU_MDC_STAGE* s, SQLU_MDC_CACHE* cache, SQLU_TBUF* victim) {
    if (sqluMDCListRemove(&cache->extentHead, victim, &cache->extentCount) != 0)
        return report("The victim extent is not in the partial-extent cache", 0);
    if (int rc = sqluMDCAssignWriter(s, victim)) return rc;
    if (int rc = sqluMDCFinishExtent(s, victim)) return rc;
    return putOut(s, victim);
}

// The current page's free bytes and bit into the extent's first page (a
// resumed extent holds it no more: mdcPageCount is its first page held).
// The first page is read only when the extent is evicted (its copy) or
// written (sqluMDCFinishExtent notes it there), and a page behind the
// current one was noted when the extent went on from it: so the note is
// made then, not on every row, which would touch the first page of
// another of a thousand extents each time.
void noteCurrent(const SQLU_MDC_STAGE* s, SQLU_TBUF* buf) {
    if (buf->mdcPageCount == 0)
        sqluMDCNotePage(pageOf(buf, s->pageSize, 0), uint32_t(buf->mdcFirstIndex), s->pageSize, s->extentSize,
                        uint32_t(buf->mdcLastIndex), static_cast<const uint8_t*>(buf->mdcLastPage));
}

// The victim's first and current pages into `dest` (two pages), then the
// victim written out and the pair registered for its cell.
int evictInto(SQLU_MDC_STAGE* s, SQLU_MDC_CACHE* cache, SQLU_TBUF* victim, uint8_t* dest) {
    const uint32_t ps = s->pageSize;
    noteCurrent(s, victim);
    std::memcpy(dest, pageOf(victim, ps, 0), ps);
    std::memcpy(dest + ps, victim->mdcLastPage, ps);
    const int32_t current = victim->mdcLastIndex;
    if (int rc = writeOut(s, cache, victim)) return rc;
    return s->registerPair ? s->registerPair(s, dest, dest + ps, current) : 0;
}

// Moves a page buffer's current page on after a pair went into it.
void advance(SQLU_MDC_STAGE* s, SQLU_TBUF* pb) {
    const uint32_t step = pb->mdcPageCount == 0 ? 1 : 2;
    pb->mdcLastPage = static_cast<uint8_t*>(pb->mdcLastPage) + size_t(step) * s->pageSize;
    pb->mdcPageCount += 2;
}

// The next two pages of a page buffer with room (the first two when new).
uint8_t* nextPair(SQLU_MDC_STAGE* s, SQLU_TBUF* pb) {
    return pb->mdcPageCount == 0 ? pageOf(pb, s->pageSize, 0) : static_cast<uint8_t*>(pb->mdcLastPage) + s->pageSize;
}

int newPageBuffer(SQLU_MDC_STAGE* s, SQLU_TBUF** out) {
    *out = nullptr;
    const int rc = s->getBuffer ? s->getBuffer(s, out) : SQLU_SQLCODE_INTERNAL;
    if (rc != 0 || !*out)
        return report("A new transfer buffer is not obtained", SQLU_MDC_DIAG_NO_PAGE_BUFFER, rc ? rc : -1);
    (*out)->mdcLastPage = pageOf(*out, s->pageSize, 0);
    (*out)->mdcPageCount = 0;
    (*out)->ptrNext = nullptr;
    (*out)->mdcPrev = nullptr;
    (*out)->mdcList = nullptr;
    return 0;
}

// Step 4: the victim's pair saved, the victim written out, a new page
// buffer taking the pair, and a second victim evicted into it.
int evictToNewPageBuffer(SQLU_MDC_STAGE* s, SQLU_MDC_CACHE* cache, SQLU_TBUF* victim) {
    const uint32_t ps = s->pageSize;
    noteCurrent(s, victim);
    std::memcpy(cache->scratch, pageOf(victim, ps, 0), ps);
    std::memcpy(cache->scratch + ps, victim->mdcLastPage, ps);
    const int32_t current = victim->mdcLastIndex;
    if (int rc = writeOut(s, cache, victim)) return rc;
    SQLU_TBUF* pb = nullptr;
    if (int rc = newPageBuffer(s, &pb)) return rc;
    sqluMDCListAppend(&cache->pageHead, &cache->pageCount, pb);
    uint8_t* pair = pageOf(pb, ps, 0);
    std::memcpy(pair, cache->scratch, 2 * size_t(ps));
    pb->mdcLastPage = pageOf(pb, ps, 1);
    pb->mdcPageCount = 1;
    if (cache->oldestPage == -1) cache->oldestPage = 0;
    if (s->registerPair)
        if (int rc = s->registerPair(s, pair, pair + ps, current)) return rc;
    SQLU_TBUF* second = sqluMDCPickVictim(cache);
    if (!second) return report("No victim extent to pick", SQLU_MDC_DIAG_NO_VICTIM);
    uint8_t* dest = nullptr;
    if (sqluMDCHasRoom(s, pb)) {
        dest = nextPair(s, pb);
    } else {
        // The page before the current one is reused once its pair is let go.
        dest = static_cast<uint8_t*>(pb->mdcLastPage) - ps;
        if (s->releasePair)
            if (int rc = s->releasePair(s, dest)) return rc;
    }
    if (int rc = evictInto(s, cache, second, dest)) return rc;
    advance(s, pb);
    return 0;
}

// Step 5: the oldest pair of the page cache gives its place to the victim.
int evictOverOldest(SQLU_MDC_STAGE* s, SQLU_MDC_CACHE* cache, SQLU_TBUF* victim) {
    SQLU_TBUF* pb = nullptr;
    uint8_t* page = nullptr;
    if (sqluMDCLocatePage(s, cache, cache->oldestPage, &pb, &page) != 0)
        return report("iOldestPage pointer not found", SQLU_MDC_DIAG_NO_OLDEST);
    if (s->releasePair)
        if (int rc = s->releasePair(s, page)) return rc;
    if (int rc = evictInto(s, cache, victim, page)) return rc;
    if (sqluMDCAdvanceOldest(s, cache) != 0) return report("iOldestPage pointer not found", SQLU_MDC_DIAG_NO_OLDEST);
    return 0;
}

}  // namespace

extern "C" int sqluMDCAllocCacheEntries(int32_t buffers, uint32_t pageSize, SQLU_MDC_CACHE** out, SQLO_MEM_POOL pool) {
    *out = nullptr;
    if (buffers < 3) return report("The number of transfer buffers is not enough", SQLU_MDC_DIAG_FEW_BUFFERS);
    void* block = nullptr;
    if (int rc = sqlogmblk(pool, sizeof(SQLU_MDC_CACHE), SQLO_MEM_CLEAR, &block)) return rc;
    auto* cache = static_cast<SQLU_MDC_CACHE*>(block);
    cache->maximum = int32_t(std::max(0.4 * double(buffers), 2.0));
    cache->threshold = int32_t(std::max(0.3 * double(cache->maximum), 1.0));
    cache->oldestPage = -1;
    cache->pageSize = pageSize;
    void* scratch = nullptr;
    if (int rc = sqlogmblk(pool, 2 * size_t(pageSize), SQLO_MEM_CLEAR, &scratch)) {
        sqlofmblkEx(cache);
        return rc;
    }
    cache->scratch = static_cast<uint8_t*>(scratch);
    *out = cache;
    return 0;
}

extern "C" int sqluMDCCheckTransferBuffers(const sqlucacb* c) {
    const sqlulacb* acb = c ? c->pLoadACB : nullptr;
    if (!acb || !c->mdcTable || acb->pageBufCount >= 3) return 0;
    sqluReportErrToDiag("Warning: the transfer buffers left after the formatters' share are too few for the "
                        "partial-extent cache",
                        acb->pageBufCount, 3, __LINE__, kModule);
    return 1;
}

extern "C" int32_t sqluMDCDefaultPageBuffers(int32_t pageBufferSize) {
    constexpr int64_t kCells = 1000, kBytes = int64_t(192) << 20;
    const int64_t forCells = kCells * 5 / 2;  // 0.4 of them cache extents
    const int64_t withinBytes = kBytes / std::max<int64_t>(pageBufferSize, 1);
    return int32_t(std::max<int64_t>(std::min(forCells, withinBytes), 3));
}

extern "C" void sqluMDCFreeCacheEntry(SQLU_MDC_CACHE* cache) {
    if (!cache) return;
    if (cache->scratch) sqlofmblkEx(cache->scratch);
    sqlofmblkEx(cache);
}

extern "C" SQLU_TBUF* sqluMDCPickVictim(const SQLU_MDC_CACHE* cache) {
    SQLU_TBUF* best = nullptr;
    for (SQLU_TBUF* b = cache->extentHead; b; b = b->ptrNext) {
        if (b->mdcUse == SQLU_TBUF_MDC_TAKEN) continue;
        if (!best || b->mdcLastIndex > best->mdcLastIndex ||
            (b->mdcLastIndex == best->mdcLastIndex && b->mdcUse < best->mdcUse))
            best = b;
    }
    return best;
}

extern "C" int sqluMDCCacheTake(SQLU_MDC_CACHE* cache, SQLU_TBUF* buf) {
    if (!buf || buf->mdcList != &cache->extentHead || buf->mdcUse == SQLU_TBUF_MDC_TAKEN) return -1;
    buf->mdcUse = SQLU_TBUF_MDC_TAKEN;
    --cache->extentCount;
    return 0;
}

extern "C" void sqluMDCCacheLetGo(SQLU_MDC_CACHE* cache, SQLU_TBUF* buf) {
    if (!cache || !buf || buf->mdcList != &cache->extentHead || buf->mdcUse != SQLU_TBUF_MDC_TAKEN) return;
    int32_t counted = 1;  // a taken extent is counted out already
    (void)sqluMDCListRemove(&cache->extentHead, buf, &counted);
    buf->mdcUse = 0;
}

extern "C" void sqluMDCListAppend(SQLU_TBUF** head, int32_t* count, SQLU_TBUF* buf) {
    buf->ptrNext = nullptr;
    buf->mdcList = head;
    if (!*head) {
        *head = buf;
        buf->mdcPrev = buf;
    } else {
        SQLU_TBUF* tail = (*head)->mdcPrev;
        tail->ptrNext = buf;
        buf->mdcPrev = tail;
        (*head)->mdcPrev = buf;
    }
    ++*count;
}

extern "C" SQLU_TBUF* sqluMDCListTail(SQLU_TBUF* head) { return head ? head->mdcPrev : nullptr; }

extern "C" int sqluMDCListRemove(SQLU_TBUF** head, SQLU_TBUF* buf, int32_t* count) {
    if (!buf || !*head || buf->mdcList != head) return -1;
    if (buf == *head) {
        *head = buf->ptrNext;
        if (*head) (*head)->mdcPrev = buf->mdcPrev;
    } else {
        buf->mdcPrev->ptrNext = buf->ptrNext;
        if (buf->ptrNext) buf->ptrNext->mdcPrev = buf->mdcPrev;
        else (*head)->mdcPrev = buf->mdcPrev;
    }
    buf->ptrNext = nullptr;
    buf->mdcPrev = nullptr;
    buf->mdcList = nullptr;
    --*count;
    return 0;
}

extern "C" int sqluMDCHasRoom(const SQLU_MDC_STAGE* s, const SQLU_TBUF* buf) {
    if (s->extentMapping) return buf->mdcPageCount < int32_t(s->extentSize) - 2;
    return int64_t(buf->bufferSize) - SQLU_TBUF_OBJ_HEADER >= int64_t(s->pageSize) * (buf->mdcPageCount + 3);
}

extern "C" int sqluMDCLocatePage(const SQLU_MDC_STAGE* s, const SQLU_MDC_CACHE* cache, int32_t index, SQLU_TBUF** buf,
                                 uint8_t** page) {
    const int32_t per = pairPages(s);
    if (index < 0 || per <= 0) return -1;
    SQLU_TBUF* pb = cache->pageHead;
    for (int32_t i = index / per; pb && i > 0; --i) pb = pb->ptrNext;
    if (!pb) return -1;
    *buf = pb;
    *page = pageOf(pb, s->pageSize, index % per);
    return 0;
}

extern "C" int sqluMDCAdvanceOldest(const SQLU_MDC_STAGE* s, SQLU_MDC_CACHE* cache) {
    const int32_t capacity = pairPages(s) * cache->pageCount;
    if (cache->oldestPage > capacity) return report("The oldest page is not in page cache", 0);
    cache->oldestPage = capacity - cache->oldestPage < 3 ? 0 : cache->oldestPage + 2;
    return 0;
}

extern "C" int sqluMDCAssignWriter(SQLU_MDC_STAGE* s, SQLU_TBUF* buf) {
    if (buf->bmIndex != SQLU_MDC_NO_RECEIVER) return 0;
    const uint32_t blockBytes = std::max(s->extentSize, 1u) * std::max(s->pageSize, 1u);
    const uint32_t runBlocks = std::max(SQLU_BM_GATHER_BYTES / blockBytes, 1u);
    const uint32_t block = uint32_t(std::max(buf->mdcFirstIndex, 0)) / std::max(s->extentSize, 1u);
    buf->bmIndex = s->receivers > 0 ? int32_t((block / runBlocks) % uint32_t(s->receivers)) : 0;
    return 0;
}

extern "C" int sqluMDCCacheInsert(SQLU_MDC_STAGE* s, SQLU_TBUF* buf, SQLU_MDC_CACHE* cache) {
    // 1. The current page's note into the extent's first page: made where
    // the first page is next read (see noteCurrent), or now for the page
    // that is the first page.
    if (buf->mdcLastIndex == 0) noteCurrent(s, buf);
    // 2. Room in the cache?
    const int32_t n = cache->extentCount + cache->pageCount;
    if (n > cache->maximum)
        return report(
            "The number of transfer buffers for partial-extent cache and "
            "partial-page cache is greater "
            "than the maximum size of the cache",
            SQLU_MDC_DIAG_CACHE_OVER);
    if (n == cache->maximum) {
        SQLU_TBUF* victim = sqluMDCPickVictim(cache);
        if (!victim) return report("No victim extent to pick", SQLU_MDC_DIAG_NO_VICTIM);
        SQLU_TBUF* tail = sqluMDCListTail(cache->pageHead);
        int rc = 0;
        if (tail && sqluMDCHasRoom(s, tail)) {  // 3.
            rc = evictInto(s, cache, victim, nextPair(s, tail));
            if (rc == 0) advance(s, tail);
        } else if (cache->extentCount > cache->threshold) {  // 4.
            rc = evictToNewPageBuffer(s, cache, victim);
        } else if (cache->extentCount == cache->threshold) {  // 5.
            rc = evictOverOldest(s, cache, victim);
        } else {
            rc = report(
                "The number of transfer buffers for partial-extent cache is "
                "below the threshold",
                SQLU_MDC_DIAG_BELOW_THRESHOLD);
        }
        if (rc) return rc;
    }
    // 6. The cell's extent joins the cache, as its newest: a taken one
    // where it is in the list (its clock tells its age), another at the tail.
    if (buf->mdcList == &cache->extentHead) {
        if (buf->mdcUse != SQLU_TBUF_MDC_TAKEN) return report("The extent is in the partial-extent cache already", 0);
        ++cache->extentCount;
    } else {
        sqluMDCListAppend(&cache->extentHead, &cache->extentCount, buf);
    }
    buf->mdcUse = ++cache->clock;
    return s->insertCell ? s->insertCell(s, buf) : 0;
}

extern "C" int sqluMDCCopyRecord(const uint8_t* page, uint32_t pageSize, int32_t k, const uint8_t** data,
                                 uint32_t* length) {
    const uint8_t* body = page + SQLB_PAGE_HEADER_SIZE;
    const int32_t records = int32_t(body[0] | body[1] << 8);
    if (k < 0 || k >= records)
        return report(
            "The record number is greater than the number of records in "
            "current page or less than zero",
            k);
    const uint8_t* area = body + SQLD_DATA_HEADER_SIZE;
    const uint32_t areaLength = pageSize - SQLB_PAGE_HEADER_SIZE - SQLD_DATA_HEADER_SIZE;
    const uint32_t at = uint32_t(area[2 * k] | area[2 * k + 1] << 8);
    if (at == 0 || at + SQLD_RECORD_HEADER_SIZE > areaLength) return report("The record is not on its page", k);
    const uint32_t recordLength = uint32_t(area[at + 2] | area[at + 3] << 8);
    if (recordLength < SQLD_RECORD_HEADER_SIZE || recordLength > areaLength - at)
        return report("The record is not on its page", k);
    *data = area + at + SQLD_RECORD_HEADER_SIZE;
    *length = recordLength - SQLD_RECORD_HEADER_SIZE;
    return 0;
}

extern "C" int sqluMDCCreateLoadCB(SQLO_MEM_POOL pool, sqluMDCLoadCB** out) {
    *out = nullptr;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqluMDCLoadCB), SQLO_MEM_CLEAR, &block) != 0)
        return report("Unable to initialize pMDCLoadCB", SQLU_MDC_DIAG_LOAD_CB, SQLO_NO_MEMORY);
    auto* load = static_cast<sqluMDCLoadCB*>(block);
    void* info = nullptr;
    if (sqlogmblk(pool, sizeof(SQLU_MDC_RIDDER_INFO), SQLO_MEM_CLEAR, &info) != 0) {
        sqlofmblkEx(load);
        return report("Unable to initialize pMDCRidderInfoCB", SQLU_MDC_DIAG_RIDDER_CB, SQLO_NO_MEMORY);
    }
    load->ridderInfo = static_cast<SQLU_MDC_RIDDER_INFO*>(info);
    *out = load;
    return 0;
}

extern "C" void sqluMDCFreeLoadCB(sqluMDCLoadCB* load) {
    if (!load) return;
    sqluMDCFreeCacheEntry(load->cache);
    if (load->ridderInfo) sqlofmblkEx(load->ridderInfo);
    sqlofmblkEx(load);
}
