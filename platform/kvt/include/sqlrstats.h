// Table statistics (libkvteng.so), which the load and RUNSTATS collect: a
// handle gets the rows' values one row at a time (sqldtcst), sums them up
// (sqld_summarize_tstat) and writes them to the catalog (sqlr_update_catalogs):
// TABLES.CARD (rows), NPAGES (pages with rows) and FPAGES (the data
// object's pages), and per column COLUMNS.NUMNULLS, COLCARD (distinct
// values), LOW2KEY and HIGH2KEY (the second-lowest and second-highest value
// in the engine's key order, as text). Distinct values are counted exactly
// up to SQLR_TSTAT_EXACT_DISTINCT of them; past that the count is an
// estimate from the 1024 smallest 64-bit hashes of the values seen (their
// k-th smallest h gives (k - 1) * 2^64 / h), within a few per cent.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqld.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

#define SQLR_TSTAT_EXACT_DISTINCT 65536
// Option bits: table statistics (always with any other), index statistics.
#define SQLR_TSTAT_TABLE 0x01
#define SQLR_TSTAT_INDEXES 0x02

typedef struct SQLR_TSTAT SQLR_TSTAT;

// What a summed-up handle holds, per column in `columns`.
typedef struct SQLR_TSTAT_COLUMN {
    uint64_t nulls;
    uint64_t distinct;
    int exact;           // 1: the distinct count is exact
    char low2[256];      // the second-lowest value as text ("" when there are fewer than two values)
    char high2[256];
} SQLR_TSTAT_COLUMN;

// Starts statistics of rows of `count` columns (the table's first `count`,
// described by `columns`), with the option byte, the sampling value, the
// indexes' ids and the two limits taken as the load passes them.
// SQLR_TSTAT_NO_MEMORY (0x8B120006) when the handle cannot be made.
int sqlr_init_tstat(uint32_t count, uint8_t options, int32_t sampling, uint32_t indexCount, const uint16_t* indexIds,
                    const SQLD_COLUMN* columns, SQLR_TSTAT** handle, int32_t limit1, int32_t limit2);
// One row: `values` holds the row's `count` values in column order.
int sqldtcst(SQLR_TSTAT* handle, const sqlz_value* values);
// Sums up the rows seen: the results below are read from here on.
int sqld_summarize_tstat(SQLR_TSTAT* handle);
int sqlrTstatRows(const SQLR_TSTAT* handle, uint64_t* rows);
int sqlrTstatColumn(const SQLR_TSTAT* handle, uint32_t column, SQLR_TSTAT_COLUMN* result);
void sqlrFreeTstat(SQLR_TSTAT* handle);
// Writes a summed-up handle's statistics into the catalog rows of the table
// (`schema`.`table`, counted strings) and publishes them; the pages come from
// the table's data object. The index arguments, the table descriptor, the
// mode, the kind and the node cardinalities are taken as the load passes
// them. The sqlca gets the outcome (SQLD_TCB_NOT_FOUND for a table the
// catalog lacks).
int sqlr_update_catalogs(struct sqle_agent_privatecb* agent, const char* table, uint16_t tableLength,
                         const char* schema, uint16_t schemaLength, SQLR_TSTAT* stats, uint32_t indexCount,
                         const int32_t* indexAttr, const void* indexStats, const void* tableDesc, struct sqlca* ca,
                         int32_t mode, char kind, const void* nodeCardinalities);

// The statistics the catalog holds of a table (-1 where it holds none):
// CARD, NPAGES, FPAGES; and of its column `column`: COLCARD, NUMNULLS,
// LOW2KEY and HIGH2KEY ("" where null). SQLD_TCB_NOT_FOUND for a table or
// column the catalog lacks.
int sqlrGetTableStats(struct sqle_agent_privatecb* agent, const char* schema, const char* table, int64_t* card,
                      int64_t* npages, int64_t* fpages);
int sqlrGetColumnStats(struct sqle_agent_privatecb* agent, const char* schema, const char* table, uint32_t column,
                       int64_t* colcard, int64_t* nulls, char* low2, char* high2);

#ifdef __cplusplus
}  // extern "C"
#endif
