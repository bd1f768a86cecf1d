// The canonical forms of partitioning key fields: how the partitioning
// sub-agent turns one key field, read straight from the record text (or its
// binary form), into the bytes the engine's partitioning hash takes
// (sqlkbptn's documented key bytes), so that a row lands where the engine
// would put it.
#pragma once

#include <stdint.h>

#include "sqluint.h"

class sqlusPartCacheEntry;
class sqlusRecordReader;
struct sqlusConversionInfo;
struct sqle_agent_privatecb;

// The load's key conversion modifiers.
#define SQLUS_KEYMOD_BINARY_NUMERICS 0x4
#define SQLUS_KEYMOD_PACKED_DECIMAL 0x8   // zoned decimal folded into it
#define SQLUS_KEYMOD_IMPLIED_DECIMAL 0x10
#define SQLUS_KEYMOD_BINARY_DATETIME 0x80
#define SQLUS_KEYMOD_SWAPPED 0x100        // binary numbers in the other byte order

// Results.
#define SQLUS_KEY_INVALID (-6044)
#define SQLUS_KEY_BAD_DECIMAL (-6045)
#define SQLUS_KEY_CODEPAGE_FAILED (-2756)

// The longest key bytes one field can give (a column of 32767 bytes).
#define SQLUS_KEY_MAX_FIELD 32767

struct sqlusKeyContext {
    sqle_agent_privatecb* agent = nullptr;  // its national-language block: the double-byte blank, sqlvdate
    uint32_t modifiers = 0;
    uint32_t inputCodePage = 0;
    uint32_t databaseCodePage = 0;
    uint32_t inputGraphicCodePage = 0;
    uint32_t databaseGraphicCodePage = 0;
    uint8_t* work = nullptr;  // the code-page conversion work area
    uint32_t workRoom = 0;
    int32_t trim = 1;         // on without generated columns
    // Delimited input: the characters mapped through the delimited
    // character table before a DECIMAL text is classified (null: none).
    const sqluNumericChars* numericChars = nullptr;
    // The pad-stripping switch of the load and what sqluTrailingPadLength takes.
    int32_t stripPad = 0;
    int32_t padIsNul = 0;
    int32_t charLengthKind = 0;
    int32_t codePageClass = 0;
    sqlusRecordReader* reader = nullptr;  // prepareNumeric, convertDecimal, the date formats
    sqlusConversionInfo* conversion = nullptr;
};

// One key field's canonical bytes at `out` (room for the column's
// canonical length; SQLUS_KEY_MAX_FIELD covers every column): 0 with
// *length set, SQLUS_KEY_INVALID, SQLUS_KEY_BAD_DECIMAL, the reader's code,
// or SQLUS_KEY_CODEPAGE_FAILED (which ends the partitioning loop). A
// failure leaves the null bytes of the type in `out` and, for DATE, TIME
// and TIMESTAMP, *noValue = 1. The entry's field may be redirected into
// the work area.
int32_t sqlusKeyBytes(const sqlusKeyContext* context, sqlusPartCacheEntry* entry, uint8_t* out, uint32_t* length,
                      int32_t* noValue);

// The null key bytes of a type into `out`: their number (0 for a type
// without any).
uint32_t sqlusNullKeyBytes(int32_t type, uint8_t* out);

// The code-page step as one routine (BIGINT fields): `*room` in is the
// target's room, out the converted length. 0, 0x870F00BC (copied, cut to
// the room) or the converter's code.
int32_t sqlusConvertCodePage(uint8_t* target, const uint8_t* source, uint32_t sourceLength, uint32_t* room,
                             uint32_t sourceCodePage, uint32_t targetCodePage);

// The type's name for a message token ("OTHER" for one without), cut to
// `room` - 1 characters and terminated.
void sqlusTypeName(int32_t type, char* destination, uint32_t room);
