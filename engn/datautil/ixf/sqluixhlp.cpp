// The helpers the field converters and the IXF readers share: decimal text
// into packed decimal, a failed code-page conversion as a load message, the
// length of a field without its trailing pad, and the double-byte blank.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlutext.h"
#include "sqluint.h"
#include "sqlv.h"

namespace {

// The sign sits in the low half of the last packed byte, where pack ORs it in and
// sqluDecimalZeroSign reads it back.
constexpr uint8_t kPositive = 0x0C, kNegative = 0x0D;
constexpr int32_t kNoConversion = -332, kConversionFailed = -334;
constexpr long kExponentClamp = 10000;

// The digits of a decimal text as the parser collects them.
struct Digits {
    // The text gives at most one digit per byte, and the integerDigits checks hold the zeros added
    // in front to SQLU_DECIMAL_MAX_DIGITS, so moving the digits up stays inside the array.
    char d[2 * SQLU_DECIMAL_MAX_TEXT + SQLU_DECIMAL_MAX_DIGITS + 2];  // room for added zeros
    int32_t n = 0;
};

// Writes digits.n / 2 + 1 bytes, so the caller's buffer needs 16 for 31 digits. For 1250 with a
// minus, p is 4, bytes is 3 and lead is 1, which gives 01 25 0D.
void pack(const Digits& digits, uint8_t sign, uint8_t* packed) {
    const int32_t p = digits.n;
    const int32_t bytes = p / 2 + 1;
    std::memset(packed, 0, static_cast<size_t>(bytes));
    // Nibble k of the value, the sign last; an even digit count leads with 0.
    const int32_t lead = (p % 2 == 0) ? 1 : 0;
    for (int32_t i = 0; i < p; ++i) {
        const int32_t nibble = lead + i;
        const uint8_t v = static_cast<uint8_t>(digits.d[i] - '0');
        // An even nibble is the high half of its byte. ORing the halves in works only because the
        // bytes were zeroed first.
        packed[nibble / 2] |= (nibble % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
    }
    packed[bytes - 1] |= sign;
}

}  // namespace

// Turns a packed minus zero into plus zero in place and leaves every other value alone: 00 0D
// becomes 00 0C, while 00 1D stays because its last digit is 1.
extern "C" void sqluDecimalZeroSign(int32_t bytes, uint8_t* packed) {
    if (bytes <= 0) return;
    for (int32_t i = 0; i < bytes - 1; ++i)
        if (packed[i]) return;
    // The high half of the last byte is still a digit; only the low half is the sign.
    if ((packed[bytes - 1] & 0xF0) != 0) return;
    if ((packed[bytes - 1] & 0x0F) == kNegative) packed[bytes - 1] = (packed[bytes - 1] & 0xF0) | kPositive;
}

// Parses blanks, an optional sign, digits with at most one point, an optional exponent and
// trailing blanks. The outputs are written only on success, so a refused text leaves them as they
// were. A null text returns 0 and writes nothing. packed needs room for 16 bytes; precision and
// scale may be null.
extern "C" int sqluDecimalFromText(const char* text, int32_t length, uint8_t* packed, int16_t* precision,
                                   int16_t* scale) {
    if (!text) return 0;
    if (length > SQLU_DECIMAL_MAX_TEXT) return SQLU_RC_DECIMAL_TOO_LONG;
    int32_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    uint8_t sign = kPositive;
    // One sign is taken, and blanks may stand between it and the digits, so "+ 7" is 7.
    if (i < length && text[i] == '-') {
        sign = kNegative;
        ++i;
    } else if (i < length && text[i] == '+') {
        ++i;
    }
    while (i < length && text[i] == ' ') ++i;
    // Nothing is left after the blanks and the sign: an empty text, blanks alone or a bare "-".
    if (i == length) return SQLU_RC_DECIMAL_NOT_NUMBER;
    Digits digits;
    int32_t s = 0;
    bool point = false, exponent = false;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Leading zeros are kept and count towards the precision, so "-0.00" has precision 3
            // and scale 2.
            digits.d[digits.n++] = c;
            if (point) ++s;
        } else if (c == '.') {
            if (point) return SQLU_RC_DECIMAL_NOT_NUMBER;
            point = true;
        } else if (c == ' ') {
            // The first blank after the number ends it, and only blanks may follow: "12 " is
            // accepted and "1 2" is not.
            for (; i < length; ++i)
                if (text[i] != ' ') return SQLU_RC_DECIMAL_NOT_NUMBER;
            break;
        } else if (c == 'E' || c == 'e') {
            exponent = true;
            // The loop's own step is skipped by the break, so i is moved past the E here to stand
            // at the exponent's text.
            ++i;
            break;
        } else {
            return SQLU_RC_DECIMAL_NOT_NUMBER;
        }
    }
    if (digits.n == 0) return SQLU_RC_DECIMAL_NOT_NUMBER;
    if (!exponent) {
        // Without an exponent too many digits are an error; with one, surplus fraction digits are
        // cut off further down instead.
        if (digits.n > SQLU_DECIMAL_MAX_DIGITS) return SQLU_RC_DECIMAL_TOO_LONG;
    } else {
        // This limit applies to the whole text, blanks included, and is what makes the exponent
        // fit into rest.
        if (length > SQLU_DECIMAL_MAX_EXPONENT_TEXT) return SQLU_RC_DECIMAL_EXPONENT_TEXT;
        char rest[SQLU_DECIMAL_MAX_EXPONENT_TEXT + 1];
        const int32_t restLength = length - i;
        std::memcpy(rest, text + i, static_cast<size_t>(restLength));
        // strtol needs a terminator, and the caller's text is bounded only by its length.
        rest[restLength] = '\0';
        char* end = nullptr;
        // An exponent far outside what 31 digits can take is clamped, so that
        // the digit arithmetic below cannot overflow; it still gives "too many
        // digits" or zero as it would.
        const long e = std::clamp(std::strtol(rest, &end, 10), -kExponentClamp, kExponentClamp);
        // No digits followed the E, as in "1E".
        if (end == rest) return SQLU_RC_DECIMAL_NOT_NUMBER;
        for (; *end; ++end)
            if (*end != ' ') return SQLU_RC_DECIMAL_NOT_NUMBER;
        // The count of digits before the point once the exponent is applied: 2 + 3 - 1 = 4 for
        // "1.5E3", and 1 - 40 - 0 = -39 for "1E-40".
        const long integerDigits = digits.n + e - s;
        if (integerDigits > SQLU_DECIMAL_MAX_DIGITS) return SQLU_RC_DECIMAL_TOO_LONG;
        // The value is too small for any digit to survive, so the result is a plus zero of
        // precision and scale 31, whatever the sign in the text.
        if (integerDigits < -SQLU_DECIMAL_MAX_DIGITS) {
            std::memset(packed, 0, 16);
            packed[15] = kPositive;
            if (precision) *precision = SQLU_DECIMAL_MAX_DIGITS;
            if (scale) *scale = SQLU_DECIMAL_MAX_DIGITS;
            return 0;
        }
        // A negative exponent moves the point left by raising the scale. "15E-3" gets scale 3 with
        // two digits, so one zero goes in front: 015.
        if (e < 0) {
            s += static_cast<int32_t>(-e);
            if (s > digits.n) {
                // Leading zeros until the digits reach the scale.
                const int32_t add = s - digits.n;
                std::memmove(digits.d + add, digits.d, static_cast<size_t>(digits.n));
                std::memset(digits.d, '0', static_cast<size_t>(add));
                digits.n = s;
            }
        } else if (e > s) {
            // The exponent uses up the whole fraction and the rest becomes zeros behind: "1.5E3"
            // has scale 1, so two zeros make it 1500 with scale 0.
            std::memset(digits.d + digits.n, '0', static_cast<size_t>(e - s));
            digits.n += static_cast<int32_t>(e - s);
            s = 0;
        } else {
            // The point moves within the digits, which stay as they are: "1.25E1" goes from scale
            // 2 to scale 1.
            s -= static_cast<int32_t>(e);
        }
        // The lowest digits are cut, not rounded. Since digits.n - s is integerDigits and that is
        // at most 31, drop never exceeds s and the scale cannot go negative.
        if (digits.n > SQLU_DECIMAL_MAX_DIGITS) {
            const int32_t drop = digits.n - SQLU_DECIMAL_MAX_DIGITS;
            digits.n -= drop;
            s -= drop;
        }
    }
    pack(digits, sign, packed);
    // Must follow pack: a text such as "-0.00", or digits cut down to zeros, would otherwise keep
    // its minus sign.
    sqluDecimalZeroSign(digits.n / 2 + 1, packed);
    if (precision) *precision = static_cast<int16_t>(digits.n);
    if (scale) *scale = static_cast<int16_t>(s);
    return 0;
}

