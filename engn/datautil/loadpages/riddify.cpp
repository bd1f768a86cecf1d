// Placement: every record of a record list gets its page and slot (its
// row id); the list is split where a consistency point or the page-buffer
// threshold needs the completed page buffers on their way; then the
// records are copied to their pages and the list's buffers released.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlulfrm.h"
#include "sqlulpage.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulrid.C";
constexpr uint32_t kDph = SQLB_PAGE_HEADER_SIZE;
constexpr uint32_t kArea = kDph + SQLD_DATA_HEADER_SIZE;
// Rows loaded between two updates of the load's live progress record.
constexpr uint64_t kShowProgressEvery = 1024;

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

int rowCountReached(sqlucacb* c, SQLU_PAGE_STATE* ps, uint64_t rows) {
    __atomic_store_n(&c->pLoadACB->stopFlag, 1, __ATOMIC_RELEASE);
    __atomic_add_fetch(&c->pLoadACB->rowWarnings, 1, __ATOMIC_ACQ_REL);
    if (ps->rowCountWritten) return 0;
    ps->rowCountWritten = 1;
    char token[24];
    std::snprintf(token, sizeof token, "%" PRIu64, rows);
    const char* tokens[] = {token};
    const uint16_t lengths[] = {uint16_t(std::strlen(token))};
    return sqlulumw(c, SQLU_MSG_ROWCOUNT_REACHED, 1, lengths, tokens, "SQLULRID", ps->ca, 1);
}

// Copies the placed records of a list's first part to their pages and
// gives back the record-list buffers it alone used; the buffer it shares
// with the rest stays with the rest.
int releaseFirstPart(sqlucacb* c, SQLU_RECLIST_REC* head, const SQLU_RECLIST_REC* rest, SQLU_QUEUE_REC* q) {
    for (SQLU_RECLIST_REC* r = head; r; r = r->next) {
        if (r->rejected) continue;
        if (int rc = sqlulRecPutOnPage(c, r->page, r->pageOffset, r->length, r->slot, sqlulRecRow(r))) {
            sqluReportErrToDiag("Error: ", rc, 0, __LINE__, kModule);
            return rc;
        }
    }
    int result = 0;
    for (SQLU_TBUF* b = head->buffer; b && b != rest->buffer;) {
        SQLU_TBUF* next = b->ptrNext;
        b->ptrNext = nullptr;
        if (int rc = sqlulRecListReleaseOne(c, b, q); rc && !result) result = rc;
        b = next;
    }
    return result;
}

}  // namespace

extern "C" int sqlulRecordFits(const SQLU_PAGE_STATE* ps, const uint8_t* page, uint32_t need, int32_t reserve) {
    if (page == nullptr || get16(page + kDph) >= SQLD_MAX_SLOTS) return 0;
    const int64_t free = int64_t(get16(page + kDph + 2)) - (reserve ? ps->pageFreeReserve : 0);
    return free >= int64_t(need) ? 1 : 0;
}

// The record goes on the page: its slot, its offset below the free-block
// pointer, the page's counts.
extern "C" int sqlulPlaceOnPage(uint8_t* page, SQLU_RECLIST_REC* r, uint32_t need, uint32_t* rid) {
    uint8_t* dph = page + kDph;
    const uint32_t slot = get16(dph) & 0xFF;
    const int64_t offset = int64_t(get16(dph + 10)) - r->length + 1;
    const uint32_t slots = slot + 1;
    if (offset < int64_t(2 * slots)) {
        sqluReportErrToDiag("free_blk_ptr overlaps slot directory.", int32_t(offset), 0, __LINE__, kModule);
        return SQLU_RC_SLOT_OVERLAP;
    }
    put16(dph, slots);
    put16(page + kArea + 2 * slot, uint32_t(offset));
    put16(dph + 10, uint32_t(offset - 1));
    put16(dph + 2, get16(dph + 2) - need);
    if (uint32_t(r->length) > get16(dph + 8)) put16(dph + 8, uint32_t(r->length));
    r->pageOffset = int32_t(offset);
    r->page = page;
    r->slot = int32_t(slot);
    *rid = get32(page + 16) << 8 | slot;
    return 0;
}

extern "C" int sqluSplitRecListDuringRiddify(sqlucacb* c, SQLU_PAGE_STATE* ps, SQLU_RECLIST_REC** list,
                                             SQLU_RECLIST_REC* current, SQLU_QUEUE_REC* returnQ, int32_t formatter) {
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, sizeof ps->heldBuffers, &ps->heldBuffers);
    SQLU_RECLIST_REC* head = *list;
    SQLU_RECLIST_REC* rest = current->next;
    if (rest == nullptr) {
        *list = nullptr;
        return sqluRiddifyList(c, ps, head, returnQ, formatter, 0);
    }
    rest->listTail = head->listTail;
    current->next = nullptr;
    head->listTail = current;
    int rc = releaseFirstPart(c, head, rest, returnQ);
    if (rc == 0) rc = sqluSendBMList(c, ps);
    *list = rest;
    return rc;
}

