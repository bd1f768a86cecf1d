// The extents of an MDC load: where a cell's new extent starts (a free
// block of the block map, else past the highest page handed out), a new
// extent laid out in a transfer buffer, the layout of a new data page, an
// extent closed and handed to its writer, and the flush at the stage's end.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sqluint.h"
#include "sqlulbm.h"
#include "sqlulcb.h"
#include "sqlulpage.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlu_mdc_cache.C";
constexpr uint32_t kFscrInterval = SQLU_FSCR_GROUP;
// The engine's table flag that a table keeps no free-space control records.
constexpr uint32_t kTcbNoFscr = 0x40000;
constexpr uint32_t kFscrLength = 2 * kFscrInterval + 4;

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t bitmapLength(uint32_t extentSize) { return (extentSize + 7) / 8 + 20; }

uint8_t* pageOf(SQLU_TBUF* buf, uint32_t pageSize, uint32_t k) {
    return buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(pageSize) * k;
}

// Places a control record of `length` bytes below the free-space end of a
// page laid out by sqluMDCInitPageHeader; its offset in the area.
uint32_t placeControl(uint8_t* page, uint32_t length, uint32_t minRecord) {
    uint8_t* dph = page + SQLB_PAGE_HEADER_SIZE;
    uint8_t* area = dph + SQLD_DATA_HEADER_SIZE;
    const uint32_t slots = get16(dph);
    // The slot directory grows by one word: the record ends at the old free end.
    const uint32_t at = get16(dph + 10) + 1 - length;
    uint8_t* r = area + at;
    std::memset(r, 0, length);
    r[0] = SQLD_RECORD_CONTROL;
    put16(r + 2, length);
    put16(area + 2 * slots, at);
    put16(dph, slots + 1);
    put16(dph + 10, at - 1);
    put16(dph + 2, get16(dph + 2) - std::max(length, minRecord) - 2);
    put16(dph + 8, std::max(get16(dph + 8), length));
    return at;
}

// The control record of a slot, or null.
uint8_t* controlRecord(uint8_t* page, uint32_t pageSize, uint32_t slot, uint32_t length) {
    uint8_t* dph = page + SQLB_PAGE_HEADER_SIZE;
    if (slot >= get16(dph)) return nullptr;
    const uint32_t at = get16(dph + SQLD_DATA_HEADER_SIZE + 2 * slot);
    const uint32_t areaLength = pageSize - SQLB_PAGE_HEADER_SIZE - SQLD_DATA_HEADER_SIZE;
    if (at == 0 || at + length > areaLength) return nullptr;
    uint8_t* r = dph + SQLD_DATA_HEADER_SIZE + at;
    return r[0] == SQLD_RECORD_CONTROL && get16(r + 2) == length ? r : nullptr;
}

int failGetBuffer(SQLU_MDC_STAGE* s, int rc) {
    if (rc == SQLU_RC_STOPPED || rc == SQLU_RC_ABORTED || rc == SQLU_RC_CP_DEFERRED) return rc;
    if (s->cacb) {
        const char* token = "30";
        const uint16_t length = 2;
        (void)sqlulumw(s->cacb, SQLU_SQLCODE_QUEUE, 1, &length, &token, "SQLU_MDC_CACHE.C", nullptr, 1);
    }
    sqluReportErrToDiag("rc", rc, 0, __LINE__, kModule);
    sqluReportErrToDiag("commacb", 0, reinterpret_cast<intptr_t>(s->cacb), __LINE__, kModule);
    sqluReportErrToDiag("loadacb", 0, reinterpret_cast<intptr_t>(s->cacb ? s->cacb->pLoadACB : nullptr), __LINE__,
                        kModule);
    return rc ? rc : SQLU_SQLCODE_QUEUE;
}

}  // namespace

extern "C" void sqluMDCInitPageHeader(uint8_t* page, uint32_t pageSize, uint32_t pageNumber, const SQLD_TCB* table,
                                      uint32_t extentSize) {
    uint8_t* dph = page + SQLB_PAGE_HEADER_SIZE;
    const uint32_t body = pageSize - SQLB_PAGE_HEADER_SIZE;
    std::memset(dph, 0, pageSize - SQLB_PAGE_HEADER_SIZE);
    put16(dph + 2, body - SQLD_DATA_HEADER_SIZE);
    put16(dph + 10, body - SQLD_DATA_HEADER_SIZE - 1);
    const uint32_t minRecord = table->minRecordLength;
    const bool fscr = pageNumber % kFscrInterval == 0 && !(table->flags & kTcbNoFscr);
    uint8_t* fscrRecord = nullptr;
    if (fscr) {
        const uint32_t at = placeControl(page, kFscrLength, minRecord);
        fscrRecord = dph + SQLD_DATA_HEADER_SIZE + at;
        for (uint32_t i = 0; i < kFscrInterval; ++i)
            put16(fscrRecord + SQLD_RECORD_HEADER_SIZE + 2 * i, body - SQLD_DATA_HEADER_SIZE);
    }
    if (extentSize && pageNumber % extentSize == 0) placeControl(page, bitmapLength(extentSize), minRecord);
    if (fscrRecord) put16(fscrRecord + SQLD_RECORD_HEADER_SIZE, get16(dph + 2));
}

