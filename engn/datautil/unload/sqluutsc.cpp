// The table scanner sqluutsc: reads a table's data object in runs of
// pages, straight from its table space, each run behind a 512-byte object
// header in a buffer taken from the empty-buffer queue, and queues the
// buffer full. The unload writes what it reads; the index build re-reads
// rows the same way.
#include <algorithm>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

constexpr const char* kProbe = "SQLUUTSC";
constexpr int32_t kPageClassError = -2412;
constexpr uint32_t kLimitStep = 500;
constexpr size_t kObjectPageAt = 16;  // the object-relative page number in a page's header

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The scan's geometry from the table space: pages per read, and in a DMS
// table space at most one extent with extent-aligned runs.
int geometryOf(const SQLU_SCAN_REQUEST& r, SQLB_GLOBALS* globals, uint32_t* pageSize, bool* dms,
               SQLU_TSC_GEOMETRY* g) {
    SQLB_POOL_INFO info{};
    if (int rc = sqlbQryPool(globals, r.object.poolId, &info)) return rc;
    *pageSize = info.pageSize;
    *dms = info.kind == SQLB_POOL_DMS;
    g->pagesPerRead = r.bufferSize > SQLU_OBJECT_HEADER_SIZE ? (r.bufferSize - SQLU_OBJECT_HEADER_SIZE) / info.pageSize : 0;
    g->extentSize = 0;
    if (*dms && !r.plainRun) {
        g->pagesPerRead = std::min(g->pagesPerRead, info.extentSize);
        g->extentSize = info.extentSize;
    }
    g->pageLimit = sqluutscPageLimit(r.lastPage, r.plainRun);
    return g->pagesPerRead ? 0 : SQLB_REQUEST_NOT_VALID;
}

void recordCode(SQLU_UNLOAD_STATUS* s, int rc) {
    if (s->ca.sqlcode < 0) return;
    (void)sqlulers(&s->ca, kProbe, rc);
}

// Every page of the run through the engine's page check; a bad one is
// recorded (-2412) and the buffer still goes on.
void checkPages(SQLU_UNLOAD_STATUS* s, const uint8_t* pages, uint32_t count, uint32_t pageSize,
                const SQLB_OBJECT_DESC& object, SQLB_GLOBALS* globals) {
    for (uint32_t i = 0; i < count; ++i) {
        const auto* page = reinterpret_cast<const SQLB_PAGE*>(pages + size_t(i) * pageSize);
        if (sqlbcres(page, &object, 800, globals) != 0) {
            sqluUnloadRecord(s, kPageClassError, nullptr);
            return;
        }
    }
}

// The buffers of the utilities' queues, or the family the request names.
int takeBuffer(SQLU_UNLOAD_STATUS* s, const SQLU_SCAN_REQUEST* r, SQLO_QUE_DESC* emptyQueue, SQLU_SCAN_BUFFER* b) {
    if (r->buffers) return r->buffers->get(r->buffers->context, emptyQueue, s, b);
    SQLU_XFER_BUFFER* x = nullptr;
    if (int rc = sqluuGetBuffer(&x, emptyQueue, s)) return rc;
    *b = SQLU_SCAN_BUFFER{x, x->data, x->size};
    return 0;
}

int handOn(SQLU_UNLOAD_STATUS* s, const SQLU_SCAN_REQUEST* r, SQLO_QUE_DESC* queue, SQLU_SCAN_BUFFER* b,
           uint32_t used) {
    if (r->buffers) return r->buffers->put(r->buffers->context, queue, s, b, used);
    auto* x = static_cast<SQLU_XFER_BUFFER*>(b->handle);
    x->used = used;
    return sqluuPutBuffer(x, queue, s);
}

