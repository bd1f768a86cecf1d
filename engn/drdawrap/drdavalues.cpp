// The literal printer, the number kinds and the buffer widths of a value,
// and the converters of the engine's packed dates and times into the CLI's
// structures.
#include "drdavalues.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "drdatrace.h"
#include "sqlocp.h"
#include "sqlqg.h"
#include "sqlr.h"
#include "sqlv.h"

using namespace drda;

namespace {

constexpr int kMaxQuotePosition = 65535;
constexpr int kDecimalTextSize = 36;

// Two decimal digits to a byte: 0x47 gives 4 * 10 + 7 = 47. The digits aren't checked here; 0x1F
// would give 25.
int unpack(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }
bool packedDigits(const uint8_t* packed, int count) {
    for (int i = 0; i < count; ++i)
        if ((packed[i] >> 4) > 9 || (packed[i] & 0x0F) > 9) return false;
    return true;
}

// The shape text with its letters replaced, left to right, by the packed
// digits: 0, 1 for bytes that are not two decimal digits each, or -1822.
int printPacked(const char* shape, int bytes, const char* routine, const uint8_t* packed, char* buffer, int size,
                int* length) {
    // The shape's length includes its quotes, and *length gets it before any test, so the caller
    // learns the room needed even on failure. The shape must have two capital letters for each
    // packed byte. No terminator is written.
    const int needed = static_cast<int>(std::strlen(shape));
    *length = needed;
    if (size < needed) return sqlqgError(routine, -1822, 1, -1, "Invalid Buffer Size");
    if (!packedDigits(packed, bytes)) return kLiteralNoRoom;
    int digit = 0;
    for (int i = 0; i < needed; ++i) {
        const char c = shape[i];
        if (c >= 'A' && c <= 'Z') {
            // Even digits come from a byte's upper half, odd ones from its lower: 0x19 fills two
            // letters with 1 and 9.
            const uint8_t byte = packed[digit / 2];
            buffer[i] = static_cast<char>('0' + (digit % 2 == 0 ? byte >> 4 : byte & 0x0F));
            ++digit;
        } else {
            buffer[i] = c;
        }
    }
    return 0;
}

// The number in the kind it travels in, printed: 0, 1 (no room, or a value
// that cannot be a literal), or a raised code.
int printNumber(const sqlri_rcol* column, char* buffer, int size, int* length) {
    const sqlz_value& value = column->value;
    uint16_t target = numeric_target_kind(column);
    // A target that is no number kind is printed by way of a double.
    if (!isNumber(target)) target = kDouble;
    // Sixteen bytes hold the largest packed decimal, 31 digits and a sign at two to a byte.
    alignas(8) uint8_t bytes[16] = {};
    sqlz_value converted{};
    converted.type = target;
    converted.data = bytes;
    int precision = 0, scale = 0;
    switch (target) {
    case kSmallint: converted.length = 2; break;
    case kInteger: case kReal: converted.length = 4; break;
    case kDecimal:
        decimal_shape(column, &precision, &scale);
        // Precision goes in the low byte, scale in the next: DECIMAL(19,2) gives 19 + 2 * 256 =
        // 531.
        converted.length = static_cast<int16_t>(precision | scale << 8);
        break;
    default: converted.length = 8;
    }
    // Equal kinds need no conversion, except decimals: two of them can differ in precision or
    // scale, so they go through sqlvcnum.
    if (value.type == target && target != kDecimal)
        std::memcpy(bytes, value.data, static_cast<size_t>(converted.length));
    else if (sqlvcnum(&value, &converted) != 0)
        return kLiteralNoRoom;  // bound instead; the binding reports what is wrong

    char text[48];
    // Room is judged by the widest text of the kind, not by the value at hand: a SMALLINT 7 is
    // refused in a 5-byte buffer, because -32768 takes 6. On success *length becomes the true
    // length, here 1.
    int needed = 25;
    int written = 0;
    switch (target) {
    case kSmallint: {
        int16_t n;
        std::memcpy(&n, bytes, 2);
        needed = 6;
        written = std::snprintf(text, sizeof text, "%d", n);
        break;
    }
    case kInteger: {
        int32_t n;
        std::memcpy(&n, bytes, 4);
        needed = 11;
        written = std::snprintf(text, sizeof text, "%" PRId32, n);
        break;
    }
    case kBigint: {
        int64_t n;
        std::memcpy(&n, bytes, 8);
        needed = 20;
        written = std::snprintf(text, sizeof text, "%" PRId64, n);
        break;
    }
    case kDecimal: {
        char digits[kDecimalTextSize];
        if (sqlrxDecToCharWithDelimiter(bytes, digits, precision, scale, '.') != 0)
            return sqlqgError("printCol", -901, 1, -1, "Bad decimal format");
        const char* start = digits[0] == '+' ? digits + 1 : digits;
        // Digits and point, plus one for a minus sign: in DECIMAL(5,2), 123.45 needs 6 bytes and
        // -123.45 needs 7.
        needed = digits[0] == '+' ? precision + 1 : precision + 2;
        written = static_cast<int>(std::strlen(start));
        // A whole number without its point: a server that reads the text
        // as an integer refuses "9000000000.".
        if (scale == 0 && written > 0 && start[written - 1] == '.') --written;
        std::memcpy(text, start, static_cast<size_t>(written));
        break;
    }
    default: {
        // Enough digits that the server reads back the very value; to_chars
        // writes no locale's decimal comma.
        double d;
        if (target == kReal) {
            float f;
            std::memcpy(&f, bytes, 4);
            d = f;
        } else {
            std::memcpy(&d, bytes, 8);
        }
        if (d != d || d - d != 0) return kLiteralNoRoom;  // NaN and infinities have no literal
        // One digit before the point and 8 or 16 after it make 9 or 17 significant digits, enough
        // to restore any float or double. A REAL 0.1 prints as 1.00000001e-01.
        const auto r = std::to_chars(text, text + sizeof text, d, std::chars_format::scientific, target == kReal ? 8 : 16);
        written = static_cast<int>(r.ptr - text);
    }
    }
    *length = needed;
    if (size < needed || written > size) return kLiteralNoRoom;
    std::memcpy(buffer, text, static_cast<size_t>(written));
    *length = written;
    return 0;
}

// A graphic value's characters as UTF-8, the statement text's code page,
// into `out` of `room` bytes: their byte count, or -1 when they do not
// convert or fit.
int graphicAsText(const sqlz_value& value, char* out, size_t room) {
    if (value.length <= 0) return 0;
    const char* source = static_cast<const char*>(value.data);
    SQLO_CPCV_OUTPUT output{};
    output.target = out;
    output.room = room;
    output.option24 = output.option25 = 1;
    uint32_t left = 0;
    const uint32_t from = value.codepage != 0 ? value.codepage : 1200;
    // Source bytes left over mean the text did not fit or broke off, so a partial conversion
    // counts as failure.
    if (sqlocpcv(&source, static_cast<size_t>(value.length), from, 1208, 0, &output, &left) != 0 || left != 0)
        return -1;
    // The converter lowers output.room as it writes; the difference is the byte count.
    return static_cast<int>(room - output.room);
}

int printCharacter(int maxHex, int maxChar, char* buffer, int size, const sqlri_rcol* column, int* length) {
    const sqlz_value& value = column->value;
    const char* data = static_cast<const char*>(value.data);
    const int bytes = std::max<int>(value.length, 0);
    // Bytes without a character meaning are printed in hexadecimal, under maxHex rather than
    // maxChar.
    if (column->bit_data != 0 || value.codepage == 0)
        return print_hex_literal(maxHex, buffer, size, reinterpret_cast<const uint8_t*>(data), bytes, length);
    int rc;
    int slack = 3;
    if (value.type == kCstring) {
        // A C string ends at its terminator, or at the value's length if none comes earlier.
        rc = print_quoted_literal(buffer, size, data, static_cast<int>(strnlen(data, static_cast<size_t>(bytes))), false,
                                  length);
        // The two quotes that surround the text; the other kinds are allowed three characters
        // beyond maxChar.
        slack = 2;
    } else if (value.type == kGraphic || value.type == kVargraphic) {
        // One buffer per thread keeps this large array off the stack. Its text is used up before
        // the function returns, so the next call may overwrite it.
        static thread_local char text[kCharNoRoom];
        const int count = graphicAsText(value, text, sizeof text);
        if (count < 0) {
            *length = kCharNoRoom;
            rc = kLiteralNoRoom;
        } else {
            rc = print_quoted_literal(buffer, size, text, count, true, length);
        }
    } else {
        rc = print_quoted_literal(buffer, size, data, bytes, false, length);
    }
    // Tested last and stronger than rc: a literal that is too long is refused even if it fitted
    // the buffer. Doubled quotes count towards the limit, and so does the kCharNoRoom length left
    // by a failed print.
    if (*length > maxChar + slack) return kLiteralRefused;
    return rc;
}

}  // namespace

