// The describe output of a cursor's statement in the load's memory (the
// layout of sqlr.h: a 56-byte header, 16-byte column entries {length,
// type, code page}, the attribute area of a 76-byte header, a record
// offset per column and the records), and its attribute records.
#pragma once

#include <stdint.h>

#include "sqlomem.h"

// The options of sqlulxldCopyDescribe.
#define SQLU_DESCRIBE_REBUILD 0x1      // the records read and appended one by one
#define SQLU_DESCRIBE_ONE_BLOCK 0x2    // the output and its attribute area in one block
#define SQLU_DESCRIBE_USED_ONLY 0x4    // the attribute area sized by its used bytes
#define SQLU_DESCRIBE_INTO_CALLER 0x8  // into the caller's block of the given size
// A column without an attribute record; a caller's block too small.
#define SQLU_RC_NO_ATTRIBUTE ((int32_t)0x80000001)
#define SQLU_RC_CALLER_BLOCK ((int32_t)0x8B0F0000)

// An attribute record in its flat form: the strings of flags 0x1, 0x2 and
// 0x4 (string 1 is the column's name), the value of flag 0x8 with the
// strings of 0x10, 0x20 and 0x40, the values of 0x1000 and 0x4000, the
// five strings of 0x80 to 0x800 and the value of 0x20000; `flags` keeps
// the booleans 0x2000, 0x8000 and 0x10000 and which values are present.
typedef struct sqluColAttr {
    uint32_t flags;
    const char* text[3];
    uint16_t length[3];
    uint16_t value8;
    const char* text8[3];
    uint16_t length8[3];
    uint16_t value1000;
    uint16_t value4000;
    const char* text5[5];
    uint16_t length5[5];
    uint32_t value20000;
} sqluColAttr;

uint32_t sqlulxldDescribeColumns(const void* describe);
// Column entry `column`: {u32 length, u16 type, u16 code page}.
const uint8_t* sqlulxldDescribeEntry(const void* describe, uint32_t column);
uint8_t* sqlulxldAttributeArea(const void* describe);
// A column's record (its strings point into the area): 0, or 0x80000001
// with all zero for a column without one (or one that does not fit).
int sqlulxldGetColAttr(const void* describe, uint32_t column, sqluColAttr* flat);
// Appends a record for `column`, growing the area when it is full.
int sqlulxldPutColAttr(SQLO_MEM_POOL pool, void* describe, uint32_t column, const sqluColAttr* flat);
// A new area of 76 + 4 per column + capacity + extra bytes (kind 2).
int sqlulxldGrowColAttr(SQLO_MEM_POOL pool, void* describe, uint32_t extra);
// Copies a describe output (options above): 0, 0x8B0F0000 for a caller's
// block that is null or too small, or -3011.
int sqlulxldCopyDescribe(SQLO_MEM_POOL pool, void** destination, const void* source, uint32_t options,
                         uint32_t destinationSize, uint32_t* total);
// Frees a copy (its attribute area first when it has a block of its own).
void sqlulxldFreeDescribe(void** describe);
