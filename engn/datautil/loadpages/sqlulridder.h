// The RIDder "kvtlrid": the load's one thread that places the record lists
// of two or more formatters in input order, and its control block. The
// placement itself is sqlulpage.h's; the formatters' side of the messages
// is the formatter module's sqlulrid.cpp.
#pragma once

#include <stdint.h>

#include "sqlca.h"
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

#ifdef __cplusplus
}  // extern "C"
#endif
