// The IXF reader's work area (Uiiwa, one per formatter) and its column
// descriptions (IxfColumn), with the routines of the IXF input that read
// the front of a file and fetch its records.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlulpipe.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLU_IXF_MAX_COLUMNS 1024
#define SQLU_IXF_NAME_SIZE 256
#define SQLU_IXF_COLUMN_WORK_AREA 255
// The carry-over area: the longest record part a reader asks for (a
// version-2 table record, 1610 bytes) and the 1716 examined bytes of an
// application record behind its length field.
#define SQLU_IXF_CARRY_SIZE 1723
// The data blocks of the data areas and column buffers.
#define SQLU_IXF_BLOCK_LIMIT 64000

// One IXF column, in the order of the column records.
typedef struct IxfColumn {
    uint16_t nameLength;                // 0: no name
    char name[SQLU_IXF_NAME_SIZE];
    int16_t nullable;                   // 0 no, 1 yes, 2 not nullable with a default
    int16_t typeCode;                   // after 804-813 are renumbered
    uint32_t singleByteCodePage;
    uint32_t doubleByteCodePage;
    uint16_t length;                    // by type; the precision of a DECIMAL
    uint16_t scale;
    uint16_t dataRecordNumber;          // from 1
    uint32_t position;                  // in the data record's data part, from 1
    int16_t notLoadable;                // 0, or -1
    char* workArea;                     // SQLU_IXF_COLUMN_WORK_AREA bytes
} IxfColumn;

// A data record head the plain way of a row found sound: its first 8
// bytes (the length, the type and a digit of the number), its size (0:
// none), and what becomes of it: the bytes of its area it delivers, and
// whether it is read in place (0: copied; 1: in place; 2: a record shorter
// than the row plan reads, in place where the buffer holds all the plan
// reads from its start). A record opening with the same bytes is not
// parsed again. Kept while the areas and the row plan stay.
typedef struct UiiwaSeenHead {
    uint64_t head;
    uint32_t size;
    uint32_t delivered;
    uint32_t inPlace;
} UiiwaSeenHead;

// One data record of a row: the column that ends it, its area.
typedef struct UiiwaDataRecord {
    uint16_t lastColumn;                // 0-based column index
    uint32_t areaLength;
    uint8_t* area;
    uint32_t delivered;                 // bytes of the area the current row's record filled
    // The current row's data part where it lies whole in the current
    // transfer buffer and was read in place instead of copied (null: the
    // area holds it). It is copied into the area before that buffer is
    // handed back, so that it never points into a buffer given away.
    uint8_t* held;
    // The bytes a data part needs to be read in place: all that the row
    // plan's straight form reads of this record (0: always copied).
    uint32_t holdReach;
    // The last two records of this number that the plain way of a row
    // found sound, by their first 8 bytes, and the entry the next new one
    // replaces (see UiiwaSeenHead).
    struct UiiwaSeenHead seen[2];
    uint32_t seenNext;
} UiiwaDataRecord;

// A conversion of a copied value: copy, IXF column and target column.
typedef struct UiiwaConversion {
    int32_t copyIndex;
    int32_t ixfColumn;
    int32_t targetColumn;
} UiiwaConversion;

// The formatter's own block (the readers' fields): its input number, the
// row-id-with-file-number flag, and the queues its full buffers arrive on
// and its used ones go back to; the supplied-values list (one byte per
// target column, 1 before each row, 0 for a column that takes its default;
// null when the formatter supplies no defaults) and, in record-keeping
// mode, the buffer that holds the start of the current record's text.
typedef struct sqluFormatterCB {
    int32_t inputFileNumber;
    int32_t rowIdWithFileNumber;
    SQLU_QUEUE_REC* inputQueue;
    SQLU_QUEUE_REC* returnQueue;
    uint8_t* suppliedValues;
    struct SQLU_TBUF* keptBuffer;
} sqluFormatterCB;

// One selected column of the front reading: its number, buffer size and buffer.
typedef struct UiiwaSelected {
    uint16_t columnNumber;
    uint32_t bufferSize;
    uint8_t* buffer;
} UiiwaSelected;

// The reading of LOB values from files; its fields belong to that reader.
typedef struct UiiwaLobFileState {
    SQLO_FHANDLE file;
    int32_t open;
    char name[SQLU_NAME_SIZE];
    int32_t firstPath;                  // the LOB path tried first (the last that held a file)
} UiiwaLobFileState;

