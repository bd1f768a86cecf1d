// The column types of a load from a cursor (tables/cursortypes.def): class
// words, SQL type numbers, the internal code of a described SQL type, and
// the lengths the column map, the row formatter and the parsers share.
#pragma once

#include <stdint.h>

#define SQLU_XCLASS_FIXED 0x1
#define SQLU_XCLASS_VARYING 0x2
#define SQLU_XCLASS_LONG 0x4
#define SQLU_XCLASS_LOB 0x8
#define SQLU_XCLASS_DATALINK 0x10
#define SQLU_XCLASS_SCALAR 0x20
#define SQLU_XCLASS_STRUCTURED 0x40
#define SQLU_XCLASS_STRING 0x80
#define SQLU_XTYPE_CODES 518

namespace sqlulxtype {

// The class word of a code (0 outside the table).
uint32_t classOf(int32_t code);
// The SQL type number of a code for messages (0 when none).
int32_t sqlTypeOf(int32_t code);
// The internal code of a described column's SQL type (the nullable bit
// ignored): up to 505 by the table, the LOB numbers 916/960, 920/964 and
// 924/968; -1 for any other.
int32_t codeOfSqlType(int32_t sqlType);

inline bool isLob(int32_t t) { return (classOf(t) & SQLU_XCLASS_LOB) != 0; }
inline bool isLong(int32_t t) { return (classOf(t) & SQLU_XCLASS_LONG) != 0; }
inline bool isLongOrLob(int32_t t) { return (classOf(t) & (SQLU_XCLASS_LONG | SQLU_XCLASS_LOB)) != 0; }
inline bool isDateTime(int32_t t) { return t >= 261 && t <= 263; }
// The family: 0 numeric, 1 character (date, time, LOB and DATALINK too), 2 graphic.
inline int32_t familyOf(int32_t t) { return (t >> 8) & 0xFF; }
// DATE, TIME and TIMESTAMP as text (10, 8, 26) and inside the engine (4, 3, 10).
inline int32_t dateTimeText(int32_t t) { return t == 261 ? 10 : t == 262 ? 8 : t == 263 ? 26 : 0; }
inline int32_t dateTimeEngine(int32_t t) { return t == 261 ? 4 : t == 262 ? 3 : t == 263 ? 10 : 0; }
// The bytes of a column's declared length: the catalog counts GRAPHIC and
// VARGRAPHIC lengths in characters of two bytes, values and the engine's
// conversions count bytes.
inline int32_t declaredBytes(int32_t t, uint16_t declared) {
    return t == 512 || t == 513 ? 2 * int32_t(declared) : int32_t(declared);
}
// A DECIMAL's bytes from its 16-bit length (the precision in the low byte).
inline int32_t decimalBytes(uint16_t length) { return ((length & 0xFF) + 2) / 2; }

}  // namespace sqlulxtype
