// The RIDder "kvtlrid": the load's one thread that places the record lists
// of two or more formatters in input order, and its control block. The
// placement itself is sqlulpage.h's; the formatters' side of the messages
// is the formatter module's sqlulrid.cpp.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlofile.h"
#include "sqlulcb.h"
#include "sqlulpage.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SQLU_RECLIST_REC;

#define SQLU_RIDDER_MAX_FORMATTERS 36
#define SQLU_RIDDER_AGENT_KIND 11
#define SQLU_RIDDER_DONE 100            // the message loop reached the end

// The RIDder's queues, in their order of opening (the formatters' return
// queues are a table of their own).
enum sqluRidQueue {
    SQLU_RIDQ_INPUT = 0,   // its own input queue (read)
    SQLU_RIDQ_BM,          // the buffer manipulators' shared queue
    SQLU_RIDQ_AGENT,       // the final message
    SQLU_RIDQ_FREE,        // empty page buffers come from here
    SQLU_RIDQ_COPY,        // the load copy (only with a copy image)
    SQLU_RIDQ_SECOND,      // the second input queue (read)
    SQLU_RIDQ_COUNT
};

typedef struct SQLU_RIDDER_CB {
    sqlucacb* cacb;
    SQLU_QUEUE_REC queues[SQLU_RIDQ_COUNT];
    int32_t opened[SQLU_RIDQ_COUNT];
    SQLU_QUEUE_REC frmRet[SQLU_RIDDER_MAX_FORMATTERS];
    int32_t frmRetOpened[SQLU_RIDDER_MAX_FORMATTERS];
    int32_t parallelism;                 // P: the formatters
    // The held lists, one slot per position in the formatters' rotation.
    struct SQLU_RECLIST_REC* held[SQLU_RIDDER_MAX_FORMATTERS];
    int16_t heldClass[SQLU_RIDDER_MAX_FORMATTERS];
    int16_t heldFormatter[SQLU_RIDDER_MAX_FORMATTERS];
    int32_t expected;                    // the next expected position
    int32_t anyOrder;
    int32_t waitPending;                 // a REQ_WAIT came: meet its set
    SQLO_SYNC_OBJ* waitSet;
    int32_t endOfData;                   // END_OF_DATA was processed: formatter 0 waits for the end
    struct sqlca ca;
    squeduessentials essentials;
    struct sqle_agent_privatecb* agent;
    SQLU_PAGE_STATE* pages;
    int32_t left[SQLU_SYNC_COUNT];
    uint32_t eduId;
} SQLU_RIDDER_CB;

// The thread entry (sqluEduEntries[SQLU_ENTRY_RIDDER]).
void sqluRidderMain(void* parameterBlock, uint32_t parameterSize);
int sqluRidderOpenQueues(SQLU_RIDDER_CB* rid);
// Messages until P lists were counted (0), the end (100) or a failure.
int sqluRidderProcessMsgs(SQLU_RIDDER_CB* rid);
// Places a list now or holds it until its position comes.
int sqluRidderOrderList(SQLU_RIDDER_CB* rid, struct SQLU_RECLIST_REC* list, int16_t position, int16_t bufClass,
                        int16_t formatter);
// Appends `more` to the held list `held` (its buffers chained behind).
void sqluConcatRecLists(struct SQLU_RECLIST_REC* held, struct SQLU_RECLIST_REC* more);
// Places every held list, from the expected position round.
int sqluRidderDrainHeld(SQLU_RIDDER_CB* rid);
int sqluRidderTerm(SQLU_RIDDER_CB* rid, int32_t result);

// The RID file (the rows the index build keys, read by the delete phase)
// and the DLR file: 4096-byte blocks, word 0 the exclusive-or of the 1023
// words behind it. A RID block: table-space id @4, table id @6, 1 @8, the
// entry count @12 (at most 510), entries of a row id and a companion value
// from 16. A DLR block: 2 @8, the count @16 (at most 339), 12-byte entries
// from 20.
#define SQLU_RIDFILE_BLOCK 4096
#define SQLU_RIDFILE_ENTRIES 510
#define SQLU_DLRFILE_ENTRIES 339
#define SQLU_DLRFILE_ENTRY 12
#define SQLU_RC_RIDFILE_WRITE ((int32_t)0x840F0007)
#define SQLU_SQLCODE_RIDFILE (-3007)
typedef struct SQLU_RID_FILE {
    SQLO_FHANDLE handle;
    int32_t dlr;              // 1: a DLR file
    int32_t writes;           // blocks written
    struct sqlca* ca;         // the RIDder's sqlca
    uint8_t block[SQLU_RIDFILE_BLOCK];
} SQLU_RID_FILE;
// The block's header for the table (its entries cleared).
void sqluInitRIDBlock(SQLU_RID_FILE* file, uint16_t poolId, uint16_t tableId, int32_t dlr);
// Writes the block (its checksum first) and clears its entries and count
// either way: 0, or 0x840F0007 with -3007 in the sqlca.
int sqluWriteRIDFile(SQLU_RID_FILE* file);
int sqluWriteDLRFile(SQLU_RID_FILE* file);
// One entry; the block is written when its last entry is added. -2038 for a
// block whose count is past its room.
int sqluAddRIDEntry(SQLU_RID_FILE* file, uint32_t rid, uint32_t value);
int sqluAddDLREntry(SQLU_RID_FILE* file, const uint8_t* entry);
// A block read back: its checksum and its count checked before its entries
// are used; 0 with the count, or -2038.
int sqluCheckRIDBlock(const uint8_t* block, int32_t dlr, uint32_t* count);

#ifdef __cplusplus
}  // extern "C"
#endif
