// The generated column manager of a load: per column and row it decides
// whether the input value stays, is generated or rejects the row (by the
// IDENTITY… and GENERATED… modifiers), gets identity values from the
// identity value manager, lets the data formatter compute expression-
// generated columns, substitutes type defaults when the load computes no
// generated columns, and carries identity values a partitioning agent
// generated to the loading agents inside the data buffers ("gendata").
//
// One manager per agent that formats rows: mode 2 in a loading agent, mode
// 1 in a partitioning agent (only what the partitioning key needs). Each
// formatter thread uses only its own info entry.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqlz.h"

struct sqlca;
struct sqlucacb;
struct sqlulFRMCB;
struct sqle_agent_privatecb;
struct sqluFileTModOptions;
struct SQLD_TCB;
class sqluTableInfo;
class sqluCGenColSection;
class LdReqDesc;
struct sqluCGenColDefs;
struct sqluident;
struct sqluGenDataFormatter;

// GenColFlags bits.
#define SQLU_GENCOL_GENERATED 0x1
#define SQLU_GENCOL_IDENTITY 0x2
#define SQLU_GENCOL_ALWAYS 0x4
#define SQLU_GENCOL_GENERATE 0x8    // the input value is missing or ignored
#define SQLU_GENCOL_OVERRIDE 0x10   // the input value is used
#define SQLU_GENCOL_NULLABLE 0x20
#define SQLU_GENCOL_CARRIED 0x100   // travels as gendata from the partitioning agent

// Modes.
#define SQLU_GENCOL_MODE_PARTITION 1
#define SQLU_GENCOL_MODE_LOAD 2

// The gendata caches and a carried column's largest record.
#define SQLU_GENDATA_CACHE_SIZE 34816
#define SQLU_GENDATA_CARRIED_RECORD 17
// Gendata status bytes.
#define SQLU_GENDATA_NOT_GENERATED 0
#define SQLU_GENDATA_VALUE 1
#define SQLU_GENDATA_NULL 3

// The warnings that reject a row.
#define SQLU_WARN_GENERATED_GIVEN 3550
#define SQLU_WARN_NULL_NOT_ALLOWED 3116
#define SQLU_SQLCODE_GENCOL_MODIFIER (-2032)

// One formatter's state.
typedef struct sqluGenColFmtInfo {
    sqluGenDataFormatter* formatter;
    int32_t* savedValues;        // 3 words per generated or identity column
    uint8_t* gendataCache;       // SQLU_GENDATA_CACHE_SIZE bytes
    uint8_t* spillCache;         // carriedRecordSize bytes
    int32_t savedIdentity[3];
    uint8_t identityPlaceholder[16];
    int32_t cacheUsed;           // bytes still unread in the gendata cache
    int32_t spillUsed;           // bytes still unread in the spill cache
    int32_t rowConsumed;
    int32_t rowInProgress;
    int32_t cacheState;          // 0 empty, 1 reading the cache, 2 reading the spill cache first
    // Unused: at least a cache line between two formatters' entries, which
    // each formatter writes for every row (a shared line would go back and
    // forth between their cores).
    uint8_t apart[64];
} sqluGenColFmtInfo;

struct sqluGenColMgr {
    SQLO_MEM_POOL pool;
    int32_t initialised;
    int32_t hasSectionColumns;
    int32_t hasIdentity;
    int32_t identityAlways;
    int32_t sectionAlways;
    int32_t identityImmediate;
    int32_t columnCount;
    int32_t generatedCount;
    int32_t sectionCount;
    int32_t identityColumn;
    int32_t* GenColFlags;
    int32_t* GenColPos;
    sqluCGenColDefs* sectionColumns;
    int32_t noComputation;
    int32_t carriedCount;
    int32_t carriedRecordSize;
    int32_t mode;
    int32_t formatterCount;
    sqluGenColFmtInfo* infoList;
    sqluident* identityManager;
    // Set up by the load (not of the manager's record): the modifiers it read.
    const sqluFileTModOptions* modifiers;

