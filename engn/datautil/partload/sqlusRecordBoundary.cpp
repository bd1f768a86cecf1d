// The record boundary finder: where the last whole record of a run of
// input bytes ends, for non-delimited data by a backward scan for the
// record delimiter, for delimited data by a scan that knows strings and
// keeps its state from one run to the next.
#include <stdio.h>
#include <string.h>

#include "sqluRecordFormat.h"
#include "sqluint.h"
#include "sqlt.h"

namespace {

// Bytes after an end-of-file character are logged one line each, up to
// this many per run; the count of the rest closes the run's lines.
constexpr uint32_t kEofLines = 8;

void logAfterEof(const sqlusRecordBoundary& s, uint32_t from) {
    const uint32_t later = s.total - from;
    for (uint32_t k = 0; k < later && k < kEofLines; ++k)
        (void)sqluLogLoadInfo(21, 647, 1, "!noeofchar, bGotAnEOFChar, more data", s.data + from + k, 1, SQLT_LEVEL_WARNING);
    if (later > kEofLines) {
        char text[96];
        snprintf(text, sizeof text, "!noeofchar, bGotAnEOFChar, more data: %u bytes in all", later);
        (void)sqluLogLoadInfo(21, 647, 1, text, nullptr, 0, SQLT_LEVEL_WARNING);
    }
}

int32_t backwardScan(sqlusRecordBoundary* s) {
    for (uint32_t i = s->total; i > s->partial; --i)
        if (s->data[i - 1] == s->chars.recordDelimiter) return int32_t(i - 1);
    return -1;
}

// The forward scan from the bytes not yet scanned; -1 when no record ends.
// Inside a string only the string delimiter matters (memchr finds it);
// inside a field only the delimiters, the carriage return and the
// end-of-file character do (a table skips the other bytes).
int32_t delimitedScan(sqlusRecordBoundary* s) {
    const sqluRecordChars& c = s->chars;
    bool stops[256] = {};
    stops[c.recordDelimiter] = stops[c.columnDelimiter] = stops[c.carriageReturn] = true;
    if (!c.ignoreEof) stops[SQLUS_EOF_CHAR] = true;
    const uint8_t* data = s->data;
    const uint32_t total = s->total;
    int32_t lastEnd = -1;
    int32_t state = s->state;
    for (uint32_t i = s->partial; i < total; ++i) {
        if (state == SQLUS_SCAN_IN_STRING) {
            const void* at = memchr(data + i, c.stringDelimiter, total - i);
            if (!at) break;
            i = uint32_t(static_cast<const uint8_t*>(at) - data);
            state = c.doubledDelimiter ? SQLUS_SCAN_STRING_DELIM : SQLUS_SCAN_FIELD_REST;
            continue;
        }
        if (state == SQLUS_SCAN_STRING_DELIM) {
            if (data[i] == c.stringDelimiter) {
                state = SQLUS_SCAN_IN_STRING;  // it was doubled
                continue;
            }
            state = SQLUS_SCAN_FIELD_REST;  // the string closed; the byte is outside it
        }
        if (state != SQLUS_SCAN_FIELD_START) {
            while (i < total && !stops[data[i]]) ++i;
            if (i == total) break;
        }
        const uint8_t ch = data[i];
        if (ch == c.recordDelimiter) {
            lastEnd = int32_t(i);
            state = SQLUS_SCAN_FIELD_START;
        } else if (ch == c.columnDelimiter) {
            state = SQLUS_SCAN_FIELD_START;
        } else if (ch == SQLUS_EOF_CHAR && !c.ignoreEof) {
            lastEnd = int32_t(i);
            state = SQLUS_SCAN_FIELD_START;
            if (i + 1 < total) logAfterEof(*s, i + 1);
            break;
        } else if (ch == c.carriageReturn) {
            state = SQLUS_SCAN_FIELD_REST;
        } else if (ch == c.stringDelimiter) {
            state = SQLUS_SCAN_IN_STRING;  // only at a field's start
        } else if (ch != c.blank) {
            state = SQLUS_SCAN_UNQUOTED;
        }
    }
    s->state = state;
    return lastEnd;
}

}  // namespace

int sqlusFindRecordBoundary(sqlusRecordBoundary* s) {
    if (s->partial > s->total) s->partial = s->total;
    const int32_t lastEnd = s->chars.delimited ? delimitedScan(s) : backwardScan(s);
    s->noBoundary = 0;
    if (s->endOfData) {
        s->complete = s->total;
        s->partial = 0;
    } else if (lastEnd >= 0) {
        s->complete = uint32_t(lastEnd) + 1;
        s->partial = s->total - s->complete;
    } else {
        s->complete = s->total;
        s->partial = 0;
        s->noBoundary = 1;
    }
    return 0;
}
