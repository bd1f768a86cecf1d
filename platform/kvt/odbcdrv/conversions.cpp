/*
 * Converts values both ways between the database's types and ODBC's C types. On the way out,
 * textOfValue checks a column's raw bytes and renders them as text; toCType then picks a writer by
 * C type, and that writer parses the text again into the application's buffer, except that binary
 * targets can take the raw bytes. On the way in, parameterOf reads an application buffer and fills
 * a typed parameter with bytes. Problems are reported as an ODBC return code with an SQLSTATE and
 * a message. Nothing is kept between calls, so reading a long value in pieces depends on the
 * offset passed in and the consumed count handed back.
 */
#include "conversions.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlv.h"

namespace kvtodbc {

namespace sf = kvt::sqlframe;

namespace {

// Copies instead of casting the pointer, because a string's data need not be aligned for T. The
// bytes are taken in the host's order, and the caller must have checked that there are at least
// sizeof(T) of them.
template <typename T>
T nativeOf(const std::string& bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// to_chars without a precision gives the fewest digits that read back as the same value, so the
// float 0.1 becomes "0.1" and not a long expansion. Large or tiny values come out in exponent
// form, such as "1e+30", which integerOf turns down and putInteger then reads as a double.
template <typename T>
std::string shortest(T value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

// "-012.50" (the packed decimal's text) as "-12.50".
std::string plainDecimal(const char* text) {
    // A leading zero is dropped only while another digit follows it, so "000.50" becomes "0.50"
    // and a plain "0" survives. A plus sign is dropped and a minus is kept.
    std::string out;
    const char* p = text;
    if (*p == '-') out += '-';
    if (*p == '+' || *p == '-') ++p;
    while (*p == '0' && p[1] >= '0' && p[1] <= '9') ++p;
    out += p;
    // Puts a zero where no whole digit is left: ".5" becomes "0.5", "-.5" becomes "-0.5" and empty
    // text becomes "0". The insert position skips the minus sign.
    if (out.empty() || out[0] == '.' || (out[0] == '-' && (out.size() == 1 || out[1] == '.')))
        out.insert(out[0] == '-' ? 1 : 0, "0");
    return out;
}

// The types whose raw bytes toCType hands out unchanged for a binary target.
bool isCharacter(uint16_t type) {
    return type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_CLOB ||
           type == SQLV_TYPE_LONG_VARCHAR;
}

bool isBinary(uint16_t type) { return type == SQLV_TYPE_BLOB; }

// UTF-16 code units of UTF-8 text (a byte that is no UTF-8 becomes U+FFFD).
std::u16string utf16Of(const std::string& text) {
    // The top bits of the lead byte give the sequence length n and the first payload bits; each
    // following byte adds six more.
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) n = 2, cp = c & 0x1F;
        else if ((c >> 4) == 14) n = 3, cp = c & 0x0F;
        else if ((c >> 3) == 30) n = 4, cp = c & 0x07;
        else n = 0;
        // A stray continuation byte, or a sequence that would run past the end, yields one U+FFFD
        // and moves on by a single byte. Text ending in the two bytes E2 82 therefore gives two
        // replacement characters, and text[i + k] below stays within the string.
        if (n == 0 || i + n > text.size()) {
            out += char16_t(0xFFFD);
            ++i;
            continue;
        }
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        // Code points beyond 16 bits need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
        // upper bits give D83D and whose low ten bits give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string utf8Of(const char16_t* text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t cp = text[i];
        // Joins a high surrogate with the low one after it and steps over the second unit: D83D
        // DE00 becomes U+1F600, written below as F0 9F 98 80. The test on i + 1 keeps the
        // look-ahead inside count.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

Converted failed(const char* state, const std::string& message) { return {SQL_ERROR, state, message}; }

// A number's text as its whole part and whether a fraction was cut.
bool integerOf(const std::string& text, __int128& value, bool& cut) {
    // Works on the digits themselves, so a 64-bit integer keeps its full precision, which a double
    // could not give it. "12.50" yields 12 with cut set, "12.00" yields 12 without it. On false,
    // value and cut may be half filled and must be set afresh, as putInteger does.
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) {
        // An exponent form (a double's text): through the double.
        return false;
    }
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The bound lies far above what a 64-bit target can hold, yet low enough that the next
        // multiplication by ten still fits in 127 bits.
        if (value > (__int128(1) << 100)) return false;
    }
    cut = false;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p) cut = cut || *p != '0';
    while (*p == ' ') ++p;
    // Anything left over, such as the "e+30" of "1e+30", means this is not plain decimal notation.
    if (*p) return false;
    if (negative) value = -value;
    return true;
}

// Writes sizeof(T) bytes without looking at a buffer size, so the caller's buffer must be large
// enough for the C type it named.
template <typename T>
Converted putInteger(const std::string& text, SQLPOINTER buffer, SQLLEN* length) {
    __int128 value = 0;
    bool cut = false;
    // Second attempt, for exponent forms and for digit strings too long for integerOf. Text that
    // strtod cannot read to its end, empty text included, is 22018.
    if (!integerOf(text, value, cut)) {
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end) return failed("22018", "the value is not a number");
        // Must come before the cast, since converting an infinity, a NaN or a value too large for
        // __int128 is undefined.
        if (!std::isfinite(d) || std::fabs(d) > 1.8e19) return failed("22003", "the number is out of the target's range");
        value = static_cast<__int128>(d);
        cut = static_cast<double>(value) != d;
    }
    // Both sides are compared as __int128, which holds the limits of signed and unsigned T alike,
    // so -1 is refused for an unsigned target instead of wrapping round.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return failed("22003", "the number is out of the target's range");
    const T v = static_cast<T>(value);
    std::memcpy(buffer, &v, sizeof v);
    if (length) *length = sizeof v;
    // The whole part has already been stored at this point: "12.50" read as an integer writes 12
    // and reports 01S07 as information, not as an error.
    if (cut) return {SQL_SUCCESS_WITH_INFO, "01S07", "the fraction was cut"};
    return {};
}

