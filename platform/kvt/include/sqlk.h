// The inter-partition services of the engine (libkvteng.so) for a database
// of one partition: the partitioning hash of a key and the completion of a
// send. Every bucket of a one-partition database's partitioning map names
// partition 0, so the hash decides nothing but where a key falls among the
// buckets (the MDC cell table spreads its cells by it); a send completes at
// once, there being no other partition to wait for.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

#define SQLK_BUCKETS 4096

// A key column as the hash takes it: the value's address, its canonical
// type and length word (sqlkbcan).
typedef struct SQLK_KEY_COLUMN {
    const void* value;
    uint16_t type;
    uint16_t length;
} SQLK_KEY_COLUMN;

// The canonical type and length word of a key column of internal type
// `type` with length word `length` (a DECIMAL's holds its precision in the
// low byte and its scale in the high one): the type and length as they are.
// SQLS_REQUEST_NOT_VALID for a type no key holds.
int sqlkbcan(uint16_t type, uint16_t length, uint16_t* canonicalType, uint16_t* canonicalLength);
// The key of `count` columns: with `bytesOnly` 0 its bucket (0 to
// SQLK_BUCKETS - 1) in *bucket; with 1 its canonical bytes (the columns'
// bytes in order, a DECIMAL's (precision + 2) / 2 of them) in `work` and
// their length in *keyLength, which the bucket call also sets. `work` holds
// the canonical lengths' sum.
int sqlkbptn(struct sqle_agent_privatecb* agent, uint32_t count, const SQLK_KEY_COLUMN* columns, uint8_t* work,
             uint32_t bytesOnly, uint32_t* bucket, uint32_t* keyLength);
// Completes a send on the transport block: 0.
int sqlkd_snd_complete(void* transport);

#ifdef __cplusplus
}  // extern "C"
#endif
