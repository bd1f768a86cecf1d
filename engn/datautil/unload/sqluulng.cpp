// The long-field scanner sqluulng: a table's long-field object read in
// 512-byte units, in runs that skip each group's allocation page and never
// cross a group (nor, in DMS, an extent), each run behind its header in a
// buffer from the empty-buffer queue, queued full. The object's size comes
// from its unit 0; it is never taken past the object's real end.
#include <algorithm>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

constexpr const char* kProbe = "SQLUULNG";
constexpr uint32_t kUnit = 512;
constexpr int32_t kPageClassError = -2412;
constexpr uint32_t kProgressPages = 100;
constexpr uint32_t kCompactMarker = 2, kTrailMarker = 9;

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

struct Long {
    SQLU_UNLOAD_STATUS* s;
    SQLU_SCAN_REQUEST* r;
    SQLB_GLOBALS* globals;
    SQLB_OBJECT_DESC object;
    SQLU_LNG_GEOMETRY g{};
    uint32_t pageSize = 0, pagesSinceMessage = 0;
    bool dms = false;

    int fail(int rc) {
        if (s->ca.sqlcode >= 0) (void)sqlulers(&s->ca, kProbe, rc);
        return s->ca.sqlcode < 0 ? s->ca.sqlcode : rc;
    }
    uint32_t sizePages() const { return g.size / g.unitsPerPage; }
};

// sqluulngInit: the geometry from the table space and the size from unit 0.
int prepare(Long& l) {
    SQLB_POOL_INFO info{};
    if (int rc = sqlbQryPool(l.globals, l.object.poolId, &info)) return l.fail(rc);
    l.pageSize = info.pageSize;
    l.dms = info.kind == SQLB_POOL_DMS;
    l.g.unitsPerPage = info.pageSize / kUnit;
    l.g.groupPages = sqluulngGroupPages(info.pageSize);
    const uint32_t fit = l.r->bufferSize > SQLU_OBJECT_HEADER_SIZE ? (l.r->bufferSize - SQLU_OBJECT_HEADER_SIZE) / info.pageSize : 0;
    l.g.unitsPerRead = fit * l.g.unitsPerPage;
    if (l.dms && !l.r->plainRun) {
        l.g.extentUnits = l.g.unitsPerPage * info.extentSize;
        l.g.unitsPerRead = std::min(l.g.unitsPerRead, l.g.extentUnits);
    }
    if (l.g.unitsPerRead == 0 || l.g.groupPages == 0) return l.fail(SQLB_REQUEST_NOT_VALID);
    uint8_t unit0[kUnit] = {};
    SQLB_DIRECT_IO_CB io{};
    io.object = &l.object;
    io.addressing = SQLB_ADDR_OBJECT;
    io.count = 1;
    io.unit = SQLB_UNIT_SECTORS;
    io.buffer = unit0;
    io.globals = l.globals;
    if (int rc = sqlbDirectRead(&io)) {
        if (rc == int(SQLO_END_OF_FILE) && io.done == 0) return 0;  // an object never written: nothing to scan
        return l.fail(rc);
    }
    // A page 0 never written (zero bytes only) holds no segments.
    if (std::all_of(unit0, unit0 + kUnit, [](uint8_t c) { return c == 0; })) return 0;
    if (int rc = sqluulngObjectSize(unit0, sizeof unit0, l.g.unitsPerPage, &l.g.size)) {
        sqluUnloadRecord(l.s, rc, nullptr);
        return rc;
    }
    // The last segment may not be written out whole: the scan ends where
    // the object does.
    uint32_t units = 0;
    if (int rc = sqlbGetObjSize(l.globals, &l.object, kUnit, &units)) return l.fail(rc);
    l.g.size = std::min(l.g.size, units);
    return 0;
}

// sqluulngCheckPages: the allocation page of every group that starts in the run.
void checkPages(Long& l, const uint8_t* data, const SQLU_SCAN_RUN& run) {
    const uint64_t group = uint64_t(l.g.groupPages + 1) * l.g.unitsPerPage;
    for (uint64_t at = (run.start + group - 1) / group * group; at < uint64_t(run.start) + run.count; at += group) {
        if (at + l.g.unitsPerPage > uint64_t(run.start) + run.count) break;
        const auto* page = reinterpret_cast<const SQLB_PAGE*>(data + (at - run.start) * kUnit);
        if (sqlbcres(page, &l.object, 800, l.globals) != 0) {
            sqluUnloadRecord(l.s, kPageClassError, nullptr);
            return;
        }
    }
}