extern "C" void sqluMDCNotePage(uint8_t* firstPage, uint32_t firstPageNumber, uint32_t pageSize, uint32_t extentSize,
                                uint32_t k, const uint8_t* page) {
    const uint32_t number = firstPageNumber + k;
    const uint32_t free = get16(page + SQLB_PAGE_HEADER_SIZE + 2);
    const bool fscrHere =
        firstPageNumber % kFscrInterval == 0 && number / kFscrInterval == firstPageNumber / kFscrInterval;
    if (fscrHere)
        if (uint8_t* r = controlRecord(firstPage, pageSize, 0, kFscrLength))
            put16(r + SQLD_RECORD_HEADER_SIZE + 2 * (number % kFscrInterval), free);
    if (k >= extentSize) return;
    const uint32_t slot = controlRecord(firstPage, pageSize, 0, kFscrLength) ? 1 : 0;
    if (uint8_t* bitmap = controlRecord(firstPage, pageSize, slot, bitmapLength(extentSize)))
        bitmap[20 + k / 8] |= uint8_t(0x80 >> (k % 8));
}

namespace {

// One free block of the map from the stored position, never block 0 (it
// holds the table's page 0): 0, SQLD_NO_FREE_SPACE, or the search's failure.
int searchFree(SQLU_MDC_RIDDER_INFO* info, uint32_t* block) {
    ++info->searches;
    int rc = sqldb_searchMap(&info->mapWork, SQLDB_SEARCH_FREE, 128, 1, block);
    if (rc == 0 && *block == 0) {
        info->mapWork.searchFrom = 1;
        rc = sqldb_searchMap(&info->mapWork, SQLDB_SEARCH_FREE, 128, 1, block);
        if (rc == 0 && *block == 0) rc = SQLD_NO_FREE_SPACE;  // the search came round to it again
    }
    return rc;
}

}  // namespace

extern "C" int sqluMDCFindFreeBlock(SQLU_MDC_STAGE* s, uint32_t* firstPage) {
    SQLU_MDC_RIDDER_INFO* info = s->load->ridderInfo;
    if (!info->noFreeBlock) {
        uint32_t block = 0;
        const int rc = searchFree(info, &block);
        if (rc == 0) {
            *firstPage = block * s->extentSize;
            if (s->dataObj.poolType != SQLB_POOL_DMS) return 0;
            uint32_t poolPage = 0;
            return sqlbDMSMapObj2Pool(s->globals, &s->dataObj, *firstPage, &poolPage);
        }
        if (rc != SQLD_NO_FREE_SPACE) return rc;
        info->noFreeBlock = 1;
    }
    *firstPage = (info->highPage / s->extentSize) * s->extentSize + s->extentSize;
    return 0;
}

extern "C" int sqluMDCGetNewExtent(SQLU_MDC_STAGE* s, uint32_t firstPage, int32_t updateMap) {
    SQLU_MDC_RIDDER_INFO* info = s->load->ridderInfo;
    const uint32_t es = s->extentSize;
    if (!s->extentMapping && uint64_t(firstPage) + es - 1 > SQLU_MAX_POOL_PAGE) {
        sqluReportErrToDiag("The maximum pool page number has been reached.", SQLD_MAX_PAGE_REACHED, firstPage,
                            __LINE__, kModule);
        return SQLD_MAX_PAGE_REACHED;
    }
    s->nextPage = firstPage + 1;
    SQLU_TBUF* buf = nullptr;
    const int got = s->getBuffer ? s->getBuffer(s, &buf) : SQLU_SQLCODE_INTERNAL;
    if (got != 0 || !buf) return failGetBuffer(s, got);
    SQLU_OBJ_HEADER_FIELDS h{};
    h.dataOffset = SQLU_TBUF_OBJ_HEADER;
    h.poolId = uint16_t(s->dataObj.poolId);
    h.type = SQLU_OBJHDR_DATA;
    h.firstPage = firstPage;
    h.objectId = s->dataObj.objectId;
    sqlulWriteObjHeader(buf->ptrBuffer, &h);
    ++info->extents;
    uint32_t poolPage = firstPage;
    if (s->extentMapping) {
        if (int rc = sqlbLoadGetExtent(s->globals, &s->dataObj, firstPage, &poolPage, nullptr)) return rc;
    }
    static const uint8_t kNoLsn[6] = {};
    for (uint32_t i = 0; i < es; ++i) {
        uint8_t* page = pageOf(buf, s->pageSize, i);
        if (int rc = sqlbpini(reinterpret_cast<SQLB_PAGE*>(page), &s->dataObj, firstPage + i, poolPage + i)) return rc;
        sqluMDCInitPageHeader(page, s->pageSize, firstPage + i, s->table, es);
        if (std::memcmp(s->loadLSN, kNoLsn, 6) != 0) std::memcpy(page + 10, s->loadLSN, 6);
        page[22] = 0;
    }
    info->highPage = std::max(info->highPage, firstPage);
    buf->mdcFirstIndex = int32_t(firstPage);
    buf->mdcLastIndex = 0;
    buf->mdcLastPage = pageOf(buf, s->pageSize, 0);
    buf->mdcBlockNumber = int32_t(firstPage / es);
    buf->mdcBlockPages = int32_t(es);
    buf->bmIndex = SQLU_MDC_NO_RECEIVER;
    buf->mdcKind = 0;
    buf->mdcPageCount = 0;
    buf->usedSize = SQLU_TBUF_OBJ_HEADER;
    buf->ptrNext = nullptr;
    buf->mdcPrev = nullptr;
    buf->mdcList = nullptr;
    s->current = buf;
    s->firstPage = s->currentPage = pageOf(buf, s->pageSize, 0);
    if (updateMap)
        if (int rc = sqluMDCUpdateBlockMap(s, firstPage, 1)) return rc;
    return 0;
}