// Prints a column's value as an SQL literal, without a terminator. The result is 0,
// kLiteralNoRoom, kLiteralRefused or the code of a raised error, and the buffer is meaningful with
// 0 alone, as a failed print may leave part of a literal in it.
int printCol(int maxHex, int maxChar, char* buffer, int size, const sqlri_rcol* column, int* length) {
    const sqlz_value& value = column->value;
    const uint8_t* packed = static_cast<const uint8_t*>(value.data);
    switch (value.type) {
    case kSmallint: case kInteger: case kDecimal: case kDouble: case kReal: case kBigint:
        return printNumber(column, buffer, size, length);
    case kChar: case kVarchar: case kLstring: case kGraphic: case kVargraphic: case kCstring:
        return printCharacter(maxHex, maxChar, buffer, size, column, length);
    case kDate: return print_date(packed, buffer, size, length);
    case kTime: return print_time(packed, buffer, size, length);
    case kTimestamp: return print_timestamp(packed, buffer, size, length);
    default: {
        const int32_t kind = value.type;
        logValue(kFnPrintCol, 165, "printCol - unknown type", kind);
        return sqlqgError("sqlqg_operation", -901, 1, -1, "Unknown type");
    }
    }
}

int print_time(const uint8_t* packed, char* buffer, int size, int* length) {
    // Three bytes fill the six letters: 0x23 0x59 0x07 gives '23.59.07', 10 characters with the
    // quotes.
    return printPacked("'HH.MM.SS'", 3, "print_time", packed, buffer, size, length);
}

