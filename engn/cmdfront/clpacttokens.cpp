// The action routines over the current token: fields of cmd_parms, the
// rejection, token copies and number conversions.
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

const char* tokenText() { return clp_scanner.token_text ? clp_scanner.token_text : ""; }
size_t tokenLength() { return clp_scanner.token_text ? clp_scanner.token_length : 0; }

// A whole signed decimal token in `low` to `high`, read by strtoll: the
// empty token, trailing characters and values outside the range refused.
bool wholeInteger(long long low, long long high, long long* value) {
    const char* text = tokenText();
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno == ERANGE || end == text || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

int storeInteger(kvtRecordField field, long long low, long long high, int32_t text_number) {
    long long value = 0;
    if (!wholeInteger(low, high, &value)) return clp_reject(text_number);
    // A negative number widens by its sign: -2 becomes 0xFFFFFFFFFFFFFFFE, whose low 2 or 4 bytes
    // are still -2.
    clp_put_number(field, static_cast<uint64_t>(value));
    return 0;
}

// Digits with an optional sign, point and exponent: what strtod would read
// beyond a decimal number (hexadecimal, infinity, not-a-number, blanks) is
// refused before it is asked.
bool decimalForm(const char* text, char point) {
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    // One flag serves both sides of the point, so 5. and .5 pass but a lone point does not.
    bool digits = false;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
    if (*p == point) {
        ++p;
        while (*p >= '0' && *p <= '9') ++p, digits = true;
    }
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        // strtod would read 1e as 1 and stop before the e, so the digit is demanded here.
        if (!(*p >= '0' && *p <= '9')) return false;
        while (*p >= '0' && *p <= '9') ++p;
    }
    return *p == '\0';
}

