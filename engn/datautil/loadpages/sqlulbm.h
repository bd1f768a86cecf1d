// The buffer manipulators: the load's last stage, which writes the page
// buffers that the RIDder and the formatters fill straight into the table's
// objects and hands each buffer back for reuse. This first slice holds the
// control block and the write path of one buffer or a chain of them.
#pragma once

#include <stdint.h>

#include "sqlb.h"
#include "sqlca.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulmsgs.h"
#include "sqlultbuf.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLU_SQLCODE_BAD_BUFFER (-2048)   // a buffer the manipulator cannot write; tokens "buffer" "1"
// The function id of the manipulators' trace records: each traces its EDU id
// once its queues are open (component data records), so a trace tells how
// many ran.
#define SQLU_TRACE_BM (((uint32_t)SQLU_COMPONENT << 16) | 1430u)
#define SQLU_BM_STATE_RUNNING 3
#define SQLU_BM_STATE_STOPPING 6

// Object header types of a page buffer.
#define SQLU_OBJHDR_DATA 0
#define SQLU_OBJHDR_INDEX 1
#define SQLU_OBJHDR_LOB_ALLOC 4
#define SQLU_OBJHDR_BY_POOL 12            // data, index or LOB allocation object by pool and object id
#define SQLU_OBJHDR_LOB_POOL 14
#define SQLU_OBJHDR_LF_POOL 15
#define SQLU_OBJHDR_LOB 16
#define SQLU_OBJHDR_LF 17

// The object header in front of a buffer's pages, read and written field by
// field (little-endian) so that a load copy carries the same bytes.
#define SQLU_OBJHDR_EYECATCHER "SQLUBROBJHEAD "
#define SQLU_OBJHDR_COMPARE 13
typedef struct SQLU_OBJ_HEADER_FIELDS {
    uint32_t dataOffset;   // @16, 512
    uint32_t dataLength;   // @20
    uint16_t poolId;       // @28
    uint8_t type;          // @30
    uint32_t firstPage;    // @296
    uint32_t objectId;     // @300
} SQLU_OBJ_HEADER_FIELDS;
void sqlulReadObjHeader(const uint8_t* header, SQLU_OBJ_HEADER_FIELDS* out);
// Writes the eye catcher and the fields; the rest of the 512 bytes is left as it is.
void sqlulWriteObjHeader(uint8_t* header, const SQLU_OBJ_HEADER_FIELDS* in);
int sqlulObjHeaderValid(const uint8_t* header);

// The queues of a buffer manipulator thread, in their order of opening.
enum sqluBMQueue {
    SQLU_BMQ_AGENT = 0,   // the final message
    SQLU_BMQ_START,       // its own start queue (opened and closed only)
    SQLU_BMQ_INPUT,       // shared by all buffer manipulators
    SQLU_BMQ_OWN,         // an MDC load's: the buffers of the blocks given to this one
    SQLU_BMQ_FREE,        // empty buffers go back here
    SQLU_BMQ_FURTHER,     // opened and closed only
    SQLU_BMQ_COPY,        // buffers for the load copy
    SQLU_BMQ_COUNT
};
#define SQLU_BM_AGENT_KIND 11

// One buffer manipulator. The table's objects are set up by the caller
// (their descriptors filled by sqlbSetupObjDesc); an absent one is null.
typedef struct sqlulBMCB {
    int32_t state;
    int32_t bmIndex;
    sqlucacb* cacb;
    SQLB_GLOBALS* globals;
    SQLB_OBJECT_DESC* dataObj;
    SQLB_OBJECT_DESC* indexObj;
    SQLB_OBJECT_DESC* lobAllocObj;
    SQLB_OBJECT_DESC* lobObj;
    SQLB_OBJECT_DESC* longObj;
    const sqluBufferedIOFlags* ioFlags;
    int32_t tsRelative;            // the table space addresses the data object by pool page
    int32_t copyRequested;         // a load copy is made
    int32_t returnAll;             // a terminate with reason 2: every buffer goes back to the free queue
    SQLU_QUEUE_REC* bmQ;           // shared by all buffer manipulators
    // An MDC load's own queue of this manipulator: every buffer of a block
    // goes to one manipulator, which writes them in the order sent. Null
    // without MDC.
    SQLU_QUEUE_REC* ownQ;
    SQLU_QUEUE_REC* freeQ;
    SQLU_QUEUE_REC* copyQ;
    SQLU_TBUF* currentBuf;
    uint8_t* header;
    SQLB_DIRECT_IO_CB request;
    struct sqlca ca;
    // The thread's own part (sqlulBMMain): its engine agent, the queues it
    // opened by name, the table's objects it writes and its thread id.
    struct sqle_agent_privatecb* agent;
    SQLU_QUEUE_REC queues[SQLU_BMQ_COUNT];
    int32_t opened[SQLU_BMQ_COUNT];
    SQLB_OBJECT_DESC objects[5];     // data, index, LOB allocation, LOB, long field
    uint32_t eduId;
    int32_t left[SQLU_SYNC_COUNT];   // the sets this manipulator has left
    // Page buffers whose pages follow one another are written with one
    // request over their pages in place: the message read past the last of
    // them is kept here and handled before the queue is read again.
    SQLU_MSG_AREA ahead;
    int32_t hasAhead;
    int32_t aheadShared;           // `ahead` came from the shared queue (else from the own one)
    int32_t fromOwn;               // the buffer taken last came from the own queue
} sqlulBMCB;

