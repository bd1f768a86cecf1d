// The parameters of a utility request routed in from a client: a typed
// parameter of three triplets, the request descriptor the reconcile works
// with, and the flat parameter record of triplets 15 to 43. Every copy is
// bounded by its field and by its triplet, and the triplets are looked up
// within the request's count.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqlomem.h"

#ifdef __cplusplus
extern "C" {
#endif

// A typed parameter: the letter, the length and the value's address. The
// 'Q' form writes the data address of triplet b into the second word of
// the area `value` points to; it does so only when that area is the one
// the caller registered (`writable`, at least two pointer words).
typedef struct SQLU_TYPED_PARM {
    char type;
    uint32_t length;
    void* value;
    void* writable;
    uint32_t writableLength;
} SQLU_TYPED_PARM;
// 0, or -2032 (SQLU_REQ_BAD_PARM) for a triplet outside the request or
// shorter than its value; nothing is done without a descriptor.
#define SQLU_REQ_BAD_PARM (-2032)
int sqluReqGetTypedParm(const sqle_kvtra* request, uint32_t a, uint32_t b, SQLU_TYPED_PARM* parm);

// The flat parameter record: triplets 15 to 39, 42 and 43 into fields of
// fixed widths, then triplet 16 once more into the last field (9 bytes,
// the width of its first copy).
#define SQLU_REQ_FLAT_FIELDS 28
#define SQLU_REQ_FLAT_SIZE 491
typedef struct SQLU_REQ_FLAT {
    uint8_t bytes[SQLU_REQ_FLAT_SIZE];
} SQLU_REQ_FLAT;
// The field of index i (0 to 27): its triplet, offset and width.
void sqluReqFlatField(uint32_t i, uint32_t* triplet, uint32_t* offset, uint32_t* width);
// Nothing without a record or when triplet 15 carries no data.
void sqluCopyReqTriplets(const sqle_kvtra* request, SQLU_REQ_FLAT* flat);

// The request descriptor of a routed request: the database's code page,
// the caller's sqlca, the two texts (in the descriptor's pool), triplet
// 14's six bytes, the values of triplets 5, 7 and 6, and the flat record.
typedef struct SQLU_REQ_DESC {
    uint32_t codepage;
    struct sqlca ca;
    char* text1;           // triplet 3
    char* text2;           // triplet 4
    SQLO_MEM_POOL pool;
    uint8_t value14[6];    // a 4-byte and a 2-byte part
    int32_t has14;
    uint32_t value5;
    uint32_t value7;
    uint8_t value6;
    SQLU_REQ_FLAT flat;
} SQLU_REQ_DESC;
#define SQLU_REQ_FLAG_BIT30 0x40000000u
// 0, or 0x20040 with the descriptor's sqlca set ("ReqDesc": no memory, or
// a text without its terminator within its triplet).
uint32_t sqluReqDescBuild(const sqle_kvtra* request, uint32_t databaseCodepage, SQLU_REQ_DESC* desc);
// Frees the descriptor's texts.
void sqluReqDescFree(SQLU_REQ_DESC* desc);

#ifdef __cplusplus
}  // extern "C"
#endif