// The header of the run, the table-space page of its start in DMS.
int header(Long& l, uint8_t* h, const SQLU_SCAN_RUN& run, uint32_t units) {
    if (l.r->outputKind == 3) {
        sqluuCompactHeader(h, kCompactMarker, units * kUnit, run.start);
        return 0;
    }
    uint32_t first = run.start;
    if (l.dms) {
        uint32_t poolPage = 0;
        if (int rc = sqlbDMSMapObj2Pool(l.globals, &l.object, run.start / l.g.unitsPerPage, &poolPage)) return l.fail(rc);
        first = poolPage;
    }
    sqluuObjectHeader(h, units * kUnit, l.object.objectId, l.dms ? SQLU_OBJECT_KIND_LONG_DMS : SQLU_OBJECT_KIND_LONG,
                      first, l.object.poolId);
    return 0;
}

// One run into one buffer: 0, an end of the queue (-3, 13) or an error.
int scanRun(Long& l, const SQLU_SCAN_RUN& run, SQLO_QUE_DESC* emptyQueue, SQLO_QUE_DESC* fullQueue) {
    SQLU_XFER_BUFFER* buffer = nullptr;
    if (int rc = sqluuGetBuffer(&buffer, emptyQueue, l.s)) return rc;
    const size_t bytes = size_t(run.count) * kUnit;
    if (!buffer->data || buffer->size < SQLU_OBJECT_HEADER_SIZE + bytes) {
        sqluUnloadRecord(l.s, SQLU_SQLCODE_INTERNAL, "buffer");
        (void)sqluuPutBuffer(buffer, emptyQueue, l.s);
        return SQLU_SQLCODE_INTERNAL;
    }
    uint8_t* data = buffer->data + SQLU_OBJECT_HEADER_SIZE;
    SQLB_DIRECT_IO_CB io{};
    io.object = &l.object;
    io.addressing = SQLB_ADDR_OBJECT;
    io.count = run.count;
    io.objectUnit = run.start;
    io.unit = SQLB_UNIT_SECTORS;
    io.buffer = data;
    io.globals = l.globals;
    io.ioFlags = SQLB_IO_SCAN;
    int rc = sqlbDirectRead(&io);
    if (rc == int(SQLO_END_OF_FILE) && io.done > 0) rc = 0;
    const uint32_t units = rc == 0 && io.done ? std::min(io.done, run.count) : run.count;
    if (rc == 0) rc = header(l, buffer->data, run, units);
    else (void)sqluLogErrData("DRCB", &io, sizeof io, SQLT_LEVEL_ERROR);
    if (rc) {
        buffer->used = 0;
        (void)sqluuPutBuffer(buffer, emptyQueue, l.s);
        return l.fail(rc);
    }
    if (l.r->verify) checkPages(l, data, SQLU_SCAN_RUN{run.start, units, run.last});
    size_t used = SQLU_OBJECT_HEADER_SIZE + size_t(units) * kUnit;
    if (l.r->outputKind == 3 && used + 8 <= buffer->size) {
        put32(buffer->data + used, kTrailMarker);
        put32(buffer->data + used + 4, uint32_t(buffer->size - used - 8));
        used += 8;
    }
    buffer->used = uint32_t(used);
    l.pagesSinceMessage += units / l.g.unitsPerPage;
    return sqluuPutBuffer(buffer, fullQueue, l.s);
}

}  // namespace

extern "C" int sqluulng(SQLU_UNLOAD_STATUS* s, SQLU_SCAN_REQUEST* r, SQLO_QUE_DESC* emptyQueue,
                        SQLO_QUE_DESC* fullQueue) {
    if (!r->parent || !r->parent->database) return SQLU_SQLCODE_INTERNAL;
    Long l{s, r, r->parent->database->globals, r->table ? r->table->longDesc : r->object};
    if (l.object.objectId == 0) {  // the table has no long-field object
        r->position.finished = 1;
        return 0;
    }
    if (int rc = prepare(l)) {
        (void)sqluReportErrToDiag("sqluuLNInit Error: ", rc, l.object.objectId, __LINE__, "sqluulng");
        return rc;
    }
    SQLU_SCAN_RUN run{};
    int rc = 0;
    while (rc == 0 && sqluulngNextRun(&l.g, r->plainRun, &r->position, &run) == 0) {
        rc = scanRun(l, run, emptyQueue, fullQueue);
        if (rc == 0 && r->outputKind == 3 && l.pagesSinceMessage > kProgressPages) {
            (void)sqluUnloadSendMsg(s, int32_t(r->position.next / l.g.unitsPerPage), int32_t(l.sizePages()), 0, 2);
            l.pagesSinceMessage = 0;
        }
    }
    if (rc == SQLU_UNLOAD_TERMINATED || rc == SQLU_UNLOAD_END_OF_DATA) return rc;
    return s->ca.sqlcode < 0 ? s->ca.sqlcode : rc;
}
