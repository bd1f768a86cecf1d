// The parser of transfer rows (sqlulxrb, sqluixrr, sqluixre in sqluint.h):
// one parse state per formatter EDU of a load from a cursor or a CLI
// application, from its set-up to its end.
#pragma once

#include <stdint.h>

#include "sqluint.h"

#define SQLU_XRD_EYE "SQLULXWA"
// Locators a parser collects before it frees them at a buffer's end.
#define SQLU_XRD_LOCATORS 0x4400
// The storage of a long field, and of a LOB column of 32704 bytes or more.
#define SQLU_XRD_LONG_STORAGE 32748
#define SQLU_XRD_LARGE_STORAGE 32751
#define SQLU_XRD_LOB_HEADER 48
#define SQLU_XRD_DATALINK_STORAGE 56
#define SQLU_XRD_BLOCK 4096
// A value's null state "invalid" (a NOT NULL column without a value yet),
// beside SQLZ_VALUE_NULL.
#define SQLU_XRD_VALUE_INVALID 0x2

struct sqluFormatterCB;
struct SQLU_TBUF;

typedef struct sqluXrdState {
    char eyeCatcher[8];
    SQLO_MEM_POOL pool;
    struct sqlucacb* cacb;
    struct sqluFormatterCB* edu;
    int32_t columnCount;
    const int32_t* fixedLengths;
    const int32_t* sourcePositions;
    const int32_t* targetColumns;
    int32_t ownSqlcaInstalled;
    struct sqlca* savedSqlca;
    struct sqlca ownSqlca;
    struct sqlca* messageCa;
    uint64_t rowsBegun;
    int32_t endOfData;
    struct SQLU_TBUF* buffer;
    const uint8_t* readPosition;
    int32_t dataOffset;
    int32_t bytesLeft;
    int32_t insideRow;
    uint32_t* locators;
    int32_t locatorCapacity;
    int32_t locatorCount;
    SQLO_QUE_DESC waitQueue;
    int32_t queueOpen;
    uint32_t releaseMessage[5];
    int32_t releaseCount;
    uint32_t* releaseLocators;
    void* waitArea;
    int32_t waitingForRelease;
    char fileType;
    uint32_t declaredLength;
    uint32_t consumed;
    uint8_t** largeStorage;
    // The table, the control block whose locators the parser reads, and
    // the chain of storage blocks the column values point into.
    const struct SQLD_TCB* table;
    SQLU_CROSS_CB* cross;
    void* blocks;
    // The agent whose UC sqlca the parser's own replaced (its thread's).
    struct sqle_agent_privatecb* sqlcaAgent;
} sqluXrdState;

// Moves to the next buffer: 0, 8 at the end of the data, or an error.
int sqlulxldNextBuffer(sqluXrdState* state);
// Frees the collected locators (inside a row only when asked): 0 or the error.
int sqlulxldFreeLocators(sqluXrdState* state, int32_t insideRowToo);
// One column entry into `value` of the target type (flags 0x2 locator, 0x4
// LOB file reference): 0 or an error (-3031 for an entry past the row).
int sqlulxcf(sqluXrdState* state, int32_t targetType, int32_t fixedLength, sqlz_value* value, uint16_t entryFlags,
             int32_t column);
// The parse state's own block (after sqluixre, or a set-up that failed).
void sqluXrdFree(sqluXrdState* state);
// The value storage of the mapped columns: 0, -3025, or an error.
int sqlulxas(const struct SQLD_TCB* table, sqlz_value* values, sqluXrdState* state, SQLO_MEM_POOL pool);
