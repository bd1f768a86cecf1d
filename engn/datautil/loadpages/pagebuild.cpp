// Page construction: the data pages the placing thread builds in place
// inside page buffers, the FSCR pages that note every page's free bytes,
// and the hand-over of completed page buffers to the buffer manipulators.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlulbm.h"
#include "sqlulpage.h"
#include "sqlulpipe.h"

namespace {

// Turns a run of object page numbers into filled page buffers and hands them on.
// sqluCreateAndInitPage takes the next number, sqlulNextPage closes the buffer in use or adds a
// page to it, and at each multiple of SQLU_FSCR_GROUP sqlulNewFscrPage writes out the old FSCR
// page and starts another. Their shared state is SQLU_PAGE_STATE. Outside addingPages, closed
// buffers wait on a chain until sqluSendBMList, since the rows placed on their pages are copied in
// only after placement.
constexpr const char* kModule = "sqlulpcr.C";
constexpr uint32_t kDph = SQLB_PAGE_HEADER_SIZE;             // the data-page header
constexpr uint32_t kArea = kDph + SQLD_DATA_HEADER_SIZE;      // records and slots
// A record header, then one 2-byte free count for each page of the group.
constexpr uint32_t kFscrRecord = SQLD_RECORD_HEADER_SIZE + 2 * SQLU_FSCR_GROUP;
constexpr uint8_t kNoChecksumBit = 0x20;

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
// Low byte first whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// These results mean that the load is being ended, so callers pass them on without a message of
// their own.
bool interruptResult(int rc) { return rc == SQLU_RC_DEFERRED_TERMINATE || rc == SQLU_RC_ABORTED || rc == SQLU_RC_STOPPED; }

// Turns a failure into the code to return. Results of 0 or more and interrupts pass unchanged; an
// sqlca that already holds an error keeps it, and that earlier code is returned in place of rc.
int mapped(sqlucacb* c, SQLU_PAGE_STATE* ps, const char* probe, int rc) {
    if (rc >= 0 || interruptResult(rc)) return rc;
    if (ps->ca && ps->ca->sqlcode >= 0) return sqlulErrToSqlca(c, ps->ca, probe, rc);
    return ps->ca ? ps->ca->sqlcode : rc;
}

int queueMessage(sqlucacb* c, SQLU_PAGE_STATE* ps, const char* token, const char* probe) {
    const char* tokens[] = {token};
    const uint16_t lengths[] = {uint16_t(std::strlen(token))};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, lengths, tokens, probe, ps->ca, 1);
    return SQLU_SQLCODE_QUEUE;
}

// An empty page buffer with its object header begun.
int newPageBuffer(sqlucacb* c, SQLU_PAGE_STATE* ps, SQLU_TBUF** out) {
    // Success with a null buffer counts as a failure too, so a caller that gets 0 can rely on
    // *out.
    const int rc = sqlulGetBuff(c, out, ps->freeQ, ps->ca);
    if (rc != 0 || *out == nullptr) {
        if (interruptResult(rc)) return rc;
        sqluReportErrToDiag("sqlulGetBuff()", rc, 0, __LINE__, kModule);
        return queueMessage(c, ps, "2", "SQLULPCR");
    }
    SQLU_TBUF* b = *out;
    std::memset(b->ptrBuffer, 0, SQLU_TBUF_OBJ_HEADER);
    // Length, type and first page start at 0; setDataLength and sqlulShipPageBuf fill them in once
    // the contents are known.
    SQLU_OBJ_HEADER_FIELDS h{};
    h.dataOffset = SQLU_TBUF_OBJ_HEADER;
    h.poolId = ps->dataObj.poolId;
    h.objectId = ps->dataObj.objectId;
    sqlulWriteObjHeader(b->ptrBuffer, &h);
    b->ptrNext = nullptr;
    b->bufClass = SQLU_TBUF_CLASS_PLAIN;
    return 0;
}

