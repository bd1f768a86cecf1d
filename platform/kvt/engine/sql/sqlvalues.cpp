// Values between the engine and SQLite (sqlvalues.h).
#include "sqlvalues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "decimalsum.h"
#include "sqlr.h"
#include "sqlv.h"

namespace kvt::sql {

namespace {

bool isGraphic(uint16_t t) { return t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC; }
bool isCharacter(uint16_t t) { return t == SQLV_TYPE_CHAR || t == SQLV_TYPE_VARCHAR || t == SQLV_TYPE_LONG_VARCHAR; }

// The bytes a value of the column's type takes at most.
size_t roomOf(const ColumnType& c) {
    switch (c.type) {
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_INTEGER: case SQLV_TYPE_REAL: case SQLV_TYPE_DATE: return 4;
    case SQLV_TYPE_BIGINT: case SQLV_TYPE_DOUBLE: return 8;
    case SQLV_TYPE_TIME: return 3;
    case SQLV_TYPE_TIMESTAMP: return 10;
    // A DECIMAL's length word holds precision and scale, not bytes, so its room is worked out from
    // the precision.
    case SQLV_TYPE_DECIMAL: return size_t(sqlzPackedLength(c.precision()));
    // Character and graphic lengths are already in bytes. The word is read unsigned, so a length
    // with its top bit set does not turn into a huge size_t.
    default: return size_t(uint16_t(c.lengthWord));
    }
}

// SQLite's text without the blanks past `room` bytes (they find no room
// in the column and are dropped, as a CHAR or VARCHAR target drops them).
size_t withoutExtraBlanks(const char* text, size_t n, size_t room) {
    while (n > room && text[n - 1] == ' ') --n;
    // Blanks inside the room stay. With room 3, AB and three blanks gives 3; ABCD and two blanks
    // stops at 4, which toEngine then refuses as too long.
    return n;
}

// The text of a packed decimal without leading zeros and without a plus.
std::string decimalText(const uint8_t* packed, int precision, int scale) {
    char text[SQLR_MAX_DECIMAL_DIGITS + 4];
    // textOf takes the empty string as the sign that the bytes did not read.
    if (sqlrxDecToCharWithDelimiter(packed, text, precision, scale, '.')) return {};
    std::string out;
    // text[0] is the sign's place, so the digits begin one further. The loop keeps a zero that
    // stands before the point or at the end: -00012.50 becomes -12.50, 000.50 becomes 0.50 and 000
    // becomes 0.
    const char* p = text + 1;
    while (*p == '0' && p[1] && p[1] != '.') ++p;
    if (text[0] == '-') out += '-';
    out += p;
    if (out.back() == '.') out.pop_back();
    return out;
}

}  // namespace

// SQLite derives a column's affinity from words inside its type name: INT, then CHAR, CLOB or
// TEXT, then BLOB, then REAL, FLOA or DOUB, and otherwise NUMERIC. GRAPHIC, DATE, TIME and
// TIMESTAMP contain none of these, so the word TEXT is added; without it their texts would be
// compared under NUMERIC affinity.
std::string declarationOf(const ColumnType& c) {
    const int16_t n = c.lengthWord;
    switch (c.type) {
    case SQLV_TYPE_SMALLINT: return "SMALLINT";
    case SQLV_TYPE_INTEGER: return "INTEGER";
    case SQLV_TYPE_BIGINT: return "BIGINT";
    case SQLV_TYPE_REAL: return "REAL";
    case SQLV_TYPE_DOUBLE: return "DOUBLE";
    // DECIMAL(31,2) needs KVTDEC because plain text order puts 10 before 9. DECIMAL(15,2) has no
    // TEXT in its name, keeps NUMERIC affinity and compares as a number.
    case SQLV_TYPE_DECIMAL:
        return c.wideDecimal()
                   ? "DECIMAL TEXT(" + std::to_string(c.precision()) + "," + std::to_string(c.scale()) + ") COLLATE KVTDEC"
                   : "DECIMAL(" + std::to_string(c.precision()) + "," + std::to_string(c.scale()) + ")";
    case SQLV_TYPE_CHAR: return "CHAR(" + std::to_string(n) + ") COLLATE KVTPAD";
    case SQLV_TYPE_VARCHAR: return "VARCHAR(" + std::to_string(n) + ") COLLATE KVTPAD";
    case SQLV_TYPE_LONG_VARCHAR: return "LONG VARCHAR COLLATE KVTPAD";
    // n counts bytes and a graphic character takes two, so a length word of 20 is declared as 10.
    case SQLV_TYPE_GRAPHIC: return "GRAPHIC TEXT(" + std::to_string(n / 2) + ") COLLATE KVTPAD";
    case SQLV_TYPE_VARGRAPHIC: return "VARGRAPHIC TEXT(" + std::to_string(n / 2) + ") COLLATE KVTPAD";
    case SQLV_TYPE_LONG_VARGRAPHIC: return "LONG VARGRAPHIC TEXT COLLATE KVTPAD";
    case SQLV_TYPE_DATE: return "DATE TEXT";
    case SQLV_TYPE_TIME: return "TIME TEXT";
    case SQLV_TYPE_TIMESTAMP: return "TIMESTAMP TEXT";
    case SQLV_TYPE_BLOB: return "BLOB";
    case SQLV_TYPE_CLOB: return "CLOB";
    case SQLV_TYPE_DBCLOB: return "DBCLOB TEXT";
    default: return "";
    }
}

namespace {

// An integer into an integer column it fits, stored at once (the commonest
// value of a row); false for every other case, which the conversion routine
// answers, overflow among them.
template <class T>
bool storeIf(int64_t i, void* at) {
    // For SMALLINT 32767 passes and 40000 does not; for BIGINT the test passes whatever comes.
    if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) return false;
    const T n = T(i);
    std::memcpy(at, &n, sizeof n);
    return true;
}

bool storeInteger(uint16_t type, int64_t i, void* at) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: return storeIf<int16_t>(i, at);
    case SQLV_TYPE_INTEGER: return storeIf<int32_t>(i, at);
    case SQLV_TYPE_BIGINT: return storeIf<int64_t>(i, at);
    default: return false;
    }
}

}  // namespace