int print_date(const uint8_t* packed, char* buffer, int size, int* length) {
    // Four bytes: 0x19 0x99 0x12 0x31 gives '1999-12-31', 12 characters.
    return printPacked("'YYYY-MM-DD'", 4, "sqlqg_drda_operation", packed, buffer, size, length);
}

int print_timestamp(const uint8_t* packed, char* buffer, int size, int* length) {
    // Ten bytes, the last three being the microseconds; 28 characters.
    return printPacked("'YYYY-MM-DD-HH.MM.SS.NNNNNN'", 10, "sqlqg_drda_operation", packed, buffer, size, length);
}

int print_hex_literal(int maxHex, char* buffer, int size, const uint8_t* bytes, int count, int* length) {
    // Each byte takes two digits, so a maxHex of 254 admits 127 bytes. This refusal leaves *length
    // unset.
    if (count > maxHex / 2) return kLiteralRefused;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    int at = 0;
    auto noRoom = [&] {
        *length = kHexNoRoom;
        return kLiteralNoRoom;
    };
    // A literal of n bytes takes 2n + 3 characters: 0x0A 0xFF becomes x'0AFF', 7 long, and no
    // bytes at all become x''. When room runs out, *length is kHexNoRoom, not the room really
    // needed.
    if (size < 2) return noRoom();
    buffer[at++] = 'x';
    buffer[at++] = '\'';
    for (int i = 0; i < count; ++i) {
        if (at + 2 > size) return noRoom();
        buffer[at++] = kDigits[bytes[i] >> 4];
        buffer[at++] = kDigits[bytes[i] & 0x0F];
    }
    if (at + 1 > size) return noRoom();
    buffer[at++] = '\'';
    *length = at;
    return 0;
}

