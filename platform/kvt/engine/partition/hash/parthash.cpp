// The partitioning hash (sqlk.h): a key's canonical bytes, the
// concatenation of each key column's canonical form, and its bucket, zlib's
// CRC-32 of them masked to the 4096 buckets. The rule is the one of
// "Partitioning hash" in platform/kvt/README.md, which a reader can compute
// without this code; nothing is allocated.

#include <cmath>
#include <cstring>

#include "keycrc.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqlv.h"
#include "sqlz.h"

namespace {

// Negative because 0 is a valid length: a string of blanks alone encodes to no bytes.
constexpr int32_t kNotAKey = -1;

// The canonical class of a key column's type.
enum class Kind { Integer, Bigint, Float, Decimal, Chars, Graphic, Date, Time, Timestamp, None };

// Types that share a class share one byte form, so a value hashes alike whether it is stored as
// SMALLINT or INTEGER, CHAR or VARCHAR.
Kind kindOf(uint16_t type) {
    switch (type) {
    case SQLV_TYPE_SMALLINT:
    case SQLV_TYPE_INTEGER: return Kind::Integer;
    case SQLV_TYPE_BIGINT: return Kind::Bigint;
    case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL: return Kind::Float;
    case SQLV_TYPE_DECIMAL: return Kind::Decimal;
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_VARCHAR: return Kind::Chars;
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC: return Kind::Graphic;
    case SQLV_TYPE_DATE: return Kind::Date;
    case SQLV_TYPE_TIME: return Kind::Time;
    case SQLV_TYPE_TIMESTAMP: return Kind::Timestamp;
    default: return Kind::None;  // LONG, LOB and DATALINK columns are no keys
    }
}

uint16_t canonicalTypeOf(Kind k) {
    switch (k) {
    case Kind::Integer: return SQLV_TYPE_INTEGER;
    case Kind::Bigint: return SQLV_TYPE_BIGINT;
    case Kind::Float: return SQLV_TYPE_DOUBLE;
    case Kind::Decimal: return SQLV_TYPE_DECIMAL;
    case Kind::Chars: return SQLV_TYPE_VARCHAR;
    case Kind::Graphic: return SQLV_TYPE_VARGRAPHIC;
    case Kind::Date: return SQLV_TYPE_DATE;
    case Kind::Time: return SQLV_TYPE_TIME;
    case Kind::Timestamp: return SQLV_TYPE_TIMESTAMP;
    case Kind::None: break;
    }
    return 0;
}

// The low byte is the precision, the high byte the scale. Each digit takes a half byte and the
// sign one more, rounded up to whole bytes: 0x0205, precision 5 and scale 2, needs 3 bytes, and
// precision 6 needs 4.
int32_t packedBytes(uint16_t lengthWord) {
    const int precision = lengthWord & 0xFF, scale = lengthWord >> 8;
    return precision >= 1 && precision <= 31 && scale <= precision ? (precision + 2) / 2 : kNotAKey;
}

// The highest byte goes first, so the hashed bytes do not depend on the host's byte order.
void bigEndian(uint64_t v, int n, uint8_t* out) {
    for (int i = 0; i < n; ++i) out[i] = uint8_t(v >> (8 * (n - 1 - i)));
}

// The fixed bytes of a null key column, by its canonical class.
int32_t nullBytes(Kind k, uint8_t* out) {
    switch (k) {
    case Kind::Integer:
    case Kind::Bigint: {
        // Both integer classes give the same bytes, so a null does not depend on whether the
        // column is INTEGER or BIGINT.
        static const uint8_t b[4] = {0x00, 0x00, 0x30, 0x6E};
        std::memcpy(out, b, 4);
        return 4;
    }
    case Kind::Float: {
        // Goes through the same steps as a stored value, so a null has the bytes of the number
        // 123.98.
        const double d = 123.98;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        bigEndian(bits, 8, out);
        return 8;
    }
    case Kind::Decimal: out[0] = 'D'; return 1;
    case Kind::Chars: out[0] = 'C'; return 1;
    case Kind::Graphic: out[0] = 'G'; return 1;
    case Kind::Date: std::memcpy(out, "DATE", 4); return 4;
    case Kind::Time: std::memcpy(out, "TIM", 3); return 3;
    case Kind::Timestamp: std::memcpy(out, "TIME STAMP", 10); return 10;
    case Kind::None: break;
    }
    return kNotAKey;
}

// The value picks the width, not its type: a BIGINT 5 gives 00 00 00 05, just as an INTEGER 5
// does, and only numbers outside the INTEGER range take eight bytes. Without this, equal numbers
// of the two types would land in different buckets.
int32_t integerBytes(int64_t v, uint8_t* out) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
        bigEndian(uint64_t(uint32_t(int32_t(v))), 4, out);
        return 4;
    }
    bigEndian(uint64_t(v), 8, out);
    return 8;
}

