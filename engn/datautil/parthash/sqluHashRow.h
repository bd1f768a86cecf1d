// The row hasher: set up once for a table's partitioning key over a
// row-value array, it hashes row after row to a bucket and the partition
// the table's map names for it, or tells the formatter whether a row
// belongs to the partition it runs on. All memory comes at set-up.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlk.h"
#include "sqlomem.h"
#include "sqlz.h"

struct sqle_agent_privatecb;
struct sqluGenColInfoRef;
struct SQLD_VALUE;
class sqluTableInfo;

#define SQLU_HASHROW_SOURCE "sqluHashRow"
#define SQLU_HASHROW_PROBE "SQLUHASH"
#define SQLU_HASHROW_DECIMAL_AREA 16

struct sqluRowHasher {
    SQLO_MEM_POOL pool = nullptr;
    int32_t initialised = 0;
    SQLK_KEY_COLUMN* columns = nullptr;  // what the engine's hash takes, in key order
    uint8_t* keyBuffer = nullptr;
    uint32_t keyBufferBytes = 0;
    const sqluGenColInfoRef* keys = nullptr;  // the table's partitioning key columns
    struct sqlca* ca = nullptr;
    uint16_t keyCount = 0;
    int16_t ownNode = -1;
    int32_t ownsKeyBuffer = 0;
    int32_t* decimalKeys = nullptr;  // key positions of the DECIMAL columns
    int32_t decimalCount = 0;
    uint8_t* decimalAreas = nullptr;  // 16 bytes each
    SQLD_VALUE* rowValues = nullptr;
    sqlz_value* decimalValues = nullptr;  // the descriptors the DECIMAL values convert into
};

// Sets the hasher up over `rowValues` (one SQLD_VALUE per table column, by
// the key columns' column index): 0 or a negative SQL code (sqlca set).
int sqluHashRowInit(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, const sqluGenColInfoRef* keys, uint16_t keyCount,
                    SQLD_VALUE* rowValues, uint8_t* keyBuffer, sqluRowHasher* hasher, struct sqlca* ca);
// The current row's bucket and partition (0 and -1 on entry, kept on
// failure): 0 or a negative SQL code.
int sqluHashRow(sqle_agent_privatecb* agent, sqluRowHasher* hasher, const sqluTableInfo* table, uint32_t* bucket,
                int16_t* partition);
// Whether the current row belongs to the own partition (its DECIMAL keys
// converted to their columns' shape first): 0 or a negative SQL code.
int sqluHashRowVerify(sqle_agent_privatecb* agent, sqluRowHasher* hasher, const sqluTableInfo* table,
                      int32_t* belongs);
// The same over a map of `mapBytes` bytes.
int sqluHashRowVerify(sqle_agent_privatecb* agent, sqluRowHasher* hasher, const int16_t* map, int32_t mapBytes,
                      int32_t* belongs);
// Frees what the set-up took; nothing on a hasher never set up. Always 0.
int sqluHashRowTerm(sqluRowHasher* hasher);

// The partition of a bucket by a map of `bytes` bytes (a one-entry map
// sends every bucket to its node): -1 without one.
int16_t sqluMapBucket(const int16_t* map, int32_t bytes, uint32_t bucket);