extern "C" int sqluCpcvError(uint32_t sourceCodePage, uint32_t targetCodePage, size_t maxLength, const void* data,
                             size_t dataLength, sqlucacb* cb, const char* routine, int32_t result, sqlca* ca) {
    // A partial character at the end and substituted characters are no failure here, so neither
    // writes a message.
    if (result == 0 || result == SQLO_CP_PARTIAL_CHAR || result == SQLO_CP_SUBSTITUTED) return 0;
    int written = 0;
    int32_t code = kConversionFailed;
    if (result == SQLO_CP_NO_CONVERSION) {
        char from[16], to[16];
        // snprintf returns the length without the terminator, which is the token's length; a
        // 32-bit number has at most 10 digits, so 16 bytes hold it.
        const uint16_t lengths[3] = {static_cast<uint16_t>(std::snprintf(from, sizeof from, "%u", sourceCodePage)),
                                     static_cast<uint16_t>(std::snprintf(to, sizeof to, "%u", targetCodePage)), 1};
        const char* tokens[3] = {from, to, "1"};
        code = kNoConversion;
        written = sqlulumw(cb, code, 3, lengths, tokens, routine, ca, 1);
    } else {
        SQLNLS_ERROR error{};
        sqlnls_fill_error(result, sourceCodePage, targetCodePage, maxLength, dataLength, data, &error);
        written = sqlulumw(cb, code, SQLNLS_ERROR_TOKENS, error.lengths, error.tokens, routine, ca, 1);
    }
    // A negative result from writing the message takes the place of the conversion's own code.
    return written < 0 ? written : code;
}