// The double-byte blank that graphic keys drop at their end: the agent's
// database graphic code page's, UCS-2's 00 20 without one.
void graphicBlank(const sqle_agent_privatecb* agent, uint8_t blank[2]) {
    blank[0] = 0x00;
    blank[1] = 0x20;
    const SQLRXNLS* nls = agent && agent->database ? &agent->database->nls : nullptr;
    // A pair of zero bytes counts as no blank set, and the default stays.
    if (nls && (nls->dbcsBlank[0][0] || nls->dbcsBlank[0][1])) std::memcpy(blank, nls->dbcsBlank[0], 2);
}

// The canonical bytes of a value of `type` (its stored form, `length`
// bytes or its length word) into `out`: their number, or kNotAKey.
int32_t encode(const sqle_agent_privatecb* agent, uint16_t type, int32_t length, const uint8_t* data, uint8_t* out) {
    // An empty string may come without bytes; every other value has some.
    const Kind kind = kindOf(type);
    if (!data && (length != 0 || (kind != Kind::Chars && kind != Kind::Graphic))) return kNotAKey;
    switch (type) {
    case SQLV_TYPE_SMALLINT: {
        int16_t v;
        std::memcpy(&v, data, 2);
        return integerBytes(v, out);
    }
    case SQLV_TYPE_INTEGER: {
        int32_t v;
        std::memcpy(&v, data, 4);
        return integerBytes(v, out);
    }
    case SQLV_TYPE_BIGINT: {
        int64_t v;
        std::memcpy(&v, data, 8);
        return integerBytes(v, out);
    }
    case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL: {
        double d;
        // Four bytes mean single precision. Widening it first gives a REAL 0.5 the same eight
        // bytes as a DOUBLE 0.5.
        if (length == 4) {
            float f;
            std::memcpy(&f, data, 4);
            d = f;
        } else {
            std::memcpy(&d, data, 8);
        }
        // A NaN has many bit patterns and equals nothing, so no single form could stand for it.
        if (std::isnan(d)) return kNotAKey;
        if (d == 0.0) d = 0.0;  // -0.0 equals +0.0: one key
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        bigEndian(bits, 8, out);
        return 8;
    }
    case SQLV_TYPE_DECIMAL:
        // For a decimal, length is the word of precision and scale, not a byte count; sqlkbcnd
        // checks the digits and writes out before the size is returned.
        return sqlkbcnd(data, uint16_t(length), out) == 0 ? packedBytes(uint16_t(length)) : kNotAKey;
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_VARCHAR: {
        if (length < 0) return kNotAKey;
        // Trailing blanks are dropped so that a padded CHAR and a VARCHAR of the same text agree:
        // "AB  " and "AB" both give two bytes.
        int32_t n = length;
        while (n > 0 && data[n - 1] == 0x20) --n;
        // data may be null when the string is empty, and memcpy must not be given a null pointer
        // even for zero bytes.
        if (n) std::memcpy(out, data, size_t(n));
        return n;
    }
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC: {
        if (length < 0 || length % 2) return kNotAKey;
        uint8_t blank[2];
        graphicBlank(agent, blank);
        // Steps back by whole characters, so a blank's two bytes lying across two neighbouring
        // characters are not mistaken for one.
        int32_t n = length;
        while (n >= 2 && data[n - 2] == blank[0] && data[n - 1] == blank[1]) n -= 2;
        if (n) std::memcpy(out, data, size_t(n));
        return n;
    }
    case SQLV_TYPE_DATE: std::memcpy(out, data, 4); return 4;
    case SQLV_TYPE_TIME: std::memcpy(out, data, 3); return 3;
    case SQLV_TYPE_TIMESTAMP: std::memcpy(out, data, 10); return 10;
    default: return kNotAKey;
    }
}

}  // namespace

extern "C" KVT_EXPORT int sqlkbcan(uint16_t type, uint16_t length, uint16_t* canonicalType, uint16_t* canonicalLength) {
    const Kind k = kindOf(type);
    if (!canonicalType || !canonicalLength || k == Kind::None) return SQLS_REQUEST_NOT_VALID;
    if (k == Kind::Decimal && packedBytes(length) < 0) return SQLS_REQUEST_NOT_VALID;
    *canonicalType = canonicalTypeOf(k);
    switch (k) {
    case Kind::Integer: *canonicalLength = 4; break;
    // This is the type's full width; the hashed bytes of a BIGINT may be only four, as
    // integerBytes shortens small values.
    case Kind::Bigint:
    case Kind::Float: *canonicalLength = 8; break;
    case Kind::Date: *canonicalLength = 4; break;
    case Kind::Time: *canonicalLength = 3; break;
    case Kind::Timestamp: *canonicalLength = 10; break;
    default: *canonicalLength = length; break;  // DECIMAL's precision and scale; a string's bytes
    }
    return 0;
}

