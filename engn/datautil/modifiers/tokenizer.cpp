// sqluTokenize and sqluCharLength.
#include "sqlnls.h"
#include "sqlutext.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isSingle(char c) { return c == '.' || c == ',' || c == '(' || c == ')' || c == '\0'; }

bool endsWord(char c) { return isBlank(c) || c == '"' || isSingle(c); }

// The byte after the character at `p`, never past `end`: a lead byte at the
// end of the text announces more bytes than the text holds.
const char* nextChar(const char* p, const char* end, int32_t kind) {
    const int32_t width = sqluCharLength(p, kind);
    return end - p < width ? end : p + width;
}

// The byte after the closing quote of the string that opens at `p`, or null
// when the text ends inside it.
const char* closingQuote(const char* p, const char* end, int32_t kind) {
    for (const char* q = p + 1; q < end; q = nextChar(q, end, kind)) {
        if (*q != '"') continue;
        if (q + 1 < end && q[1] == '"') {
            ++q;  // a doubled quote stays in the string
            continue;
        }
        return q + 1;
    }
    return nullptr;
}

}  // namespace

extern "C" int32_t sqluCharLength(const char* p, int32_t kind) {
    return sqlnls_CharWidth(kind, reinterpret_cast<const unsigned char*>(p));
}

extern "C" void sqluTokenize(sqluTokenCursor* c) {
    c->token = nullptr;
    c->tokenLength = 0;
    c->blanksSkipped = 0;
    while (c->position < c->end && isBlank(*c->position)) {
        ++c->position;
        ++c->blanksSkipped;
    }
    if (c->end - c->position == 1 && *c->position == '\0') c->position = c->end;
    if (c->position >= c->end) return;
    const char* start = c->position;
    const char* after;
    if (*start == '"') {
        after = closingQuote(start, c->end, c->kind);
        if (!after) return;  // not closed: position stays at the quote
    } else if (isSingle(*start)) {
        after = start + 1;
    } else {
        after = nextChar(start, c->end, c->kind);
        while (after < c->end && !endsWord(*after)) after = nextChar(after, c->end, c->kind);
    }
    c->token = start;
    c->tokenLength = static_cast<int32_t>(after - start);
    c->position = after;
}
