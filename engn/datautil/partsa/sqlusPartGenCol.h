// Generated and defaulted key columns in the partitioning sub-agent: the
// key fields become row values of the table's columns, the load's
// generated-column manager computes the generated ones for each record, and
// the row hasher gives bucket and partition from the values.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqlz.h"

class sqlusPartCacheEntry;

// One value record of the values array: the column number, then at 16
// bytes the engine's value, then the column length.
struct sqlusGenColValue {
    int16_t column = 0;
    uint8_t reserved[14] = {};
    sqlz_value value = {};
    int16_t columnLength = 0;
};

class sqlusPartGenCol {
public:
    virtual ~sqlusPartGenCol() = default;
    // One partitioning column's key bytes (big-endian canonical, or as they
    // stand with `asItStands`) into its value record: 0 or a code.
    virtual int setValue(const sqlusPartCacheEntry& key, uint32_t index, bool isNull, const uint8_t* bytes,
                         uint32_t length, bool asItStands) = 0;
    // The generated columns of record `row` (from 0) computed, then bucket
    // and partition from the row hasher; `*refused` 6 for a row the
    // computation refused. 0 or a code that ends the loop.
    virtual int computeAndHash(uint64_t row, uint32_t* bucket, int16_t* partition, int32_t* refused) = 0;
    // The values the computation changed put back for the next record.
    virtual int restoreValues() = 0;
    // Everything set up ended: 0 or the first failure.
    virtual int term() = 0;
};