template <typename T>
Converted putFloat(const std::string& text, SQLPOINTER buffer, SQLLEN* length) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end) return failed("22018", "the value is not a number");
    // Guards the narrowing to float, where 1e39 is refused. For double the comparison cannot be
    // true. Infinities and NaN skip the test and are stored as they are.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<T>::max()))
        return failed("22003", "the number is out of the target's range");
    const T v = static_cast<T>(d);
    std::memcpy(buffer, &v, sizeof v);
    if (length) *length = sizeof v;
    return {};
}

// Gathers the digits into one unscaled integer and counts the scale separately: "-12.50" becomes
// sign 0, value 1250, precision 4 and scale 2.
Converted putNumeric(const std::string& text, SQLPOINTER buffer, SQLLEN* length) {
    SQL_NUMERIC_STRUCT n{};
    const char* p = text.c_str();
    // ODBC's sign field is 1 for positive and 0 for negative.
    n.sign = *p == '-' ? 0 : 1;
    if (*p == '+' || *p == '-') ++p;
    unsigned __int128 value = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; *p; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') return failed("22018", "the value is not a number");
        // Tested before the digit is added, so the value stays below 10^38, which fits in 128
        // bits.
        if (digits == 38) return failed("22003", "the number is out of the target's range");
        value = value * 10 + unsigned(*p - '0');
        // Leading zeros before the point do not count towards the precision, but zeros after it
        // do: "0.05" has two digits and scale 2.
        if (value || point) ++digits;
        if (point) ++scale;
    }
    n.precision = static_cast<SQLCHAR>(digits ? digits : 1);
    n.scale = static_cast<SQLSCHAR>(scale);
    // The structure wants the lowest byte first whatever the host's byte order, hence shifts and
    // not a copy. 1250 is 0x4E2, so val starts with E2 04.
    for (int i = 0; i < SQL_MAX_NUMERIC_LEN; ++i) n.val[i] = static_cast<SQLCHAR>(value >> (8 * i));
    std::memcpy(buffer, &n, sizeof n);
    if (length) *length = sizeof n;
    return {};
}

