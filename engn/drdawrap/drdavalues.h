// The value routines that the statement's input and output share: the
// literal printer (a value written as an SQL literal in the statement text),
// the kind in which a number travels, the widths of the CLI buffers of a
// value, the converters of packed dates, times and timestamps into the
// CLI's structures, and the readers of the CLI's date, time, decimal and
// timestamp texts. None keeps state.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "sqlqgstp.h"

namespace drda {

// The engine's value kinds.
enum Kind : uint16_t {
    kSmallint = 0,
    kInteger = 1,
    kDecimal = 2,
    kDouble = 3,
    kReal = 4,
    kBigint = 5,
    kChar = 256,
    kVarchar = 257,
    kCstring = 258,
    kLstring = 259,
    kLongVarchar = 260,
    kDate = 261,
    kTime = 262,
    kTimestamp = 263,
    kBlob = 264,
    kClob = 265,
    kGraphic = 512,
    kVargraphic = 513,
    kLongVargraphic = 514,
    kDbclob = 515,
};

inline constexpr int kLongWidth = 32700;
inline constexpr int kDefaultLiteralLimit = 254;
// The printer's answers besides 0 and a raised code.
inline constexpr int kLiteralRefused = -1;    // longer than the caller allows
inline constexpr int kLiteralNoRoom = 1;      // does not fit or cannot be a literal
inline constexpr int kCharNoRoom = 65536;     // the out length of a refused quoted literal
inline constexpr int kHexNoRoom = 32767;      // of a hexadecimal literal that did not fit

inline bool isNumber(uint16_t kind) { return kind <= kBigint; }
inline bool isLob(uint16_t kind) { return kind == kBlob || kind == kClob || kind == kDbclob; }
// Binary: the column's bit-data flag, or the code page 65534.
inline bool isBinary(const sqlri_rcol* column) { return column->bit_data != 0 || column->value.codepage == 65534; }
inline bool isNull(const sqlz_value& value) { return (value.flags & 1) != 0; }
inline int precisionOf(int16_t length) { return length & 0xFF; }
inline int scaleOf(int16_t length) { return (length >> 8) & 0xFF; }

}  // namespace drda

// The ODBC date, time and timestamp structures.
struct DrdaCliDate {
    int16_t year;
    uint16_t month, day;
};
struct DrdaCliTime {
    uint16_t hour, minute, second;
};
struct DrdaCliTimestamp {
    int16_t year;
    uint16_t month, day, hour, minute, second;
    uint32_t fraction;  // nanoseconds
};
static_assert(sizeof(DrdaCliDate) == 6 && sizeof(DrdaCliTime) == 6 && sizeof(DrdaCliTimestamp) == 16);

// The column's value as an SQL literal into `buffer` of `size` bytes: 0 and
// its length in *length; 1 when it does not fit or cannot be a literal (the
// size needed for numbers, 32767 for binary, 65536 for character data); -1
// when it is longer than the limits allow; else a raised code.
int printCol(int maxHex, int maxChar, char* buffer, int size, const sqlri_rcol* column, int* length);
int print_time(const uint8_t* packed, char* buffer, int size, int* length);
int print_date(const uint8_t* packed, char* buffer, int size, int* length);
int print_timestamp(const uint8_t* packed, char* buffer, int size, int* length);
// x'HEX': 0 or 1; -1 when `count` passes half of `maxHex`.
int print_hex_literal(int maxHex, char* buffer, int size, const uint8_t* bytes, int count, int* length);
// 'text' with each quote doubled (G'text' for graphic data): 0 or 1.
int print_quoted_literal(char* buffer, int size, const char* text, int count, bool graphic, int* length);

uint16_t numeric_target_kind(const sqlri_rcol* column);
// The precision and scale in which a number travels as a decimal.
void decimal_shape(const sqlri_rcol* column, int* precision, int* scale);
int input_width(const sqlri_rcol* column);
int output_width(const sqlri_rcol* column);
// The length of a VARCHAR as it is sent: capped by the maximum length,
// except for a DATE, TIME or TIMESTAMP target.
int sent_length(const sqlri_rcol* column);

void convert_timestamp_input(const uint8_t* packed, DrdaCliTimestamp* out, int64_t* length);
void convert_time_input(const uint8_t* packed, DrdaCliTime* out, int64_t* length);
void convert_date_input(const uint8_t* packed, DrdaCliDate* out, int64_t* length);

// The bytes of a fetched text that count: the indicator `n`, within the
// bound width less the terminator (a larger or negative indicator tells of
// a cut value or an unknown length).
inline int delivered_length(long n, int width, int terminator) {
    const long limit = width - terminator > 0 ? width - terminator : 0;
    return static_cast<int>(n < 0 || n > limit ? limit : n);
}

// Graphic data of the engine is big-endian UTF-16 (code pages 1200 and
// 13488); the CLI's graphic C type carries the host's UTF-16 (SQLWCHAR).
// Turns the whole characters of `bytes` bytes from one order into the other
// in place (nothing to do on a big-endian host).
inline void swap_graphic_order(char* data, size_t bytes) {
    if constexpr (std::endian::native == std::endian::little)
        for (size_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
}

// The CLI's texts into the engine's packed forms. Each reads at most
// `length` bytes of `text` and answers 0 or a raised code.
int convert_date(const char* text, size_t length, uint8_t* out);
int convert_time(const char* text, size_t length, uint8_t* out);
// A decimal text (a decimal comma read as a point) into the value.
int convert_decimal_output(const char* text, size_t length, sqlz_value* value);
int convert_timestamp_output(const char* text, size_t length, uint8_t* out);

// The host-variable markers of the operation's text outside quotes, in text
// order: `bind` (value, its number, parameter number from 1) for each value
// that is not a literal or is null; each marker moved past (a bound one
// becomes "? "). 0 or the first failing code.
int scan_input_markers(Remote_Operation* operation, sqlri_rcollist* list,
                       const std::function<int(const sqlri_rcol*, int, int16_t)>& bind);
// Every ":H" outside quotes as "?" and blanks in place (its digits too).
void rewrite_passthru_markers(std::string& text);
