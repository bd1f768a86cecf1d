// Action 32: page 0 of the loaded table takes the load's page counts and
// loses its load marks; the page LSN says whether a run already did it.
#include <algorithm>
#include <cstring>

#include "kvtnumbers.h"
#include "kvtrecord.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

constexpr const char* kModule = "sqluvtl3";
constexpr uint32_t kFixOptions = SQLB_FIX_READ | SQLB_FIX_VERIFY;
constexpr uint32_t kReleaseClean = 0, kReleaseDirty = 2;
constexpr uint32_t kPageLsnAt = 10;
constexpr uint32_t kTirSlotAt = 20, kTdrSlotAt = 24;
constexpr uint32_t kPageCountBehindTir = 24;
// Fields of the table descriptor record D.
constexpr uint32_t kMetaFlagAt = 22, kMetaRootAt = 24, kConstraintSetAt = 64, kBlockValueAt = 76,
                   kConstraintPageAt = 82, kFlagsAt = 88;
constexpr uint32_t kTdrConstraint = 0x2, kTdrLoadPending = 0x8, kTdrBlockValue = 0x40, kTdrUndone = 0x4000;
constexpr uint32_t kTcbRollForwardStop = 0x4000;

struct Page0 {
    uint8_t* page = nullptr;
    uint32_t size = 0;
    uint8_t* tdr = nullptr;    // D
    uint8_t* pages = nullptr;  // the page-count word
};

// The records as the load's records locate them; false when they fall outside the page.
bool locate(uint8_t* page, uint32_t size, Page0* p) {
    const uint32_t header = get16(page);
    if (header == 0 || header + kTdrSlotAt + 2 > size) return false;
    const uint32_t tdr = header + get16(page + header + kTdrSlotAt) + SQLD_RECORD_HEADER_SIZE;
    const uint32_t count = header + get16(page + header + kTirSlotAt) + kPageCountBehindTir;
    if (tdr + kFlagsAt + 4 > size || count + 4 > size) return false;
    p->page = page;
    p->size = size;
    p->tdr = page + tdr;
    p->pages = page + count;
    return true;
}

void clear32(uint8_t* at, uint32_t bits) { put32(at, get32(at) & ~bits); }

void clearTcb(SQLD_TCB* tcb, uint32_t bits) {
    if (tcb) __atomic_and_fetch(&tcb->flags, ~bits, __ATOMIC_ACQ_REL);
}

// Steps 3 to 5 on a page 0 that the LSN says has not taken the record yet.
int update(const uint8_t* record, Page0& p, SQLD_TCB* tcb) {
    uint8_t* D = p.tdr;
    const uint32_t dFlags = get32(D + kFlagsAt);
    const uint32_t endPages = get32(record + SQLU_P0_END_PAGES_AT);
    if (endPages) {
        if (dFlags & kTdrConstraint)
            if (int rc = sqluUpdatePage0Constraint(record, D, tcb)) {
                (void)sqluReportErrToDiag("Error in updating page 0 constraint info", rc, 0, __LINE__, kModule);
                return rc;
            }
        put32(p.pages, endPages);
        if (tcb) tcb->highWaterPages = endPages;
    }
    if (!(dFlags & kTdrConstraint)) {
        clear32(D + kFlagsAt, kTdrBlockValue);
        clearTcb(tcb, SQLD_TCB_ONLINE_LOAD);
        put32(D + kBlockValueAt, 0);
    } else if (tcb && (tcb->flags & SQLD_TCB_MDC)) {
        put32(D + kBlockValueAt, get32(record + SQLU_P0_BLOCK_AT));
    }
    clear32(D + kFlagsAt, kTdrUndone | kTdrLoadPending);
    clearTcb(tcb, kTcbRollForwardStop | SQLD_TCB_LOAD_PENDING);
    if (const uint32_t root = get32(record + SQLU_P0_META_ROOT_AT)) {
        put32(D + kMetaRootAt, root);
        put16(D + kMetaFlagAt, 1);
        if (tcb) tcb->metaRoot = root;
    }
    if (tcb) __atomic_and_fetch(&tcb->flags2, ~uint32_t(SQLU_TCB_LOAD_MARK), __ATOMIC_ACQ_REL);
    return 0;
}

// A TERMINATE gives the table its page count from before the load; the
// pages the abandoned load wrote past it (whole, half written or holes a
// killed buffer manipulator left) go with it, or the object would keep
// pages that no row reaches and that the next reader of the file fails.
// Only on the run that changed page 0: a later run may find pages that
// newer units added.
int cutAbandonedPages(const uint8_t* record, SQLB_OBJECT_DESC& desc, SQLB_GLOBALS* globals) {
    if (char(record[SQLU_P0_ACTION_AT]) != 'T') return 0;
    const uint32_t keep = std::max<uint32_t>(get32(record + SQLU_P0_END_PAGES_AT), 1);
    uint32_t pages = 0;
    if (int rc = sqlbGetObjSize(globals, &desc, desc.pageSize ? desc.pageSize : 4096, &pages)) return rc;
    if (pages <= keep) return 0;
    const int rc = sqlbTruncateObject(&desc, keep, globals, SQLB_TRUNCATE_RELEASE);
    if (rc) (void)sqluReportErrToDiag("cutting the terminated load's pages failed", rc, desc.objectId, __LINE__, kModule);
    return rc;
}

}  // namespace

