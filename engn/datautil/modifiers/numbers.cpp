// Decimal fields and the byte-order helpers of IXF fields.
#include <stdio.h>
#include <string.h>

#include "sqlotext.h"
#include "sqlutext.h"

namespace {

// The field after its sign and leading blanks; false for a null text or a
// leading '-'.
bool digitsOf(const char*& text, int32_t& length) {
    if (!text || (length > 0 && *text == '-')) return false;
    if (length > 0 && *text == '+') ++text, --length;
    while (length > 0 && *text == ' ') ++text, --length;
    return true;
}

// Accumulates the digits of the field within `max`; 1 when every byte was
// a digit and the value fits.
template <typename T>
int readDecimal(const char* text, int32_t length, T* value, unsigned long long max) {
    *value = 0;
    if (!digitsOf(text, length)) return 0;
    unsigned long long v = 0;
    for (int32_t i = 0; i < length; ++i) {
        const char d = text[i];
        if (d < '0' || d > '9' || v * 10 + unsigned(d - '0') > max) return 0;
        v = v * 10 + unsigned(d - '0');
        *value = static_cast<T>(v);
    }
    return 1;
}

}  // namespace

extern "C" int sqluAtoI(const char* text, int32_t length, int32_t* value) {
    return readDecimal(text, length, value, INT32_MAX);
}

extern "C" int sqluAtoU(const char* text, int32_t length, uint32_t* value) {
    return readDecimal(text, length, value, UINT32_MAX);
}

extern "C" int sqluCheckNumLimit(uint32_t limit, const char* text, int32_t length) {
    char digits[16];
    const int32_t n = snprintf(digits, sizeof digits, "%u", limit);
    if (!digitsOf(text, length)) return 0;
    if (length != n) return length < n ? 1 : 0;
    for (int32_t i = 0; i < n; ++i)
        if (text[i] != digits[i]) return static_cast<unsigned char>(text[i]) < static_cast<unsigned char>(digits[i]);
    return 1;
}

extern "C" int sqluLtoa(char* field, int32_t width, int32_t value) {
    char digits[24];
    sqloltoa(value, digits);
    const int32_t n = static_cast<int32_t>(strlen(digits));
    if (width <= 0) return n == 0 ? 0 : -1;
    if (n > width) {
        memset(field, '?', size_t(width));
        return -1;
    }
    memset(field, '0', size_t(width - n));
    memcpy(field + (width - n), digits, size_t(n));
    return 0;
}

extern "C" void sqlu_swap_long(void*) {}