// yyyy-mm-dd, hh:mm:ss (or hh.mm.ss) and their union with a fraction.
bool datetimeFields(const std::string& text, int& y, int& mo, int& d, int& h, int& mi, int& s, unsigned& f,
                    bool date, bool time) {
    // Parts that the text does not hold stay zero, so a time alone leaves the date fields at 0.
    y = mo = d = h = mi = s = 0;
    f = 0;
    const char* p = text.c_str();
    int used = 0;
    if (date) {
        // %n is not counted in sscanf's result. Requiring exactly 10 characters rejects short
        // forms such as "2024-1-5".
        if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10) return false;
        p += used;
        if (!time) return *p == 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31;
        // A date with nothing after it is accepted even when a time was asked for, and then means
        // midnight.
        if (*p == 0) return true;
        if (*p != ' ' && *p != '-' && *p != 'T') return false;
        ++p;
    }
    char sep1 = 0, sep2 = 0;
    // Both separators must match, so "10:15:30" and "10.15.30" are read but "10:15.30" is not.
    if (std::sscanf(p, "%2d%c%2d%c%2d%n", &h, &sep1, &mi, &sep2, &s, &used) != 5 || used != 8 ||
        (sep1 != ':' && sep1 != '.') || sep2 != sep1)
        return false;
    p += used;
    if (*p == '.') {
        ++p;
        // Builds nanoseconds from however many digits there are: ".123456" gives 123456000. After
        // nine digits the scale has been divided down to 0, so further digits are skipped without
        // effect.
        unsigned scale = 1000000000;
        for (; *p >= '0' && *p <= '9'; ++p) {
            scale /= 10;
            f += unsigned(*p - '0') * scale;
        }
    }
    // Hour 24 is let through, as in the end-of-day form "24:00:00".
    return *p == 0 && h <= 24 && mi <= 59 && s <= 59;
}

Converted putDatetime(SQLSMALLINT cType, const std::string& text, SQLPOINTER buffer, SQLLEN* length) {
    int y, mo, d, h, mi, s;
    unsigned f;
    // Tells a date or timestamp from a bare time by the dash after a four-digit year. The length
    // is tested before text[4] is read.
    const bool hasDate = std::strchr(text.c_str(), '-') != nullptr && text.size() >= 10 && text[4] == '-';
    if (cType == SQL_C_TYPE_DATE || cType == SQL_C_DATE) {
        // Text longer than a date is parsed as a timestamp, so a timestamp column can be read as a
        // date; its time part is checked for form and then dropped.
        if (!datetimeFields(text, y, mo, d, h, mi, s, f, true, text.size() > 10)) return failed("22007", "the value is not a date");
        SQL_DATE_STRUCT v{SQLSMALLINT(y), SQLUSMALLINT(mo), SQLUSMALLINT(d)};
        std::memcpy(buffer, &v, sizeof v);
        if (length) *length = sizeof v;
        return {};
    }
    if (cType == SQL_C_TYPE_TIME || cType == SQL_C_TIME) {
        if (!datetimeFields(hasDate ? text : text, y, mo, d, h, mi, s, f, hasDate, true)) return failed("22007", "the value is not a time");
        SQL_TIME_STRUCT v{SQLUSMALLINT(h), SQLUSMALLINT(mi), SQLUSMALLINT(s)};
        std::memcpy(buffer, &v, sizeof v);
        if (length) *length = sizeof v;
        return {};
    }
    // Exactly ten characters with a date are parsed as a date only, leaving the time fields at
    // zero.
    if (!datetimeFields(text, y, mo, d, h, mi, s, f, hasDate, !hasDate || text.size() > 10))
        return failed("22007", "the value is not a timestamp");
    SQL_TIMESTAMP_STRUCT v{SQLSMALLINT(y), SQLUSMALLINT(mo), SQLUSMALLINT(d), SQLUSMALLINT(h), SQLUSMALLINT(mi),
                           SQLUSMALLINT(s), SQLUINTEGER(f)};
    std::memcpy(buffer, &v, sizeof v);
    if (length) *length = sizeof v;
    return {};
}