// Keeps the header's length and usedSize in step; only usedSize includes the object header. Three
// pages of 4096 bytes give a dataLength of 12288. The header is read back first so that its other
// fields survive.
void setDataLength(SQLU_TBUF* b, uint32_t length) {
    SQLU_OBJ_HEADER_FIELDS h;
    sqlulReadObjHeader(b->ptrBuffer, &h);
    h.dataLength = length;
    sqlulWriteObjHeader(b->ptrBuffer, &h);
    b->usedSize = int32_t(length) + SQLU_TBUF_OBJ_HEADER;
}

// Clears the link before the put, so a caller walking a chain must have read ptrNext beforehand.
int sendToBMs(sqlucacb* c, SQLU_PAGE_STATE* ps, SQLU_TBUF* b) {
    b->ptrNext = nullptr;
    if (sqlulPutBuff(c, b, ps->bmQ, nullptr) != 0) {
        sqluReportErrToDiag("sqlulPutBuff()", SQLU_SQLCODE_QUEUE, 0, __LINE__, kModule);
        return queueMessage(c, ps, "3", "SQLULCPT");
    }
    ++c->pLoadACB->bmListsSinceBalance;
    return 0;
}

// Adding at the tail keeps the buffers in the order they were completed. chainTail is read only
// while chainHead is set.
void appendToChain(SQLU_PAGE_STATE* ps, SQLU_TBUF* b) {
    b->ptrNext = nullptr;
    if (ps->chainHead) {
        if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, __LINE__, 0, nullptr);  // "More than one block in BM list...."
        ps->chainTail->ptrNext = b;
    } else {
        ps->chainHead = b;
    }
    ps->chainTail = b;
}

// In extent mode a new extent is taken several at a time (up to
// SQLU_EXTENTS_AHEAD_BYTES): every growth of the object rewrites the table
// space's object table in the container that the buffer manipulators write
// into, and one such write per extent held the placing thread behind their
// writes. Only a table space that has room for all of them grows ahead;
// else (and at the page limit) one extent at a time, as before. A table
// whose long-field or LOB objects lie in the data object's table space
// grows one extent at a time too: those objects grow during the load as
// well, and extents the data object holds ahead could leave them no room.
bool sharesPoolWithLongObjects(const sqlucacb* c, const SQLU_PAGE_STATE* ps) {
    // Without a table descriptor, sharing is assumed, which keeps growth to one extent at a time.
    // An object id of 0 is skipped as no object.
    const SQLD_TCB* t = c->tableTCB;
    if (!t) return true;
    for (const SQLB_OBJECT_DESC* o : {&t->longDesc, &t->lobDesc, &t->lobAllocDesc})
        if (o->objectId != 0 && o->poolId == ps->dataObj.poolId) return true;
    return false;
}

// Does nothing while n lies within pages already taken. aheadOff is never reset here, so one
// refusal ends growth ahead; no error is returned, because poolPageOf asks for page n itself
// afterwards.
void takeExtentsAhead(const sqlucacb* c, SQLU_PAGE_STATE* ps, uint32_t n) {
    if (ps->aheadOff || n < ps->aheadPages || ps->extentSize == 0 || ps->pageSize == 0) return;
    if (!ps->aheadTaken && sharesPoolWithLongObjects(c, ps)) {
        ps->aheadOff = 1;
        return;
    }
    const uint64_t extentBytes = uint64_t(ps->extentSize) * ps->pageSize;
    const uint64_t extents = std::max<uint64_t>(1, SQLU_EXTENTS_AHEAD_BYTES / extentBytes);
    if (extents < 2) {
        ps->aheadOff = 1;
        return;
    }
    // The object's size is noted once, before the first growth ahead, since later sizes would
    // include the extents taken here.
    if (!ps->aheadTaken) {
        uint32_t pages = 0;
        if (sqlbGetObjSize(ps->globals, &ps->dataObj, ps->pageSize, &pages) != 0) {
            ps->aheadOff = 1;
            return;
        }
        ps->pagesBeforeAhead = pages;
    }
    // Rounds n down to its extent, then adds the extents to take. With 32-page extents, n = 70 and
    // 4 extents, end is (2 + 4) * 32 = 192: page 191 is requested, and calls up to page 191 then
    // return at the first test. The 64-bit sum is checked before it is narrowed.
    const uint64_t end = (uint64_t(n) / ps->extentSize + extents) * ps->extentSize;
    uint32_t ignored = 0;
    if (end - 1 > SQLU_MAX_POOL_PAGE ||
        sqlbLoadGetExtent(ps->globals, &ps->dataObj, uint32_t(end - 1), &ignored, nullptr) != 0) {
        ps->aheadOff = 1;
        return;
    }
    ps->aheadTaken = 1;
    ps->aheadPages = uint32_t(end);
}

