// The partition file header: the text a partition-only load writes at the
// head of every partition file (the node, the map and the key), read back
// and checked against the target table before such a file is loaded, so
// that a file cut for another node, map or key is refused; recognised at
// the start of a data stream and stepped over inside a data buffer.
#pragma once

#include <stdint.h>

#include "sqluint.h"
#include "sqlusPartInfo.h"

#define SQLU_HEADER_SOURCE "sqlu_header"
#define SQLU_HEADER_TOKEN_MAX 32
#define SQLU_HEADER_NAME_MAX 30

// Codes.
#define SQLU_HEADER_BAD_MAP (-6100)
#define SQLU_HEADER_BAD_NODE (-6101)
#define SQLU_HEADER_BAD_KEY (-6107)
#define SQLU_HEADER_KEY_COUNT (-6108)
#define SQLU_HEADER_KEY_NAME (-6109)
#define SQLU_HEADER_KEY_TYPE (-6110)
#define SQLU_HEADER_FOUND (-27992)

// What the reader fills (76698 bytes, zeroed first).
struct sqluHeaderInfo {
    int16_t node;
    int16_t mapCount;
    int16_t map[SQLUS_PINFO_MAP_ENTRIES];
    int16_t keyCount;
    sqlusKeyDescriptor keys[SQLUS_PINFO_MAX_KEYS];
    char names[SQLUS_PINFO_MAX_KEYS][SQLUS_PINFO_NAME_BYTES];
    int16_t firstLocator[SQLUS_PINFO_MAX_KEYS];
    int16_t secondLocator[SQLUS_PINFO_MAX_KEYS];
};
static_assert(sizeof(sqluHeaderInfo) == 76698, "the header info record");

// A cursor into the data: the bytes consumed are the header's length.
struct sqluHeaderCursor {
    const char* data;
    uint32_t length;
    uint32_t at;
};

// What the loaded table expects.
struct sqluHeaderExpect {
    int16_t node;
    const int16_t* map;   // 4096 entries, or 1 (every bucket to one node)
    int32_t mapCount;
    uint16_t keyCount;
    const sqlusKeyDescriptor* keys;
    const char (*names)[SQLUS_PINFO_NAME_BYTES];
    char method;           // 'D' delimited, 'P' positional
    const int16_t* fields; // 'D': the field numbers from 0; 'P': the start positions
    const int16_t* ends;   // 'P': the end positions, or null
};

// The tokens of the message a refusal gives.
struct sqluHeaderTokens {
    int32_t count;
    char text[2][64];
};

// Reads the header at `data` (and with `verify` checks it): 0 with
// *headerLength, or a negative code (diagnostic entry written, message
// tokens set).
int sqlu_header_read(const void* data, uint32_t length, uint32_t codepage, const sqluHeaderExpect* expect,
                     int32_t verify, uint32_t* headerLength, sqluHeaderTokens* tokens);
// The reader proper: the cursor's tokens into `info`. 0, -6100 or -6107.
int sqlu_header_parse(sqluHeaderCursor* cursor, uint32_t codepage, sqluHeaderInfo* info);
// Past the header at `*data` (the second marker's line included): the
// bytes stepped over, 0 (nothing moved) when the header is not whole there.
uint32_t sqlu_header_skip_bytes(const uint8_t** data, uint32_t* length);
