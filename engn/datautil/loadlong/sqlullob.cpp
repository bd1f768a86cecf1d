// The LOB callbacks of a load and the LOB objects' set-up. The engine's
// LOB manager takes a value's run of blocks itself and hands its bytes to
// sqlul_load_write_lob, which appends them to the formatter's transfer
// buffer of the object. The allocation-page pair (read, then written back
// with the load's LSN) serves a caller that changes a LOB allocation page
// outside the buffer pool.
#include <cstring>
#include <initializer_list>

#include "kvtexport.h"
#include "sqleagent.h"
#include "sqluint.h"
#include "sqlullong.h"

namespace {

constexpr const char* kModule = "sqlullob.C";
constexpr const char* kProbe = "SQLULWLOB";
constexpr uint32_t kControlKind = 4, kBitmapKind = 2;

SQLU_LONG_FRM* formatterOf(SQLDX_LOB_WORKAREA* area) {
    return area ? static_cast<SQLU_LONG_FRM*>(area->loadContext) : nullptr;
}

int failed(const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    return rc;
}

void raiseLsn(const sqlulacb* acb, uint8_t* page) {
    if (std::memcmp(page + 10, acb->loadLSN, 6) < 0) std::memcpy(page + 10, acb->loadLSN, 6);
}

}  // namespace

extern "C" KVT_EXPORT int sqlul_load_write_lob(SQLDX_LOB_WORKAREA* area, uint32_t block, uint32_t length, const void* data) {
    SQLU_LONG_FRM* f = formatterOf(area);
    if (f == nullptr) return failed("a LOB work area the load did not set up", SQLU_SQLCODE_INTERNAL);
    return sqlulLongAppend(f, SQLU_LONG_LOB, block, length, data);
}

// Page `page` of the LOB allocation object into the caller's page buffer
// (kind 2 a bitmap page, 4 the control page; `index` which of the kind's
// two buffers when the caller has none): formatted when new, else read;
// an existing page is saved in the control file first, so that a
// terminated load can put it back.
extern "C" KVT_EXPORT int sqlul_load_read_apg(SQLDX_LOB_WORKAREA* area, uint32_t page, void** pageImage, uint32_t isNew,
                                   uint32_t kind, uint32_t index) {
    SQLU_LONG_FRM* f = formatterOf(area);
    if (!f || !pageImage || (kind != kControlKind && kind != kBitmapKind) || index > 1)
        return failed("sqlul_load_read_apg", SQLU_SQLCODE_INTERNAL);
    sqlucacb* c = f->cacb;
    SQLU_LONG_STATE* s = c->pLoadACB->longState;
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    SQLB_PAGE* buffer = static_cast<SQLB_PAGE*>(*pageImage);
    if (buffer == nullptr) {
        if (int rc = kvtStorageAllocPages(1, s->lbaObj.pageSize, &buffer)) return failed("memory", rc);
        *pageImage = buffer;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    if (isNew) {
        uint32_t poolPage = page;
        if (s->lbaObj.poolType == SQLB_POOL_DMS)
            if (int rc = sqlbLoadGetExtent(globals, &s->lbaObj, page, &poolPage, nullptr))
                return failed("sqlbLoadGetExtent", rc);
        if (int rc = sqlbpini(buffer, &s->lbaObj, page, poolPage)) return failed("sqlbpini", rc);
        bytes[SQLB_PAGE_HEADER_SIZE] = uint8_t(kind);
        std::memcpy(bytes + 10, c->pLoadACB->loadLSN, 6);
        return 0;
    }
    if (int rc = sqluDirectRead(globals, &s->lbaObj, buffer, page, 1, SQLB_ADDR_OBJECT, 0, 0))
        return failed("sqluDirectRead", rc);
    return 0;
}

// Writes the page back (the write flag set) with the load's LSN when its
// own is lower; the caller's pointer is cleared once it is written.
extern "C" KVT_EXPORT int sqlul_load_pop_apg(SQLDX_LOB_WORKAREA* area, uint32_t write, void** pageImage, int32_t, int32_t,
                                  void*) {
    SQLU_LONG_FRM* f = formatterOf(area);
    if (!f || !pageImage) return failed("sqlul_load_pop_apg", SQLU_SQLCODE_INTERNAL);
    if (!write || *pageImage == nullptr) return 0;
    sqlucacb* c = f->cacb;
    SQLU_LONG_STATE* s = c->pLoadACB->longState;
    auto* page = static_cast<SQLB_PAGE*>(*pageImage);
    raiseLsn(c->pLoadACB, reinterpret_cast<uint8_t*>(page));
    if (int rc = sqluDirectWrite(c->pDbCB->globals, &s->lbaObj, page, 0, nullptr)) {
        const char* tokens[] = {"3"};
        (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, tokens, kProbe, f->ca, 1);
        return failed("sqluDirectWrite", rc);
    }
    kvtStorageFreePages(page);
    *pageImage = nullptr;
    return 0;
}

namespace {

int setUp(sqlucacb* c, SQLB_OBJECT_DESC& o, const SQLB_OBJECT_DESC& from, bool empty, struct sqlca* ca) {
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    o = from;
    if (int rc = sqlbSetupObjDesc(&o, globals)) return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LOB set-up", rc));
    if (!empty) return 0;
    if (int rc = sqlbPurgeObject(&o, SQLB_PURGE_DISCARD, globals))
        return sqlulErrToSqlca(c, ca, "SQLULINI", failed("Cannot purge loba obj.", rc));
    if (int rc = sqlbTruncateObject(&o, 0, globals, SQLB_TRUNCATE_RELEASE))
        return sqlulErrToSqlca(c, ca, "SQLULINI", failed("sqlulTruncateObj", rc));
    return 0;
}

}  // namespace

extern "C" int sqlulInitLOB(sqlucacb* c, SQLU_LONG_STATE* s, struct sqlca* ca) {
    SQLD_TCB* tcb = c->tableTCB;
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    // REPLACE empties both objects: the first work area formats them again.
    if (int rc = setUp(c, s->lobObj, tcb->lobDesc, s->replaced, ca)) return rc;
    if (int rc = setUp(c, s->lbaObj, tcb->lobAllocDesc, s->replaced, ca)) return rc;
    for (int32_t i = 0; i < s->formatters; ++i) {
        SQLU_LONG_FRM& f = s->frms[i];
        if (int rc = sqldxInitWorkArea(c->pAgentCB, tcb, SQLU_LOB_OPTION, &f.lob)) {
            sqluReportErrToDiag("LOB initialization failed.", rc, 0, __LINE__, kModule);
            return sqlulErrToSqlca(c, ca, "SQLULINI", rc);
        }
        f.lobOpen = 1;
        f.lob.loadCommon = c;
        f.lob.loadContext = &f;
    }
    for (SQLB_OBJECT_DESC* o : {&s->lobObj, &s->lbaObj})
        if (int rc = sqlbFlushObject(o, 0, globals)) return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LOB flush", rc));
    s->lobPageSize = s->lbaObj.pageSize;
    if (int rc = sqlbGetObjSize(globals, &s->lobObj, s->lobPageSize, &s->lobNext[0]))
        return sqlulErrToSqlca(c, ca, "SQLULINI", failed("sqlbGetObjSize", rc));
    if (int rc = sqlbGetObjSize(globals, &s->lbaObj, s->lobPageSize, &s->lobNext[1]))
        return sqlulErrToSqlca(c, ca, "SQLULINI", failed("sqlbGetObjSize", rc));
    return 0;
}