// Quotes inside the text are doubled: O'Hara has 6 characters and becomes 'O''Hara' with 9.
// Graphic text gets a G in front.
int print_quoted_literal(char* buffer, int size, const char* text, int count, bool graphic, int* length) {
    int at = 0;
    auto put = [&](char c) {
        if (at >= size) return false;
        buffer[at++] = c;
        return true;
    };
    auto refuse = [&] {
        *length = kCharNoRoom;
        return kLiteralNoRoom;
    };
    if ((graphic && !put('G')) || !put('\'')) return refuse();
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        // A zero byte can't go into the statement, whose length do_prep takes with strlen: the
        // text would end there.
        if (c == '\0' || !put(c)) return refuse();
        if (c == '\'' && (at >= kMaxQuotePosition || !put('\''))) return refuse();
    }
    if (!put('\'')) return refuse();
    *length = at;
    return 0;
}

// An explicit target wins. Without one a BIGINT travels as a decimal and any other value as its
// own type. Printing and buffer sizing both ask here, so they agree on the kind.
uint16_t numeric_target_kind(const sqlri_rcol* column) {
    if (column->target_kind != 0) return column->target_kind;
    return column->value.type == kBigint ? static_cast<uint16_t>(kDecimal) : column->value.type;
}

// The column's maximum length when it has one; else BIGINT as DECIMAL(19,0),
// a decimal its own shape, and any other number DECIMAL(31,0), the shape
// it is bound with.
void decimal_shape(const sqlri_rcol* column, int* precision, int* scale) {
    // For numbers maximum_length is a packed precision and scale, not a count of bytes.
    if (column->maximum_length != 0) {
        *precision = precisionOf(column->maximum_length);
        *scale = scaleOf(column->maximum_length);
    } else if (column->value.type == kBigint) {
        *precision = 19;
        *scale = 0;
    } else if (column->value.type == kDecimal) {
        *precision = precisionOf(column->value.length);
        *scale = scaleOf(column->value.length);
    } else {
        *precision = 31;
        *scale = 0;
    }
}

// The bytes of a value that are sent: a length of 12 under a maximum of 8 gives 8, a maximum of 0
// sets no limit, and a negative length counts as 0. Values bound for a date or time are not cut,
// since a shortened one would be another value or none.
int sent_length(const sqlri_rcol* column) {
    const uint16_t target = column->target_kind;
    const int length = std::max<int>(column->value.length, 0);
    if (target == kDate || target == kTime || target == kTimestamp) return length;
    return column->maximum_length > 0 ? std::min<int>(length, column->maximum_length) : length;
}