// Bytes from `offset` into a buffer of `size` (zero-terminated when `zero`):
// 01004 when they do not all fit.
Converted putBytes(const std::string& all, uint64_t offset, bool zero, std::size_t unit, SQLPOINTER buffer, SQLLEN size,
                   SQLLEN* length, uint64_t* consumed) {
    // Takes one piece of a long value. With ten characters and a buffer of 5, the first call
    // copies 4 plus the terminator, sets length to 10 and returns 01004; offset 4 then copies 4
    // more with length 6, offset 8 copies the last 2 and succeeds, and offset 10 returns
    // SQL_NO_DATA.
    const std::size_t from = static_cast<std::size_t>(std::min<uint64_t>(offset, all.size()));
    const std::size_t left = all.size() - from;
    // Reports the bytes left before this piece is copied, not the bytes copied, and leaves out the
    // terminator. That lets an application size its next buffer.
    if (length) *length = static_cast<SQLLEN>(left);
    // Only a continued read can run out of data. An empty value read at offset 0 is a success with
    // length 0.
    if (offset > 0 && left == 0) return {SQL_NO_DATA, nullptr, ""};
    const std::size_t room = size <= 0 ? 0 : static_cast<std::size_t>(size) - (zero ? unit : 0);
    std::size_t count = std::min(left, size <= 0 ? 0 : room);
    // Keeps a two-byte UTF-16 unit from being split between two pieces.
    count -= count % unit;
    if (buffer && size > 0) {
        std::memcpy(buffer, all.data() + from, count);
        if (zero) std::memset(static_cast<char*>(buffer) + count, 0, unit);
    }
    if (consumed) *consumed = count;
    if (count < left) return {SQL_SUCCESS_WITH_INFO, "01004", "the value was cut to fit its buffer"};
    return {};
}

}  // namespace