typedef struct Uiiwa {
    int32_t rowsRead;
    int16_t endOfInput;                 // the end-of-data flag
    int16_t version;                    // 1 or 2
    struct sqlca* sqlca;
    int32_t acceptCodePages;            // FORCEIN
    uint8_t nullArea[8];
    void* dlDefaults;
    uint32_t fileSingleByteCodePage;
    uint32_t fileDoubleByteCodePage;
    int32_t ixfColumnCount;
    int16_t ixfColumnCount16;
    IxfColumn* columns;
    int32_t dataRecordCount;
    UiiwaDataRecord* dataRecords;
    int32_t lengthFixCount;
    int32_t lengthFixColumns[SQLU_IXF_MAX_COLUMNS];
    int32_t graphicFixCount;
    int16_t** graphicFixNull;
    uint16_t** graphicFixLength;
    int32_t* graphicFixKind;
    int32_t columnUses[SQLU_IXF_MAX_COLUMNS];
    int32_t copyCount;
    int16_t** copyNull;
    uint8_t** copySource;
    uint8_t** copyTarget;
    int32_t* copyLength;
    int32_t conversionCount;
    UiiwaConversion* conversions;
    uint32_t* conversionCodePage;
    sqlucacb* loadCommon;
    sqluFormatterCB* formatter;
    int32_t writtenByProduct;
    int32_t appRecordFlag;
    UiiwaLobFileState lobFileState;
    SQLU_TBUF* buffer;
    uint8_t* bufferPos;
    // The end of the current buffer's bytes, set with `buffer` by the
    // reader (read only while `buffer` is set).
    const uint8_t* bufferEnd;
    // Per target column: max(IXF columns, table columns) entries.
    int32_t* prefixSize;
    int16_t** nullIndicator;
    void** lobDescriptor;
    int32_t* sourceLength;
    int32_t* presetLength;
    int32_t* targetMaxLength;
    // The matcher's plan beyond the arrays above: per target column its IXF
    // column (-1: loaded as null), per copy the bytes its buffer holds.
    int32_t* sourceColumn;
    int32_t* copyRoom;
    uint8_t* lobHeaded;                 // per target column: its value is behind a header of kind 1
    uint16_t* targetType;               // per target column: its internal type
    // The front of the file.
    int32_t headingRecordCount;
    char fileDate[8];
    char fileTime[6];
    // The record fetch: the input the buffers carry, the file count of a
    // continued file, and the carry-over area.
    uint32_t inputNumber;
    uint32_t fileNumber;
    uint8_t carry[SQLU_IXF_CARRY_SIZE];
    int32_t carryLength;                // bytes of a record in hand in the carry-over area
    int32_t endCounted;                 // the load was told that this input ended
    // The column records: where a read resumed after -5 goes on.
    int32_t columnIndex;
    int32_t currentDataRecord;
    uint32_t lastPosition;
    // The front reading's context: its pool and the blocks taken for it
    // (a chain, freed with the context).
    SQLO_MEM_POOL pool;
    void* blocks;
    int32_t tableColumnCount;
    int32_t selectedCount;
    UiiwaSelected* selected;
    int32_t created;
    // The quick plan of a row (ixfrowplan.h), made by the first row after
    // the column matching.
    struct IxfRowPlan* rowPlan;
} Uiiwa;