extern "C" void sqluGetDbcsBlank(unsigned char* blank, uint32_t codepage, uint32_t partner) {
    sqlvGetDBCSBlank(blank, codepage, partner);
}

namespace {

// Both sides are compared as unsigned, since a plain char holding 0x81 may be negative and would
// never equal the blank's byte.
bool isDbcsBlank(const char* p, const unsigned char* blank) {
    return static_cast<unsigned char>(p[0]) == blank[0] && static_cast<unsigned char>(p[1]) == blank[1];
}

// Classes 1, 3 and 5: the characters' trailing run of pad bytes and blanks.
int32_t walkMixed(const char* data, int32_t length, char pad, const unsigned char* blank, int32_t kind) {
    // The length up to the end of the last character that is no pad. The walk goes forward from
    // the start because a byte seen from the end could be the second half of a double-byte
    // character.
    int32_t end = 0;
    for (int32_t i = 0; i < length;) {
        int32_t width = sqluCharLength(data + i, kind);
        // A width below 1 would stop the loop from advancing, and a character cut off by the end
        // of the field is held to the bytes that remain.
        if (width < 1) width = 1;
        if (i + width > length) width = length - i;
        const bool isPad = (width == 1 && data[i] == pad) || (width == 2 && isDbcsBlank(data + i, blank));
        i += width;
        if (!isPad) end = i;
    }
    return end;
}

// Class 7: shift-out and shift-in switch between single- and double-byte
// mode; shift bytes neither start nor end a pad run.
int32_t walkShifted(const char* data, int32_t length, const unsigned char* blank) {
    constexpr char kShiftOut = 0x0E, kShiftIn = 0x0F, kEbcdicBlank = 0x40;
    bool doubleMode = false;
    // The start of the pad run in hand, or -1 when the last character was no pad.
    int32_t runStart = -1;
    for (int32_t i = 0; i < length;) {
        if (data[i] == kShiftOut || data[i] == kShiftIn) {
            doubleMode = data[i] == kShiftOut;
            ++i;
            // A shift byte leaves runStart alone, so a run can cross it: in 0E 41 42 40 40 0F 40
            // the run begins at 3, passes the 0F and takes in the last 40, giving 3.
            continue;
        }
        // A lone last byte in double-byte mode has width 1 and counts as data, not as pad.
        const int32_t width = (doubleMode && i + 1 < length) ? 2 : 1;
        const bool isPad = doubleMode ? (width == 2 && isDbcsBlank(data + i, blank)) : data[i] == kEbcdicBlank;
        if (isPad && runStart < 0) runStart = i;
        if (!isPad) runStart = -1;
        i += width;
    }
    return runStart < 0 ? length : runStart;
}

}  // namespace

// Returns the length without the trailing pad and leaves the data unchanged. cpClass selects the
// walk; charLengthKind matters only to classes 1, 3 and 5.
extern "C" int32_t sqluTrailingPadLength(const char* data, int32_t length, uint32_t codepage, int32_t padIsNul,
                                         int32_t charLengthKind, int32_t cpClass) {
    if (!data || length <= 0) return length < 0 ? 0 : length;
    const char pad = padIsNul ? '\0' : ' ';
    unsigned char blank[2] = {0, 0};
    // NUL padding is stripped byte by byte whatever the class, so the double-byte blank is not
    // needed.
    if (padIsNul) cpClass = 0;
    else sqluGetDbcsBlank(blank, codepage, 0);
    switch (cpClass) {
        case 0:
        case 6: {
            const char single = cpClass == 6 ? 0x40 : pad;
            while (length > 0 && data[length - 1] == single) --length;
            return length;
        }
        case 1:
        case 3:
        case 5: return walkMixed(data, length, pad, blank, charLengthKind);
        case 2:
        case 4:
        case 8:
            // An odd last byte is dropped before the pairs are compared: 82 A0 81 40 58 goes from
            // 5 to 4, and then to 2 for the blank 81 40.
            if (length % 2) --length;
            while (length >= 2 && isDbcsBlank(data + length - 2, blank)) length -= 2;
            return length;
        case 7: return walkShifted(data, length, blank);
        default: return length;
    }
}
