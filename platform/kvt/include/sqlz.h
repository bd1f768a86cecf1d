// Reason codes and the sqlca (libkvtsys.so): the one mapping of a 32-bit
// reason code to its SQL code and message token (tables/reasoncodes.def), and
// the calls that fill an sqlca from a code or from an SQL code and tokens.
//
// A reason code's reason value is its low 16 bits; its severity is bits 24
// to 26 of its class (SQLZ_SEVERITY_SEVERE for class 0x07 and 0x87). A code
// with the error bit and no row in the table maps to SQLZ_GENERIC_SQLCODE
// with its reason value as token, so that no failure becomes a success on
// its way into an sqlca; a code without the error bit and without a row maps
// to 0.
//
// Also the engine's value descriptor sqlz_value, the value of a row
// (SQLD_VALUE) and the column descriptor of a table (SQLD_COLUMN); their
// type codes and flags are those of tables/valuetypes.def.
#pragma once

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The SQL code of an error code that the table lacks: a system error whose
// token is the code's reason value.
#define SQLZ_GENERIC_SQLCODE (-902)
// The severity of a code whose class's low three bits are 7.
#define SQLZ_SEVERITY_SEVERE 0x07000000
// The class of the memory codes (bits 24 to 30).
#define SQLZ_CLASS_MEMORY 0x0B
// The memory-class code that callers report apart from "out of memory": a
// block or pool that is not valid (SQLO_BAD_BLOCK of reasoncodes.def).
#define SQLZ_BAD_BLOCK ((int32_t)0x8B0F0003)

// The engine agent of the calling thread. The calls below take it as the
// engine does and accept null: what they keep, they keep per thread.
struct sqle_agent_privatecb;

// The class of a reason code (bits 24 to 30).
static inline int sqlzClass(int32_t code) { return (int)(((uint32_t)code >> 24) & 0x7F); }

// Whether a reason code reports a memory shortage: class 0x0B, except the
// invalid block SQLZ_BAD_BLOCK, which is a fault and no shortage.
static inline int sqlzIsMemoryShortage(int32_t code) {
    return sqlzClass(code) == SQLZ_CLASS_MEMORY && code != SQLZ_BAD_BLOCK;
}

// The SQL code of `code` into *sqlcode, its severity into *severity and its
// reason value into *reason; each output may be null. The last argument is
// unused and 0.
void sqlzGetZRCInfo(int32_t code, int32_t* severity, int32_t* reason, int32_t* sqlcode, void* reserved);

// Fills the sqlca from `code`: its SQL code, its token (the reason value in
// decimal when its row asks for it, else none) and the probe's first 8
// characters, blank-padded, in sqlerrp; the SQLSTATE is left blank for
// sqlofica. A code that maps to 0 (no error) leaves the sqlca as it is.
void sqlzerdm(struct sqle_agent_privatecb* agent, struct sqlca* ca, const char* probe, int32_t code);

// As sqlzerdm, without a probe: sqlerrp stays as it is.
void sqlzRcToSqlca(int32_t code, struct sqlca* ca);

// Keeps `count` message tokens for the calling thread's next sqlzelsc: token
// i is the lengths[i] bytes at tokens[i] (zero-terminated when lengths is
// null). A count of 0 forgets the tokens kept.
void sqlzesmt(struct sqle_agent_privatecb* agent, int count, const uint16_t* lengths,
              const char* const* tokens);

// Sets the sqlca's SQL code from `code` and puts in the tokens that sqlzesmt
// kept for this thread (then forgets them). `code` is an SQL code when it
// lies between -999999 and 999999, else a reason code, which is mapped as by
// sqlzRcToSqlca; 0 keeps the sqlca's SQL code. Without kept tokens a reason
// code brings its own token; an SQL code keeps the sqlca's tokens.
void sqlzelsc(struct sqle_agent_privatecb* agent, struct sqlca* ca, int32_t code);

// Sets the sqlca's SQL code and its tokens: the `count` tokens in order
// (token i is lengths[i] bytes at tokens[i], zero-terminated when lengths is
// null; a null text is empty), one 0xFF between two, as long as the whole
// stays within the 70 bytes of sqlerrmc: a token that does not fit ends the
// joining, except a first token, which is cut to 70 bytes on a UTF-8
// character boundary. sqlerrml gets the joined length; the rest of sqlerrmc
// is zero. The SQLSTATE becomes blank, for sqlofica to complete. An agent
// service of the engine that only fills a record, kept here so that the
// engine, the administration API and the front ends share it.
void sqlegsca(int32_t sqlcode, int count, const uint16_t* lengths, const char* const* tokens,
              struct sqlca* ca);

// The engine's value descriptor: a value's type (SQLV_TYPE_*), its length in
// bytes (type SQLV_TYPE_DECIMAL: the precision in the low byte, the scale in
// the high byte; VARCHAR and VARGRAPHIC: the stored length, which never lives
// in the bytes), its flags (SQLZ_VALUE_NULL, SQLZ_VALUE_STORE_LONG, the
// indicator bits SQLZ_VALUE_INDICATOR_BITS), the code page of its bytes (0:
// bytes taken as they are) and the address of its bytes. Some callers read
// the flags and the code page as one 32-bit flags word, whose bits 16 to 31
// (the code page) a conversion passes on to its target.
typedef struct sqlz_value {
    uint16_t type;
    int16_t length;
    uint16_t flags;
    uint16_t codepage;
    void* data;
} sqlz_value;
static_assert(offsetof(sqlz_value, type) == 0 && offsetof(sqlz_value, length) == 2 &&
                  offsetof(sqlz_value, flags) == 4 && offsetof(sqlz_value, codepage) == 6 &&
                  offsetof(sqlz_value, data) == 8,
              "sqlz_value: type, length, flags, code page, then the data address");

// A value of a row: the number of its column in the table (0-based), 14 bytes
// that the engine keeps for itself, and the value.
typedef struct SQLD_VALUE {
    uint16_t column;
    unsigned char engine[14];
    sqlz_value value;
} SQLD_VALUE;
static_assert(offsetof(SQLD_VALUE, engine) == 2 && offsetof(SQLD_VALUE, value) == 16,
              "SQLD_VALUE: the column number, 14 bytes, then the value");

// A column of a table (8 bytes): its type, its declared length (DECIMAL:
// precision and scale as in sqlz_value), its flags (SQLD_COLUMN_NULLABLE,
// SQLD_COLUMN_NOT_NULL, SQLD_COLUMN_COMPRESS_DEFAULT) and the offset of its
// slot in the fixed part of a standard record.
typedef struct SQLD_COLUMN {
    uint16_t type;
    int16_t length;
    uint16_t flags;
    uint16_t offset;
} SQLD_COLUMN;
static_assert(sizeof(SQLD_COLUMN) == 8 && offsetof(SQLD_COLUMN, flags) == 4 && offsetof(SQLD_COLUMN, offset) == 6,
              "SQLD_COLUMN: type, length, flags, offset in 8 bytes");

// The packed length of a decimal of `precision` digits: (precision + 2) / 2.
static inline int sqlzPackedLength(int precision) { return (precision + 2) / 2; }

#ifdef __cplusplus
}  // extern "C"
#endif
