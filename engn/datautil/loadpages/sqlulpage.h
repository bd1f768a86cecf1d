// The load's pages: the state of the thread that places the rows (the
// RIDder, or the one formatter), the data pages it builds inside page
// buffers, the free-space control record (FSCR) pages, the consistency
// points, and the object initialisation that prepares the table before the
// first row. All of it is owned by the placing thread; the buffer
// manipulators see only the finished page buffers.
#pragma once

#include <stdint.h>

#include "sqlb.h"
#include "sqlca.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlultbuf.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SQLU_RECLIST_REC;
struct sqlulFRMCB;

#define SQLU_FSCR_GROUP 500                       // pages one FSCR page covers
#define SQLU_MAX_POOL_PAGE 0xFFFFFFu
#define SQLU_RC_MAX_PAGE ((int32_t)0x8404000A)    // the maximum pool page number has been reached
#define SQLU_RC_SLOT_OVERLAP ((int32_t)0x87040001) // the free-block pointer overlaps the slot directory
#define SQLU_RC_DEFERRED_TERMINATE (-3533)        // a terminate waited for the consistency point's end
#define SQLU_MSG_ROWCOUNT_REACHED 3503
#define SQLU_MSG_CP_ROWS 3519
#define SQLU_MSG_CP_DONE 3520
#define SQLU_CP_SAVECOUNT 0                       // kinds of a consistency point
#define SQLU_CP_END_OF_DATA 1
#define SQLU_CP_END_DEFERRED 2

// The placing thread's pages and consistency points (the load block's
// fields that these routines keep).
typedef struct SQLU_PAGE_STATE {
    SQLB_GLOBALS* globals;
    SQLB_OBJECT_DESC dataObj;        // set up (page size, extent size, pool kind)
    uint32_t pageSize;
    uint32_t extentSize;
    int32_t extentMode;              // extents come from the table space: a buffer ends at each boundary
    uint8_t* page0;                  // the data object's page 0 (a page-size block)
    uint8_t* fscrPage;               // the current FSCR page: page0, or a block of its own
    uint32_t fscrPageNumber;
    uint8_t* currentPage;            // in the current page buffer, or the FSCR page itself
    uint32_t currentPageNumber;
    SQLU_TBUF* currentBuf;
    int32_t pageCount;               // pages of the current buffer after its first
    uint32_t nextPage;               // the next object page to build
    uint32_t startPage;              // the first page of this load
    SQLU_TBUF* chainHead;            // completed page buffers waiting for the list's end
    SQLU_TBUF* chainTail;
    int32_t heldBuffers;             // page buffers the placing thread holds
    int32_t cpDue;                   // an extent boundary was passed
    uint32_t boundaryPage;
    int64_t rowsAtBoundary;
    int64_t rowsAtLastCp;
    int64_t linesPassed;             // input rows the placing thread has passed, placed or rejected
    int64_t linesAtBoundary;         // of them, the ones before the boundary page's first row
    int32_t addingPages;             // TOTALFREESPACE pages are being added
    int32_t minRecordLength;         // the room every record takes at least
    int32_t pageFreeReserve;         // PAGEFREESPACE in bytes of each page
    int32_t totalFreePercent;        // TOTALFREESPACE
    int64_t saveCount;               // SAVECOUNT; 0 none
    uint64_t rowCountLimit;          // ROWCOUNT; 0 none
    int32_t rowCountWritten;         // 3503 is written once
    struct SQLU_RECLIST_REC* unplaced;  // the rest of a list a placement failure left
    struct sqlca* ca;                // the placing thread's sqlca
    struct sqle_agent_privatecb* agent;  // the placing thread's engine agent (buffered I/O, log)
    SQLU_QUEUE_REC* freeQ;
    SQLU_QUEUE_REC* bmQ;
    SQLU_QUEUE_REC* copyQ;
    int32_t consistencyPoints;       // taken so far
    uint32_t cpBoundaryPage;         // the boundary page of the last consistency point
    struct SQLU_MDC_STAGE* mdc;      // an MDC load's partial-extent stage (loadmdc), else null
    void* ownColumnFlags;            // the column flags the page stage made (freed with it), else null
    void* ownCodePages;              // the code-page block it made for an IXF input (freed with it), else null
    int32_t copyScanOwed;            // a RESTART's copy still lacks the pages before its first (see sqlulInitObjects)
    int32_t blockMapAfresh;          // a replaced MDC table's block map still holds the old blocks
    // Extent mode: the table space's extents are taken several at a time
    // (see sqlulTakeExtentsAhead) and what the load did not use is given
    // back at its end.
    uint32_t aheadPages;             // object pages owned after the last growth by several extents
    uint32_t pagesBeforeAhead;       // the object's pages before this attempt's first such growth
    uint32_t pagesUsed;              // one past the highest object page this attempt placed
    int32_t aheadTaken;              // a growth by several extents took place
    int32_t aheadOff;                // the table space could not give several: one at a time
    int32_t resumed;                 // a RESTART that keeps the table: an earlier attempt's extents may lie past its pages
} SQLU_PAGE_STATE;