// The pool page of object page n, and the page limit outside extent mode.
int poolPageOf(sqlucacb* c, SQLU_PAGE_STATE* ps, uint32_t n, uint32_t* poolPage) {
    if (ps->extentMode) {
        if (!c->mdcTable) takeExtentsAhead(c, ps, n);
        // Still needed after growth ahead, which discards the pool page it gets and asks for a
        // different object page.
        const int rc = sqlbLoadGetExtent(ps->globals, &ps->dataObj, n, poolPage, nullptr);
        // Tracks the highest page really asked for, apart from aheadPages, which also counts pages
        // taken but not yet used.
        if (rc == 0 && n >= ps->pagesUsed) ps->pagesUsed = n + 1;
        if (rc != 0) sqluReportErrToDiag("sqlbLoadGetExtent()", rc, n, __LINE__, kModule);
        return rc;
    }
    // Requires room for a full extent's worth of pages from n on, added in 64 bits so that the sum
    // cannot wrap near the top of the range.
    if (uint64_t(n) + ps->extentSize - 1 > SQLU_MAX_POOL_PAGE) {
        sqluReportErrToDiag("The maximum pool page number has been reached.", int32_t(n), 0, __LINE__, kModule);
        return SQLU_RC_MAX_PAGE;
    }
    (void)c;
    *poolPage = n;
    return 0;
}

// sqlbpini must run first: sqlulInitDataPage writes only the fields that are not zero and relies
// on the cleared body for the rest.
int initPage(sqlucacb* c, SQLU_PAGE_STATE* ps, uint8_t* page, uint32_t n, uint32_t poolPage, int isFscr) {
    if (int rc = sqlbpini(reinterpret_cast<SQLB_PAGE*>(page), &ps->dataObj, n, poolPage)) return rc;
    sqlulInitDataPage(c, ps, page, isFscr);
    return 0;
}

}  // namespace

extern "C" uint32_t sqlulEmptyPageFree(uint32_t pageSize) { return pageSize - kArea; }

// Finds the free-byte entries through the slot directory and returns null unless page number,
// header size, slot, bounds and record header all agree. Callers must handle null.
extern "C" uint8_t* sqlulFscrEntries(uint8_t* page, uint32_t pageSize, uint32_t pageNumber) {
    if (pageNumber % SQLU_FSCR_GROUP != 0 || get16(page) != kDph) return nullptr;
    // Page 0 has its control record in slot 1; later FSCR pages, as sqlulInitDataPage builds them,
    // have it in slot 0.
    const uint32_t slot = pageNumber == 0 ? 1 : 0;
    const uint32_t area = pageSize - kArea;
    if (get16(page + kDph) <= slot) return nullptr;
    const uint32_t at = get16(page + kArea + 2 * slot);
    if (at == 0 || at + kFscrRecord > area) return nullptr;
    uint8_t* r = page + kArea + at;
    if (r[0] != SQLD_RECORD_CONTROL || r[1] != 0 || get16(r + 2) != kFscrRecord) return nullptr;
    return r + SQLD_RECORD_HEADER_SIZE;
}