// One run into one buffer: 0, an end of the queue (-3, 13), or an error.
int scanRun(SQLU_UNLOAD_STATUS* s, SQLU_SCAN_REQUEST* r, const SQLU_SCAN_RUN& run, uint32_t pageSize, bool dms,
            SQLB_GLOBALS* globals, SQLO_QUE_DESC* emptyQueue, SQLO_QUE_DESC* fullQueue) {
    SQLU_SCAN_BUFFER buffer{};
    if (int rc = takeBuffer(s, r, emptyQueue, &buffer)) return rc;
    const size_t bytes = size_t(run.count) * pageSize;
    if (!buffer.data || buffer.size < SQLU_OBJECT_HEADER_SIZE + bytes) {
        sqluUnloadRecord(s, SQLU_SQLCODE_INTERNAL, "buffer");
        (void)handOn(s, r, emptyQueue, &buffer, 0);
        return SQLU_SQLCODE_INTERNAL;
    }
    SQLB_DIRECT_IO_CB io{};
    io.object = &r->object;
    io.addressing = SQLB_ADDR_OBJECT;
    io.count = run.count;
    io.objectUnit = run.start;
    io.unit = SQLB_UNIT_PAGES;
    io.buffer = buffer.data + SQLU_OBJECT_HEADER_SIZE;
    io.globals = globals;
    io.ioFlags = SQLB_IO_SCAN;
    if (int rc = sqlbDirectRead(&io); rc != 0 && !(rc == SQLO_END_OF_FILE && io.done == run.count)) {
        recordCode(s, rc);
        (void)sqluLogErrData("DRCB", &io, sizeof io, SQLT_LEVEL_ERROR);
        (void)handOn(s, r, emptyQueue, &buffer, 0);
        return rc;
    }
    const uint8_t* pages = buffer.data + SQLU_OBJECT_HEADER_SIZE;
    uint8_t* header = buffer.data;
    if (r->outputKind == 3) {
        sqluuObjectHeader(header, 0, r->object.objectId, 0, 0, r->object.poolId);
        std::memset(header + 20, 0, 4);
        for (int i = 0; i < 4; ++i) header[20 + i] = uint8_t(run.count >> (8 * i));
        for (int i = 0; i < 4; ++i) header[SQLU_OBJECT_HEADER_START_AT + i] = uint8_t(run.start >> (8 * i));
    } else {
        // The run's first page as the page itself holds it, once it is
        // seen to be the page asked for.
        // A page never written (zero bytes only, in a DMS extent) names none.
        uint32_t first = get32(pages + kObjectPageAt);
        const bool written = std::any_of(pages, pages + pageSize, [](uint8_t c) { return c != 0; });
        if (written && first != run.start) sqluUnloadRecord(s, kPageClassError, nullptr);
        if (!written || first != run.start) first = run.start;
        sqluuObjectHeader(header, uint32_t(bytes), r->object.objectId, dms ? SQLU_OBJECT_KIND_DATA_DMS : 0, first,
                          r->object.poolId);
    }
    if (r->verify) checkPages(s, pages, run.count, pageSize, r->object, globals);
    return handOn(s, r, fullQueue, &buffer, uint32_t(bytes + SQLU_OBJECT_HEADER_SIZE));
}

}  // namespace

extern "C" uint32_t sqluutscPageLimit(uint32_t lastPage, int32_t plainRun) {
    return plainRun ? 0 : lastPage / kLimitStep * kLimitStep;
}

extern "C" int sqluutscNextRun(const SQLU_TSC_GEOMETRY* g, uint32_t lastPage, int32_t plainRun,
                               SQLU_SCAN_POSITION* p, SQLU_SCAN_RUN* run) {
    if (p->finished || g->pagesPerRead == 0) return 1;
    uint32_t start = p->next, count = g->pagesPerRead;
    if (!plainRun) {
        if (start == 0) {  // page 0 is not read: the first run starts at page 1, one page shorter
            start = 1;
            count = count > 1 ? count - 1 : 1;
        }
        uint64_t end = uint64_t(start) + count - 1;  // the run's last page
        // A run ends on the page limit, never past it.
        if (g->pageLimit && start <= g->pageLimit && end > g->pageLimit) end = g->pageLimit;
        // With extent alignment a run ends at the boundary it crosses.
        if (g->extentSize) end = std::min<uint64_t>(end, (uint64_t(start) / g->extentSize + 1) * g->extentSize - 1);
        count = uint32_t(end - start + 1);
    }
    if (start > lastPage) {
        p->finished = 1;
        return 1;
    }
    const uint64_t end = uint64_t(start) + count - 1;
    run->start = start;
    run->last = end >= lastPage;
    run->count = run->last ? lastPage - start + 1 : count;
    if (run->last) p->finished = 1;
    else p->next = uint32_t(end + 1);
    return 0;
}

extern "C" int sqluutsc(SQLU_UNLOAD_STATUS* s, SQLU_SCAN_REQUEST* r, SQLO_QUE_DESC* emptyQueue,
                        SQLO_QUE_DESC* fullQueue) {
    SQLB_GLOBALS* globals = r->parent && r->parent->database ? r->parent->database->globals : nullptr;
    uint32_t pageSize = 0;
    bool dms = false;
    SQLU_TSC_GEOMETRY g{};
    if (int rc = geometryOf(*r, globals, &pageSize, &dms, &g)) {
        (void)sqluReportErrToDiag("sqluuInit Error", rc, r->object.objectId, __LINE__, "sqluutsc");
        recordCode(s, rc);
        return s->ca.sqlcode < 0 ? s->ca.sqlcode : rc;
    }
    SQLU_SCAN_RUN run{};
    int rc = 0;
    while (rc == 0 && sqluutscNextRun(&g, r->lastPage, r->plainRun, &r->position, &run) == 0)
        rc = scanRun(s, r, run, pageSize, dms, globals, emptyQueue, fullQueue);
    if (rc == SQLU_UNLOAD_TERMINATED || rc == SQLU_UNLOAD_END_OF_DATA) return rc;
    return s->ca.sqlcode < 0 ? s->ca.sqlcode : rc;
}
