// The readers of the CLI's texts of a fetched row: dates in their three
// forms, times in their 24- and 12-hour forms, decimals (a decimal comma
// read as a point) and timestamps. The text is the remote server's: every
// reader stays within the bytes it is given and refuses what is in no form.
#include <algorithm>
#include <cstring>

#include "drdavalues.h"
#include "sqlqg.h"
#include "sqlr.h"
#include "sqlv.h"

using namespace drda;

namespace {

constexpr const char* kOperation = "sqlqg_drda_operation";
constexpr const char* kOutput = "process_ouput_data";

bool digit(char c) { return c >= '0' && c <= '9'; }

// The two digits at i and j as one packed byte, or false.
bool packedPair(const char* text, int i, int j, uint8_t* out) {
    if (!digit(text[i]) || !digit(text[j])) return false;
    *out = static_cast<uint8_t>((text[i] & 0x0F) << 4 | (text[j] & 0x0F));
    return true;
}

int pairValue(uint8_t packed) { return (packed >> 4) * 10 + (packed & 0x0F); }

}  // namespace

int convert_date(const char* text, size_t length, uint8_t* out) {
    uint8_t bytes[4];
    bool ok = false;
    if (length >= 10) {
        if (text[4] == '-' && text[7] == '-')
            ok = packedPair(text, 0, 1, &bytes[0]) && packedPair(text, 2, 3, &bytes[1]) &&
                 packedPair(text, 5, 6, &bytes[2]) && packedPair(text, 8, 9, &bytes[3]);
        else if (text[2] == '/' && text[5] == '/')
            ok = packedPair(text, 0, 1, &bytes[2]) && packedPair(text, 3, 4, &bytes[3]) &&
                 packedPair(text, 6, 7, &bytes[0]) && packedPair(text, 8, 9, &bytes[1]);
        else if (text[2] == '.' && text[5] == '.')
            ok = packedPair(text, 0, 1, &bytes[3]) && packedPair(text, 3, 4, &bytes[2]) &&
                 packedPair(text, 6, 7, &bytes[0]) && packedPair(text, 8, 9, &bytes[1]);
    }
    if (!ok) return sqlqgError(kOperation, -901, 1, -1, "Bad date format");
    std::memcpy(out, bytes, sizeof bytes);
    return 0;
}

int convert_time(const char* text, size_t length, uint8_t* out) {
    uint8_t bytes[3] = {};
    bool ok = false;
    if (length >= 8 && ((text[2] == '.' && text[5] == '.') || (text[2] == ':' && text[5] == ':'))) {
        ok = packedPair(text, 0, 1, &bytes[0]) && packedPair(text, 3, 4, &bytes[1]) && packedPair(text, 6, 7, &bytes[2]);
    } else if (length >= 7 && text[2] == ':' && text[5] == ' ') {
        ok = packedPair(text, 0, 1, &bytes[0]) && packedPair(text, 3, 4, &bytes[1]);
        if (ok) {
            int hour = pairValue(bytes[0]);
            if (text[6] == 'P') {
                if (hour >= 1 && hour <= 11) hour += 12;
            } else if (hour == 12) {
                hour = 0;
            }
            bytes[0] = static_cast<uint8_t>((hour / 10) << 4 | hour % 10);
        }
    }
    if (!ok) return sqlqgError(kOperation, -901, 1, -1, "Bad time format");
    std::memcpy(out, bytes, sizeof bytes);
    return 0;
}

int convert_decimal_output(const char* text, size_t length, sqlz_value* value) {
    char digits[64];
    const size_t n = std::min(length, sizeof digits);
    std::memcpy(digits, text, n);
    if (char* comma = static_cast<char*>(std::memchr(digits, ',', n))) *comma = '.';
    uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
    int32_t precision = 0, scale = 0;
    if (length > sizeof digits || sqlrxa2d(digits, static_cast<uint32_t>(n), packed, &precision, &scale) != 0)
        return sqlqgError(kOutput, -901, 1, -1, "cannot print decimal column");
    if (precision == 0) precision = 1;  // zero: one digit, the same single byte
    sqlz_value from{};
    from.type = kDecimal;
    from.length = static_cast<int16_t>(precision | scale << 8);
    from.data = packed;
    if (sqlvcnum(&from, value) != 0) return sqlqgError(kOutput, -901, 1, -1, "cannot print decimal column");
    return 0;
}

int convert_timestamp_output(const char* text, size_t length, uint8_t* out) {
    if (sqlvstmp(text, static_cast<uint32_t>(length), out) != 0)
        return sqlqgError(kOutput, -901, 1, -1, "cannot print timestamp column");
    return 0;
}
