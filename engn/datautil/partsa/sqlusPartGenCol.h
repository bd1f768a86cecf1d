// Generated and defaulted key columns in the partitioning sub-agent: the
// key fields become row values of the table's columns, the load's
// generated-column manager computes the generated ones for each record, and
// the row hasher gives bucket and partition from the values. Built only for
// a table with generated columns in its partitioning key; otherwise the
// sub-agent hashes the key bytes straight.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqluHashRow.h"
#include "sqlomem.h"
#include "sqlz.h"

class sqlusPartCacheEntry;
class sqluTableInfo;
class LdReqDesc;
struct sqluGenColMgr;
struct sqluFileTModOptions;
struct sqle_agent_privatecb;

#define SQLUS_GENCOL_LOB_DESCRIPTOR 48  // a large-object value's data start in its block
#define SQLUS_GENCOL_LOB_MIN 52
#define SQLUS_GENCOL_LOB_KIND 6

class sqlusPartGenCol {
public:
    // Whether the table's partitioning key needs generated-column processing.
    static bool needed(const sqluTableInfo* info);

    // The set-up before the first record: the values array for the table's
    // columns with a data block per partitioning column, the row hasher over
    // it, the generated-column manager and its formatter. 0 or a code (the
    // texts in the diagnostic log).
    int init(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, sqluTableInfo* info, LdReqDesc* request,
             const sqluFileTModOptions* modifiers, const sqlusPartCacheEntry* entries, uint32_t count,
             int16_t node, struct sqlca* ca);
    // Whether a field is taken as null: the manager generates the column, or
    // the field is absent from a generated column.
    bool forcedNull(const sqlusPartCacheEntry& key) const;
    // One partitioning column's key bytes (big-endian canonical, or as they
    // stand with `asItStands`) into its value: 0 or a code.
    int setValue(const sqlusPartCacheEntry& key, bool isNull, const uint8_t* bytes, uint32_t length,
                 bool asItStands);
    // The generated columns of record `row` (from 0) computed, then bucket
    // and partition from the row hasher. A refused row leaves its code in
    // `rowCa` and `*refused` 1. 0 or a code that ends the loop.
    int computeAndHash(uint64_t row, uint32_t* bucket, int16_t* partition, int32_t* refused, struct sqlca* rowCa);
    // The values the computation changed put back for the next record.
    void restoreValues();
    // Everything set up ended: 0 or the first failure.
    int term();

    // The value of a table column as the computation sees it.
    const sqlz_value& valueOf(uint32_t column) const { return values_[column]; }
    uint32_t columnCount() const { return columnCount_; }
    const SQLD_VALUE* rows() const { return rows_; }

private:
    int allocValues(const sqlusPartCacheEntry* entries, uint32_t count, struct sqlca* ca);
    sqle_agent_privatecb* agent_ = nullptr;
    SQLO_MEM_POOL pool_ = nullptr;
    sqluTableInfo* info_ = nullptr;
    sqluGenColMgr* manager_ = nullptr;
    int32_t formatterStarted_ = 0;
    sqluRowHasher hasher_;
    uint32_t columnCount_ = 0;
    int16_t node_ = 0;
    SQLD_VALUE* rows_ = nullptr;        // the row hasher's values, one per table column
    sqlz_value* values_ = nullptr;      // the computation's values, one per table column
    sqlz_value* saved_ = nullptr;       // the values as set up, put back after each record
    uint16_t* canonicalTypes_ = nullptr;  // per table column the type its key bytes have
    uint8_t** blocks_ = nullptr;        // per table column its data block (null: not read)
    int32_t* gendata_ = nullptr;        // 4 bytes per table column when the manager generates
};