// ------------------------------------------------------ page construction

// The most bytes of a table space one growth of the load's data object
// takes at a time.
#define SQLU_EXTENTS_AHEAD_BYTES (4u << 20)
// Gives the data object back the extents that lie wholly past the pages
// this attempt placed, when its growth took them ahead: 0 or the engine's code.
int sqlulReleaseExtentsAhead(SQLU_PAGE_STATE* ps);

// Ends the current page (its free bytes into the FSCR page) and starts the
// next one: 0 or negative.
int sqluCreateAndInitPage(sqlucacb* cacb, SQLU_PAGE_STATE* ps);
// The page-buffer side of the above for object page n.
int sqlulNextPage(sqlucacb* cacb, SQLU_PAGE_STATE* ps, uint32_t n);
// Writes out the old FSCR page and starts FSCR page n.
int sqlulNewFscrPage(sqlucacb* cacb, SQLU_PAGE_STATE* ps, uint32_t n);
// Copies one page into a page buffer of its own and ships it.
int sqlulGetPutBuf(sqlucacb* cacb, SQLU_PAGE_STATE* ps, const SQLB_OBJECT_DESC* object, int32_t writeToDatabase,
                   const uint8_t* page, struct sqlca* ca, int32_t classThree);
// The end of the data with a copy image: the current FSCR page (when it is
// not page 0) and page 0, as the last consistency point wrote them, shipped
// to the copy only, so that the copy holds the table's last state of both.
int sqlulCopyFinalPages(sqlucacb* cacb, SQLU_PAGE_STATE* ps);
// Completes a page buffer's header and sends it to the chain or the buffer
// manipulators: 0, -3012 for an object class the header cannot name, -2044.
int sqlulShipPageBuf(sqlucacb* cacb, SQLU_PAGE_STATE* ps, const SQLB_OBJECT_DESC* object, SQLU_TBUF* buf,
                     int32_t classThree, int32_t chain);
// Sends the chain of completed page buffers to the buffer manipulators.
int sqluSendBMList(sqlucacb* cacb, SQLU_PAGE_STATE* ps);
// Lays out an empty data page (its page header made by sqlbpini): the
// data-page header of no records, the load's LSN, word 22 cleared; an FSCR
// page gets its control record in slot 0.
void sqlulInitDataPage(sqlucacb* cacb, SQLU_PAGE_STATE* ps, uint8_t* page, int32_t isFscr);
// The 500 free-space entries of an FSCR page (page 0 or a multiple of 500),
// or null when its record is not where and what it must be.
uint8_t* sqlulFscrEntries(uint8_t* page, uint32_t pageSize, uint32_t pageNumber);
// The free bytes an empty data page offers.
uint32_t sqlulEmptyPageFree(uint32_t pageSize);

// --------------------------------------------------------------- placement

