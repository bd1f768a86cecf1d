// sqluParseDateTimeFormat: a DATEFORMAT, TIMEFORMAT or TIMESTAMPFORMAT
// modifier compiled into its sqluDateTimeFormat block.
#include <ctype.h>
#include <string.h>

#include "sqluFileTMod.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

enum class Class { none, datePart, month, timePart, minute };

// The once-only flags of the elements; month and day of the year share one.
struct Given {
    bool year = false, monthOrDoy = false, day = false, hour = false, minute = false, second = false,
         fraction = false, ampm = false;
};

struct Walk {
    sqluDateTimeFormat* block;
    int32_t kind;
    const char* p;    // the character being classified
    const char* end;  // the end of the modifier text
    int32_t count = 0, total = 0;
    Given given{};
    Class previous = Class::none;
    bool lastWasElement = false, lastVariable = false;

    char at(ptrdiff_t i) const { return p + i < end ? char(toupper((unsigned char)p[i])) : '\0'; }
    int32_t run(char letter, int32_t most) const {
        int32_t n = 0;
        while (n < most && at(n) == letter) ++n;
        return n;
    }
    // An element may not follow the class it is refused after or, directly,
    // a one-letter element (whose input width varies).
    bool blockedBy(Class refused) const { return previous == refused || (lastWasElement && lastVariable); }
    bool record(int32_t code, int32_t length, int32_t width, Class after, bool variable) {
        if (count == SQLU_FORMAT_ELEMENTS) return false;
        block->elementCode[count] = code;
        block->elementLength[count] = length;
        block->elementWidth[count] = width;
        ++count;
        total += length;
        lastWasElement = true;
        lastVariable = variable;
        previous = after;
        p += length;
        return true;
    }
};

bool year(Walk& w) {
    if (w.kind == SQLU_FORMAT_TIME || w.blockedBy(Class::minute) || w.given.year || w.run('Y', 4) != 4)
        return false;
    w.given.year = true;
    return w.record(SQLU_ELEMENT_YEAR, 4, 4, Class::datePart, false);
}

bool day(Walk& w) {
    if (w.kind == SQLU_FORMAT_TIME || w.blockedBy(Class::minute) || w.given.day) return false;
    const int32_t n = w.run('D', 3);
    if (n == 3) {  // the day of the year stands in for the month too
        if (w.given.monthOrDoy) return false;
        w.given.monthOrDoy = true;
    }
    w.given.day = true;
    return w.record(SQLU_ELEMENT_DAY, n, 2, Class::datePart, n == 1);
}

bool hour(Walk& w) {
    if (w.kind == SQLU_FORMAT_DATE || w.blockedBy(Class::month) || w.given.hour) return false;
    const int32_t n = w.run('H', 2);
    w.given.hour = true;
    return w.record(SQLU_ELEMENT_HOUR, n, 2, Class::timePart, n == 1);
}

bool second(Walk& w) {
    if (w.kind == SQLU_FORMAT_DATE || w.blockedBy(Class::month) || w.given.second) return false;
    int32_t n = w.run('S', 2);
    if (n == 2 && w.at(2) == 'S') {  // seconds since midnight: five S
        if (w.run('S', 5) != 5 || w.given.hour || w.given.minute) return false;
        n = 5;
        w.given.hour = w.given.minute = true;
    }
    w.given.second = true;
    return w.record(SQLU_ELEMENT_SECOND, n, 2, Class::timePart, n == 1);
}

bool fraction(Walk& w) {
    if (w.kind != SQLU_FORMAT_TIMESTAMP || w.blockedBy(Class::month) || w.given.fraction) return false;
    const int32_t n = w.run('U', 6);
    w.given.fraction = true;
    return w.record(SQLU_ELEMENT_FRACTION, n, n, Class::timePart, false);
}

bool marker(Walk& w) {
    const char first = w.at(0), second = w.at(1);
    const bool pair = (first == 'T' && second == 'T') || (first != 'T' && second == 'M');
    if (!pair || w.kind == SQLU_FORMAT_DATE || w.blockedBy(Class::month) || w.given.ampm) return false;
    w.given.ampm = true;
    return w.record(SQLU_ELEMENT_AMPM, 2, 2, Class::timePart, false);
}

// The first element of a time-stamp format is a month when what follows
// within four characters is a date letter (or an escaped separator), a
// minute when it is a time letter. -1 when nothing decides.
int monthByLookAhead(const Walk& w, int32_t letters) {
    for (int32_t i = letters; i < letters + 4; ++i) {
        const char c = w.at(i);
        if (c == '\0') return -1;
        if (c == 'D' || c == 'Y') return 1;
        if (c == '\\' && w.at(i + 1) != '\0') return 1;
        if (strchr("AHPSTU", c)) return 0;
    }
    return -1;
}

