// The long-field and LOB allocation pages 0 of a load in its control file.
// A load's first run keeps both objects' page 0 as they were before it and
// its first consistency point saves them; a TERMINATE writes them back, so
// that the segments and blocks the load took are free again (its rows are
// gone with the data object's pages). A RESTART keeps what the last point
// made durable: putting the old pages back would free the values of the
// rows that point counts.
#include <cstring>

#include "sqleagent.h"
#include "sqluint.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlullong.h"

namespace {

constexpr const char* kModule = "sqlulini.C";
constexpr int32_t kRestoreFailed = -3012, kNoSuchObjects = -2048;

int failed(const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    return rc;
}

// Page 0 as the object holds it; a page 0 never written reads as zeros.
int readPage0(sqlucacb* c, SQLB_OBJECT_DESC* o, uint8_t** image) {
    SQLB_PAGE* page = nullptr;
    if (int rc = kvtStorageAllocPages(1, o->pageSize, &page)) return failed("memory", rc);
    *image = reinterpret_cast<uint8_t*>(page);
    std::memset(page, 0, o->pageSize);
    const int rc = sqluDirectRead(c->pDbCB->globals, o, page, 0, 1, SQLB_ADDR_OBJECT, 0,
                                  SQLU_TOLERATE_END_OF_FILE | SQLU_TOLERATE_NOT_FOUND);
    if (rc == SQLO_END_OF_FILE || rc == SQLO_NOT_FOUND) {
        std::memset(page, 0, o->pageSize);
        return 0;
    }
    return rc;
}

// A saved image of a page 0 never written: zeros but for its checksum word.
bool neverWritten(const uint8_t* page, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i)
        if (page[i] && (i < 24 || i >= 28)) return false;
    return true;
}

// One saved page 0 back into its object: the cached copy dropped, the page
// written straight and synced.
int writeBack(sqlucacb* c, SQLB_OBJECT_DESC* o, uint32_t kind, uint32_t value, int32_t all) {
    sqlulCtrlFileMgr* mgr = c->pLoadACB->ctlFileMgr;
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    SQLB_PAGE* page = nullptr;
    if (int rc = kvtStorageAllocPages(1, o->pageSize, &page)) return failed("memory", rc);
    int rc = mgr->readSavedPage0(kind, reinterpret_cast<uint8_t*>(page), o->pageSize);
    if (rc == 0 && !all && value != 0) rc = 1;  // only page 0 is saved
    // An image that fails its checksum is never written over the object.
    if (rc == 0 && (rc = sqlbcres(page, o, 0, globals)) != 0) {
        failed("sqlulRestAPgs: a saved page fails its checksum", rc);
        kvtStorageFreePages(page);
        return kRestoreFailed;
    }
    if (rc == 0) {
        sqlbUnSetChkSum(page, o->pageSize);
        const bool empty = neverWritten(reinterpret_cast<const uint8_t*>(page), o->pageSize);
        // An object with no page 0 before the load is emptied again.
        if ((rc = sqlbPurgeObject(o, SQLB_PURGE_DISCARD, globals)) == 0)
            rc = empty ? sqlbTruncateObject(o, 0, globals, SQLB_TRUNCATE_RELEASE)
                       : sqluDirectWrite(globals, o, page, 0, nullptr);
        if (rc == 0) rc = sqlbFlushObject(o, 0, globals);
        if (rc) {
            failed("sqlulRestAPgs", rc);
            const char* tokens[] = {"-3012"};
            (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, tokens, "SQLULINI", nullptr, 1);
            rc = kRestoreFailed;
        }
    } else if (rc == 1) {
        rc = 0;
    } else {
        failed("sqlulRestAPgs: the control file", rc);
    }
    kvtStorageFreePages(page);
    return rc;
}

}  // namespace

extern "C" int sqlulLongKeepPage0s(sqlucacb* c, SQLU_LONG_STATE* s, struct sqlca* ca) {
    if (c->pLoadACB->loadMode != 'I' || !c->pLoadACB->ctlFileMgr) return 0;
    if (s->hasLf)
        if (int rc = readPage0(c, &s->lfObj, &s->lfPage0)) return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LF0", rc));
    if (s->hasLob)
        if (int rc = readPage0(c, &s->lbaObj, &s->lbaPage0))
            return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LOBA0", rc));
    return 0;
}

extern "C" uint8_t* sqlulLongPage0ToSave(sqlucacb* c, int lob) {
    SQLU_LONG_STATE* s = c && c->pLoadACB ? c->pLoadACB->longState : nullptr;
    if (!s || (s->imagesOffered & (1 << lob))) return nullptr;
    s->imagesOffered |= 1 << lob;
    return lob ? s->lbaPage0 : s->lfPage0;
}

extern "C" int sqlulRestAPgs(sqlucacb* c, uint32_t value, int32_t restoreAll) {
    const SQLD_TCB* tcb = c->tableTCB;
    SQLU_LONG_STATE* s = c->pLoadACB ? c->pLoadACB->longState : nullptr;
    if (!tcb || (!tcb->longColumnCount && !tcb->lobColumnCount) || !s) {
        sqluReportErrToDiag("sqlulRestAPgs", kNoSuchObjects, 0, __LINE__, kModule);
        return kNoSuchObjects;
    }
    if (!c->pLoadACB->ctlFileMgr) return 0;
    if (s->hasLf)
        if (int rc = writeBack(c, &s->lfObj, SQLUL_CTL_LF_PAGE0, value, restoreAll)) return rc;
    if (s->hasLob)
        if (int rc = writeBack(c, &s->lbaObj, SQLUL_CTL_LOB_PAGE0, value, restoreAll)) return rc;
    return 0;
}