extern "C" void sqlulInitDataPage(sqlucacb* c, SQLU_PAGE_STATE* ps, uint8_t* page, int32_t isFscr) {
    // sqlbpini left the body zero.
    const uint32_t area = ps->pageSize - kArea;
    put16(page + kDph + 2, area);
    // Points at the last free byte, not behind it. With an area of 4000 bytes it is 3999;
    // sqlulPlaceOnPage then puts a 100-byte record at 3900 and moves the pointer to 3899.
    put16(page + kDph + 10, area - 1);
    // The load's LSN is the engine's one 6-byte big-endian LSN, copied whole.
    static const uint8_t zero[6] = {};
    // With an all-zero load LSN, the page keeps what sqlbpini wrote there.
    if (std::memcmp(c->pLoadACB->loadLSN, zero, 6) != 0) std::memcpy(page + 10, c->pLoadACB->loadLSN, 6);
    put16(page + 22, 0);
    if (!isFscr) return;
    // Slot 0 holds the group's control record; every entry that of an empty page.
    const uint32_t at = area - kFscrRecord;
    uint8_t* r = page + kArea + at;
    r[0] = SQLD_RECORD_CONTROL;
    put16(r + 2, kFscrRecord);
    for (uint32_t i = 0; i < SQLU_FSCR_GROUP; ++i) put16(r + SQLD_RECORD_HEADER_SIZE + 2 * i, area);
    // From here the counts are set as if the control record had been placed as a row: one slot,
    // its offset, the free-block pointer below it, and the free bytes less the record and its
    // 2-byte slot entry.
    put16(page + kDph, 1);
    put16(page + kArea, at);
    put16(page + kDph + 10, at - 1);
    put16(page + kDph + 2, area - kFscrRecord - 2);
    put16(page + kDph + 8, kFscrRecord);
    // Entry 0 describes the FSCR page itself, which its own control record has partly filled, so
    // this must follow the loop that marks every page empty.
    put16(r + SQLD_RECORD_HEADER_SIZE, area - kFscrRecord - 2);
}

// Closes the books on the current page, then makes the next one current. The free count must be
// noted first, because a new group replaces the FSCR page that holds the entry.
extern "C" int sqluCreateAndInitPage(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    if (ps->currentPage) {
        uint8_t* entries = sqlulFscrEntries(ps->fscrPage, ps->pageSize, ps->fscrPageNumber);
        const uint32_t slots = get16(ps->currentPage + kDph);
        // A page with no slot left takes no more rows, so it is noted as having 0 free bytes
        // however many remain.
        const uint32_t free = slots >= SQLD_MAX_SLOTS ? 0 : get16(ps->currentPage + kDph + 2);
        if (entries) put16(entries + 2 * (ps->currentPageNumber % SQLU_FSCR_GROUP), free);
    }
    const uint32_t n = ps->nextPage++;
    if (int rc = sqlulNextPage(c, ps, n)) {
        sqluReportErrToDiag("sqlulNextPage", rc, n, __LINE__, kModule);
        return rc;
    }
    // For such a page sqlulNextPage has only closed the buffer in use; the page itself is built
    // here.
    if (n % SQLU_FSCR_GROUP == 0) {
        if (int rc = sqlulNewFscrPage(c, ps, n)) {
            sqluReportErrToDiag("sqlulNewFscrPage", rc, n, __LINE__, kModule);
            return rc;
        }
        // Rows go into the space the control record leaves. As this page lies in no page buffer,
        // sqluRiddifyRecords copies them at once.
        ps->currentPage = ps->fscrPage;
        ps->currentPageNumber = n;
    }
    return 0;
}

