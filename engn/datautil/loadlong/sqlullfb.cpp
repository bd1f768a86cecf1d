// The long-field callbacks of a load and the long-field object's set-up.
// The engine's long-field manager takes the sectors of a value itself and
// hands its bytes to sqlul_load_write_lf, which appends them to the
// formatter's transfer buffer of the object; it tells of every allocation
// page a new segment uses through sqlulNextAllocPg.
#include <algorithm>
#include <cstring>

#include "kvtexport.h"
#include "sqleagent.h"
#include "sqluint.h"
#include "sqlullong.h"

namespace {

constexpr const char* kModule = "sqlullfb.C";

SQLU_LONG_FRM* formatterOf(SQLD_LF_WORKAREA* area) {
    return area ? static_cast<SQLU_LONG_FRM*>(area->loadContext) : nullptr;
}

int failed(const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    return rc;
}

}  // namespace

extern "C" KVT_EXPORT int sqlul_load_write_lf(SQLD_LF_WORKAREA* area, uint32_t sector, uint32_t length, const void* data) {
    SQLU_LONG_FRM* f = formatterOf(area);
    if (f == nullptr) return failed("a long-field work area the load did not set up", SQLU_SQLCODE_INTERNAL);
    return sqlulLongAppend(f, SQLU_LONG_LF, sector, length, data);
}

// One new segment n of the object (the segment count given in and out):
// its pages made to exist before its sectors are written straight, zero
// pages at its first page (an object addressed by object page) or its
// extents taken (by pool page). 
extern "C" KVT_EXPORT int sqlullfb(void* common, SQLD_LF_WORKAREA* area, uint32_t* segments) {
    auto* c = static_cast<sqlucacb*>(common);
    SQLU_LONG_STATE* s = c && c->pLoadACB ? c->pLoadACB->longState : nullptr;
    if (!s || !s->hasLf || !segments || !area) return failed("sqlullfb without the load's long fields", SQLU_SQLCODE_INTERNAL);
    SQLD_LF_GEOMETRY g{};
    if (int rc = sqldlGeometry(s->lfObj.pageSize, &g)) return failed("sqldlGeometry", rc);
    const uint32_t n = *segments;
    const uint32_t first = sqldlSegmentPageOf(&g, n);
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    if (s->lfObj.poolType == SQLB_POOL_DMS) {
        const uint32_t extent = s->lfObj.extentSize ? s->lfObj.extentSize : 1;
        for (uint32_t page = first / extent * extent; page < first + g.pagesPerSegment; page += extent) {
            uint32_t poolPage = 0;
            if (int rc = sqlbLoadGetExtent(globals, &s->lfObj, page, &poolPage, nullptr))
                return failed("sqlbLoadGetExtent", rc);
        }
    } else {
        SQLB_PAGE* zero = nullptr;
        if (int rc = kvtStorageAllocPages(g.pagesPerSegment, s->lfObj.pageSize, &zero)) return failed("memory", rc);
        std::memset(zero, 0, size_t(g.pagesPerSegment) * s->lfObj.pageSize);
        SQLB_DIRECT_IO_CB io{};
        io.object = &s->lfObj;
        io.addressing = SQLB_ADDR_OBJECT;
        io.count = g.pagesPerSegment;
        io.objectUnit = first;
        io.unit = SQLB_UNIT_PAGES;
        io.buffer = zero;
        io.globals = globals;
        io.ioFlags = SQLB_IO_WRITE_THROUGH;
        const int rc = sqlbDirectWrite(&io);
        kvtStorageFreePages(zero);
        if (rc) return failed("sqlbDirectWrite", rc);
    }
    *segments = n + 1;
    return 0;
}

// The engine made (isNew) or took an allocation page for a new segment:
// the load keeps the highest, whose pages it syncs at its points.
extern "C" KVT_EXPORT int sqlulNextAllocPg(void* common, SQLD_LF_WORKAREA* area, uint32_t page, uint32_t isNew) {
    (void)isNew;
    auto* c = static_cast<sqlucacb*>(common);
    SQLU_LONG_STATE* s = c && c->pLoadACB ? c->pLoadACB->longState : nullptr;
    if (!s || !area) return failed("sqlulNextAllocPg without the load's long fields", SQLU_SQLCODE_INTERNAL);
    uint32_t high = __atomic_load_n(&s->lfAllocHigh, __ATOMIC_RELAXED);
    while (page > high && !__atomic_compare_exchange_n(&s->lfAllocHigh, &high, page, true, __ATOMIC_RELAXED,
                                                      __ATOMIC_RELAXED)) {
    }
    return 0;
}

extern "C" int sqlulInitLF(sqlucacb* c, SQLU_LONG_STATE* s, struct sqlca* ca) {
    SQLD_TCB* tcb = c->tableTCB;
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    s->lfObj = tcb->longDesc;
    if (int rc = sqlbSetupObjDesc(&s->lfObj, globals)) return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LF set-up", rc));
    if (s->replaced) {
        // REPLACE: the object emptied; the manager makes its page 0 again.
        if (int rc = sqlbPurgeObject(&s->lfObj, SQLB_PURGE_DISCARD, globals))
            return sqlulErrToSqlca(c, ca, "SQLULINI", failed("Cannot purge lf obj.", rc));
        if (int rc = sqlbTruncateObject(&s->lfObj, 0, globals, SQLB_TRUNCATE_RELEASE))
            return sqlulErrToSqlca(c, ca, "SQLULINI", failed("sqlulTruncateObj", rc));
    }
    for (int32_t i = 0; i < s->formatters; ++i) {
        SQLU_LONG_FRM& f = s->frms[i];
        if (int rc = sqldlInitWorkArea(c->pAgentCB, tcb, SQLU_LF_OPTION, &f.lf))
            return sqlulErrToSqlca(c, ca, "SQLULINI", failed("sqldlInitWorkArea", rc));
        f.lfOpen = 1;
        f.lf.loadCommon = c;
        f.lf.loadContext = &f;
    }
    // What the object held before is on disk: the load's direct writes meet
    // no changed page in the buffer pool, and its size is the load's start.
    if (int rc = sqlbFlushObject(&s->lfObj, 0, globals)) return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LF flush", rc));
    s->lfPageSize = s->lfObj.pageSize;
    if (int rc = sqlbGetObjSize(globals, &s->lfObj, s->lfPageSize, &s->lfNextAllocPage))
        return sqlulErrToSqlca(c, ca, "SQLULINI", failed("sqlbGetObjSize", rc));
    return 0;
}