extern "C" int sqluRiddifyRecords(sqlucacb* c, SQLU_PAGE_STATE* ps, SQLU_RECLIST_REC** list, SQLU_QUEUE_REC* returnQ,
                                  int32_t formatter) {
    sqlulacb* acb = c->pLoadACB;
    const bool mdc = c->mdcTable != 0;
    if (mdc) {
        if (int rc = sqlulStartBlockMapAfresh(c, ps)) return rc;
        return sqluMDCRiddifyRecords(c, ps, *list);
    }
    for (SQLU_RECLIST_REC *r = *list, *next = nullptr; r; r = next) {
        next = r->next;
        if (__atomic_load_n(&acb->stopFlag, __ATOMIC_ACQUIRE)) {
            r->rejected = 1;
            continue;
        }
        bool split = false;
        if (!r->rejected) {
            if (r->length == 0) sqluReportErrToDiag("Record has 0 length!", r->length, 0, __LINE__, kModule);
            const uint32_t need = uint32_t(std::max<int32_t>(r->length, ps->minRecordLength)) + 2;
            if (!sqlulRecordFits(ps, ps->currentPage, need, 1)) {
                if (int rc = sqluCreateAndInitPage(c, ps)) {
                    ps->unplaced = r;
                    return rc;
                }
            }
            uint32_t rid = 0;
            int rc = sqlulPlaceOnPage(ps->currentPage, r, need, &rid);
            // The row's index keys go to the sort while its bytes are at hand.
            if (rc == 0 && acb->rowPlaced) rc = acb->rowPlaced(c, sqlulRecRow(r), uint32_t(r->length - 4), rid);
            // A record on the FSCR page (no page buffer) is written there at once.
            if (rc == 0 && ps->currentPage == ps->fscrPage) {
                rc = sqlulRecPutOnPage(c, r->page, r->pageOffset, r->length, r->slot, sqlulRecRow(r));
                r->rejected = 1;
            }
            if (rc != 0) {
                ps->unplaced = r;
                sqluReportErrToDiag("placement", rc, 0, __LINE__, kModule);
                return ps->ca && ps->ca->sqlcode >= 0 ? sqlulErrToSqlca(c, ps->ca, "SQLULRID", rc) : rc;
            }
            const uint64_t loaded = uint64_t(acb->stats.rowsLoaded);
            if (ps->rowCountLimit && loaded + 1 == ps->rowCountLimit && c->pOptions &&
                c->pOptions->fileType != SQLU_FILETYPE_CURSOR) {
                if (int w = rowCountReached(c, ps, ps->rowCountLimit); w < 0) return w;
            }
            if (ps->cpDue) {
                ps->cpDue = 0;
                if (ps->saveCount && !mdc && ps->rowsAtBoundary - ps->rowsAtLastCp >= ps->saveCount) {
                    if ((rc = sqluSplitRecListDuringRiddify(c, ps, list, r, returnQ, formatter)) != 0) {
                        sqluReportErrToDiag("Failed to split list", rc, 0, __LINE__, kModule);
                        return rc;
                    }
                    ps->rowsAtLastCp = ps->rowsAtBoundary;
                    rc = sqlulpcrPutBuf(c, ps, SQLU_CP_SAVECOUNT, 1);
                    if (rc != 0) sqluReportErrToDiag("sqlulpcrPutBuf", rc, 0, __LINE__, kModule);
                    if (rc < 0) return rc;
                    split = true;
                }
            }
            sqlulStatAdd(&acb->stats.rowsLoaded, 1);
            if ((loaded + 1) % kShowProgressEvery == 0) sqlulShowLiveProgress(c);
        }
        if (!split && acb->pageBufThreshold > 0 && ps->heldBuffers >= acb->pageBufThreshold) {
            if (int rc = sqluSplitRecListDuringRiddify(c, ps, list, r, returnQ, formatter)) {
                sqluReportErrToDiag("Failed to split list", rc, 0, __LINE__, kModule);
                return rc;
            }
        }
        ++ps->linesPassed;
    }
    return 0;
}

extern "C" int32_t sqluRiddifyList(sqlucacb* c, SQLU_PAGE_STATE* ps, SQLU_RECLIST_REC* head,
                                   SQLU_QUEUE_REC* returnQ, int32_t formatter, int32_t place) {
    if (place && head) {
        if (int rc = sqluRiddifyRecords(c, ps, &head, returnQ, formatter)) return rc;
    }
    if (head) {
        // An MDC list's records each went to their page as they were
        // placed: only its buffers go back, without a walk of its records.
        const int rc = place && c->mdcTable ? sqlulRecListReleaseChain(c, head->buffer, returnQ)
                                            : sqlulRecListRelease(c, head, returnQ);
        if (rc) return rc;
    }
    return sqluSendBMList(c, ps);
}