// The local static makes the call happen one time even when several threads arrive together, which
// matters because sqlite3_config is not thread-safe. Later calls only find the static already set.
void sqliteProcessSetUp() {
    // Refused (and harmless) once SQLite is initialised by another caller.
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)once;
}

int toEngine(sqlite3_value* v, const ColumnType& c, EngineValue& out) {
    out.bytes.assign(std::max<size_t>(roomOf(c), 1), '\0');
    // Fixed-size types carry their byte size as the length, 10 for a TIMESTAMP. DECIMAL must keep
    // precision and scale there, and character and graphic columns their declared length, which is
    // the room the conversion may fill.
    const bool fixed = c.type != SQLV_TYPE_DECIMAL && !isCharacter(c.type) && !isGraphic(c.type);
    out.value = {c.type, fixed ? int16_t(roomOf(c)) : c.lengthWord, 0, uint16_t(isGraphic(c.type) ? kGraphicCodePage : isCharacter(c.type) ? kCharCodePage : 0),
                 out.bytes.data()};
    sqlz_value source{};
    int64_t i = 0;
    double d = 0;
    std::string text;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        source = {SQLV_TYPE_BIGINT, 8, SQLZ_VALUE_NULL, 0, &i};
        break;
    case SQLITE_INTEGER:
        i = sqlite3_value_int64(v);
        // The descriptor is already complete for these widths, so nothing more is set. 40000 for a
        // SMALLINT, or an integer for a DECIMAL column, goes on to sqlrxciu below.
        if (storeInteger(c.type, i, out.bytes.data())) return 0;
        source = {SQLV_TYPE_BIGINT, 8, 0, 0, &i};
        break;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        if (std::isnan(d)) return SQLR_NOT_A_NUMBER;
        source = {SQLV_TYPE_DOUBLE, 8, 0, 0, &d};
        break;
    default: {
        // Text (a blob as its bytes): bounded by the column's declared
        // length before anything is copied.
        const bool blob = sqlite3_value_type(v) == SQLITE_BLOB;
        const char* p = blob ? static_cast<const char*>(sqlite3_value_blob(v))
                             : reinterpret_cast<const char*>(sqlite3_value_text(v));
        // Asked for after the text or blob pointer, because fetching the text may convert the
        // value and change its byte count.
        size_t n = size_t(sqlite3_value_bytes(v));
        if (isCharacter(c.type)) n = withoutExtraBlanks(p, n, roomOf(c));
        // A two-byte graphic unit takes at most three bytes in UTF-8, so twice the room is a loose
        // upper bound: GRAPHIC(10) has 20 bytes of room, needs at most 30 and is let through up to
        // 40. The conversion itself finds what really does not fit. Numbers, dates and times get
        // 64 bytes.
        const size_t limit = isGraphic(c.type) ? roomOf(c) * 2 : isCharacter(c.type) ? roomOf(c) : 64;
        // The bound of 32767 also keeps n within the 16-bit length of the source descriptor.
        if (n > limit || n > 32767) return isCharacter(c.type) || isGraphic(c.type) ? SQLD_VALUE_TOO_LONG : SQLR_NOT_A_NUMBER;
        // SQLite gives a null pointer for an empty blob.
        text.assign(p ? p : "", n);
        source = {SQLV_TYPE_VARCHAR, int16_t(n), 0, uint16_t(blob ? 0 : kCharCodePage), text.data()};
        if (blob && !isCharacter(c.type)) return SQLR_NOT_CONVERTIBLE;
        break;
    }
    }
    if (c.type == SQLV_TYPE_DECIMAL && source.type == SQLV_TYPE_VARCHAR) {
        // Exact text of a decimal, wider than a double holds.
        uint8_t packed[SQLR_MAX_DECIMAL_BYTES];
        int32_t precision = 0, scale = 0;
        if (int rc = sqlrxa2d(text.data(), uint32_t(text.size()), packed, &precision, &scale)) return rc;
        // The parsed number keeps its own precision and scale here, packed as in ColumnType:
        // precision 5 and scale 2 make 0x0205. sqlvcnum then fits it to the column's.
        const sqlz_value exact{SQLV_TYPE_DECIMAL, int16_t((scale << 8) | precision), 0, 0, packed};
        return sqlvcnum(&exact, &out.value);
    }
    const int rc = sqlrxciu(nullptr, &source, &out.value);
    // Characters that do not fit the column: the value is too long for it.
    return rc == SQLR_STRING_TRUNCATED ? SQLD_VALUE_TOO_LONG : rc;
}