// Room for `need` bytes (the record and its slot) on a data page; with
// `reserve` the page's PAGEFREESPACE stays free.
int sqlulRecordFits(const SQLU_PAGE_STATE* ps, const uint8_t* page, uint32_t need, int32_t reserve);
// The record's slot and offset on the page (the page's counts follow); its row id.
int sqlulPlaceOnPage(uint8_t* page, struct SQLU_RECLIST_REC* r, uint32_t need, uint32_t* rid);
// An MDC table's placement (loadmdc): each record into its cell's extent,
// copied to its page at once; and the end of the data, every cached extent
// written and the table's pages noted for the last consistency point.
int sqluMDCRiddifyRecords(sqlucacb* cacb, SQLU_PAGE_STATE* ps, struct SQLU_RECLIST_REC* list);
int sqluMDCRidderEnd(sqlucacb* cacb, SQLU_PAGE_STATE* ps);
// Frees the MDC stage of a load that ended before its data did (the cached
// buffers go with the load's registry).
void sqluMDCRidderFree(SQLU_PAGE_STATE* ps);
// Whether the row an MDC load is placing gives its block-index keys: 1 for
// the load's first row in its block (a block holds one cell), 0 for the
// others, 1 when no MDC placement runs (rows read back from the table).
int sqluMDCBlockKeysDue(const sqlucacb* cacb);

// Places every record of a list and sends the completed page buffers: the
// RIDder's and the one formatter's call. `place` 0: the list is placed
// already (the first part of a split); release and send only.
int32_t sqluRiddifyList(sqlucacb* cacb, SQLU_PAGE_STATE* ps, struct SQLU_RECLIST_REC* head, SQLU_QUEUE_REC* returnQ,
                        int32_t formatter, int32_t place);
int sqluRiddifyRecords(sqlucacb* cacb, SQLU_PAGE_STATE* ps, struct SQLU_RECLIST_REC** list, SQLU_QUEUE_REC* returnQ,
                       int32_t formatter);
int sqluSplitRecListDuringRiddify(sqlucacb* cacb, SQLU_PAGE_STATE* ps, struct SQLU_RECLIST_REC** list,
                                  struct SQLU_RECLIST_REC* current, SQLU_QUEUE_REC* returnQ, int32_t formatter);
// Completes the last page buffer at the end of the data and takes the last
// consistency point (kind 1 or 2).
int32_t sqluRidderFinalExtent(sqlucacb* cacb, SQLU_PAGE_STATE* ps, int32_t endKind);
int sqluRidderAddFreeSpacePages(sqlucacb* cacb, SQLU_PAGE_STATE* ps);
// The number of TOTALFREESPACE pages to add after page e.
uint32_t sqlulFreeSpacePages(int32_t percent, uint32_t e, uint32_t extentSize, int32_t dms);

// -------------------------------------------------------- consistency points

// Takes a consistency point: every page sent before it on disk and synced,
// page 0 and the FSCR page written and synced with them, then the control
// file's record. 0, -3533 after a deferred terminate, or negative.
int sqlulpcrPutBuf(sqlucacb* cacb, SQLU_PAGE_STATE* ps, int32_t kind, int32_t commit);

// ----------------------------------------------------- object initialisation

// Prepares the table's data object for the load by its mode and starts the
// first page: 0 or a negative sqlcode in `ca`.
int sqlulInitObjects(sqlucacb* cacb, SQLU_PAGE_STATE* ps, struct sqlca* ca);
// A replaced MDC table's block map afresh: only block 0 (it holds page 0)
// is kept, so that no block stays in use that the new rows do not fill
// (the free-block search would pass over it, and scans would take its
// pages, emptied by the truncation, as a cell's). The placing thread does
// it before its first row (or at the end of no rows): the map's change
// takes the table for its agent's unit of work, and the placement's own
// changes of the map follow in the same unit. 0 or a negative sqlcode.
int sqlulStartBlockMapAfresh(sqlucacb* cacb, SQLU_PAGE_STATE* ps);
// The FSCR entries from the start page to the group's end as empty pages.
void sqlulFillFSCR(SQLU_PAGE_STATE* ps, uint32_t startPage);
// The end-of-log LSN of a log position: p + 16 × (p / 4080) + 12.
uint64_t sqlulLifeLsnOf(uint64_t position);
// Frees the page state's blocks.
void sqlulFreePageState(SQLU_PAGE_STATE* ps);

#ifdef __cplusplus
}  // extern "C"
#endif