extern "C" int sqlulNextPage(sqlucacb* c, SQLU_PAGE_STATE* ps, uint32_t n) {
    const uint32_t P = ps->pageSize;
    const bool extentBoundary = ps->extentSize && n % ps->extentSize == 0;
    const bool fscrBoundary = n % SQLU_FSCR_GROUP == 0;
    SQLU_TBUF* b = ps->currentBuf;
    // In extent mode a buffer never spans an extent; otherwise it ends at an
    // extent boundary where SAVECOUNT takes a consistency point, so that the
    // point finds every page before the boundary in a completed buffer.
    const bool pointHere = extentBoundary && ps->saveCount && !c->mdcTable &&
                           c->pLoadACB->stats.rowsLoaded - ps->rowsAtLastCp >= ps->saveCount;
    // pageCount is the index of the buffer's last page, so one more page needs room for pageCount
    // + 2. With 4096-byte pages and pageCount 2, less than 16384 bytes of room means full.
    const bool full = b && ((ps->extentMode && extentBoundary) || pointHere || fscrBoundary ||
                            uint32_t(b->bufferSize) - SQLU_TBUF_OBJ_HEADER < P * uint32_t(ps->pageCount + 2));
    if (extentBoundary) {
        // sqluRiddifyRecords picks this up after placing the record that caused the new page. That
        // record is not yet in rowsLoaded, so the row count noted here covers only the rows before
        // it.
        ps->cpDue = 1;
        ps->boundaryPage = n;
        ps->rowsAtBoundary = c->pLoadACB->stats.rowsLoaded;
        ps->linesAtBoundary = ps->linesPassed;
    }
    if (full) {
        setDataLength(b, P * uint32_t(ps->pageCount + 1));
        b->writeToDatabase = 1;
        b->bufClass = SQLU_TBUF_CLASS_PAGES;
        // Cleared so that the next data page starts a new buffer.
        ps->currentBuf = nullptr;
        if (ps->addingPages) {
            if (int rc = sendToBMs(c, ps, b)) {
                sqluReportErrToDiag("Failed to send buffer to BM", rc, 0, __LINE__, kModule);
                return mapped(c, ps, "SQLULPCR", rc);
            }
            // Only a buffer already sent stops counting as held; a chained one counts until
            // sqluSendBMList, so it can push sqluRiddifyRecords over its threshold.
            --ps->heldBuffers;
        } else {
            appendToChain(ps, b);
        }
    }
    if (fscrBoundary) return 0;
    uint32_t poolPage = 0;
    if (int rc = poolPageOf(c, ps, n, &poolPage)) return mapped(c, ps, "SQLULPCR", rc);
    uint8_t* page = nullptr;
    if (ps->currentBuf) {
        ++ps->pageCount;
        page = ps->currentBuf->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(ps->pageCount) * P;
    } else {
        if (int rc = newPageBuffer(c, ps, &ps->currentBuf)) return mapped(c, ps, "SQLULPCR", rc);
        ++ps->heldBuffers;
        ps->pageCount = 0;
        page = ps->currentBuf->ptrBuffer + SQLU_TBUF_OBJ_HEADER;
    }
    if (int rc = initPage(c, ps, page, n, poolPage, 0)) return mapped(c, ps, "SQLULPCR", rc);
    ps->currentPage = page;
    ps->currentPageNumber = n;
    return 0;
}