// A value that is not null is borrowed: the descriptor goes on pointing at the row's bytes, and
// out.bytes keeps whatever it held before. Read the result through out.value, not through
// out.bytes.
void storedToEngine(const sqlz_value& stored, const ColumnType& c, EngineValue& out) {
    const uint16_t codepage = uint16_t(isGraphic(c.type) ? kGraphicCodePage : isCharacter(c.type) ? kCharCodePage : 0);
    if (stored.flags & SQLZ_VALUE_NULL) {
        out.bytes.assign(std::max<size_t>(roomOf(c), 1), '\0');
        const bool fixed = c.type != SQLV_TYPE_DECIMAL && !isCharacter(c.type) && !isGraphic(c.type);
        out.value = {c.type, fixed ? int16_t(roomOf(c)) : c.lengthWord, SQLZ_VALUE_NULL, codepage, out.bytes.data()};
        out.fullLength = 0;
        return;
    }
    out.value = stored;
    out.value.codepage = codepage;
    out.fullLength = uint64_t(std::max<int16_t>(stored.length, 0));
}

// out has a meaning only when the answer is true, since a failed conversion may leave it empty or
// half filled. Precision and scale come from the column type, so v must really be of that type.
bool textOf(const ColumnType& c, const sqlz_value& v, std::string& out) {
    const auto* b = static_cast<const uint8_t*>(v.data);
    // Sized for the timestamp, the longest of the three forms that share it.
    char text[SQLV_TIMESTAMP_TEXT_SIZE + 1];
    switch (c.type) {
    case SQLV_TYPE_DATE:
        if (sqlvdate2char(b, SQLV_FORM_SQL, text)) return false;
        out = text;
        return true;
    case SQLV_TYPE_TIME:
        if (sqlvtime2char(b, SQLV_FORM_SQL, text)) return false;
        out = text;
        return true;
    case SQLV_TYPE_TIMESTAMP:
        if (sqlvstmp2char(b, SQLV_FORM_SQL, text)) return false;
        out = text;
        return true;
    case SQLV_TYPE_DECIMAL:
        out = decimalText(b, c.precision(), c.scale());
        return !out.empty();
    case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC: case SQLV_TYPE_LONG_VARGRAPHIC: case SQLV_TYPE_DBCLOB: {
        const size_t n = size_t(uint16_t(v.length));
        // UTF-8 needs at most one and a half times the UCS-2 bytes: 20 bytes become at most 30,
        // and the buffer has 44.
        out.assign(n * 2 + 4, '\0');
        const sqlz_value source{SQLV_TYPE_VARGRAPHIC, int16_t(n), 0, kGraphicCodePage, v.data};
        sqlz_value target{SQLV_TYPE_VARCHAR, int16_t(std::min<size_t>(out.size(), 32767)), 0, kCharCodePage, out.data()};
        if (sqlrxciu(nullptr, &source, &target)) return false;
        // The conversion has set target.length to the bytes it wrote; the rest of the buffer is
        // cut off.
        out.resize(size_t(uint16_t(target.length)));
        return true;
    }
    // Copied byte for byte, without conversion. toSqlite and bindStored handle integers and
    // floating-point numbers themselves before they come here.
    default:
        out.assign(static_cast<const char*>(v.data), size_t(uint16_t(v.length)));
        return true;
    }
}