// The most bytes of pages one gathered write carries.
#define SQLU_BM_GATHER_BYTES (1u << 20)
// Whether `next` (a RIDder page buffer) carries the pages that follow those
// of `prev` (pool pages in extent mode, else object pages; both the data
// object's), so that both fit one write of at most SQLU_BM_GATHER_BYTES
// with `bytes` already gathered: 1 or 0.
int sqluBufFollows(const sqlulBMCB* bm, const SQLU_TBUF* prev, const SQLU_TBUF* next, uint32_t pageSize,
                   uint32_t bytes);

// Reads the input queue until a buffer is held (0), a message was handled
// with nothing to write (22) or the manipulator fails (negative).
#define SQLU_BM_NOTHING_TO_WRITE 22
int sqlulBMGetNextBuffer(sqlulBMCB* bm);
// The main loop: writes what the input queue brings until the manipulator
// is told to stop (0, or -3531/-3530 for a stop by interrupt or terminate)
// or fails (the sqlcode; the consistency-point and balance sets are
// interrupted so that no other EDU waits for this one).
int sqlulBMMainLoop(sqlulBMCB* bm);
// Drives every buffer manipulator of the load through the consistency-point
// barrier; the caller is a member of that set. 0 or the sqlcode.
int sqluFlushBMData(sqlucacb* cacb, SQLU_QUEUE_REC* bmQ);
// Sends the null buffer addresses that give every manipulator the same
// number of chains since the last balance.
int sqluBalanceBMLists(sqlucacb* cacb, SQLU_QUEUE_REC* bmQ);

// Fills the direct-write request for the current buffer: 0 or -2048.
int sqluSetDirectWriteCB(sqlulBMCB* bm, uint32_t pageSize, SQLB_DIRECT_IO_CB* request);
// Writes the current buffer's pages: 0 or the sqlcode left in the BM's sqlca.
int sqluWriteBufToDB(sqlulBMCB* bm);
// Hands the current buffer on: to the copy queue when it is to be copied and
// the copy runs, else back to the free-buffer queue; exactly one of them.
int sqlulBMFlushBuffer(sqlulBMCB* bm);
// Makes a RIDder page buffer current and completes its header from its first page.
void sqluSetCurrentBuf(sqlulBMCB* bm, SQLU_TBUF* buf);
// Stamps the checksums of every page of every buffer of a chain.
void sqluSetBufChkSums(sqlulBMCB* bm, SQLU_TBUF* chain, uint32_t pageSize);
// Writes a chain of RIDder page buffers (class 3) and hands each on.
int sqluSetCBitsAndWriteBuf(sqlulBMCB* bm, SQLU_TBUF* chain);

// The thread entry "kvtlbm<n>" (sqluEduEntries[SQLU_ENTRY_BM]): attaches,
// becomes an engine agent, opens its queues, runs the main loop and reports
// its end to the agent.
void sqlulBMMain(void* parameterBlock, uint32_t parameterSize);
// Opens the queues by the names of the load's queue table: 0 or -2044 "5".
int sqlulBMInit(sqlulBMCB* bm, const char* startQueue);
// The table's objects from the load's table descriptor: 0 or the engine's code.
int sqlulBMSetupObjects(sqlulBMCB* bm);
// Closes, ends the agent state, leaves the sets and sends the final message
// (END_OF_LOAD with status 0, 2 or 3, or ERROR with the sqlca).
int sqlulTerm(sqlulBMCB* bm, int32_t failed, int32_t result);

// The index build's walk over a page's records: from the slot in
// `position` upwards to the next record that qualifies; 0 with the slot in
// `position` and the record in `record`, or 5 past the last one. Nothing
// is read outside the page's `pageSize` bytes.
#define SQLU_NEXTREC_NO_POINTERS 0x1   // pointer records are not followed
#define SQLU_NEXTREC_PLAIN_ONLY 0x2    // only plain rows (type 0) qualify
#define SQLU_NEXTREC_END 5
int sqluNextRecOnPage(const uint8_t* page, uint32_t pageSize, uint32_t options, uint32_t* position,
                      const uint8_t** record, uint32_t* pointerTarget);

#ifdef __cplusplus
}  // extern "C"
#endif