bool monthOrMinute(Walk& w) {
    const int32_t n = w.run('M', 3);
    if (w.blockedBy(Class::month) || w.previous == Class::minute) return false;
    int month;
    if (w.kind == SQLU_FORMAT_TIME && n == 3)
        return false;
    else if (w.kind == SQLU_FORMAT_DATE || w.previous == Class::datePart || n == 3)
        month = 1;
    else if (w.kind == SQLU_FORMAT_TIME || w.previous == Class::timePart)
        month = 0;
    else if ((month = monthByLookAhead(w, n)) < 0)
        return false;
    if (month) {
        if (w.given.monthOrDoy) return false;
        w.given.monthOrDoy = true;
        return w.record(SQLU_ELEMENT_MONTH, n, 2, Class::month, n == 1);
    }
    if (w.given.minute) return false;
    w.given.minute = true;
    return w.record(SQLU_ELEMENT_MINUTE, n, 2, Class::minute, n == 1);
}

bool separator(Walk& w) {
    char c = *w.p;
    int32_t bytes = 1;
    if (c == '\\') {  // the next character is the separator, whatever it is
        c = w.p + 1 < w.end ? w.p[1] : '\0';
        if (c == '\0' || isdigit((unsigned char)c)) return false;
        bytes = 2;
    } else if (isdigit((unsigned char)c) || isalpha((unsigned char)c)) {
        return false;
    }
    if (!w.lastWasElement) return false;  // first item, or after another separator
    w.block->separators[w.count - 1] = c;
    ++w.total;
    w.lastWasElement = false;
    w.p += bytes;
    return true;
}

bool item(Walk& w) {
    const unsigned char c = (unsigned char)*w.p;
    switch (toupper(c)) {
    case 'Y': return year(w);
    case 'D': return day(w);
    case 'H': return hour(w);
    case 'S': return second(w);
    case 'U': return fraction(w);
    case 'M': return monthOrMinute(w);
    case 'T':
    case 'A':
    case 'P': return marker(w);
    default: return isalpha(c) || isdigit(c) ? false : separator(w);
    }
}

// Moves the cursor `skip` bytes into the current token and scans on: true
// when the next token begins with `first`.
bool nextTokenBegins(sqluTokenCursor* c, int32_t skip, char first) {
    c->position = c->token + skip;
    sqluTokenize(c);
    return c->token && *c->token == first;
}

}  // namespace

extern "C" int32_t sqluParseDateTimeFormat(sqluTokenCursor* cursor, const char* text, sqluFileTModOptions* options,
                                           int32_t kind, sqlca* ca) {
    sqluDateTimeFormat* block = kind == SQLU_FORMAT_DATE   ? &options->dateFormat
                                : kind == SQLU_FORMAT_TIME ? &options->timeFormat
                                : kind == SQLU_FORMAT_TIMESTAMP ? &options->timestampFormat
                                                                : nullptr;
    if (!block) {
        const char* token = "Invalid formatType";
        const uint16_t length = uint16_t(strlen(token));
        sqlegsca(SQLU_SQLCODE_SYSTEM_ERROR, 1, &length, &token, ca);
        return SQLU_SQLCODE_SYSTEM_ERROR;
    }
    if (block->elementCount != 0) return SQLU_SQLCODE_REPEATED_MODIFIER;
    block->textStart = int32_t(cursor->token - text);
    static const char* const keywords[] = {"DATEFORMAT", "TIMEFORMAT", "TIMESTAMPFORMAT"};
    const int32_t letters = int32_t(strlen(keywords[kind - 1]));
    if (!nextTokenBegins(cursor, letters, '=') || !nextTokenBegins(cursor, 1, '"')) return SQLU_SQLCODE_BAD_FORMAT;
    Walk w{.block = block, .kind = kind, .p = cursor->token + 1, .end = cursor->end};
    while (w.p < w.end && *w.p != '\0') {
        if (*w.p == '"') {
            if (w.count == 0 || !w.lastWasElement) return SQLU_SQLCODE_BAD_FORMAT;
            block->elementCount = w.count;
            block->totalLength = w.total;
            block->textEnd = int32_t(w.p + 1 - text);
            cursor->position = w.p + 1;
            return 0;
        }
        if (!item(w)) return SQLU_SQLCODE_BAD_FORMAT;
    }
    return SQLU_SQLCODE_BAD_FORMAT;  // the quote is not closed
}