    // Every field zero, identity column -1.
    void construct();
    int init(sqle_agent_privatecb* agent, sqlucacb* load, SQLO_MEM_POOL pool, sqluTableInfo* info,
             LdReqDesc* request, sqluCGenColSection* section, const sqluFileTModOptions* modifiers, int32_t mode,
             int32_t formatterCount, struct sqlca* ca);
};

int sqluGenColInit(sqle_agent_privatecb* agent, sqlucacb* load, SQLO_MEM_POOL pool, sqluTableInfo* info,
                   LdReqDesc* request, sqluCGenColSection* section, const sqluFileTModOptions* modifiers,
                   int32_t mode, int32_t formatterCount, sqluGenColMgr** out, struct sqlca* ca);
int sqluGenColTerm(sqluGenColMgr* m);
int sqluGenColFormatterInit(sqluGenColMgr* m, sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, int32_t formatter,
                            sqlz_value* values, sqluTableInfo* info, const sqluFileTModOptions* modifiers,
                            LdReqDesc* request, int32_t sectionNumber, struct sqlca* ca);
int sqluGenColFormatterTerm(sqluGenColMgr* m, sqle_agent_privatecb* agent, int32_t formatter);
// The decision for one column: reject (with the warning code) or generate.
inline void sqluGenColDecide(int32_t flags, int32_t inputNullOrForced, int32_t* reject, int32_t* generate,
                             int32_t* warning) {
    *reject = *generate = *warning = 0;
    const bool forced = flags & SQLU_GENCOL_GENERATE, override = flags & SQLU_GENCOL_OVERRIDE;
    if (forced && !override) {
        *generate = 1;
    } else if (!forced && !override) {
        if (inputNullOrForced) *generate = 1;
        else if (flags & SQLU_GENCOL_ALWAYS) *reject = 1, *warning = SQLU_WARN_GENERATED_GIVEN;
    } else if (override && inputNullOrForced && !(flags & SQLU_GENCOL_NULLABLE)) {
        *reject = 1;
        *warning = SQLU_WARN_NULL_NOT_ALLOWED;
    }
}

// One row. `values` has one value per table column.
int sqluGenColCompute(sqluGenColMgr* m, sqle_agent_privatecb* agent, sqluTableInfo* info, sqlucacb* load,
                      sqlulFRMCB* row, sqlz_value* values, uint64_t rowCounter, int32_t formatter, struct sqlca* ca,
                      int32_t* reject, int32_t* identityNeeded, int32_t* generatedFlags);
// One row's gendata record written downward below `end`; `bytes` gets its size.
int sqluGenColCopyValues(sqluGenColMgr* m, const sqluTableInfo* info, const sqlz_value* values, uint8_t* end,
                         const int32_t* generatedFlags, int32_t* bytes);
int sqluGenDataCacheNext(sqluGenColMgr* m, const sqluTableInfo* info, int32_t formatter, int32_t skip,
                         sqlz_value* values, struct sqlca* ca);
int sqluGenDataCacheAlloc(sqluGenColMgr* m, sqle_agent_privatecb* agent, int32_t formatter, const uint8_t* buffer,
                          int32_t dataLength, int32_t gendataLength, struct sqlca* ca);
int sqluHasLongColumns(int32_t* hasLob, int32_t* hasLong, int32_t* hasDatalink, const SQLD_TCB* tcb);
// The reconcile's empty step: writes none of its outputs.
int sqluGenColNoop(...);
// A column's value length from the catalog's type and length: the catalog
// keeps none for SMALLINT, INTEGER and BIGINT, whose widths are fixed.
int16_t sqluGenColLength(int32_t type, int32_t length);
// The identity placeholder of a loading agent (16 bytes): byte p / 2 of a
// DECIMAL of precision p is 0x1A, byte 0 of another type 1.
void sqluGenColIdentityOne(int32_t type, int32_t length, uint8_t* out);