int toSqlite(sqlite3_context* ctx, const ColumnType& c, const sqlz_value& v) {
    if (v.flags & SQLZ_VALUE_NULL) {
        sqlite3_result_null(ctx);
        return 0;
    }
    const void* p = v.data;
    switch (c.type) {
    // Row bytes need not be aligned for the type, so the number is copied out before it is
    // widened.
    case SQLV_TYPE_SMALLINT: { int16_t x; std::memcpy(&x, p, 2); sqlite3_result_int64(ctx, x); return 0; }
    case SQLV_TYPE_INTEGER: { int32_t x; std::memcpy(&x, p, 4); sqlite3_result_int64(ctx, x); return 0; }
    case SQLV_TYPE_BIGINT: { int64_t x; std::memcpy(&x, p, 8); sqlite3_result_int64(ctx, x); return 0; }
    case SQLV_TYPE_REAL: { float x; std::memcpy(&x, p, 4); sqlite3_result_double(ctx, x); return 0; }
    case SQLV_TYPE_DOUBLE: { double x; std::memcpy(&x, p, 8); sqlite3_result_double(ctx, x); return 0; }
    case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR: case SQLV_TYPE_LONG_VARCHAR:
        // SQLITE_TRANSIENT makes SQLite take its own copy, as the bytes belong to the row.
        sqlite3_result_text(ctx, static_cast<const char*>(p), int(uint16_t(v.length)), SQLITE_TRANSIENT);
        return 0;
    case SQLV_TYPE_DECIMAL:
        if (!c.wideDecimal()) {
            double x = 0;
            sqlz_value target{SQLV_TYPE_DOUBLE, 8, 0, 0, &x};
            if (int rc = sqlvcnum(&v, &target)) return rc;
            sqlite3_result_double(ctx, x);
            // Marked with its scale, so that SUM adds it exactly.
            sqlite3_result_subtype(ctx, kDecimalSubtype + unsigned(c.scale()));
            return 0;
        }
        [[fallthrough]];
    default: {
        std::string text;
        // A wide DECIMAL, graphic data, dates and times arrive here and leave as text, matching
        // the TEXT in their declarations.
        if (!textOf(c, v, text)) return SQLD_BAD_DATA_PAGE;
        sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return 0;
    }
    }
}

