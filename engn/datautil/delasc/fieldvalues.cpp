// The field conversions' shared steps: numbers by class into the column's
// value, character and graphic data copied or converted into an area, and
// the inline large-object header.
#include "fieldvalues.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlotext.h"
#include "sqlr.h"
#include "rowid.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqluitext.h"

namespace delasc {

// Brings the content of one input field into the value of its target column and keeps no state
// between calls. A number takes two steps in a fixed order: adaptClass rewrites text and class to
// suit the column, then storeNumber parses the text by class and checks the range. Character data
// goes through copyConverted, which reports a cut or a failure instead of writing a message. For
// large objects lobIsInline decides the path: inline data is copied to the area from lobInlineData
// and then measured by setLobLength, while a file name goes to locateLobFile.
ConvertFlags flagsOf(const sqlucacb* cb, int32_t column) {
    ConvertFlags f;
    const sqluColumnFlags* flags = cb ? cb->columnFlags : nullptr;
    if (!flags || column < 0) return f;
    f.nullable = (flags[column].flags & SQLU_COLUMN_NULLABLE) != 0;
    f.generated = (flags[column].flags & SQLU_COLUMN_OMITTABLE) != 0;
    return f;
}

// The length decides first: a column of length 4 is REAL even when its type says DOUBLE, and the
// type counts only when there is no positive length.
bool realColumn(const SQLD_COLUMN& c) { return c.length == 4 || (c.length <= 0 && c.type == SQLV_TYPE_REAL); }

namespace {

bool floatingColumn(const SQLD_COLUMN& c) { return c.type == SQLV_TYPE_DOUBLE || c.type == SQLV_TYPE_REAL; }

// A FASTPARSE integer: '-', then '+', then digits, accumulated in 64 bits
// (a 32-bit sum would overflow); false past the range or for anything else.
bool fastInteger(const char* t, int64_t* out) {
    bool negative = false;
    if (*t == '-') negative = true, ++t;
    if (*t == '+') ++t;
    if (!*t) return false;
    uint64_t v = 0;
    // The magnitude of INT64_MIN is one above INT64_MAX, so a negative text gets a limit larger by
    // one and -9223372036854775808 is still accepted.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; *t; ++t) {
        if (*t < '0' || *t > '9') return false;
        const uint64_t digit = uint64_t(*t - '0');
        // Tested before the multiplication so that v * 10 + digit cannot pass the limit: for a
        // positive text and digit 8, (limit - 8) / 10 is 922337203685477579, so a v of
        // 922337203685477580 is refused.
        if (v > (limit - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *out = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

// FASTPARSE floating text: a zero only from a text without another digit;
// a non-finite result, or one a REAL cannot hold, is not the file's value.
bool fastFloating(const char* t, bool real, double* out) {
    const double d = std::atof(t);
    // atof reports no error and gives 0 for text it cannot read, so a zero counts only when the
    // text consists of the listed characters: 0.00E0 passes, while abc and the underflowing 1E-400
    // are refused.
    if (d == 0.0 && std::strspn(t, " +-.Ee0") != std::strlen(t)) return false;
    if (!std::isfinite(d) || (real && std::fabs(d) > double(FLT_MAX))) return false;
    *out = d;
    return true;
}

template <typename T>
bool put(sqlz_value* v, T x) {
    std::memcpy(v->data, &x, sizeof x);
    return true;
}

// Expects a class already adapted to the column: BIGINT takes 492 or 480, the two smaller types
// 496 or 480, and any other pairing is refused.
bool storeInteger(int32_t cls, int64_t whole, double d, const SQLD_COLUMN& c, sqlz_value* v) {
    switch (c.type) {
        case SQLV_TYPE_SMALLINT:
            if (cls == 496 && whole >= INT16_MIN && whole <= INT16_MAX) return put(v, int16_t(whole));
            // The range is tested before the fraction is dropped: -3.9 is stored as -3, but
            // 32767.5 is refused although it would truncate to 32767.
            if (cls == 480 && d >= -32768.0 && d <= 32767.0) return put(v, int16_t(std::trunc(d)));
            return false;
        case SQLV_TYPE_INTEGER:
            if (cls == 496 && whole >= INT32_MIN && whole <= INT32_MAX) return put(v, int32_t(whole));
            if (cls == 480 && d >= -2147483648.0 && d <= 2147483647.0) return put(v, int32_t(std::trunc(d)));
            return false;
        case SQLV_TYPE_BIGINT:
            if (cls == 492) return put(v, whole);
            // The upper bound is exclusive because INT64_MAX has no exact double; the nearest one
            // is 2 to the 63rd, which int64_t cannot hold.
            if (cls == 480 && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return put(v, int64_t(std::trunc(d)));
            return false;
        default:
            return false;
    }
}

}  // namespace

int32_t adaptClass(char* text, int32_t cls, const SQLD_COLUMN& c, bool impliedDecimal) {
    const size_t n = std::strlen(text);
    const bool integer = c.type == SQLV_TYPE_SMALLINT || c.type == SQLV_TYPE_INTEGER || c.type == SQLV_TYPE_BIGINT;
    if (cls == 484) {
        // An integer column drops the fraction, so 12.75 becomes 12. The cut is made where strchr
        // finds the period, so a text of class 484 must contain one.
        if (integer) {
            *std::strchr(text, '.') = '\0';
            return c.type == SQLV_TYPE_BIGINT ? 492 : 496;
        }
        // The exponent is added only while the text stays within 30 characters; a longer one keeps
        // class 484, which storeNumber refuses for a floating column.
        if (floatingColumn(c) && n < 29) return std::strcat(text, "E0"), 480;
        return cls;
    }
    if (cls != 496) return cls;
    if (c.type == SQLV_TYPE_DECIMAL) {
        if (!impliedDecimal) return std::strcat(text, "."), 484;
        // The last `scale` digits are the fraction; zeros fill a shorter text.
        const size_t scale = size_t((uint16_t(c.length) >> 8) & 0xFF);
        const size_t sign = (text[0] == '-' || text[0] == '+') ? 1 : 0;
        const size_t digits = n - sign;
        // With scale 2, -5 has one digit: it moves two places right, the period goes after the
        // sign and one zero fills the gap, giving -.05.
        if (digits < scale) {
            std::memmove(text + sign + 1 + (scale - digits), text + sign, digits + 1);
            text[sign] = '.';
            std::memset(text + sign + 1, '0', scale - digits);
        } else {
            // With scale 2, 12345 becomes 123.45; scale + 1 bytes are moved so that the
            // terminating NUL goes along.
            std::memmove(text + n - scale + 1, text + n - scale, scale + 1);
            text[n - scale] = '.';
        }
        return 484;
    }
    if (floatingColumn(c) && n < 28) return std::strcat(text, ".E0"), 480;
    if (c.type == SQLV_TYPE_BIGINT) return 492;
    return cls;
}

// A 64-bit integer text: ossStrToSint64 with FASTPARSE, else sqlrxa2ll.
static bool wideInteger(const char* text, uint32_t n, bool fastParse, int64_t* whole) {
    if (!fastParse) return sqlrxa2ll(text, n, whole) == 0;
    char* end = nullptr;
    errno = 0;
    *whole = ossStrToSint64(text, &end, 10);
    // errno catches a value out of range, the end pointer an empty text or characters left over.
    return errno == 0 && end && end != text && !*end;
}

bool storeNumber(const char* text, int32_t cls, const SQLD_COLUMN& c, bool fastParse, sqlz_value* v,
                 bool wideIntegers) {
    const uint32_t n = uint32_t(std::strlen(text));
    if (c.type == SQLV_TYPE_DECIMAL) {
        if (cls != 484 && cls != 480) return false;
        uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
        int32_t p = 0, s = 0;
        if (fastParse) {
            int16_t p16 = 0, s16 = 0;
            if (sqluDecimalFromText(text, int32_t(n), packed, &p16, &s16) != 0) return false;
            p = p16, s = s16;
        } else if (sqlrxa2d(text, n, packed, &p, &s) != 0) {
            return false;
        }
        // The parsed precision and scale are stored, not the column's: precision 5 and scale 2
        // take (5 + 2) / 2 = 3 bytes and give the length 5 | 2 << 8 = 517.
        std::memcpy(v->data, packed, size_t(p + 2) / 2);
        v->length = int16_t(p | (s << 8));
        return true;
    }
    int64_t whole = 0;
    double d = 0;
    // The 64-bit read leaves the column's range to storeInteger: 70000 for a SMALLINT parses here
    // and is refused there.
    if (cls == 496 && wideIntegers) {
        if (!wideInteger(text, n, fastParse, &whole)) return false;
    } else if (cls == 496) {
        int32_t w = 0;
        if (fastParse ? !fastInteger(text, &whole) : sqlrxa2l(text, n, &w) != 0) return false;
        if (!fastParse) whole = w;
    } else if (cls == 492) {
        if (!wideInteger(text, n, fastParse, &whole)) return false;
    } else if (cls == 480) {
        const bool real = floatingColumn(c) && realColumn(c);
        if (fastParse) {
            if (!fastFloating(text, real, &d)) return false;
        } else if (real) {
            float f = 0;
            if (sqlrxa2f(text, n, &f, 4) != 0) return false;
            d = f;
        } else if (sqlrxa2f(text, n, &d, 8) != 0) {
            return false;
        }
    } else {
        return false;
    }
    if (!floatingColumn(c)) return storeInteger(cls, whole, d, c, v);
    if (cls != 480) return false;
    return realColumn(c) ? put(v, float(d)) : put(v, d);
}

int32_t invalidNumberCode(uint16_t type) {
    if (type == SQLV_TYPE_SMALLINT) return 3117;
    if (type == SQLV_TYPE_REAL || type == SQLV_TYPE_DOUBLE) return 3121;
    if (type == SQLV_TYPE_DECIMAL) return 3123;
    return 3119;
}

CopyResult copyConverted(const char* data, size_t length, uint32_t from, uint32_t to, char* area, size_t room) {
    CopyResult r;
    if (from == 0 || from == to) {
        r.length = std::min(length, room);
        std::memcpy(area, data, r.length);
        if (length > room) r.outcome = SQLO_CP_TRUNCATED;
        return r;
    }
    SQLO_CPCV_OUTPUT out{};
    out.target = area;
    out.room = room;
    out.option24 = out.option25 = out.option26 = 1;
    const char* source = data;
    uint32_t left = 0;
    const int rc = to == 13488 && (from == 954 || from == 964) ? sqlnls_char2graph(&source, length, from, &out, &left)
                                                               : sqlocpcv(&source, length, from, to, 0, &out, &left);
    // The length relies on the converter lowering out.room by what it wrote: a room of 10 with 4
    // left means 6 bytes.
    r.length = room - out.room;
    // Substituted characters and a partial last character count as success; other codes go back
    // for the caller to turn into a message.
    r.outcome = (rc == SQLO_CP_SUBSTITUTED || rc == SQLO_CP_PARTIAL_CHAR) ? 0 : rc;
    return r;
}

char* lobInlineData(void* header, size_t* room) {
    sqllf_cso_piece* piece = sqllfFirstPiece(static_cast<sqllf_cso*>(header));
    *room = piece->extra;
    return reinterpret_cast<char*>(sqllfPieceExtra(piece));
}

void setLobLength(void* header, size_t length) {
    sqllf_cso* cso = static_cast<sqllf_cso*>(header);
    sqllf_cso_piece* piece = sqllfFirstPiece(cso);
    cso->count = 1;
    piece->length = uint32_t(length);
    piece->fileLength = uint32_t(length);
    piece->offset = 0;
}

bool lobIsInline(const void* header) {
    return sqllfFirstPiece(static_cast<const sqllf_cso*>(header))->kind == SQLLF_CSO_INLINE;
}

LobFileResult locateLobFile(sqlucacb* cb, char* data, size_t length, void* header, uint16_t type, uint32_t maximum,
                            int32_t position, int32_t column, int32_t* firstPath, struct sqlca* ca,
                            const char* routine) {
    LobFileResult r;
    sqllf_cso* cso = static_cast<sqllf_cso*>(header);
    const sqluCodePageBlock* pages = cb ? cb->codePages : nullptr;
    // A DBCLOB from a 13488 graphic input skips the reader's length check.
    const int32_t skip = type == SQLV_TYPE_DBCLOB && pages && pages->inputGraphic == 13488
                             ? int32_t(pages->inputCodePage)
                             : 0;
    uint8_t found = 0, nullLocation = 0;
    sqluLobFileLocate(cb, data, cso, int32_t(length), &found, &nullLocation, &r.nameLength, position, column, firstPath,
                      skip);
    // A null location counts only in the load's LOB location mode; otherwise found alone decides.
    if (nullLocation && cb && cb->lobLocationMode) {
        r.outcome = LobFile::NullLocation;
        return r;
    }
    if (!found) return r;
    sqllf_cso_piece* piece = sqllfFirstPiece(cso);
    // Has to run before the comparison with maximum, which must see the converted length.
    if (cso->codepage && piece->codepage && cso->codepage != piece->codepage) {
        const int rc = sqluFixCSOSize(cso, 0, nullptr, nullptr);
        if (rc != 0) {
            r.outcome = LobFile::Failed;
            r.code = sqlulErrToSqlca(cb, ca, routine, rc);
            return r;
        }
    }
    if (piece->length > maximum) {
        piece->length = maximum;
        char number[16];
        const uint16_t n = uint16_t(std::snprintf(number, sizeof number, "%d", position + 1));
        const char* token = number;
        const int32_t write = rowWarnings(cb);
        (void)sqlulumw(cb, 3408, 1, &n, &token, routine, ca, write);
    }
    r.outcome = LobFile::Located;
    return r;
}

bool eightDigitDate(const char* text, size_t length, unsigned char zero, char* out) {
    if (length != 8) return false;
    const auto digit = [&](size_t i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        return c >= zero && c <= zero + 9;
    };
    for (size_t i : {0, 1, 2, 3, 5, 7})
        if (!digit(i)) return false;
    const unsigned char m = static_cast<unsigned char>(text[4]), d = static_cast<unsigned char>(text[6]);
    if (m != zero && m != zero + 1) return false;
    if (d < zero || d > zero + 3) return false;
    // A digit in this pattern is an index into text, so 20240131 gives 2024-01-31. Subtracting
    // zero yields ASCII for EBCDIC input too, and out receives 10 bytes without a terminating NUL.
    const char* order = "0123-45-67";
    for (size_t i = 0; i < 10; ++i)
        out[i] = order[i] == '-' ? '-' : char('0' + (static_cast<unsigned char>(text[order[i] - '0']) - zero));
    return true;
}

}  // namespace delasc