// The "C" locale, made once: conversions with it leave the process's
// locale alone.
locale_t cLocale() {
    // A newlocale that fails on the first call leaves null for good; clp_token_to_double then
    // refuses its tokens.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

// Testing the offset first keeps the subtraction from wrapping below zero, as offset + width could
// wrap past the top.
kvtRecordField clp_parm(uint32_t offset, uint32_t width) {
    // A field that would reach past cmd_parms is refused by every accessor.
    if (offset > CLPF_cmd_parms.width || width > CLPF_cmd_parms.width - offset) return kvtRecordField{CLP_CMDCB_SIZE, width};
    return kvtRecordField{CLPF_cmd_parms.offset + offset, width};
}

namespace {
bool numberWidth(uint32_t width) { return width == 1 || width == 2 || width == 4 || width == 8; }
}  // namespace

// A width other than 1, 2, 4 or 8 stores nothing and tells the caller nothing; clp_get_number
// answers 0 for it.
void clp_put_number(kvtRecordField field, uint64_t value) {
    if (numberWidth(field.width)) kvtPutUint(cmdcb, sizeof cmdcb, field, field.width, value);
}

void clp_clear_field(kvtRecordField field) {
    if (kvtFieldFits(sizeof cmdcb, field.offset, field.width)) std::memset(cmdcb + field.offset, 0, field.width);
}

uint64_t clp_get_number(kvtRecordField field) {
    uint64_t value = 0;
    if (numberWidth(field.width)) kvtGetUint(cmdcb, sizeof cmdcb, field, field.width, &value);
    return value;
}

// Actions return this result directly. It leaves the message number in expected_msg, which
// clp_not_served does not touch.
int clp_reject(int32_t text_number) {
    clp_parser.prev_token = clp_parser.last_token;
    clp_parser.expected_token = SQLAG_TOKEN_WORD;
    expected_msg = text_number;
    return SQLAGP_SYNTAX_ERROR;
}

int clp_not_served() {
    clp_parser.expected_token = SQLAG_NO_TOKEN;
    return SQLAGP_SYNTAX_ERROR;
}

namespace {

// The bytes of a field of cmdcb; null when the field does not fit.
uint8_t* fieldBytes(kvtRecordField field) {
    return kvtFieldFits(sizeof cmdcb, field.offset, field.width) ? cmdcb + field.offset : nullptr;
}

}  // namespace

// Quoted, the word is plain data; only the bare word, in upper or lower case, counts as null.
bool clp_token_is_null() {
    const int16_t code = clp_parser.current_token;
    return code != SQLAG_TOKEN_DSTRING && code != SQLAG_TOKEN_SSTRING && tokenLength() == 4 &&
           strncasecmp(tokenText(), "NULL", 4) == 0;
}

// All tests come before the first write, so a refused token leaves the area as it was. The length
// must stay below the width to keep a closing zero byte: 18 characters need a width of 19.
int clp_copy_token_into(uint8_t* area, size_t width, size_t limit, int32_t text_number, int rule) {
    const size_t length = tokenLength();
    const bool emptyOk = rule != CLP_COPY_PLAIN;
    if ((length < 1 && !emptyOk) || length > limit || area == nullptr || length >= width)
        return clp_reject(text_number);
    // A bare NULL ends as an all-zero area, like an empty token, but its four characters still
    // counted against the limit: a limit of 3 refuses it.
    const size_t stored = rule == CLP_COPY_OR_NULL && clp_token_is_null() ? 0 : length;
    std::memcpy(area, tokenText(), stored);
    // What the area held before (a longer password, say) goes too.
    std::memset(area + stored, 0, width - stored);
    return 0;
}

int clp_copy_token(kvtRecordField field, size_t limit, int32_t text_number) {
    return clp_copy_token_into(fieldBytes(field), field.width, limit, text_number, CLP_COPY_PLAIN);
}

// Here a token may fill the field: 8 characters fit a width of 8 with no zero after them, so a
// reader must stop at the width.
int clp_copy_token_in_width(kvtRecordField field, size_t limit, int32_t text_number) {
    const size_t length = tokenLength();
    uint8_t* area = fieldBytes(field);
    if (length < 1 || length > limit || length > field.width || area == nullptr) return clp_reject(text_number);
    std::memcpy(area, tokenText(), length);
    std::memset(area + length, 0, field.width - length);
    return 0;
}

int clp_copy_token_or_null(kvtRecordField field, size_t limit, int32_t text_number) {
    return clp_copy_token_into(fieldBytes(field), field.width, limit, text_number, CLP_COPY_OR_NULL);
}

// Success is 1 and failure 0, the reverse of the storing actions; a failure leaves the value alone
// and sets no message.
int clp_token_short_value(int16_t* value) {
    long long v = 0;
    if (!wholeInteger(SHRT_MIN, SHRT_MAX, &v)) return 0;
    *value = static_cast<int16_t>(v);
    return 1;
}

int clp_token_to_short(kvtRecordField field) { return storeInteger(field, SHRT_MIN, SHRT_MAX, CLP_TEXT_SHORT); }

int clp_token_to_short_in_int(kvtRecordField field) {
    return storeInteger(field, SHRT_MIN, SHRT_MAX, CLP_TEXT_SHORT_IN_INT);
}

int clp_token_to_int(kvtRecordField field) { return storeInteger(field, INT32_MIN, INT32_MAX, CLP_TEXT_INT); }

int clp_token_to_ushort(kvtRecordField field) {
    // strtoll reads -0 as 0, which is in range, so the sign is refused on its own.
    if (tokenText()[0] == '-') return clp_reject(CLP_TEXT_USHORT);
    return storeInteger(field, 0, UINT16_MAX, CLP_TEXT_USHORT);
}

int clp_token_to_double(kvtRecordField field) {
    const char* text = tokenText();
    if (!decimalForm(text, '.') || cLocale() == static_cast<locale_t>(nullptr)) return clp_reject(CLP_TEXT_DOUBLE);
    errno = 0;
    const double value = strtod_l(text, nullptr, cLocale());
    // ERANGE also reports numbers too small to hold; those are kept as strtod_l gave them, while
    // 1e999 comes back infinite and is refused.
    if (errno == ERANGE && std::isinf(value)) return clp_reject(CLP_TEXT_DOUBLE);
    uint64_t bits = 0;
    // The number goes through as its bit pattern, 1.0 as 0x3FF0000000000000, so the field must be
    // 8 bytes wide to hold it whole.
    std::memcpy(&bits, &value, sizeof bits);
    clp_put_number(field, bits);
    return 0;
}

int clp_token_to_float(kvtRecordField field) {
    const char* text = tokenText();
    // strtof reads by the process's locale, so the form is tested with that locale's point: where
    // it is a comma, 1,5 passes and 1.5 is refused. The double above takes a dot under any locale.
    const char* point = std::localeconv()->decimal_point;
    if (!decimalForm(text, point && point[0] ? point[0] : '.')) return clp_reject(CLP_TEXT_FLOAT);
    errno = 0;
    const float value = std::strtof(text, nullptr);
    if (errno == ERANGE && std::isinf(value)) return clp_reject(CLP_TEXT_FLOAT);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    clp_put_number(field, bits);
    return 0;
}

int clp_token_to_int64(kvtRecordField field) {
    int64_t value = 0;
    if (!clp_parse_int64(tokenText(), &value)) return clp_reject(CLP_TEXT_CANONICAL);
    clp_put_number(field, static_cast<uint64_t>(value));
    return 0;
}

int clp_token_to_uint64(kvtRecordField field) {
    uint64_t value = 0;
    if (!clp_parse_uint64(tokenText(), &value)) return clp_reject(CLP_TEXT_CANONICAL);
    clp_put_number(field, value);
    return 0;
}

int clp_token_to_uint32(kvtRecordField field) {
    uint32_t value = 0;
    if (!clp_parse_ulong(tokenText(), &value)) return clp_reject(CLP_TEXT_CANONICAL);
    clp_put_number(field, value);
    return 0;
}