int comparePadded(void*, int n1, const void* a, int n2, const void* b) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // The clamp only keeps the cast in range; a clamped descriptor is not compared, because the
    // test below sends longer values to the loop.
    sqlz_value va{SQLV_TYPE_VARCHAR, int16_t(std::min(n1, 32767)), 0, 0, const_cast<unsigned char*>(x)};
    sqlz_value vb{SQLV_TYPE_VARCHAR, int16_t(std::min(n2, 32767)), 0, 0, const_cast<unsigned char*>(y)};
    if (n1 <= 32767 && n2 <= 32767) {
        const int r = sqlvKeyCompare(nullptr, SQLV_COMPARE_PADDED, &va, &vb);
        return r == SQLV_EQUAL ? 0 : r == SQLV_GREATER ? 1 : -1;
    }
    // Longer than a key: the same rule by hand.
    const int n = std::max(n1, n2);
    for (int i = 0; i < n; ++i) {
        // The shorter side counts as filled up with blanks: AB equals AB with two blanks, and AB
        // followed by a tab (9) orders before AB, whose blank is 32.
        const unsigned char p = i < n1 ? x[i] : ' ', q = i < n2 ? y[i] : ' ';
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

int compareDecimalText(void*, int n1, const void* a, int n2, const void* b) {
    uint8_t pa[SQLR_MAX_DECIMAL_BYTES], pb[SQLR_MAX_DECIMAL_BYTES];
    int32_t precA = 0, scaleA = 0, precB = 0, scaleB = 0;
    const bool okA = sqlrxa2d(static_cast<const char*>(a), uint32_t(n1), pa, &precA, &scaleA) == 0;
    const bool okB = sqlrxa2d(static_cast<const char*>(b), uint32_t(n2), pb, &precB, &scaleB) == 0;
    if (okA && okB) {
        sqlz_value va{SQLV_TYPE_DECIMAL, int16_t((scaleA << 8) | precA), 0, 0, pa};
        sqlz_value vb{SQLV_TYPE_DECIMAL, int16_t((scaleB << 8) | precB), 0, 0, pb};
        const int r = sqlvKeyCompare(nullptr, SQLV_COMPARE_DECIMAL, &va, &vb);
        return r == SQLV_EQUAL ? 0 : r == SQLV_GREATER ? 1 : -1;
    }
    // Text that is no number orders after every number, by its bytes.
    if (okA != okB) return okA ? -1 : 1;
    // Bytes decide first, then length, so AB orders before ABC and two different texts do not
    // compare equal.
    const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
    return c ? c : (n1 < n2 ? -1 : n1 > n2 ? 1 : 0);
}

// Gives a parameter the same form toSqlite gives a column's value, so that the two compare equal
// within SQLite. A change to one mapping needs the same change in the other.
int bindStored(sqlite3_stmt* st, int i, const ColumnType& c, const sqlz_value& v) {
    if (v.flags & SQLZ_VALUE_NULL) return sqlite3_bind_null(st, i);
    switch (c.type) {
    case SQLV_TYPE_SMALLINT: { int16_t x; std::memcpy(&x, v.data, 2); return sqlite3_bind_int64(st, i, x); }
    case SQLV_TYPE_INTEGER: { int32_t x; std::memcpy(&x, v.data, 4); return sqlite3_bind_int64(st, i, x); }
    case SQLV_TYPE_BIGINT: { int64_t x; std::memcpy(&x, v.data, 8); return sqlite3_bind_int64(st, i, x); }
    case SQLV_TYPE_REAL: { float x; std::memcpy(&x, v.data, 4); return sqlite3_bind_double(st, i, x); }
    case SQLV_TYPE_DOUBLE: { double x; std::memcpy(&x, v.data, 8); return sqlite3_bind_double(st, i, x); }
    case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR: case SQLV_TYPE_LONG_VARCHAR:
        // The bytes as they are (textOf's copy): SQLite copies them once.
        return sqlite3_bind_text64(st, i, static_cast<const char*>(v.data), uint16_t(v.length), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    default: {
        std::string text;
        if (c.type == SQLV_TYPE_DECIMAL && !c.wideDecimal()) {
            double x = 0;
            sqlz_value target{SQLV_TYPE_DOUBLE, 8, 0, 0, &x};
            if (sqlvcnum(&v, &target)) return SQLITE_MISMATCH;
            return sqlite3_bind_double(st, i, x);
        }
        if (!textOf(c, v, text)) return SQLITE_MISMATCH;
        // The local text ends with this call, so SQLite must copy it.
        return sqlite3_bind_text64(st, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}


}  // namespace kvt::sql