// The size of a value's input buffer, set by the form it is sent in, which may differ from the
// engine's form.
int input_width(const sqlri_rcol* column) {
    const sqlz_value& value = column->value;
    switch (value.type) {
    case kVarchar: case kCstring: case kLstring: case kVargraphic: return column->column_length + 2;
    case kChar: case kGraphic:
        return column->maximum_length != 0 ? std::min<int>(value.length, column->maximum_length) : value.length;
    // The CLI structures that the converters below fill: three 16-bit fields make 6 bytes; six of
    // them and a 32-bit fraction make 16.
    case kDate: case kTime: return 6;
    case kTimestamp: return 16;
    case kLongVarchar: case kLongVargraphic: return kLongWidth;
    case kSmallint: case kInteger: case kDecimal: case kDouble: case kReal: case kBigint:
        // The target decides, not the value's type: an INTEGER sent as SMALLINT gets 2 bytes.
        switch (numeric_target_kind(column)) {
        case kSmallint: return 2;
        case kInteger: case kReal: return 4;
        case kDouble: case kBigint: return 8;
        default: {
            // A number sent as decimal text without a maximum length is bound
            // with 34 bytes: its buffer holds them.
            if (column->maximum_length == 0 && value.type != kDecimal) return 34;
            int precision, scale;
            decimal_shape(column, &precision, &scale);
            // Digits plus a sign and a point: DECIMAL(9,2) takes 11.
            return precision + 2;
        }
        }
    default: return value.length;
    }
}

// The size of a column's output buffer. Dates, times and decimals arrive as text, so these widths
// differ from those of input_width.
int output_width(const sqlri_rcol* column) {
    const sqlz_value& value = column->value;
    switch (value.type) {
    case kCstring: return column->column_length;
    case kVarchar: case kLstring: case kVargraphic: return column->column_length + 2;
    case kChar: return value.length + 1;
    case kGraphic: return value.length + 2;
    case kLongVarchar: case kLongVargraphic: return kLongWidth;
    // Digits, sign, point and terminator, but at least 32: precision 5 gives 32, precision 31
    // gives 34.
    case kDecimal: return std::max(precisionOf(value.length) + 3, 32);
    // Ten characters and a terminator; likewise 8 + 1 for a time and 26 + 1 for a timestamp.
    case kDate: return 11;
    case kTime: return 9;
    case kTimestamp: return 27;
    // One byte whatever the object's size, so this width says nothing about how much data there
    // is.
    case kBlob: case kClob: case kDbclob: return 1;
    default: return value.length;
    }
}

// Reads ten packed bytes. They must hold decimal digits, as unpack does not check them. The year
// takes two bytes: 0x20 0x24 gives 100 * 20 + 24 = 2024.
void convert_timestamp_input(const uint8_t* p, DrdaCliTimestamp* out, int64_t* length) {
    out->year = static_cast<int16_t>(100 * unpack(p[0]) + unpack(p[1]));
    out->month = static_cast<uint16_t>(unpack(p[2]));
    out->day = static_cast<uint16_t>(unpack(p[3]));
    out->hour = static_cast<uint16_t>(unpack(p[4]));
    out->minute = static_cast<uint16_t>(unpack(p[5]));
    out->second = static_cast<uint16_t>(unpack(p[6]));
    // Microseconds become the billionths the CLI counts in: 0x12 0x34 0x56 gives 123456, then
    // 123456000. The largest, 999999000, still fits an int.
    out->fraction = static_cast<uint32_t>((10000 * unpack(p[7]) + 100 * unpack(p[8]) + unpack(p[9])) * 1000);
    *length = sizeof *out;
}

// Reads three packed bytes; as in the other two converters, *length gets the size of the
// structure, not of the packed source.
void convert_time_input(const uint8_t* p, DrdaCliTime* out, int64_t* length) {
    out->hour = static_cast<uint16_t>(unpack(p[0]));
    out->minute = static_cast<uint16_t>(unpack(p[1]));
    out->second = static_cast<uint16_t>(unpack(p[2]));
    *length = sizeof *out;
}

// Reads four packed bytes, laid out like the first four of a timestamp.
void convert_date_input(const uint8_t* p, DrdaCliDate* out, int64_t* length) {
    out->year = static_cast<int16_t>(100 * unpack(p[0]) + unpack(p[1]));
    out->month = static_cast<uint16_t>(unpack(p[2]));
    out->day = static_cast<uint16_t>(unpack(p[3]));
    *length = sizeof *out;
}