// All digits and the sign are checked before anything is written, so a refusal leaves canonical
// untouched. The two buffers may be the same or overlap, hence the memmove.
extern "C" KVT_EXPORT int sqlkbcnd(const uint8_t* packed, uint16_t lengthWord, uint8_t* canonical) {
    const int32_t n = packedBytes(lengthWord);
    if (!packed || !canonical || n < 0) return SQLS_REQUEST_NOT_VALID;
    bool zero = true;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t hi = packed[i] >> 4, lo = packed[i] & 0x0F;
        // The low half of the last byte is the sign, so it is left out of the digit and zero
        // tests.
        if (hi > 9 || (i + 1 < n && lo > 9)) return SQLS_REQUEST_NOT_VALID;
        if (hi || (i + 1 < n && lo)) zero = false;
    }
    const uint8_t sign = packed[n - 1] & 0x0F;
    if (sign <= 9) return SQLS_REQUEST_NOT_VALID;
    // B and D are the negative signs; A, C, E and F count as positive. 12 3B becomes 12 3D, 12 3F
    // becomes 12 3C, and 00 0D becomes 00 0C.
    const bool negative = (sign == 0xB || sign == 0xD) && !zero;  // a negative zero is zero
    std::memmove(canonical, packed, size_t(n));
    canonical[n - 1] = uint8_t((canonical[n - 1] & 0xF0) | (negative ? 0x0D : 0x0C));
    return 0;
}

// No agent is passed, so graphic values lose only the default blank 00 20 at their end. The caller
// provides room in out for the whole canonical form.
extern "C" KVT_EXPORT int32_t sqlkbenc(uint16_t type, const uint8_t* value, uint32_t length, uint8_t* out) {
    if (!out || length > 0x7FFFFFFF) return kNotAKey;
    return encode(nullptr, type, int32_t(length), value, out);
}

// The mask keeps the CRC's low bits, which needs a power of two as the bucket count: with 4096,
// 0x12345678 goes to bucket 0x678, or 1656.
extern "C" KVT_EXPORT uint32_t sqlkbhsh(const uint8_t* bytes, uint32_t length) {
    return length ? parthash::keyCrc32(bytes, length) & (SQLK_BUCKETS - 1) : 0;
}

// The columns' bytes follow one another with no separator, so the keys ('A', 'BC') and ('AB', 'C')
// both give "ABC" and share a bucket. Equal keys always meet, but a shared bucket does not prove
// equal keys. No size is passed for work, so the caller must make it large enough for all columns
// together.
extern "C" KVT_EXPORT int sqlkbptn(struct sqle_agent_privatecb* agent, uint32_t count, const SQLK_KEY_COLUMN* columns,
                                   uint8_t* work, uint32_t bytesOnly, uint32_t* bucket, uint32_t* keyLength) {
    if ((count && !columns) || !work || (!bytesOnly && !bucket)) return SQLS_REQUEST_NOT_VALID;
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* v = static_cast<const sqlz_value*>(columns[i].value);
        const Kind k = kindOf(columns[i].type);
        if (!v || k == Kind::None) return SQLS_REQUEST_NOT_VALID;
        int32_t n;
        if (v->flags & SQLZ_VALUE_NULL) {
            // The column's class decides here, not the value's type, which is not looked at for a
            // null.
            n = nullBytes(k, work + at);
        } else {
            // A value of its own type within the column's canonical class
            // (SMALLINT and INTEGER values of a BIGINT key alike).
            const Kind own = kindOf(v->type);
            const bool fits = own == k || (k == Kind::Bigint && own == Kind::Integer) ||
                              (k == Kind::Integer && own == Kind::Bigint);
            n = fits ? encode(agent, v->type, v->length, static_cast<const uint8_t*>(v->data), work + at) : kNotAKey;
            // The canonical bytes do not hold the scale: 1.50 with scale 2 and 15.0 with scale 1
            // are both 15 0C. Precision and scale must therefore match the column's exactly.
            if (k == Kind::Decimal && v->length != int16_t(columns[i].length)) n = kNotAKey;
        }
        if (n < 0) return SQLS_REQUEST_NOT_VALID;
        at += uint32_t(n);
    }
    // Both results are set only after every column has encoded; on an error they stay as they
    // were, though work may be partly filled.
    if (keyLength) *keyLength = at;
    if (!bytesOnly) *bucket = sqlkbhsh(work, at);
    return 0;
}
