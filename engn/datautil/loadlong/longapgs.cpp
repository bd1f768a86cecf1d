// The long-field and LOB allocation pages of a load in its control file.
// A load's first run (INSERT) saves, before any formatter runs, every
// allocation page the managers may change: the long-field object's page 0
// and its group pages, every page of the LOB allocation object (control
// page and bitmaps), each marked with its kind (byte 22's low nibble, 2 or
// 4) and object page (word 28), which the engine's pages leave zero; the
// objects' sizes go with them. Its first consistency point also keeps both
// pages 0 in their own slots. A TERMINATE writes every saved page back and
// cuts the objects to their sizes before the load, so that the segments
// and blocks the load took are free again and the objects are as they were
// (its rows are gone with the data object's pages). A RESTART keeps what
// the last point made durable: putting the old pages back would free the
// values of the rows that point counts.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ctllayout.h"
#include "sqleagent.h"
#include "sqluint.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlullong.h"

namespace {

constexpr const char* kModule = "sqlulini.C";
constexpr int32_t kRestoreFailed = -3012, kNoSuchObjects = -2048;
// The kinds the control file's allocation-page manager tells pages by.
constexpr uint8_t kKindLongField = 2, kKindLob = 4;
constexpr uint32_t kObjectPageWord = 28;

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

// A saved image's marks: its kind and object page, where the engine's
// pages hold zeros.
void mark(uint8_t* page, uint8_t kind, uint32_t objectPage) {
    page[22] = uint8_t((page[22] & 0xF0) | kind);
    std::memcpy(page + kObjectPageWord, &objectPage, 4);
}
void unmark(uint8_t* page) {
    page[22] &= 0xF0;
    std::memset(page + kObjectPageWord, 0, 4);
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
        unmark(reinterpret_cast<uint8_t*>(page));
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

// The pages of the objects a load may change and their kinds: the
// long-field object's page 0 and group pages, every LOB allocation page.
struct SavedPages {
    std::vector<uint8_t*> pages;
    SQLB_PAGE* block = nullptr;
    ~SavedPages() {
        if (block) kvtStorageFreePages(block);
    }
};

int readMarked(sqlucacb* c, SQLB_OBJECT_DESC* o, uint32_t page, uint8_t kind, uint8_t* into) {
    if (int rc = sqluDirectRead(c->pDbCB->globals, o, reinterpret_cast<SQLB_PAGE*>(into), page, 1, SQLB_ADDR_OBJECT,
                                0, 0))
        return rc;
    mark(into, kind, page);
    return 0;
}

// Every allocation page of the objects before the first run changes one,
// with the objects' sizes, in one update of the control file; from then on
// the file tells a TERMINATE to put them back (state bit 2).
int saveAllocPages(sqlucacb* c, SQLU_LONG_STATE* s) {
    sqlulCtrlFileMgr* mgr = c->pLoadACB->ctlFileMgr;
    uint8_t* image = mgr->image();
    const uint32_t size = ctlApgSize(image);
    // The file keeps pages of one size: objects of two sizes keep only their pages 0.
    if ((s->hasLf && s->lfObj.pageSize != size) || (s->hasLob && s->lbaObj.pageSize != size)) {
        sqluReportErrToDiag("sqlulRestAPgs: allocation pages of two sizes, only pages 0 saved", 0, 0, __LINE__, kModule);
        return 0;
    }
    SQLD_LF_GEOMETRY g{};
    if (s->hasLf)
        if (int rc = sqldlGeometry(size, &g)) return failed("sqldlGeometry", rc);
    const uint32_t lfPages = s->hasLf ? s->lfNextAllocPage : 0, lbaPages = s->hasLob ? s->lobNext[1] : 0;
    const uint32_t groups = lfPages && g.pagesPerGroup ? (lfPages - 1) / g.pagesPerGroup + 1 : 0;
    SavedPages saved;
    if (groups + lbaPages)
        if (int rc = kvtStorageAllocPages(groups + lbaPages, size, &saved.block)) return failed("memory", rc);
    auto* at = reinterpret_cast<uint8_t*>(saved.block);
    for (uint32_t k = 0; k < groups; ++k, at += size) {
        if (int rc = readMarked(c, &s->lfObj, k * g.pagesPerGroup, kKindLongField, at)) return failed("LF APg", rc);
        saved.pages.push_back(at);
    }
    for (uint32_t page = 0; page < lbaPages; ++page, at += size) {
        if (int rc = readMarked(c, &s->lbaObj, page, kKindLob, at)) return failed("LOBA APg", rc);
        saved.pages.push_back(at);
    }
    ctlPut32(image, ctlfield::lfLimit, lfPages);
    ctlPut32(image, ctlfield::lobLimit, lbaPages);
    ctlPut32(image, ctlfield::lobValue, s->hasLob ? s->lobNext[0] : 0);
    (void)mgr->setFlag(SQLUL_CTL_BIT_TERMINATE_ENABLED, 0, 1);
    int rc = saved.pages.empty() ? 0 : mgr->saveAPgs(saved.pages.data(), uint32_t(saved.pages.size()));
    if (rc == 0) rc = mgr->writeRecord(SQLUL_CTL_PHASE);
    return rc ? failed("sqlulRestAPgs: the control file", rc) : 0;
}

// The object cut back to its pages before the load (none: emptied).
int cutBack(sqlucacb* c, SQLB_OBJECT_DESC* o, uint32_t pages) {
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    uint32_t now = 0;
    if (int rc = sqlbGetObjSize(globals, o, o->pageSize, &now)) return rc;
    if (now <= pages) return 0;
    if (int rc = sqlbPurgeObject(o, SQLB_PURGE_DISCARD, globals)) return rc;
    return sqlbTruncateObject(o, pages, globals, SQLB_TRUNCATE_RELEASE);
}

// The pages the first run saved back into their objects, then the objects
// cut to their sizes before the load and synced.
int restoreSavedPages(sqlucacb* c, SQLU_LONG_STATE* s) {
    sqlulCtrlFileMgr* mgr = c->pLoadACB->ctlFileMgr;
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    const uint8_t* image = mgr->image();
    const uint32_t size = ctlApgSize(image);
    for (SQLB_OBJECT_DESC* o : {s->hasLf ? &s->lfObj : nullptr, s->hasLob ? &s->lbaObj : nullptr})
        if (o && o->pageSize != size) return failed("sqlulRestAPgs: the allocation pages differ in size", kRestoreFailed);
    if (int rc = mgr->loadCtrlSMPs()) return failed("sqlulRestAPgs: the control file", rc);
    for (SQLB_OBJECT_DESC* o : {s->hasLf ? &s->lfObj : nullptr, s->hasLob ? &s->lbaObj : nullptr})
        if (o)
            if (int rc = sqlbPurgeObject(o, SQLB_PURGE_DISCARD, globals)) return failed("sqlulRestAPgs", rc);
    SQLB_PAGE* page = nullptr;
    if (int rc = kvtStorageAllocPages(1, size, &page)) return failed("memory", rc);
    auto* bytes = reinterpret_cast<uint8_t*>(page);
    int rc = 0, terminate = 0, restart = 0;
    while ((rc = mgr->nextSavedPage(bytes, size, &terminate, &restart)) == 0) {
        if (!terminate) continue;  // the pages 0 of the first point: written back above
        const bool lf = (bytes[22] & 0x0F) == kKindLongField;
        SQLB_OBJECT_DESC* o = lf ? (s->hasLf ? &s->lfObj : nullptr) : (s->hasLob ? &s->lbaObj : nullptr);
        if (!o) {
            rc = failed("sqlulRestAPgs: a saved page of an object the table lacks", kRestoreFailed);
            break;
        }
        sqlbUnSetChkSum(page, size);
        unmark(bytes);
        if ((rc = sqluDirectWrite(globals, o, page, 0, nullptr)) != 0) break;
    }
    kvtStorageFreePages(page);
    if (rc != 1) return failed("sqlulRestAPgs: a saved page", rc ? rc : kRestoreFailed);
    const std::pair<SQLB_OBJECT_DESC*, uint32_t> cuts[] = {
        {s->hasLf ? &s->lfObj : nullptr, ctlGet32(image, ctlfield::lfLimit)},
        {s->hasLob ? &s->lbaObj : nullptr, ctlGet32(image, ctlfield::lobLimit)},
        {s->hasLob ? &s->lobObj : nullptr, ctlGet32(image, ctlfield::lobValue)}};
    for (const auto& [o, pages] : cuts) {
        if (!o) continue;
        if ((rc = cutBack(c, o, pages)) != 0 || (rc = sqlbFlushObject(o, 0, globals)) != 0)
            return failed("sqlulRestAPgs: cut back", rc);
    }
    return 0;
}

}  // namespace

extern "C" int sqlulLongKeepPage0s(sqlucacb* c, SQLU_LONG_STATE* s, struct sqlca* ca) {
    if (c->pLoadACB->loadMode != 'I' || !c->pLoadACB->ctlFileMgr) return 0;
    if (s->hasLf)
        if (int rc = readPage0(c, &s->lfObj, &s->lfPage0)) return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LF0", rc));
    if (s->hasLob)
        if (int rc = readPage0(c, &s->lbaObj, &s->lbaPage0))
            return sqlulErrToSqlca(c, ca, "SQLULINI", failed("LOBA0", rc));
    // The pages 0 the first point keeps carry the marks of the saved pages.
    if (s->lfPage0) mark(s->lfPage0, kKindLongField, 0);
    if (s->lbaPage0) mark(s->lbaPage0, kKindLob, 0);
    if (int rc = saveAllocPages(c, s)) return sqlulErrToSqlca(c, ca, "SQLULINI", rc);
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
    // A first run that saved its allocation pages: all of them back.
    if (!restoreAll || !sqlulCtlTestBit(c->pLoadACB->ctlFileMgr->image(), SQLUL_CTL_BIT_TERMINATE_ENABLED)) return 0;
    if (restoreSavedPages(c, s) != 0) {
        const char* tokens[] = {"-3012"};
        (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, tokens, "SQLULINI", nullptr, 1);
        return kRestoreFailed;
    }
    return 0;
}
