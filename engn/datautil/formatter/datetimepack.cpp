// The FASTPARSE parsers of time and timestamp texts into their packed
// forms: three BCD bytes hh mm ss, and ten bytes yyyy mm dd hh mm ss
// nnnnnn. Each part is one or two digits (the year four) after exactly one
// separator; a part that is not digits or lies outside its range rejects
// the value with the engine's own reason code, so that a FASTPARSE load
// rejects the same rows as a load through the engine's conversion.
#include <cstring>

#include "kvtnumbers.h"
#include "sqlulfrm.h"

namespace {

struct Text {
    const char* p;
    const char* end;
    bool digit() const { return p < end && *p >= '0' && *p <= '9'; }
};

// Skips leading blanks: the characters left.
Text trimmed(const char* text, int32_t length) {
    Text t{text, text + (length > 0 ? length : 0)};
    while (t.p < t.end && *t.p == ' ') ++t.p;
    return t;
}

// One or two digits: false when there is none.
bool part(Text& t, int* value) {
    if (!t.digit()) return false;
    *value = *t.p++ - '0';
    if (t.digit()) *value = *value * 10 + (*t.p++ - '0');
    return true;
}

// Exactly one separator (any character that is not a digit).
bool separator(Text& t) {
    if (t.p >= t.end || t.digit()) return false;
    ++t.p;
    return true;
}

// Nothing but blanks may follow the value.
bool onlyBlanks(Text& t) {
    while (t.p < t.end && *t.p == ' ') ++t.p;
    return t.p == t.end;
}

uint8_t bcd(int v) { return uint8_t(((v / 10) << 4) | (v % 10)); }

bool validTime(int h, int m, int s) {
    if (h == 24) return m == 0 && s == 0;
    return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60;
}

int lastDay(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// hh<sep>mm<sep>ss into three values.
bool clock(Text& t, int* h, int* m, int* s) {
    return part(t, h) && separator(t) && part(t, m) && separator(t) && part(t, s);
}

}  // namespace

extern "C" int sqlulParseTime(const char* text, int32_t length, uint8_t* out) {
    if (text == nullptr) return 0;
    Text t = trimmed(text, length);
    if (t.end - t.p < 6) return SQLU_RC_DATETIME_SHORT;
    int h = 0, m = 0, s = 0;
    if (!clock(t, &h, &m, &s) || !onlyBlanks(t) || !validTime(h, m, s)) return SQLV_TIME_NOT_VALID;
    out[0] = bcd(h);
    out[1] = bcd(m);
    out[2] = bcd(s);
    return 0;
}

extern "C" int sqlulParseTimestamp(const char* text, int32_t length, uint8_t* out) {
    if (text == nullptr) return 0;
    Text t = trimmed(text, length);
    if (t.end - t.p < 10) return SQLU_RC_DATETIME_SHORT;
    int year = 0;
    for (int i = 0; i < 4; ++i) {
        if (!t.digit()) return SQLV_TIMESTAMP_NOT_VALID;
        year = year * 10 + (*t.p++ - '0');
    }
    int month = 0, day = 0, h = 0, m = 0, s = 0;
    if (!separator(t) || !part(t, &month) || !separator(t) || !part(t, &day) || !separator(t) ||
        !clock(t, &h, &m, &s))
        return SQLV_TIMESTAMP_NOT_VALID;
    // Up to six fraction digits after one more separator; missing ones are zeros.
    char fraction[6] = {'0', '0', '0', '0', '0', '0'};
    if (t.p < t.end && *t.p != ' ') {
        if (!separator(t)) return SQLV_TIMESTAMP_NOT_VALID;
        for (int i = 0; i < 6 && t.digit(); ++i) fraction[i] = *t.p++;
    }
    if (!onlyBlanks(t) || year < 1 || month < 1 || month > 12 || day < 1 || day > lastDay(year, month) ||
        !validTime(h, m, s))
        return SQLV_TIMESTAMP_NOT_VALID;
    if (h == 24 && std::memcmp(fraction, "000000", 6) != 0) return SQLV_TIMESTAMP_NOT_VALID;
    out[0] = bcd(year / 100);
    out[1] = bcd(year % 100);
    out[2] = bcd(month);
    out[3] = bcd(day);
    out[4] = bcd(h);
    out[5] = bcd(m);
    out[6] = bcd(s);
    for (int i = 0; i < 3; ++i) out[7 + i] = uint8_t(((fraction[2 * i] - '0') << 4) | (fraction[2 * i + 1] - '0'));
    return 0;
}