// Each fixed-width type must have exactly its own number of bytes, otherwise the result is false
// and text is left as it was.
bool textOfValue(uint16_t type, int16_t scale, uint32_t precision, const std::string& bytes, std::string& text) {
    switch (type) {
    case SQLV_TYPE_SMALLINT:
        if (bytes.size() != 2) return false;
        text = std::to_string(nativeOf<int16_t>(bytes));
        return true;
    case SQLV_TYPE_INTEGER:
        if (bytes.size() != 4) return false;
        text = std::to_string(nativeOf<int32_t>(bytes));
        return true;
    case SQLV_TYPE_BIGINT:
        if (bytes.size() != 8) return false;
        text = std::to_string(nativeOf<int64_t>(bytes));
        return true;
    case SQLV_TYPE_DOUBLE:
        if (bytes.size() != 8) return false;
        text = shortest(nativeOf<double>(bytes));
        return true;
    case SQLV_TYPE_REAL:
        if (bytes.size() != 4) return false;
        text = shortest(nativeOf<float>(bytes));
        return true;
    case SQLV_TYPE_DECIMAL: {
        // Packed decimal holds two digits to a byte with the sign in the last half byte, so
        // precision 5 takes (5 + 2) / 2 = 3 bytes. The checks come first because the library call
        // is given only the precision and scale and no byte count, and because 31 digits with sign
        // and point fit in out.
        if (precision < 1 || precision > 31 || scale < 0 || uint32_t(scale) > precision ||
            bytes.size() != (precision + 2) / 2)
            return false;
        char out[40];
        if (sqlrxDecToCharWithDelimiter(reinterpret_cast<const uint8_t*>(bytes.data()), out, int32_t(precision), scale,
                                        '.') != 0)
            return false;
        std::string t = plainDecimal(out);
        // With scale 0 no digits follow the delimiter, so text ending in one, such as "12.",
        // becomes "12".
        if (scale == 0 && !t.empty() && t.back() == '.') t.pop_back();
        text = t;
        return true;
    }
    case SQLV_TYPE_DATE:
    case SQLV_TYPE_TIME:
    case SQLV_TYPE_TIMESTAMP: {
        // The internal forms have fixed widths, and the converters take a bare pointer, so the
        // size has to be checked here.
        const std::size_t width = type == SQLV_TYPE_DATE ? 4 : type == SQLV_TYPE_TIME ? 3 : 10;
        if (bytes.size() != width) return false;
        char out[SQLV_TIMESTAMP_TEXT_SIZE];
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        const int rc = type == SQLV_TYPE_DATE   ? sqlvdate2char(b, SQLV_FORM_SQL, out)
                       : type == SQLV_TYPE_TIME ? sqlvtime2char(b, SQLV_FORM_SQL, out)
                                                : sqlvstmp2char(b, SQLV_FORM_SQL, out);
        if (rc) return false;
        text = out;
        return true;
    }
    // Two hexadecimal digits for each byte, as ODBC expects when binary data is read as
    // characters: the byte 0x1F becomes "1F".
    case SQLV_TYPE_BLOB: {
        static const char* const kHex = "0123456789ABCDEF";
        text.clear();
        for (unsigned char c : bytes) {
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
        return true;
    }
    default:
        // Character data (the bridge's expressions give text too).
        text = bytes;
        return true;
    }
}

SQLSMALLINT sqlTypeOf(const sf::Description& d) { return sf::odbcTypeOf(d.type); }

// The cases are generated: each KVT_VALUETYPE entry in valuetypes.def expands to one case
// returning its text, while the other two entry kinds expand to nothing. Two entries with the same
// code would not compile.
std::string typeNameOf(uint16_t type) {
    switch (type) {
#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning) \
    case code: return text;
#define KVT_TYPENAME(...)
#define KVT_NUMBER(...)
#include "valuetypes.def"
#undef KVT_TYPENAME
#undef KVT_NUMBER
#undef KVT_VALUETYPE
    default: return "VARCHAR";
    }
}

// Digits for the numeric types and characters for dates and times, where 26 is the length of
// "2024-03-05 10:15:30.123456". A length of 0 falls back to 255, except for the graphic types,
// which return it as it is.
SQLULEN columnSizeOf(const sf::Description& d) {
    switch (d.type) {
    case SQLV_TYPE_SMALLINT: return 5;
    case SQLV_TYPE_INTEGER: return 10;
    case SQLV_TYPE_BIGINT: return 19;
    case SQLV_TYPE_DOUBLE: return 15;
    case SQLV_TYPE_REAL: return 7;
    case SQLV_TYPE_DATE: return 10;
    case SQLV_TYPE_TIME: return 8;
    case SQLV_TYPE_TIMESTAMP: return 26;
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC: return d.length;
    default: return d.length ? d.length : 255;
    }
}

// Characters needed to show a value, so the integer types get one more than their digits for a
// minus sign. 24 is the length of "-1.7976931348623157e+308", and a decimal adds room for sign and
// point.
SQLLEN displaySizeOf(const sf::Description& d) {
    switch (d.type) {
    case SQLV_TYPE_SMALLINT: return 6;
    case SQLV_TYPE_INTEGER: return 11;
    case SQLV_TYPE_BIGINT: return 20;
    case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL: return 24;
    case SQLV_TYPE_DECIMAL: return SQLLEN(d.length) + 2;
    default: return SQLLEN(columnSizeOf(d));
    }
}

// Expects text and bytes to be two forms of the same value, and length may be null. The offset
// counts bytes of the converted form, so a value read in pieces must keep the same C type
// throughout.
Converted toCType(SQLSMALLINT cType, uint16_t type, const std::string& text, const std::string& bytes,
                  SQLPOINTER buffer, SQLLEN size, SQLLEN* length, uint64_t offset, uint64_t* consumed) {
    if (cType == SQL_C_DEFAULT) {
        // Types not named below, decimals and dates among them, default to characters.
        cType = isBinary(type) ? SQL_C_BINARY : SQL_C_CHAR;
        if (type == SQLV_TYPE_SMALLINT) cType = SQL_C_SSHORT;
        else if (type == SQLV_TYPE_INTEGER) cType = SQL_C_SLONG;
        else if (type == SQLV_TYPE_BIGINT) cType = SQL_C_SBIGINT;
        else if (type == SQLV_TYPE_DOUBLE) cType = SQL_C_DOUBLE;
        else if (type == SQLV_TYPE_REAL) cType = SQL_C_FLOAT;
    }
    // A fixed-size target is written once: a second SQLGetData has no data.
    const bool fixed = cType != SQL_C_CHAR && cType != SQL_C_WCHAR && cType != SQL_C_BINARY;
    if (fixed && offset > 0) return {SQL_NO_DATA, nullptr, ""};
    // The 1 is a mark, not a byte count: once it is added to the offset, the next call meets the
    // test above and ends with SQL_NO_DATA. It is set before the conversion runs, so it is there
    // even if that fails.
    if (fixed && consumed) *consumed = 1;
    switch (cType) {
    case SQL_C_CHAR: return putBytes(text, offset, true, 1, buffer, size, length, consumed);
    case SQL_C_WCHAR: {
        // The whole value is converted again for each piece, because the offset refers to the
        // UTF-16 bytes and not to the UTF-8 ones.
        const std::u16string wide = utf16Of(text);
        const std::string raw(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        return putBytes(raw, offset, true, 2, buffer, size, length, consumed);
    }
    case SQL_C_BINARY:
        // A BLOB gives its raw bytes here and not the hexadecimal text; numbers and dates give the
        // bytes of their text form.
        return putBytes(isBinary(type) || isCharacter(type) ? bytes : text, offset, false, 1, buffer, size, length,
                        consumed);
    case SQL_C_BIT: return putInteger<uint8_t>(text, buffer, length);
    // The C types whose names state no sign are treated as signed, here and in parameterOf.
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: return putInteger<int8_t>(text, buffer, length);
    case SQL_C_UTINYINT: return putInteger<uint8_t>(text, buffer, length);
    case SQL_C_SHORT:
    case SQL_C_SSHORT: return putInteger<int16_t>(text, buffer, length);
    case SQL_C_USHORT: return putInteger<uint16_t>(text, buffer, length);
    case SQL_C_LONG:
    case SQL_C_SLONG: return putInteger<int32_t>(text, buffer, length);
    case SQL_C_ULONG: return putInteger<uint32_t>(text, buffer, length);
    case SQL_C_SBIGINT: return putInteger<int64_t>(text, buffer, length);
    case SQL_C_UBIGINT: return putInteger<uint64_t>(text, buffer, length);
    case SQL_C_FLOAT: return putFloat<float>(text, buffer, length);
    case SQL_C_DOUBLE: return putFloat<double>(text, buffer, length);
    case SQL_C_NUMERIC: return putNumeric(text, buffer, length);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: return putDatetime(cType, text, buffer, length);
    default: return failed("HY003", "the C type is not one the driver converts to");
    }
}

// Expects data to point at a real value, so a NULL parameter has to be dealt with before the call.
// The SQL type matters only when the C type is SQL_C_DEFAULT. On false, failure holds the reason
// and out may already be partly set, so it must not be used.
bool parameterOf(SQLSMALLINT cType, SQLSMALLINT sqlType, const void* data, SQLLEN length, sf::Parameter& out,
                 Converted& failure) {
    if (cType == SQL_C_DEFAULT) {
        switch (sqlType) {
        case SQL_SMALLINT: cType = SQL_C_SSHORT; break;
        case SQL_INTEGER: cType = SQL_C_SLONG; break;
        case SQL_BIGINT: cType = SQL_C_SBIGINT; break;
        case SQL_DOUBLE:
        case SQL_FLOAT: cType = SQL_C_DOUBLE; break;
        case SQL_REAL: cType = SQL_C_FLOAT; break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: cType = SQL_C_BINARY; break;
        default: cType = SQL_C_CHAR;
        }
    }
    out.state = sf::kValue;
    // Integers of each width are widened to BIGINT, so the value is always eight bytes in host
    // order.
    auto integer = [&](int64_t v) {
        out.type = SQLV_TYPE_BIGINT;
        out.bytes.assign(reinterpret_cast<const char*>(&v), 8);
        return true;
    };
    auto text = [&](std::string t) {
        out.type = SQLV_TYPE_VARCHAR;
        out.bytes = std::move(t);
        return true;
    };
    switch (cType) {
    case SQL_C_CHAR: {
        const char* p = static_cast<const char*>(data);
        const std::size_t n = length == SQL_NTS ? std::strlen(p) : static_cast<std::size_t>(length);
        return text(std::string(p, n));
    }
    case SQL_C_WCHAR: {
        const char16_t* p = static_cast<const char16_t*>(data);
        std::size_t n = 0;
        // The length counts bytes, not characters, hence the division by two; SQL_NTS means
        // counting up to the zero unit.
        if (length == SQL_NTS)
            while (p[n]) ++n;
        else
            n = static_cast<std::size_t>(length) / 2;
        return text(utf8Of(p, n));
    }
    case SQL_C_BINARY:
        out.type = SQLV_TYPE_BLOB;
        // SQL_NTS has no meaning here: the length must be the actual byte count.
        out.bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(length));
        return true;
    case SQL_C_BIT:
    case SQL_C_UTINYINT: return integer(*static_cast<const uint8_t*>(data));
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: return integer(*static_cast<const int8_t*>(data));
    case SQL_C_SHORT:
    case SQL_C_SSHORT: return integer(*static_cast<const int16_t*>(data));
    case SQL_C_USHORT: return integer(*static_cast<const uint16_t*>(data));
    case SQL_C_LONG:
    case SQL_C_SLONG: return integer(*static_cast<const int32_t*>(data));
    case SQL_C_ULONG: return integer(*static_cast<const uint32_t*>(data));
    case SQL_C_SBIGINT: return integer(*static_cast<const int64_t*>(data));
    case SQL_C_UBIGINT: {
        const uint64_t v = *static_cast<const uint64_t*>(data);
        // An unsigned value above the signed maximum would turn negative in the cast below.
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) {
            failure = failed("22003", "the number is out of the BIGINT range");
            return false;
        }
        return integer(int64_t(v));
    }
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE: {
        // The float is widened first, which is exact, so both C types are sent as an eight-byte
        // DOUBLE.
        const double v = cType == SQL_C_FLOAT ? *static_cast<const float*>(data) : *static_cast<const double*>(data);
        out.type = SQLV_TYPE_DOUBLE;
        out.bytes.assign(reinterpret_cast<const char*>(&v), 8);
        return true;
    }
    case SQL_C_NUMERIC: {
        const auto* n = static_cast<const SQL_NUMERIC_STRUCT*>(data);
        unsigned __int128 v = 0;
        // The lowest byte is stored first, so the loop starts from the last one. This is the
        // reverse of putNumeric.
        for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) v = (v << 8) | n->val[i];
        std::string digits;
        // Runs at least once, so a zero value gives "0" and not empty text.
        do {
            digits.insert(digits.begin(), char('0' + int(v % 10)));
            v /= 10;
        } while (v);
        // Pads until a whole digit stands before the point: value 5 with scale 2 becomes "005" and
        // then "0.05". A negative scale appends zeros instead, so 12 with scale -3 becomes
        // "12000".
        if (n->scale > 0) {
            while (digits.size() <= std::size_t(n->scale)) digits.insert(digits.begin(), '0');
            digits.insert(digits.size() - std::size_t(n->scale), ".");
        } else if (n->scale < 0) {
            digits.append(std::size_t(-n->scale), '0');
        }
        return text((n->sign ? "" : "-") + digits);
    }
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        const auto* d = static_cast<const SQL_DATE_STRUCT*>(data);
        char t[32];
        std::snprintf(t, sizeof t, "%04d-%02u-%02u", d->year, d->month, d->day);
        return text(t);
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
        const auto* d = static_cast<const SQL_TIME_STRUCT*>(data);
        char t[32];
        std::snprintf(t, sizeof t, "%02u:%02u:%02u", d->hour, d->minute, d->second);
        return text(t);
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
        const auto* d = static_cast<const SQL_TIMESTAMP_STRUCT*>(data);
        char t[48];
        // The fraction comes in nanoseconds and the text carries six digits, so 123456789 is sent
        // as ".123456" and the last three digits are dropped.
        std::snprintf(t, sizeof t, "%04d-%02u-%02u %02u:%02u:%02u.%06u", d->year, d->month, d->day, d->hour, d->minute,
                      d->second, unsigned(d->fraction / 1000));
        return text(t);
    }
    default:
        failure = failed("HY003", "the C type is not one the driver converts from");
        return false;
    }
}

}  // namespace kvtodbc