extern "C" int sqluUpdatePage0Constraint(const uint8_t* record, uint8_t* D, const SQLD_TCB* tcb) {
    char action = char(record[SQLU_P0_ACTION_AT]);
    const char restartKind = char(record[SQLU_P0_RESTART_KIND_AT]);
    if (action == ' ') action = restartKind;
    else if (action == 'T') action = restartKind == 'R' ? 'R' : 0;
    if (action != 'I' || D[kConstraintSetAt] != 0) return 0;
    const uint32_t firstNew = get32(record + SQLU_P0_FIRST_NEW_AT);
    uint32_t value = firstNew * 256;
    if (tcb && (tcb->flags & SQLD_TCB_MDC) && tcb->extentSize) value -= (firstNew % tcb->extentSize) * 256;
    D[kConstraintSetAt] = 1;
    put32(D + kConstraintPageAt, value);
    return 0;
}

extern "C" int sqluApplyPage0Update(sqle_agent_privatecb* agent, const uint8_t* record, const SQLP_LSN* lsn,
                                    SQLD_RECOV_INFO* recovery) {
    SQLB_OBJECT_DESC object{};
    std::memcpy(&object, record + SQLU_P0_OBJECT_AT, 12);
    int32_t status = 0, replay = 0, comparison = 0, unavailable = 0;
    int rc = sqluCheckPoolReplay(agent, lsn, object.poolId, &status, &replay, recovery);
    if (rc == 0 && replay)
        rc = checkObject(agent, *lsn, object, status, &replay, &comparison, recovery, &unavailable, 1, 1, 0);
    // A record of a table that is gone (dropped since) has nothing to update.
    if (rc == int(SQLD_TCB_NOT_FOUND) || rc == int(SQLD_RECORD_NOT_FOUND)) return 0;
    if (rc) return handleBadPool(agent, object.poolId, rc, recovery);
    if (!replay || unavailable) return 0;
    SQLD_TCB* tcb = nullptr;
    if ((rc = fixTable(agent, object, &tcb)) != 0) {
        // The table of a record whose object is gone: nothing to update.
        if (rc == int(SQLD_TCB_NOT_FOUND) && !catalogClosed(agent, rc)) return 0;
        if (!catalogClosed(agent, rc)) {
            (void)sqluReportErrToDiag("Fix TCB failed", rc, object.objectId, __LINE__, kModule);
            return rc;
        }
        tcb = nullptr;  // restart, before the catalog opens: page 0 alone
    }
    SQLB_OBJECT_DESC desc;
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    SQLB_FIX_REQUEST fix{};
    rc = objectDescriptor(agent, object, &desc);
    if (rc == 0) {
        fix.mode = SQLB_FIX_EXCLUSIVE;
        fix.option = kFixOptions;
        fix.poolPage = SQLB_NO_PAGE;
        fix.poolId = desc.poolId;
        fix.objectId = desc.objectId;
        fix.kind = uint8_t(desc.kind & 0xF);
        fix.object = desc;
        fix.globals = view.globals;
        rc = sqlbfix(&fix);
    }
    if (rc) {
        (void)sqluReportErrToDiag("fixing page0 failed", rc, object.objectId, __LINE__, kModule);
        if (tcb) (void)sqldUnfixTCB(agent, tcb);
        return rc;
    }
    auto* page = reinterpret_cast<uint8_t*>(fix.page);
    Page0 p;
    SQLP_LSN pageLsn{};
    std::memcpy(pageLsn.bytes, page + kPageLsnAt, sizeof pageLsn.bytes);
    bool changed = false;
    if (!locate(page, desc.pageSize ? desc.pageSize : 4096, &p)) {
        (void)sqluReportErrToDiag("page0 holds no table descriptor", SQLU_RC_SEVERE, object.objectId, __LINE__, kModule);
        rc = SQLU_RC_SEVERE;
    } else if (compareLsn(pageLsn, *lsn) < 0 && (rc = update(record, p, tcb)) == 0) {
        std::memcpy(page + kPageLsnAt, lsn->bytes, sizeof lsn->bytes);
        changed = true;
    }
    fix.modified = changed ? 1 : 0;
    const int released = sqlbufix(&fix, changed ? kReleaseDirty : kReleaseClean, 1);
    if (rc == 0) rc = released;
    // Durable before the engine records the entry done.
    if (rc == 0 && changed) rc = sqlbFlushObject(&desc, SQLB_FLUSH_WRITE, view.globals);
    if (rc == 0 && changed) rc = cutAbandonedPages(record, desc, view.globals);
    // The table's pages as every agent of the database sees them follow
    // page 0: the load wrote its pages and page 0 past the buffer pool, so
    // the table's open state still holds the pages it had before the load
    // (a TERMINATE gives pages back) until it reads page 0 again.
    if (rc == 0 && changed && tcb) rc = sqldTableReload(tcb);
    if (tcb) (void)sqldUnfixTCB(agent, tcb);
    return rc;
}
