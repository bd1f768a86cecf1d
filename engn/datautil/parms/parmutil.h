// The small services the load parameter sections share: pool buffers with
// the library's memory diagnostic, refusals of a request that does not hold
// what it announces, and reads of a triplet's value and write-backs into
// it, each bounded by the triplet's own length.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqlomem.h"

// The source names the diagnostics carry.
#define SQLU_PARMS_MODULE "sqluLoadParms_server"
#define SQLU_PARMS_HEADER "sqluLoadParms"
// The probe of an sqlca the request's sections fill.
#define SQLU_PARMS_PROBE "ReqDesc"
#define SQLU_SQLCODE_BAD_PARAMETER (-2032)

// Bounds of what a receiver takes from a stream and a builder from a
// request: a length-prefixed text (16-bit length and 4), the word array and
// the column method (16-bit counts), the names of a column method, a media
// list, the NUL-terminated texts of the sections, a node list.
#define SQLU_PARMS_MAX_TEXT (0x7FFF + 4)
#define SQLU_PARMS_MAX_WORDS 0x7FFF
#define SQLU_PARMS_MAX_COLUMNS 0x7FFF
#define SQLU_PARMS_MAX_COLUMN_DATA (1u << 20)
#define SQLU_PARMS_MAX_MEDIA 0x7FFF
#define SQLU_PARMS_MAX_NAME 0x8000
#define SQLU_PARMS_MAX_NODES 1000

// A buffer of `size` bytes from `pool`: 0, or -3011 after a diagnostic
// (the pool's code, the line, the header name).
int sqluParmAlloc(SQLO_MEM_POOL pool, size_t size, void** block, int line);
// Gives a buffer back and clears its pointer.
void sqluParmFree(void* blockAddress);
// -2032 into `ca` (may be null) with the parameter's name as the token.
int sqluParmRefuse(const char* parameter, struct sqlca* ca);

// Copies the triplet's first `width` bytes to `out`: false, `out`
// unchanged, when it is absent or shorter.
bool sqluParmValue(const sqle_kvtra* request, uint32_t base, uint32_t n, void* out, size_t width);
// Writes at most `width` bytes of `value` into the triplet (as many as its
// length says); nothing when it is absent.
void sqluParmWriteBack(const sqle_kvtra* request, uint32_t base, uint32_t n, const void* value, size_t width);
// A NUL-terminated text of the triplet: its length without the NUL when a
// NUL lies within the triplet's length, else the length itself (the text
// then ends at the triplet's end). -1 when absent.
int32_t sqluParmTextLength(const sqle_kvtra* request, uint32_t base, uint32_t n);
