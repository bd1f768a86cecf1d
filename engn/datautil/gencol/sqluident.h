// The identity value manager of a load: rows whose identity value the load
// generates get it from the table's sequence, which only the load agent may
// draw from. Each formatter keeps a cache; when a batch of its rows needs
// values it sends the agent a refill request (SQLU_IDENTITY_REFILL_MSG) and
// waits on its own wait/post area until the agent has drawn a range into
// the formatter's refill descriptor. The generated column manager owns it.
//
// Fields are native (pointers 8 bytes): the manager and its entries live in
// the process, never on disk or on a wire.
#pragma once

#include <stdint.h>

#include "sqldseq.h"
#include "sqlomem.h"
#include "sqloque.h"
#include "sqlowaitpost.h"
#include "sqluint.h"

struct sqlca;
struct sqlucacb;
struct sqle_agent_privatecb;
struct SQLD_TCB;
struct SQLU_RECLIST_REC;

// The refill message: {16, 36, 2, the formatter's recorded thread id, its index}.
typedef struct SQLU_IDENTITY_REFILL_MSG {
    uint32_t length;      // 16: the bytes after this word
    uint32_t kind;        // SQLU_IDENTITY_REFILL_MSG (36)
    int32_t action;       // 2
    uint32_t threadId;    // the formatter's thread id as the load recorded it
    int32_t formatter;    // the formatter's index
} SQLU_IDENTITY_REFILL_MSG;
static_assert(sizeof(SQLU_IDENTITY_REFILL_MSG) == 20, "the refill message is 20 bytes");

// One formatter's entry.
typedef struct sqluIdentityEntry {
    SQLD_SEQ cache;                // the values handed out, row by row
    SQLD_SEQ refill;               // the agent fills it with a new range
    SQLO_WAITPOST_AREA* waitPost;  // the formatter's area, or null without wait/post
    int32_t wanted;                // identity values still owed to this formatter's rows
    int32_t firstRequest;          // 1 until the agent served the first range
} sqluIdentityEntry;

typedef struct sqluident {
    SQLO_MEM_POOL pool;
    int32_t initialised;
    struct sqlucacb* load;         // the agent's queue, the formatters' thread ids
    int32_t active;                // identity reference > 0
    int32_t identityColumn;
    int32_t identityRef;
    uint8_t identitySeq[10];
    uint32_t formatterCount;
    int32_t waitPost;              // 1 in a loading agent, 0 in a partitioning agent
    sqluIdentityEntry* entries;

    // Every field zero, the identity column -1 (the construct step).
    sqluident* construct();
} sqluident;

// One formatter's batch: the agent context, the formatter's index, the
// batch's sqlca, its rows (chained by `next`; a row whose `needsIdentity`
// is set gets a value), the table whose rows they are, and the queue the
// formatter writes the agent's messages to (null: the load's agent queue).
typedef struct sqluIdentityBatch {
    struct sqle_agent_privatecb* agent;
    int32_t formatter;
    struct sqlca* ca;
    struct SQLU_RECLIST_REC* rows;
    const struct SQLD_TCB* table;
    SQLO_QUE_DESC* agentQueue;
} sqluIdentityBatch;

// Internal results beside the SQLCODEs.
#define SQLU_IDENTITY_WAIT_ERROR (-3012)
#define SQLU_IDENTITY_INTERRUPT_CODE ((int32_t)0x800F0003)

extern "C" {

int sqluIdentityInit(sqluident* m, struct sqlucacb* load, SQLO_MEM_POOL pool, int32_t waitPost,
                     uint32_t formatterCount, int32_t identityColumn, int32_t identityRef,
                     const uint8_t* identitySeq);
int sqluIdentityTerm(sqluident* m);
// Formatter side, once per batch.
int sqluIdentityGetValue(sqluident* m, sqluIdentityBatch* batch);
// The agent side (sqluIdentityServe, sqluIdentityPost) is declared in sqluint.h.
// One value into `value` (of the identity column's type), on the calling thread.
int sqluIdentityGenerateOne(sqluident* m, struct sqle_agent_privatecb* agent, int32_t formatter,
                            struct sqlz_value* value, struct sqlca* ca);

// The steps, for the tests and the fuzz target.
void sqluIdentityInitSeqDesc(SQLD_SEQ* desc);
int sqluIdentityRequest(sqluident* m, sqluIdentityBatch* batch);
int sqluIdentityWait(sqluident* m, int32_t formatter, struct sqlca* ca);
// Puts a generated value into a row: at the column's place in either row
// format; a value-compressed row whose column compresses its system default
// shrinks when the value equals it. `row` is the row with its 4-byte header,
// `*length` its length (reduced by a shrink). 0, or SQLD_INTERNAL_ERROR for
// a row whose offsets leave it or a type without a system default.
int sqluIdentityPutValue(const struct SQLD_TCB* table, int32_t column, uint8_t* row, uint32_t* length,
                         const struct sqlz_value* value);

}  // extern "C"

// The standard rule with the probe "SQLUIDEN" and the step's diagnostic.
int sqluIdentityRule(struct sqle_agent_privatecb* agent, struct sqlca* ca, int32_t code, const char* text, int line);
