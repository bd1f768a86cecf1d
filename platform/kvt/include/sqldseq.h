// Sequences behind identity columns (libkvteng.so): one row of SEQUENCES per
// identity column (its START, INCREMENT and CACHE, and RANGE_END, the last
// value of the range the engine made durable). Values are handed out of an
// in-memory range of CACHE values per sequence; a new range's end is written
// to the catalog and flushed (the log with it, when the database has one)
// before any value of it is handed out, so no crash hands a value out twice.
// Values a crash leaves unused in a range are skipped: the next value after
// a restart lies past the durable end. A value past the identity column's
// type (SMALLINT, INTEGER, BIGINT, DECIMAL(p,0)) answers
// SQLD_SEQUENCE_EXHAUSTED (-359).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

// Request flags of SQLD_SEQ.
#define SQLD_SEQ_ONE_VALUE 0x11
#define SQLD_SEQ_RANGE 0x12
#define SQLD_SEQ_FIRST_LOAD_RANGE 0x52
#define SQLD_SEQ_CACHE_COPY 0x80

// The four values of a descriptor.
#define SQLD_SEQ_FIRST 0      // the first value delivered
#define SQLD_SEQ_INCREMENT 1  // the step between two values
#define SQLD_SEQ_LAST 2       // the last value delivered
#define SQLD_SEQ_NEXT 3       // a cache copy: the next value to hand out

// A sequence descriptor (192 bytes): the request, the values delivered as
// four DECIMAL(31,0) value descriptors whose bytes lie in the descriptor
// itself (sqldSeqInitDesc points them there).
typedef struct SQLD_SEQ {
    uint32_t flags;             // 0: SQLD_SEQ_*
    int32_t identityRef;        // 4: the sequence's id (SEQID)
    int32_t one;                // 8: 1
    int32_t wanted;             // 12: values asked for
    int32_t delivered;          // 16: values delivered
    uint8_t identitySeq[10];    // 20: the words the load's catalog step took from the sequence record
    uint8_t reserved30[2];
    sqlz_value values[4];       // 32: DECIMAL(31,0), SQLD_SEQ_FIRST to SQLD_SEQ_NEXT
    uint8_t areas[4][16];       // 96: their packed bytes
    int32_t remaining;          // 160: a cache copy: values still to hand out
    uint8_t reserved164[28];
} SQLD_SEQ;
#ifdef __cplusplus
static_assert(sizeof(SQLD_SEQ) == 192, "a sequence descriptor is 192 bytes");
static_assert(offsetof(SQLD_SEQ, identitySeq) == 20 && offsetof(SQLD_SEQ, values) == 32 &&
                  offsetof(SQLD_SEQ, areas) == 96 && offsetof(SQLD_SEQ, remaining) == 160,
              "the sequence descriptor's fields at their offsets");
#endif

// The sequence record of sqlrl_claim_sequence (SQLR_SEQ_RECORD_SIZE bytes):
// the id at 0, START and INCREMENT as signed digits (16 bytes each, blank
// padded) at 4 and 20, the sequence id, CACHE and the identity column's
// type as the words at 62 (32 bits), 66 (32 bits) and 70 (16 bits).
#define SQLR_SEQ_RECORD_SIZE 80

// Zeroes the descriptor and points its four values at its own areas.
void sqldSeqInitDesc(SQLD_SEQ* desc);
// Fills the descriptor with values of the sequence `desc->identityRef`:
// flags 0x11 one, 0x12 a load's range: the rest of the range in memory, a
// new one of max(`wanted`, CACHE) values when it is spent (fewer when the
// type's limit comes first), 0x52 the first range of a load (always from a
// new range). `delivered` gets the count, the values the first, the step
// and the last.
int sqldSeqGenerate(struct sqle_agent_privatecb* agent, SQLD_SEQ* desc);
// The next value of a cache copy (a descriptor that sqldSeqGenerate
// filled, flag 0x80 set by its owner or not) into `out` (any numeric type,
// through sqlvcnum); SQLD_NO_MORE_ROWS when the copy is spent.
int sqldSeqGenFromCache(SQLD_SEQ* cache, sqlz_value* out);
// The next `count` values of a cache copy at once, for a column of
// `type` (SMALLINT, INTEGER or BIGINT): value i is *first + i × *step.
// 0 when the copy holds that many and each fits the type; else
// SQLD_NO_MORE_ROWS and nothing is taken (the values go one at a time
// through sqldSeqGenFromCache, which answers for each as ever).
int kvtSeqTakeFromCache(SQLD_SEQ* cache, int32_t count, uint16_t type, int64_t* first, int64_t* step);
// The load claims the sequence of an identity column: its record into
// `record` (SQLR_SEQ_RECORD_SIZE bytes). SQLD_TCB_NOT_FOUND for an id no
// sequence has.
int sqlrl_claim_sequence(struct sqle_agent_privatecb* agent, int32_t sequenceId, uint8_t* record);
// Forgets the in-memory ranges of the agent's database (the next value
// comes from the durable end): for tests of a restart.
void kvtSeqForget(struct sqle_agent_privatecb* agent);

#ifdef __cplusplus
}  // extern "C"
#endif
