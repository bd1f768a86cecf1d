// The record reader interface of the partitioning sub-agent: it cuts the
// records out of the formatted data blocks, points every key column's cache
// entry at its field and converts the fields the hash wants in another form
// (dates and times by the load's formats, character decimals to packed).
// The slots keep their order: the cursor reader implements the same.
#pragma once

#include <stdint.h>

class sqlusPartCacheEntry;
class sqluCMediaListIO;

// Results of nextRecord and continueRecord.
#define SQLUS_RR_END_OF_DATA 4
#define SQLUS_RR_MORE_PIECES 6666
#define SQLUS_RR_PARTIAL_POSITIONAL (-2746)
#define SQLUS_RR_LENGTH_NOT_GIVEN (-2751)
#define SQLUS_RR_INCOMPLETE (-7777)
#define SQLUS_RR_EMPTY (-8888)
#define SQLUS_RR_BAD_DEFAULT (-6103)
#define SQLUS_RR_BAD_DATE (-181)

// What a reader's conversions need beside the entry (null: nothing).
struct sqlusConversionInfo;

class sqlusRecordReader {
public:
    virtual int nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record,
                           uint32_t* length, sqlusConversionInfo* info, int32_t defaults) = 0;          // 0
    virtual int continueRecord(sqluCMediaListIO* media, const uint8_t** piece, uint32_t* length) = 0;  // 1
    virtual int convertDate(sqlusPartCacheEntry* key, sqlusConversionInfo* info) = 0;                 // 2
    virtual int convertTime(sqlusPartCacheEntry* key, sqlusConversionInfo* info) = 0;                 // 3
    virtual int convertTimestamp(sqlusPartCacheEntry* key, sqlusConversionInfo* info) = 0;            // 4
    virtual int convertDecimal(sqlusPartCacheEntry* key) = 0;                                         // 5
    virtual int prepareNumeric(sqlusPartCacheEntry* key) = 0;                                         // 6
    virtual int analyse() { return 0; }                                                               // 7

protected:
    ~sqlusRecordReader() = default;
};
