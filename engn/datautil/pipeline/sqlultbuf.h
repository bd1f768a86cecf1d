// Transfer buffers: every piece of data that moves between the load's
// threads travels in one, a header followed by a data area, handed on by
// address in an SQLU_BUFADDR_MSG. Three families are made when the load
// starts (data buffers for raw input, page buffers, record-list buffers),
// page buffers also on demand; every buffer is entered in the common
// area's registry and freed only through it at the load's end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqlolatch.h"
#include "sqlulcb.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLU_TBUF_EYECATCHER 0xF00Du
#define SQLU_TBUF_DATA_SIZE 0x11000      // a data buffer's data area
#define SQLU_TBUF_RECLIST_SIZE 0x10000   // a record-list buffer's data area
#define SQLU_TBUF_OBJ_HEADER 512         // the object header in front of a page buffer's first page
#define SQLU_TBUF_ALIGN 4096             // the first page starts on this boundary
#define SQLU_TBUF_SEQ_PLAIN (-1)         // data, record-list and on-demand page buffers
#define SQLU_TBUF_SEQ_START_PAGE (-9)    // page buffers made at start
#define SQLU_TBUF_IN_QUEUE 0
#define SQLU_TBUF_HELD 1
#define SQLU_TBUF_FILE_START 0x1         // brFlags: the first bytes of an input file

// Buffer classes.
#define SQLU_TBUF_CLASS_PLAIN 0
#define SQLU_TBUF_CLASS_LIST_END 1       // a record list that ends a formatter's turn
#define SQLU_TBUF_CLASS_LIST_PART 2      // a partial record list
#define SQLU_TBUF_CLASS_PAGES 3          // page buffer from the RIDder to the buffer manipulators

typedef struct SQLU_TBUF {
    uint32_t eyeCatcher;       // SQLU_TBUF_EYECATCHER while the buffer is valid
    int32_t bufferSize;        // capacity of the data area
    int32_t usedSize;          // bytes in use; 0 marks an empty buffer
    int32_t state;             // SQLU_TBUF_IN_QUEUE or SQLU_TBUF_HELD
    int32_t brFlags;
    int32_t numViewers;        // record lists that still refer to records in it
    int32_t writeToDatabase;
    int32_t writeToCopy;
    SQLO_LATCH writeFlagLatch; // guards numViewers, writeToDatabase and writeToCopy
    int32_t sequence;          // SQLU_TBUF_SEQ_*
    int16_t eduId;             // the formatter that filled the record list
    int16_t recordSeqId;       // its place in the formatters' rotation, -1 unordered
    int16_t bufClass;
    int16_t reserved1;
    struct SQLU_TBUF* ptrNext; // next buffer of a chain
    void* mdcLastPage;         // MDC: the last page built in the block
    int32_t mdcFirstIndex;
    int32_t mdcLastIndex;
    int32_t mdcPageCount;
    int32_t mdcBlockPages;
    int32_t mdcBlockNumber;
    int32_t bmIndex;           // MDC: the buffer manipulator whose private queue takes it, -1 the shared one
    int32_t mdcKind;           // 0 none, 1 continues a block on disk, 2 merge with it
    int32_t genDataCount;      // generated-column values carried with a data buffer
    uint8_t* ptrBuffer;        // the data area
    int32_t inputNumber;       // the input the data comes from; changes with the next input file
    int32_t reserved2;
    int32_t recordCount;       // a record-list buffer: the records placed in it
    // MDC: the cache's lists link both ways (the head's mdcPrev is the
    // tail), and each buffer knows the list holding it (null: none).
    struct SQLU_TBUF* mdcPrev;
    struct SQLU_TBUF** mdcList;
    // MDC: when the extent last joined the partial-extent cache (its
    // clock), or SQLU_TBUF_MDC_TAKEN while a row of its cell is placed.
    uint64_t mdcUse;
} SQLU_TBUF;

#define SQLU_TBUF_MDC_TAKEN UINT64_MAX

// A block of `dataSize` bytes of data area: the header, the alignment gap and the data.
size_t sqlulTbufBlockSize(int32_t dataSize);
// The aligned data area of a buffer: the first page after the object header on a 4 KB boundary.
uint8_t* sqlulTbufAlignedData(SQLU_TBUF* buf);
// The data area right behind the header (cursor inputs that the formatters read unaligned).
uint8_t* sqlulTbufPlainData(SQLU_TBUF* buf);

// The families' counts for the current number of formatters and the bytes
// they need; `blockSize` is the page-buffer size + 100.
int sqlulComputeTbufCounts(sqlucacb* cacb, int32_t blockSize, int32_t* cd, int32_t* cp, int32_t* cr,
                           int64_t* needed);
// The page-buffer block size the counts take: the page buffers' size + 100.
int64_t sqlulTbufBlockAccount(const sqlucacb* cacb);
// The byte budget of the utility memory for the buffers; 0 when it cannot be read.
int64_t sqlulGetTbufBudget(sqlucacb* cacb);
// Makes the registry and the three families and sends each buffer to its first home.
int sqlulInitTbufs(sqlucacb* cacb, int32_t* made, int32_t blockSize);
// Enters a buffer in the registry: option 0 and 2 register, 1 also counts an
// on-demand buffer. 0, or -3011 when the registry is full (the caller frees the buffer).
#define SQLU_TBUF_REG_START 0
#define SQLU_TBUF_REG_ON_DEMAND 1
#define SQLU_TBUF_REG_OTHER 2
int sqlulRegisterTbuf(sqlucacb* cacb, SQLU_TBUF* buf, int32_t option);
// Frees every registered buffer and the registry array.
int sqlulFreeTbufs(sqlucacb* cacb);

// Results of the get besides 0 and negative codes.
#define SQLU_GET_END_OF_DATA 8
#define SQLU_GET_END_OF_BUFFERS 28
// Waits on `queue` for the next buffer or message.
int sqlulGetBuff(sqlucacb* cacb, SQLU_TBUF** buf, SQLU_QUEUE_REC* queue, struct sqlca* ca);
// An empty page buffer from the free-buffer queue or a new one; the message
// area receives what the queue gave.
int getBuf2(sqlucacb* cacb, SQLU_TBUF** buf, SQLU_QUEUE_REC* queue, void* msgArea);
// Hands a buffer on to `queue`; `toReader` is set when it goes back to the reader.
int sqlulPutBuff(sqlucacb* cacb, SQLU_TBUF* buf, SQLU_QUEUE_REC* queue, int32_t* toReader);
// Sends a bare message of `kind` with a zero word.
int sqlulSendCtlMsg(sqlucacb* cacb, SQLU_QUEUE_REC* queue, int32_t kind);
// Raises the pages' LSNs to the load's where lower.
int sqlulRaisePageLsns(sqlucacb* cacb, SQLU_TBUF* buf);
// The header dump of a buffer that failed validation.
void sqlulDumpTbufHeader(const SQLU_TBUF* buf);
// Writes the dump's text into `out` (at least 500 bytes); its length.
size_t sqlulFormatTbufHeader(const SQLU_TBUF* buf, char* out, size_t size);
// State bit n of the load's control file (the manager's, else the block's copy).
int sqlulCtlBit(const sqlulacb* acb, int n);
// True when the data is read by the agent itself (client files, a cursor the agent fetches).
int sqlulAgentReads(const sqlucacb* cacb);

#ifdef __cplusplus
}  // extern "C"
static_assert(offsetof(SQLU_TBUF, writeFlagLatch) == 32, "the latch follows the write flags");
static_assert(sizeof(SQLU_TBUF) <= 512 - 8, "the header fits before the object header's page");
#endif
