// The three record readers of the partitioning sub-agent over formatted
// data blocks: positional records of a fixed length, positional records
// ended by a line end, and delimited records. Each is a reader interface
// over a FormattedDataBuffer with the reader part below: the block being
// cut, the load's null and default settings and 32 bytes of scratch per key
// column for the converted key values.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqluRecordFormat.h"
#include "sqlusBufferFormat.h"
#include "sqlusRecordReader.h"

struct sqluDateTimeFormat;

#define SQLUS_RR_SOURCE "sqlusRecordReader"
#define SQLUS_RR_SCRATCH_PER_KEY 32

// What the load gives its readers (from its code-page information, file
// type modifiers and load options).
struct sqlusReaderSettings {
    uint32_t recordLength = 0;  // L: the record length, the longest record for delimited input
    int32_t lengthGiven = 0;    // RECLEN was given
    int32_t defaults = 0;       // the default-value switch (USEDEFAULTS)
    int32_t nullIndicators = 0; // the load reads null indicators
    int32_t decimal = 0;        // character decimals become packed (PACKEDDECIMAL's text form)
    uint8_t pad = ' ';
    uint8_t nullChar = 'Y';
    int32_t doubleByte = 0;     // a double-byte input code page
    int32_t ebcdic = 0;         // the code-page family 6, 7 or 8
    uint32_t inputCodePage = 0;
    uint32_t databaseCodePage = 0;
    int32_t keepBlanks = 0;
    char decimalPoint = '.';    // the load's, and the default one
    char defaultPoint = '.';
    sqluRecordChars chars;      // delimited: the load's record format; the line end of both others
    const sqluDateTimeFormat* dateFormat = nullptr;  // null: none given
    const sqluDateTimeFormat* timeFormat = nullptr;
    const sqluDateTimeFormat* timestampFormat = nullptr;
};

// The reader part of a reader's buffer.
struct sqlusReaderPart {
    sqlusReaderSettings settings;
    uint32_t keyCount = 0;
    uint32_t left = 0;           // bytes left in the current block
    const uint8_t* position = nullptr;
    const uint8_t* record = nullptr;
    uint32_t recordLength = 0;
    uint8_t* scratch = nullptr;  // 32 bytes per key column
    uint32_t scratchUsed = 0;
    int32_t blockFlags = 0;      // the current block's tag flags
    int32_t pendingPartial = 0;  // a partial positional record waits for the next block
    uint32_t lineEnd = 0;        // positional lines: 1 or 2 characters, fixed by the first record
};

class sqlusRecordBuffer : public FormattedDataBuffer {
public:
    // alloc, the reader part and 32 x k bytes of scratch: 0 or -3011
    // ("Failed to allocate scratch buffer").
    int allocScratch(uint32_t slots, uint32_t size, uint32_t keyCount, const sqlusReaderSettings& settings,
                     SQLO_MEM_POOL pool);
    int freeScratch();
    sqlusReaderPart& part() { return part_; }

protected:
    // The next block's record bytes into the reader part (the partial
    // bytes of the last one in front with `keep`): 0, SQLUS_RR_END_OF_DATA or
    // the buffer's failure ("Error detected when filling buffer").
    int nextBlock(sqluCMediaListIO* media, bool keep);
    // Scratch room for one converted value (null when none is left).
    uint8_t* takeScratch(uint32_t bytes);
    SQLO_MEM_POOL readerPool_ = nullptr;
    sqlusReaderPart part_;
};

// The conversions all three share.
class sqlusReaderBase : public sqlusRecordReader, public sqlusRecordBuffer {
public:
    int continueRecord(sqluCMediaListIO*, const uint8_t** piece, uint32_t* length) override {
        *piece = nullptr;
        *length = 0;
        return 0;
    }
    int convertDate(sqlusPartCacheEntry* key, sqlusConversionInfo* info) override;
    int convertTime(sqlusPartCacheEntry* key, sqlusConversionInfo* info) override;
    int convertTimestamp(sqlusPartCacheEntry* key, sqlusConversionInfo* info) override;
    int convertDecimal(sqlusPartCacheEntry* key) override;
    int prepareNumeric(sqlusPartCacheEntry*) override { return 0; }
    virtual int term() { return freeScratch(); }

protected:
    int convertFormat(sqlusPartCacheEntry* key, const sqluDateTimeFormat* format, int32_t kind);
    bool switchesSet() const {
        return part_.settings.defaults || part_.settings.nullIndicators || part_.settings.decimal;
    }
    // The key field rule of the positional readers over the current record.
    int keyFields(sqlusPartCacheEntry* keys, uint32_t textLength);
};

class sqlusPositionalReader : public sqlusReaderBase {
public:
    int init(uint32_t slots, uint32_t size, uint32_t keyCount, const sqlusReaderSettings& s, SQLO_MEM_POOL pool) {
        return allocScratch(slots, size, keyCount, s, pool);
    }
    int nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record, uint32_t* length,
                   sqlusConversionInfo* info, int32_t defaults) override;
};

class sqlusPositionalNewlineReader : public sqlusReaderBase {
public:
    int init(uint32_t slots, uint32_t size, uint32_t keyCount, const sqlusReaderSettings& s, SQLO_MEM_POOL pool);
    int nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record, uint32_t* length,
                   sqlusConversionInfo* info, int32_t defaults) override;

private:
    int skipLongRecord(sqluCMediaListIO* media);
};

class sqlusDelimitedReader : public sqlusReaderBase {
public:
    // Also the record buffer of 2L + 1 bytes and the key parts sorted by
    // field number: 0 or -3011.
    int init(uint32_t slots, uint32_t size, uint32_t keyCount, const sqlusPartCacheEntry* keys,
             const sqlusReaderSettings& s, SQLO_MEM_POOL pool);
    int term() override;
    int nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record, uint32_t* length,
                   sqlusConversionInfo* info, int32_t defaults) override;
    int continueRecord(sqluCMediaListIO* media, const uint8_t** piece, uint32_t* length) override;
    int prepareNumeric(sqlusPartCacheEntry* key) override;
    int convertDate(sqlusPartCacheEntry* key, sqlusConversionInfo* info) override;
    const uint8_t* recordBuffer() const { return recordBuffer_; }
    uint32_t recordRoom() const { return recordRoom_; }

private:
    enum class Scan { Field, Record, Block };
    Scan scanField(bool keep, const uint8_t** start, uint32_t* length);
    const uint8_t* findStop(const uint8_t* p, const uint8_t* end, bool* sawReturn) const;
    void keepBytes(const uint8_t* p, size_t n, int32_t skip);
    void takeDefault(sqlusPartCacheEntry* key);
    void keepPlacedFields(sqlusPartCacheEntry* keys);
    uint8_t* recordBuffer_ = nullptr;
    uint32_t recordRoom_ = 0;
    uint32_t recordUsed_ = 0;
    int32_t (*sorted_)[2] = nullptr;  // (key index, field number), by field number
    bool inRecord_ = false;           // continueRecord: the current record has not ended
    bool lastQuoted_ = false;         // the field just scanned was quoted
    // Each character the field scan looks for 16 times, for its compares.
    enum { kColumn, kRecord, kReturn, kString };
    alignas(16) uint8_t sixteens_[4][16] = {};
};