extern "C" int sqluMDCFinishExtent(SQLU_MDC_STAGE* s, SQLU_TBUF* buf) {
    s->current = buf;
    const uint32_t base = uint32_t(std::max(buf->mdcPageCount, 0));
    const uint32_t k = uint32_t(std::max(buf->mdcLastIndex, 0));
    if (base == 0)
        sqluMDCNotePage(pageOf(buf, s->pageSize, 0), uint32_t(buf->mdcFirstIndex), s->pageSize, s->extentSize, k,
                        static_cast<const uint8_t*>(buf->mdcLastPage));
    // An extent's first write goes to its end, the pages behind the current
    // one laid out empty (a page of the table that was never written fails
    // the engine's checks); a resumed extent's pages behind its current one
    // are those empty pages, so it writes only up to its current page.
    const uint32_t end = base == 0 ? s->extentSize : std::min(std::max(k + 1, base + 1), s->extentSize);
    const uint32_t bytes = (end - std::min(base, end)) * s->pageSize;
    SQLU_OBJ_HEADER_FIELDS h{};
    sqlulReadObjHeader(buf->ptrBuffer, &h);
    h.firstPage = uint32_t(buf->mdcFirstIndex) + base;
    h.dataLength = bytes;
    sqlulWriteObjHeader(buf->ptrBuffer, &h);
    buf->usedSize = int32_t(bytes + SQLU_TBUF_OBJ_HEADER);
    return 0;
}

extern "C" int sqluMDCFlushCellList(SQLU_MDC_STAGE* s, SQLU_MDC_CACHE* cache) {
    // In the order of their blocks: a manipulator then finds the blocks of a
    // run queued side by side and writes them with one request.
    std::vector<SQLU_TBUF*> order;
    order.reserve(size_t(std::max(cache->extentCount, 0)));
    for (SQLU_TBUF* b = cache->extentHead; b; b = b->ptrNext) order.push_back(b);
    std::stable_sort(order.begin(), order.end(),
                     [](const SQLU_TBUF* a, const SQLU_TBUF* b) { return a->mdcFirstIndex < b->mdcFirstIndex; });
    for (SQLU_TBUF* buf : order) {
        (void)sqluMDCListRemove(&cache->extentHead, buf, &cache->extentCount);
        if (int rc = sqluMDCAssignWriter(s, buf)) return rc;
        if (int rc = sqluMDCFinishExtent(s, buf)) return rc;
        buf->state = SQLU_MDC_FULL;
        buf->bufClass = SQLU_MDC_BUFFER_KIND;
        if (int rc = s->putBuffer ? s->putBuffer(s, buf) : SQLU_SQLCODE_INTERNAL) return rc;
        s->current = nullptr;
        s->firstPage = s->currentPage = nullptr;
    }
    return 0;
}

extern "C" void sqluMDCUpdateHighWater(SQLU_MDC_STAGE* s, const SQLU_TBUF* buf) {
    SQLU_MDC_RIDDER_INFO* info = s->load->ridderInfo;
    // The last page the buffer writes.
    const int32_t pages = s->pageSize ? (buf->usedSize - int32_t(SQLU_TBUF_OBJ_HEADER)) / int32_t(s->pageSize) : 0;
    const uint32_t page =
        uint32_t(buf->mdcFirstIndex) + uint32_t(std::max(buf->mdcPageCount, 0)) + uint32_t(std::max(pages, 1) - 1);
    info->highWritten = std::max(info->highWritten, page);
}