// The record fetch: the next record other than an application record, with
// its prefix and `wanted` - 1 further bytes contiguous at *record. 0, 100
// (end of data) or a negative code.
#define SQLU_IXF_END_OF_DATA 100
int sqluiign(Uiiwa* wa, uint8_t** record, int32_t wanted);
// An application record (its prefix at `record`, the read position behind
// it): 0, 100 or a negative code. The fetch passes mode 1.
int sqluiira(Uiiwa* wa, uint8_t* record, int32_t mode);
// The header and table records.
int sqluiirh(Uiiwa* wa);
#define SQLU_IXF_RESUME_TABLE (-2)
int sqluiirt(Uiiwa* wa);
// The column records; -5 when the fetch answered -3180.
#define SQLU_IXF_RESUME_COLUMNS (-5)
int sqluiirc(Uiiwa* wa, int32_t resume);
// The code the buffer source gives when the reader is to be called again
// later; the front readers answer it with their resume values.
#define SQLU_IXF_CALL_AGAIN (-3180)
// Hands the current buffer on and takes the next: 0, SQLU_IXF_END_OF_DATA
// at the end of the buffers or when another input begins (unless
// `newInputAllowed`; the new buffer then stays current), or the buffer
// calls' code (*getFailed set when the get gave it).
int sqluIxfNextBuffer(Uiiwa* wa, int newInputAllowed, int* getFailed);
// Appends input to the carry-over area until it holds `upTo` bytes: 0, 100
// or the buffer calls' code (what was appended stays counted).
int sqluIxfFillCarry(Uiiwa* wa, size_t upTo, int* getFailed);
// The next `count` bytes of the input copied to `out` (null: passed over),
// across buffers: 0, 100 when the input ends inside them (or another input
// begins), or a buffer call's code.
int sqluIxfReadPart(Uiiwa* wa, uint8_t* out, size_t count);
// Bytes left in the current buffer from the read position.
size_t sqluIxfRemaining(const Uiiwa* wa);
// Every data part read in place copied into its area (see `held`): done
// before the current buffer is handed back, and before a row's values
// are made ready from the areas.
void sqluIxfCopyHeld(Uiiwa* wa);

// The per-column arrays (all of them with `allArrays`, else only
// nullIndicator): 0 or -3011.
int sqluiirpAlloc(Uiiwa* wa, SQLO_MEM_POOL pool, int32_t allArrays, struct sqlca* ca);
// The data records' areas: the status given when negative, else it or -3011.
int sqluiirpColumns(Uiiwa* wa, int32_t status, int32_t areaSets, SQLO_MEM_POOL pool);
// The area a data record needs for the column that ends it.
uint32_t sqluIxfAreaLength(const IxfColumn* column);
// The size of a type's value in the data part (412: 2 x length + 4).
uint32_t sqluIxfValueSize(int32_t typeCode, uint32_t length);

// The front of an IXF file: the first file (the context made and filled)
// or a later one (the data areas rebuilt). `step` resumes the first file's
// sequence: 0 fresh, -2 the table record, -3 to -5 the column records.
int sqluiirp(sqlucacb* cb, sqluFormatterCB* formatter, Uiiwa** context, SQLO_MEM_POOL pool, int32_t step,
             struct sqlca* ca, int32_t firstFile);
// One row: its data records into the data areas (in skip mode only
// passed over) and its values made ready as the work area's plan says: 0,
// 100 (no row; the input ended), or a code (a negative one ends the load).
struct sqlz_value;
int sqluiirr(Uiiwa* wa, int32_t skip, struct sqlz_value* values, int32_t count);
// The end of the IXF input: 3181 for a file of this product family without
// its 'S' record, -3005 when interrupted, and 3110 with the rows read.
int sqluiire(Uiiwa* wa);

// A zero-filled block of the work area's pool, freed with the work area;
// null when the pool has no room.
void* sqluIxfBlock(Uiiwa* wa, size_t size);

// The column matching: every target column's IXF column, compatibility
// and plan (copies, conversions, prefixes, lengths, large-object headers)
// in the work area and the values: 0, a warning, or a negative code.
struct SQLD_TCB;
struct sqluColumnSelection;
int sqluiirb(const struct SQLD_TCB* table, struct sqlz_value* values, const struct sqluColumnSelection* selection,
             const uint32_t* targetSingle, const uint32_t* targetDouble, Uiiwa* wa, void* dlDefaults,
             SQLO_MEM_POOL pool, int32_t count, struct sqlca* ca, int32_t report);
// Fills a large-object header for IXF column `ixfColumn` into a target of
// `type` with the target code pages: kind 1 takes the data address from
// *dataSlot and puts the header there; kind 3 names the LOB file record
// behind the header. *lengthSlot (when given) becomes 48. 0.
struct sqllf_cso;
int sqluiirbSetLobHeader(Uiiwa* wa, int32_t ixfColumn, struct sqllf_cso* header, void** dataSlot,
                         int16_t* lengthSlot, uint32_t targetSingle, uint32_t targetDouble, int32_t kind,
                         int32_t type);

// Frees the context with its arrays and blocks.
void sqluiirpFree(Uiiwa* wa);
// Frees the arrays and blocks taken for a work area (the work area stays).
void sqluIxfFreeBlocks(Uiiwa* wa);

#ifdef __cplusplus
}  // extern "C"
#endif