// Writes the old FSCR page out before its memory is used again, by a route that depends on its
// number: page 0 and pages before startPage directly, the load's own through a page buffer.
extern "C" int sqlulNewFscrPage(sqlucacb* c, SQLU_PAGE_STATE* ps, uint32_t n) {
    int rc = 0;
    if (ps->fscrPageNumber == 0) {
        // Page 0 goes straight to disk; the next FSCR page gets a block of its own.
        rc = sqluDirectWrite(ps->globals, &ps->dataObj, reinterpret_cast<SQLB_PAGE*>(ps->page0), 0, nullptr);
        if (rc != 0) return mapped(c, ps, "SQLULNFP", rc);
        SQLB_PAGE* fresh = nullptr;
        if (kvtStorageAllocPages(1, ps->pageSize, &fresh) != 0) {
            (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULNFP", ps->ca, 1);
            return SQLU_SQLCODE_NO_MEMORY;
        }
        // page0 keeps its contents from here on, which sqlulCopyFinalPages needs to send it at the
        // end.
        ps->fscrPage = reinterpret_cast<uint8_t*>(fresh);
    } else if (ps->fscrPageNumber < ps->startPage) {
        // An FSCR page from before the load is written straight.
        rc = sqluDirectWrite(ps->globals, &ps->dataObj, reinterpret_cast<SQLB_PAGE*>(ps->fscrPage), 0, nullptr);
        if (rc != 0) return mapped(c, ps, "SQLULPCR", rc);
    } else {
        // The page is copied into the buffer, so the same block can be initialised again right
        // below.
        rc = sqlulGetPutBuf(c, ps, &ps->dataObj, 1, ps->fscrPage, ps->ca, 1);
        if (rc != 0) return rc;
    }
    uint32_t poolPage = 0;
    if ((rc = poolPageOf(c, ps, n, &poolPage)) != 0) return mapped(c, ps, "SQLULPCR", rc);
    if ((rc = initPage(c, ps, ps->fscrPage, n, poolPage, 1)) != 0) return mapped(c, ps, "SQLULPCR", rc);
    // Set only once the page is complete, since sqlulFscrEntries interprets fscrPage by this
    // number.
    ps->fscrPageNumber = n;
    return 0;
}

// Sends a copy of one page; the caller's page stays its own and may change as soon as this
// returns.
extern "C" int sqlulGetPutBuf(sqlucacb* c, SQLU_PAGE_STATE* ps, const SQLB_OBJECT_DESC* object,
                              int32_t writeToDatabase, const uint8_t* page, struct sqlca* ca, int32_t classThree) {
    (void)ca;
    SQLU_TBUF* b = nullptr;
    if (int rc = newPageBuffer(c, ps, &b)) return rc;
    uint8_t* at = b->ptrBuffer + SQLU_TBUF_OBJ_HEADER;
    std::memcpy(at, page, ps->pageSize);
    // Only the copy's bit is cleared, not the caller's.
    at[22] = uint8_t(at[22] & ~kNoChecksumBit);
    setDataLength(b, ps->pageSize);
    b->writeToDatabase = writeToDatabase;
    const int rc = sqlulShipPageBuf(c, ps, object, b, classThree, 1);
    if (rc < 0) sqluReportErrToDiag("sqlulShipPageBuf", rc, 0, __LINE__, kModule);
    return rc;
}

// Sends the last FSCR page and page 0 to the load copy only: writeToDatabase is 0. While the first
// group is still in use both are the same page, and the test keeps it from going out twice.
extern "C" int sqlulCopyFinalPages(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    if (!c->pLoadACB->copyRequested || !ps->copyQ) return 0;
    if (ps->fscrPage && ps->fscrPage != ps->page0)
        if (int rc = sqlulGetPutBuf(c, ps, &ps->dataObj, 0, ps->fscrPage, ps->ca, 1)) {
            sqluReportErrToDiag("sqlulGetPutBuf() failed.", rc, 0, __LINE__, kModule);
            return rc;
        }
    const int rc = sqlulGetPutBuf(c, ps, &ps->dataObj, 0, ps->page0, ps->ca, 1);
    if (rc) sqluReportErrToDiag("sqlulGetPutBuf() failed.", rc, 0, __LINE__, kModule);
    return rc;
}

// Completes the object header and routes the buffer. The data length must already be set and the
// pages initialised, since the used size and first page number are read from them.
extern "C" int sqlulShipPageBuf(sqlucacb* c, SQLU_PAGE_STATE* ps, const SQLB_OBJECT_DESC* object, SQLU_TBUF* b,
                                int32_t classThree, int32_t chain) {
    if (classThree) b->bufClass = SQLU_TBUF_CLASS_PAGES;
    b->writeToCopy = c->pLoadACB->copyRequested ? 1 : 0;
    SQLU_OBJ_HEADER_FIELDS h;
    sqlulReadObjHeader(b->ptrBuffer, &h);
    b->usedSize = int32_t(h.dataLength) + SQLU_TBUF_OBJ_HEADER;
    const uint8_t* first = b->ptrBuffer + SQLU_TBUF_OBJ_HEADER;
    const uint8_t kind = uint8_t(object->kind & 0x0F);
    static const int8_t kTypes[] = {SQLU_OBJHDR_DATA, -1, 2, 3, 4, 6};
    // In extent mode the kind is not looked up. Otherwise it indexes the table: kind 5 gives 6,
    // kind 1 is replaced just below, and kind 7 lies past the end and ends in the error.
    int type = ps->extentMode ? SQLU_OBJHDR_BY_POOL : kind < sizeof kTypes ? kTypes[kind] : -1;
    if (!ps->extentMode && kind == 1) type = SQLU_OBJHDR_BY_POOL;
    if (type < 0) {
        sqluReportErrToDiag("Unexpected obj type.", kind, 0, __LINE__, kModule);
        const char* token = "-3012";
        (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, "SQLULPCRPB", ps->ca, 1);
        return -3012;
    }
    h.type = uint8_t(type);
    // Offset 16 of a page holds its object page number, the one sqlulPlaceOnPage builds row ids
    // from.
    h.firstPage = get32(first + (type == SQLU_OBJHDR_BY_POOL ? 4 : 16));
    h.objectId = object->objectId;
    h.poolId = object->poolId;
    sqlulWriteObjHeader(b->ptrBuffer, &h);
    // Such a buffer keeps its class and is not put on copyQ here.
    const bool dataBuffer = b->writeToDatabase == 1 && b->bufClass == SQLU_TBUF_CLASS_PAGES && kind == 0;
    if (classThree && !dataBuffer) {
        const uint32_t pages = h.dataLength / ps->pageSize;
        // The test matters because with 0 pages the index pages - 1 would wrap.
        if (pages) sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(b->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(pages - 1) * ps->pageSize), ps->pageSize);
        b->bufClass = SQLU_TBUF_CLASS_PLAIN;
    }
    if (b->writeToDatabase == 1) {
        if (chain && !ps->addingPages) {
            appendToChain(ps, b);
            // A chained buffer counts towards the threshold at which sqluRiddifyRecords splits its
            // list.
            ++ps->heldBuffers;
        } else if (int rc = sendToBMs(c, ps, b)) {
            return rc;
        }
    }
    if (b->writeToCopy && !dataBuffer && ps->copyQ && sqlulPutBuff(c, b, ps->copyQ, nullptr) != 0)
        return queueMessage(c, ps, "3", "SQLULCPT");
    return 0;
}

// Sends the chained buffers in order. The rows must be on their pages by now;
// sqluSplitRecListDuringRiddify therefore copies them before it calls this.
extern "C" int sqluSendBMList(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    int result = 0;
    for (SQLU_TBUF* b = ps->chainHead; b;) {
        // Read before the send, which clears the link and gives the buffer away.
        SQLU_TBUF* next = b->ptrNext;
        // A buffer shipped as plain (an FSCR page) keeps its class.
        if (b->bufClass != SQLU_TBUF_CLASS_PLAIN) b->bufClass = SQLU_TBUF_CLASS_PAGES;
        if (result == 0 && (result = sendToBMs(c, ps, b)) != 0) sqluReportErrToDiag("Error: ", result, 0, __LINE__, kModule);
        b = next;
    }
    ps->chainHead = ps->chainTail = nullptr;
    // With the chain empty, only a buffer still being filled is held.
    ps->heldBuffers = ps->currentBuf ? 1 : 0;
    return result;
}
